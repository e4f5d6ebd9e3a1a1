#include "api/default_context.h"

#include <cstring>

#include "api/device_info.h"
#include "api/standard_tables.h"
#include "core/driver.h"
#include "core/protocol_modes.h"
#include "platform/platform.h"

UINT FillDefaultContext(LOGCONTEXTA* ctx) {
    const PadGeometry& g = ProtocolModeOf(CurrentSettings().nProtocolMode).geometry;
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
    // Fixed point with 16 fraction bits: 0x8000 is 0.5, where the 0x10000 above is 1.0.
    c.lcSysSensX = c.lcSysSensY = 0x8000;
    *ctx = c;
    return sizeof(LOGCONTEXTA);
}

UINT FillStandardDefaultContext(LOGCONTEXTA* ctx, bool system) {
    const PadGeometry& g = ProtocolModeOf(CurrentSettings().nProtocolMode).geometry;
    LOGCONTEXTA c{};
    std::memcpy(c.lcName, kDefaultContextName, sizeof kDefaultContextName);
    c.lcOptions = system ? CXO_SYSTEM : 0;
    c.lcMsgBase = WT_DEFBASE;
    c.lcPktRate = g.nPacketRate;
    c.lcPktData = kDeliveredPacketData;
    c.lcMoveMask = kDeliveredPacketData;
    c.lcBtnDnMask = 0xFFFFFFFFu;
    c.lcBtnUpMask = 0xFFFFFFFFu;
    c.lcInExtX = c.lcOutExtX = g.nXLines;
    c.lcInExtY = c.lcOutExtY = g.nYLines;
    c.lcSensX = c.lcSensY = c.lcSensZ = 0x10000;
    const platform::ScreenRect screen = platform::VirtualScreen();
    // Without a screen the system rectangle is the pad's own.
    const bool noScreen = screen.width <= 0 || screen.height <= 0;
    c.lcSysOrgX = noScreen ? 0 : screen.x;
    c.lcSysOrgY = noScreen ? 0 : screen.y;
    c.lcSysExtX = noScreen ? g.nXLines : screen.width;
    c.lcSysExtY = noScreen ? g.nYLines : screen.height;
    c.lcSysSensX = c.lcSysSensY = 0x10000;
    if (system) {
        // A system context's output is the screen: clients that open it as it
        // is draw at pkX, pkY as pixels (both extents positive: Y up, as
        // Wintab's own orientation; a client negates lcOutExtY for Y down).
        c.lcOutOrgX = c.lcSysOrgX;
        c.lcOutOrgY = c.lcSysOrgY;
        c.lcOutExtX = c.lcSysExtX;
        c.lcOutExtY = c.lcSysExtY;
    }
    *ctx = c;
    return sizeof(LOGCONTEXTA);
}

UINT FillAutoDefaultContext(LOGCONTEXTA* ctx, bool system) {
    LOGCONTEXTA standard;
    FillStandardDefaultContext(&standard, system);
    const UINT size = FillDefaultContext(ctx);
    ctx->lcOutOrgX = standard.lcOutOrgX;
    ctx->lcOutOrgY = standard.lcOutOrgY;
    ctx->lcOutExtX = standard.lcOutExtX;
    ctx->lcOutExtY = standard.lcOutExtY;
    if (system) {
        ctx->lcSysOrgX = standard.lcSysOrgX;
        ctx->lcSysOrgY = standard.lcSysOrgY;
        ctx->lcSysExtX = standard.lcSysExtX;
        ctx->lcSysExtY = standard.lcSysExtY;
    }
    return size;
}
