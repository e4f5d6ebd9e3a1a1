// The multimedia clock and window messages on Win32.
#include <windows.h>
#include <mmsystem.h>

#include "platform/services.h"

namespace platform {
namespace {

class CWin32Clock : public IClock {
public:
    std::uint32_t NowMs() override { return timeGetTime(); }
    void BeginPeriod() override { timeBeginPeriod(1); }
    void EndPeriod() override { timeEndPeriod(1); }
    void Sleep(std::uint32_t ms) override { ::Sleep(ms); }
};

// At namespace scope, built with the module: a function-local static would
// make its first caller take the C++ run time's one-time lock.
CWin32Clock g_realClock;

}  // namespace

IClock& RealClock() { return g_realClock; }

bool PostToWindow(Window w, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return PostMessageA(w, msg, wParam, lParam) != 0;
}

std::intptr_t SendToWindow(Window w, std::uint32_t msg, std::uintptr_t wParam,
                           std::intptr_t lParam) {
    return SendMessageA(w, msg, wParam, lParam);
}

ScreenRect VirtualScreen() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace platform
