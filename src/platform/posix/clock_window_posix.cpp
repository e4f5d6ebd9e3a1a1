// The millisecond clock and window messages on POSIX.
#include <time.h>

#include "platform/services.h"

namespace platform {
namespace {

class CPosixClock : public IClock {
public:
    std::uint32_t NowMs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                          static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
    }
    // The POSIX timers already have fine resolution.
    void BeginPeriod() override {}
    void EndPeriod() override {}
    void Sleep(std::uint32_t ms) override {
        timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

// At namespace scope, built with the module: a function-local static would
// make its first caller take the C++ run time's one-time lock.
CPosixClock g_realClock;

}  // namespace

IClock& RealClock() { return g_realClock; }

bool PostToWindow(Window w, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return w ? w->Post(msg, wParam, lParam) : false;
}

std::intptr_t SendToWindow(Window w, std::uint32_t msg, std::uintptr_t wParam,
                           std::intptr_t lParam) {
    return w ? w->Send(msg, wParam, lParam) : 0;
}

ScreenRect VirtualScreen() { return {0, 0, 0, 0}; }

}  // namespace platform
