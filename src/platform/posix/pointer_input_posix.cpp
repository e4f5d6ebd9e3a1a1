// The system pointer on POSIX: the native library has no screen, so there is
// no cursor to move and no pen input to inject.
#include "platform/services.h"

namespace platform {
namespace {

class CPosixPointerInput : public IPointerInput {
public:
    bool CursorPosition(int*, int*) override { return false; }
    bool SendMouse(const MouseInput&) override { return false; }
    bool HasSyntheticPen() override { return false; }
    PenDevice CreatePenDevice() override { return nullptr; }
    bool InjectPen(PenDevice, const PenContact&) override { return false; }
    void DestroyPenDevice(PenDevice) override {}
};

CPosixPointerInput g_realPointerInput;

}  // namespace

IPointerInput& RealPointerInput() { return g_realPointerInput; }

int MonitorRects(ScreenRect*, int) { return 0; }

}  // namespace platform
