// The system pointer on Win32: the cursor's position, mouse input through
// SendInput, and synthetic pen input, whose two calls are looked up in
// user32 at run time (Windows 10 1809 and later have them; older systems and
// Wine do not), so the programs still start everywhere.
#ifndef WINVER
#define WINVER 0x0A00
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#include <windows.h>

#include "platform/services.h"

namespace platform {
namespace {

// The pen's pointer type (PT_PEN) and the default feedback mode.
constexpr DWORD kPointerTypePen = 3;
constexpr DWORD kFeedbackDefault = 1;
constexpr DWORD kPenMaskPressure = 0x00000001;

using CreateDeviceFn = HANDLE(WINAPI*)(DWORD pointerType, ULONG maxCount, DWORD mode);
using InjectFn = BOOL(WINAPI*)(HANDLE device, const POINTER_TYPE_INFO* info, UINT32 count);
using DestroyDeviceFn = VOID(WINAPI*)(HANDLE device);

// The absolute mouse coordinate (0..65535 over the virtual screen) of a
// pixel: its nearest step, so that the pointer lands on that pixel.
LONG Normalized(int pixel, int origin, int extent) {
    if (extent <= 1) return 0;
    const long long along = static_cast<long long>(pixel) - origin;
    return static_cast<LONG>((along * 65535 + (extent - 1) / 2) / (extent - 1));
}

class CWin32PointerInput : public IPointerInput {
public:
    // Looked up as the module is built: user32 is among its imports, so it
    // is loaded already and stays; GetProcAddress is safe there.
    CWin32PointerInput() {
        if (HMODULE user32 = GetModuleHandleA("user32.dll")) {
            m_create = reinterpret_cast<CreateDeviceFn>(
                reinterpret_cast<void*>(GetProcAddress(user32, "CreateSyntheticPointerDevice")));
            m_inject = reinterpret_cast<InjectFn>(
                reinterpret_cast<void*>(GetProcAddress(user32, "InjectSyntheticPointerInput")));
            m_destroy = reinterpret_cast<DestroyDeviceFn>(
                reinterpret_cast<void*>(GetProcAddress(user32, "DestroySyntheticPointerDevice")));
        }
    }

    bool CursorPosition(int* x, int* y) override {
        POINT p{};
        if (!GetCursorPos(&p)) return false;
        *x = p.x;
        *y = p.y;
        return true;
    }

    bool SendMouse(const MouseInput& input) override {
        const ScreenRect screen = VirtualScreen();
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = Normalized(input.x, screen.x, screen.width);
        in.mi.dy = Normalized(input.y, screen.y, screen.height);
        in.mi.dwFlags = input.events | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
        return SendInput(1, &in, sizeof in) == 1;
    }

    bool HasSyntheticPen() override { return m_create != nullptr && m_inject != nullptr; }

    PenDevice CreatePenDevice() override {
        if (!HasSyntheticPen()) return nullptr;
        return reinterpret_cast<PenDevice>(m_create(kPointerTypePen, 1, kFeedbackDefault));
    }

    bool InjectPen(PenDevice device, const PenContact& contact) override {
        if (!HasSyntheticPen() || device == nullptr) return false;
        POINTER_TYPE_INFO info{};
        info.type = kPointerTypePen;
        POINTER_PEN_INFO& pen = info.penInfo;
        pen.pointerInfo.pointerType = kPointerTypePen;
        pen.pointerInfo.pointerFlags = contact.flags;
        pen.pointerInfo.ptPixelLocation.x = contact.x;
        pen.pointerInfo.ptPixelLocation.y = contact.y;
        pen.penMask = kPenMaskPressure;
        pen.pressure = contact.pressure;
        return m_inject(reinterpret_cast<HANDLE>(device), &info, 1) != FALSE;
    }

    void DestroyPenDevice(PenDevice device) override {
        if (device != nullptr && m_destroy != nullptr) m_destroy(reinterpret_cast<HANDLE>(device));
    }

private:
    CreateDeviceFn m_create = nullptr;
    InjectFn m_inject = nullptr;
    DestroyDeviceFn m_destroy = nullptr;
};

CWin32PointerInput g_realPointerInput;

struct MonitorList {
    ScreenRect* out;
    int max;
    int count;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* list = reinterpret_cast<MonitorList*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    const ScreenRect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    const bool primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    if (list->count < list->max) {
        // The primary goes first; the one it displaces moves to the end.
        if (primary && list->count > 0) {
            list->out[list->count] = list->out[0];
            list->out[0] = rect;
        } else {
            list->out[list->count] = rect;
        }
    }
    ++list->count;
    return TRUE;
}

}  // namespace

IPointerInput& RealPointerInput() { return g_realPointerInput; }

int MonitorRects(ScreenRect* out, int max) {
    MonitorList list{out, max, 0};
    EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&list));
    return list.count;
}

}  // namespace platform
