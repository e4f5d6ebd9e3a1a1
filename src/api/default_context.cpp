#include "api/default_context.h"

#include <cstring>

#include "api/device_info.h"
#include "core/driver_state.h"
#include "core/protocol_modes.h"

UINT FillDefaultContext(LOGCONTEXTA* ctx) {
    const PadGeometry& g = ProtocolModeOf(g_DriverState.nProtocolMode).geometry;
    LOGCONTEXTA c{};
    std::memcpy(c.lcName, kDefaultContextName, sizeof kDefaultContextName);
    c.lcOptions = CXO_SYSTEM;
    c.lcPktRate = g.nPacketRate;
    c.lcPktData = PK_X | PK_Y;
    c.lcPktMode = 0;
    c.lcMoveMask = PK_X | PK_Y;
    c.lcBtnDnMask = 0xFFFFFFFFu;
    c.lcBtnUpMask = 0xFFFFFFFFu;
    c.lcInExtX = g.nXLines;
    c.lcInExtY = g.nYLines;
    // Output extents stay 0: an application sets its own rectangle.
    c.lcSensX = c.lcSensY = c.lcSensZ = 0x10000;
    c.lcSysMode = 1;
    c.lcSysExtX = g.nXLines;
    c.lcSysExtY = g.nYLines;
    c.lcSysSensX = c.lcSysSensY = 0x8000;
    *ctx = c;
    return sizeof(LOGCONTEXTA);
}
