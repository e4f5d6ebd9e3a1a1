// cursor_delay: how long a pen point takes from the pad service's hub to the
// system cursor, under Wine (or Windows): mouse mode as the service runs it
// (CPenBeyond on the real pointer input), fed a stroke at the pad's rate;
// after each point the cursor is watched until it is where the point
// lands. The pad's frame (2.5 ms at 400 frames/s) is the budget.
//
// usage: cursor_delay [--points N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "config/mouse_settings.h"
#include "core/pointer_mapping.h"
#include "pad-service/pad_hub.h"
#include "pad-service/pen_beyond.h"

namespace {

class CIdleSource : public IPointSource {
public:
    EStart Start(IPointSink*) override { return EStart::kStarted; }
    bool Started() override { return true; }
    void Run() override {}
    void Stop(std::uint32_t) override {}
    void End() override {}
};

double NowUs() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    int points = 2000;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--points")) points = std::max(10, std::atoi(argv[++i]));
    constexpr LONG kX = 4075, kY = 2415;
    CIdleSource source;
    CPadHub hub(
        source, [](const auto&, const CLine&, std::uint32_t) { return -1; }, [] { return 0u; },
        HubSettings{});
    MouseSettings on;
    on.on = true;
    CPenBeyond::Sources sources{[on] { return on; }, &platform::VirtualScreen,
                                &platform::MonitorRects};
    CPenBeyond beyond(kX, kY, 255, std::move(sources));
    beyond.Start();
    hub.SetPenBeyond(&beyond);
    const platform::ScreenRect screen = platform::VirtualScreen();
    const platform::ScreenRect rect = FitPadAspect(screen, kX, kY);
    std::vector<double> call, reach;
    int missed = 0;
    for (int i = 0; i < points; ++i) {
        // A circle over the pad, a stroke of it at a time.
        const double a = 6.283185 * i / 400.0;
        const auto x = static_cast<LONG>(1500 * std::cos(a));
        const auto y = static_cast<LONG>(900 * std::sin(a));
        const EStrokePoint where = i % 400 == 0     ? EStrokePoint::kStrokeStart
                                   : i % 400 == 399 ? EStrokePoint::kStrokeEnd
                                                    : EStrokePoint::kStrokeMove;
        const ScreenPoint want = MapPadToRect(rect, x, y, kX, kY);
        const double start = NowUs();
        hub.OnPoint(std::make_unique<CLine>(x, y, where == EStrokePoint::kStrokeEnd ? 0 : 90),
                    where);
        call.push_back(NowUs() - start);
        int cx = 0, cy = 0;
        bool there = false;
        while (NowUs() - start < 100000) {
            if (platform::PointerInput().CursorPosition(&cx, &cy) && cx == want.x && cy == want.y) {
                there = true;
                break;
            }
        }
        if (there)
            reach.push_back(NowUs() - start);
        else
            ++missed;
        // The pad's pace: a point every 2.5 ms.
        while (NowUs() - start < 2500) {
        }
    }
    if (reach.empty()) {
        std::fprintf(stderr, "cursor_delay: the cursor never reached a point (no screen?)\n");
        return 1;
    }
    std::printf(
        "mouse mode, %s, %d points at 400/s on a %dx%d screen\n",
        PointerPathName(beyond.Report().path == 2 ? EPointerPath::kPen : EPointerPath::kMouse),
        points, screen.width, screen.height);
    std::printf("  hub call (the injection):  median %.0f us, p95 %.0f us, max %.0f us\n",
                Percentile(call, 0.5), Percentile(call, 0.95), Percentile(call, 1.0));
    std::printf("  point to cursor:           median %.0f us, p95 %.0f us, max %.0f us\n",
                Percentile(reach, 0.5), Percentile(reach, 0.95), Percentile(reach, 1.0));
    std::printf("  within one frame (2.5 ms): %.1f%%; not reached within 100 ms: %d\n",
                100.0 *
                    static_cast<double>(std::count_if(reach.begin(), reach.end(),
                                                      [](double d) { return d <= 2500; })) /
                    static_cast<double>(points),
                missed);
    return 0;
}
