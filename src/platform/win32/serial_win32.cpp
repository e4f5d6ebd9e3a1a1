// The serial line on Win32: the communications calls one to one. A port
// handle travels as the seam's Port; INVALID_HANDLE_VALUE is nullptr.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/services.h"

namespace platform {
namespace {

static_assert(sizeof(DCB) == sizeof(LineSettings), "LineSettings mirrors the DCB");
static_assert(sizeof(COMMTIMEOUTS) == sizeof(LineTimeouts), "LineTimeouts mirrors COMMTIMEOUTS");

std::string DevicePath(const char* name) {
    return std::strncmp(name, "COM", 3) == 0 ? std::string("\\\\.\\") + name : std::string(name);
}

HANDLE ToHandle(Port p) { return p ? reinterpret_cast<HANDLE>(p) : INVALID_HANDLE_VALUE; }

class CWin32Serial : public ISerial {
public:
    // "COMn" through the device namespace, \\.\COMn: the plain name is
    // found only for COM1 to COM9.
    Port Open(const char* name) override {
        if (name == nullptr) return nullptr;
        const std::string path = DevicePath(name);
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE || h == nullptr) return nullptr;
        return reinterpret_cast<Port>(h);
    }

    bool GetSettings(Port p, LineSettings* s) override {
        if (s == nullptr) return false;
        DCB dcb;
        std::memcpy(&dcb, s, sizeof dcb);
        if (!GetCommState(ToHandle(p), &dcb)) return false;
        std::memcpy(s, &dcb, sizeof dcb);
        return true;
    }

    bool SetSettings(Port p, const LineSettings& s) override {
        DCB dcb;
        std::memcpy(&dcb, &s, sizeof dcb);
        return SetCommState(ToHandle(p), &dcb) != 0;
    }

    bool SetTimeouts(Port p, const LineTimeouts& t) override {
        COMMTIMEOUTS ct;
        ct.ReadIntervalTimeout = t.readIntervalTimeout;
        ct.ReadTotalTimeoutMultiplier = t.readTotalTimeoutMultiplier;
        ct.ReadTotalTimeoutConstant = t.readTotalTimeoutConstant;
        ct.WriteTotalTimeoutMultiplier = t.writeTotalTimeoutMultiplier;
        ct.WriteTotalTimeoutConstant = t.writeTotalTimeoutConstant;
        return SetCommTimeouts(ToHandle(p), &ct) != 0;
    }

    bool SetQueueSizes(Port p, std::uint32_t in, std::uint32_t out) override {
        return SetupComm(ToHandle(p), in, out) != 0;
    }

    bool SetEventMask(Port p, std::uint32_t mask) override {
        return SetCommMask(ToHandle(p), mask) != 0;
    }

    bool PurgeReceive(Port p) override { return PurgeComm(ToHandle(p), PURGE_RXCLEAR) != 0; }

    bool SetBreak(Port p, bool on) override {
        return EscapeCommFunction(ToHandle(p), on ? SETBREAK : CLRBREAK) != 0;
    }

    bool ClearErrors(Port p, std::uint32_t* waiting) override {
        DWORD errors = 0;
        COMSTAT stat{};
        const bool ok = ClearCommError(ToHandle(p), &errors, &stat) != 0;
        if (waiting) *waiting = ok ? stat.cbInQue : 0;
        return ok;
    }

    bool ReadByte(Port p, std::uint8_t* byte, std::uint32_t* count) override {
        if (count) *count = 0;
        if (byte == nullptr || count == nullptr) return false;
        DWORD n = 0;
        BOOL ok = ReadFile(ToHandle(p), byte, 1, &n, nullptr);
        *count = n;
        return ok != 0;
    }

    // The system knows the device name, whoever holds the port.
    bool Exists(const char* name) override {
        char target[512];
        return name != nullptr && QueryDosDeviceA(name, target, sizeof target) != 0;
    }

    // The port's time-outs stay those of the one-byte read: asked for no
    // more than is waiting, ReadFile returns at once.
    bool ReadWaiting(Port p, std::uint8_t* buffer, std::uint32_t size,
                     std::uint32_t* count) override {
        if (count) *count = 0;
        if (buffer == nullptr || count == nullptr) return false;
        if (size == 0) return true;
        DWORD n = 0;
        BOOL ok = ReadFile(ToHandle(p), buffer, size, &n, nullptr);
        *count = n;
        return ok != 0;
    }

    void Close(Port p) override {
        if (p) CloseHandle(ToHandle(p));
    }

    bool TakeLock(const char* name, PortLock* lock, std::uint32_t* holder) override {
        return TakePortLock(name, lock, holder);
    }
    void ReleaseLock(PortLock lock) override { ReleasePortLock(lock); }
};

// At namespace scope rather than a local static, so that no guard (and no
// thread run time record of the loading thread) is needed.
constinit CWin32Serial g_serial;

}  // namespace

ISerial& RealSerial() { return g_serial; }
}  // namespace platform
