/*
 * Gives the sample replays their shared Wintab steps: resolving the functions, reading the
 * device's axes and switching a context on or off. LoadWintab fills the table that Activate calls
 * through, so it has to come first there. ReadAxes needs just an info pointer, so a client that
 * resolved its own can use it too.
 */
#include "vendor_sample.h"

#include <string>

namespace sample {

namespace {

template <class F>
F Look(replay::CReplay& r, const char* name) {
    void* p = r.Find(name);
    if (p == nullptr) r.Stop("wintab", std::string("Wintab not available: no ") + name);
    return reinterpret_cast<F>(p);
}

}  // namespace

Api LoadWintab(replay::CReplay& r) {
    r.Load("Wintab32.dll");
    Api api{};
    api.info = Look<wt::InfoA>(r, "WTInfoA");
    api.open = Look<wt::OpenA>(r, "WTOpenA");
    api.close = Look<wt::Close>(r, "WTClose");
    api.packet = Look<wt::Packet>(r, "WTPacket");
    api.enable = Look<wt::Enable>(r, "WTEnable");
    api.overlap = Look<wt::Enable>(r, "WTOverlap");
    api.mgrOpen = Look<wt::MgrOpen>(r, "WTMgrOpen");
    api.mgrClose = Look<wt::MgrClose>(r, "WTMgrClose");
    api.mgrDefContext = Look<wt::MgrDefContext>(r, "WTMgrDefContext");
    api.mgrDefContextEx = Look<wt::MgrDefContextEx>(r, "WTMgrDefContextEx");
    if (api.info(0, 0, nullptr) == 0) r.Stop("wintab", "WTInfoA(0, 0, NULL) answers 0");
    return api;
}

Axes ReadAxes(replay::CReplay& r, wt::InfoA info) {
    Axes a{};
    if (info(WTI_DEVICES, DVC_X, &a.x) != sizeof(AXIS) ||
        info(WTI_DEVICES, DVC_Y, &a.y) != sizeof(AXIS))
        r.Stop("axes", "DVC_X or DVC_Y does not answer an AXIS");
    // The answer isn't required: without one, pressure stays zeroed, and callers that test axMax >
    // 0 then report 0.
    info(WTI_DEVICES, DVC_NPRESSURE, &a.pressure);
    return a;
}

void Activate(const Api& api, HCTX ctx, BOOL active) {
    api.enable(ctx, active);
    api.overlap(ctx, active);
}

}  // namespace sample
