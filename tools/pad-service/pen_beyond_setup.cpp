/*
 * Builds the pen beyond the contexts for one pad geometry, starts it and lends it to the hub.
 */
#include "pad-service/pen_beyond_setup.h"

#include "api/device_info.h"
#include "config/load_settings.h"
#include "core/api_trace.h"
#include "core/protocol_modes.h"

std::unique_ptr<CPenBeyond> StartPenBeyond(std::int32_t protocolMode, CPadHub& hub) {
    const MouseSettings stored = LoadMouseSettings();
    // Opened before Start, whose trace lines tell of the mode and of refused settings.
    if (stored.on || !stored.modeProblem.empty() || !stored.areaProblem.empty())
        OpenTrace(TraceFileSetting().c_str());
    const PadGeometry& pad = ProtocolModeOf(protocolMode).geometry;
    CPenBeyond::Sources sources{&LoadMouseSettings, &platform::VirtualScreen,
                                &platform::MonitorRects};
    auto beyond = std::make_unique<CPenBeyond>(
        pad.nXLines, pad.nYLines, static_cast<std::uint32_t>(PressureMaxForMode(protocolMode)),
        std::move(sources));
    beyond->Start();
    // The hub gets a bare pointer; the caller owns the object and must keep it while the hub uses
    // it.
    hub.SetPenBeyond(beyond.get());
    return beyond;
}
