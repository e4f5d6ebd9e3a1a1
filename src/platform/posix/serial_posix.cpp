// The serial line on termios. "COMn" is the device that serial_names.h
// describes (INKSLAB_COM<n>, the settings' port map, else ttyS<n-1> in the
// device folder); a path names its device. The port is held exclusively
// (TIOCEXCL, plus an exclusive flock because root ignores TIOCEXCL), set up
// raw, and read with poll() for the read time-out; a read takes what is
// there and hands it out a byte at a time.
// Windows-only DCB fields (XonLim, the special characters, ...) have no
// termios counterpart; the port keeps them so that a read gives back what
// was written.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/serial_names.h"
#include "platform/services.h"

namespace platform {

struct PortObject {
    int fd = -1;
    LineSettings dcb{};
    LineTimeouts timeouts{};
    // What the latest read from the terminal gave beyond the byte asked
    // for: one read takes a whole burst, and the bytes are handed out from
    // here as the Win32 driver's input queue hands them out.
    std::uint8_t received[4096];
    std::uint32_t nReceivedStart = 0;
    std::uint32_t nReceivedEnd = 0;

    std::uint32_t Received() const { return nReceivedEnd - nReceivedStart; }
};

namespace {

constexpr std::uint32_t kControlEnable = 1;
constexpr std::uint32_t kRtsHandshake = 2;
constexpr std::uint32_t kFlagParity = 0x0002;
constexpr std::uint32_t kFlagOutxCtsFlow = 0x0004;
constexpr std::uint32_t kFlagOutX = 0x0100;
constexpr std::uint32_t kFlagInX = 0x0200;
constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

struct SpeedEntry {
    std::uint32_t baud;
    speed_t code;
};
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedCode(std::uint32_t baud, speed_t* code) {
    for (const SpeedEntry& e : kSpeeds) {
        if (e.baud == baud) {
            *code = e.code;
            return true;
        }
    }
    return false;
}

std::uint32_t SpeedBaud(speed_t code) {
    for (const SpeedEntry& e : kSpeeds) {
        if (e.code == code) return e.baud;
    }
    return 0;
}

// The device lacks the operation (a pseudo-terminal has no modem lines and
// no break): not a failure of the port.
bool Unsupported(int err) { return err == ENOTTY || err == EINVAL || err == ENOTSUP; }

std::string PortMapped(int number) {
    const std::string name = "COM" + std::to_string(number);
    IRegistry& registry = Registry();
    RegKey key = nullptr;
    if (registry.OpenKey(kPortMapKey, &key) != kRegSuccess) return {};
    std::string path;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (registry.QueryValue(key, name.c_str(), &type, nullptr, &size) == kRegSuccess &&
        type == kRegSz && size > 0 && size < 4096) {
        std::string data(size, '\0');
        if (registry.QueryValue(key, name.c_str(), &type,
                                reinterpret_cast<std::uint8_t*>(data.data()),
                                &size) == kRegSuccess) {
            data.resize(std::strlen(data.c_str()));
            path = data;
        }
    }
    registry.CloseKey(key);
    return path;
}

bool SetModemLines(int fd, bool dtr, bool rts) {
    int on = 0;
    int off = 0;
    (dtr ? on : off) |= TIOCM_DTR;
    (rts ? on : off) |= TIOCM_RTS;
    if (on != 0 && ioctl(fd, TIOCMBIS, &on) != 0 && !Unsupported(errno)) return false;
    if (off != 0 && ioctl(fd, TIOCMBIC, &off) != 0 && !Unsupported(errno)) return false;
    return true;
}

bool Valid(Port p) { return p != nullptr && p->fd >= 0; }

class CPosixSerial : public ISerial {
public:
    Port Open(const char* name) override {
        std::string path;
        if (!PortDevice(name, &path)) return nullptr;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        // Only a terminal device is a port; held by no one else.
        if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
            ::close(fd);
            return nullptr;
        }
        termios tio{};
        if (tcgetattr(fd, &tio) != 0) {
            ioctl(fd, TIOCNXCL);
            ::close(fd);
            return nullptr;
        }
        auto* port = new PortObject;
        port->fd = fd;
        LineSettings& d = port->dcb;
        d.dcbLength = sizeof(LineSettings);
        d.baudRate = SpeedBaud(cfgetispeed(&tio));
        d.flags = kFlagBinary;
        int lines = 0;
        if (ioctl(fd, TIOCMGET, &lines) == 0) {
            if (lines & TIOCM_DTR) d.flags |= kControlEnable << kFlagDtrControlShift;
            if (lines & TIOCM_RTS) d.flags |= kControlEnable << kFlagRtsControlShift;
        }
        switch (tio.c_cflag & CSIZE) {
            case CS5: d.byteSize = 5; break;
            case CS6: d.byteSize = 6; break;
            case CS7: d.byteSize = 7; break;
            default: d.byteSize = 8; break;
        }
        d.parity = (tio.c_cflag & PARENB) ? ((tio.c_cflag & PARODD) ? 1 : 2) : 0;
        d.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 0;
        d.xonLim = 2048;
        d.xoffLim = 512;
        d.xonChar = 0x11;
        d.xoffChar = 0x13;
        return port;
    }

    bool GetSettings(Port p, LineSettings* s) override {
        if (!Valid(p) || s == nullptr) return false;
        termios tio{};
        if (tcgetattr(p->fd, &tio) != 0) return false;
        *s = p->dcb;
        return true;
    }

    bool SetSettings(Port p, const LineSettings& s) override {
        if (!Valid(p)) return false;
        termios tio{};
        if (tcgetattr(p->fd, &tio) != 0) return false;
        speed_t speed;
        if (!SpeedCode(s.baudRate, &speed)) return false;
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        switch (s.byteSize) {
            case 5: tio.c_cflag |= CS5; break;
            case 6: tio.c_cflag |= CS6; break;
            case 7: tio.c_cflag |= CS7; break;
            case 8: tio.c_cflag |= CS8; break;
            default: return false;
        }
        switch (s.parity) {
            case 0: break;
            case 1: tio.c_cflag |= PARENB | PARODD; break;
            case 2: tio.c_cflag |= PARENB; break;
            default: return false;  // mark and space parity: not on termios
        }
        if (s.parity != 0 && (s.flags & kFlagParity)) tio.c_iflag |= INPCK;
        if (s.stopBits == 2) tio.c_cflag |= CSTOPB;
        const std::uint32_t rtsControl = (s.flags >> kFlagRtsControlShift) & 3;
        if ((s.flags & kFlagOutxCtsFlow) || rtsControl == kRtsHandshake) tio.c_cflag |= CRTSCTS;
        if (s.flags & kFlagOutX) tio.c_iflag |= IXON;
        if (s.flags & kFlagInX) tio.c_iflag |= IXOFF;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        if (tcsetattr(p->fd, TCSANOW, &tio) != 0) return false;
        const bool dtr = ((s.flags >> kFlagDtrControlShift) & 3) == kControlEnable;
        const bool rts = rtsControl == kControlEnable;
        if (!SetModemLines(p->fd, dtr, rts)) return false;
        p->dcb = s;
        return true;
    }

    bool SetTimeouts(Port p, const LineTimeouts& t) override {
        if (!Valid(p)) return false;
        p->timeouts = t;
        return true;
    }

    // The kernel sizes its own queues; the request is taken as met.
    bool SetQueueSizes(Port p, std::uint32_t, std::uint32_t) override { return Valid(p); }
    // No communication events are delivered on this platform.
    bool SetEventMask(Port p, std::uint32_t) override { return Valid(p); }

    bool PurgeReceive(Port p) override {
        if (!Valid(p)) return false;
        p->nReceivedStart = p->nReceivedEnd = 0;
        return tcflush(p->fd, TCIFLUSH) == 0;
    }

    bool SetBreak(Port p, bool on) override {
        if (!Valid(p)) return false;
        if (ioctl(p->fd, on ? TIOCSBRK : TIOCCBRK) == 0) return true;
        return Unsupported(errno);
    }

    // termios keeps no error state that a read must clear. The waiting
    // count is what the latest read from the terminal took in and has not
    // handed out yet, else the terminal's input queue: asking the terminal
    // while a burst is still in hand would cost a system call a frame, and
    // what arrives meanwhile the next read finds.
    bool ClearErrors(Port p, std::uint32_t* waiting) override {
        if (waiting) *waiting = 0;
        if (!Valid(p)) return false;
        if (waiting == nullptr) return true;
        if (std::uint32_t have = p->Received()) {
            *waiting = have;
            return true;
        }
        int n = 0;
        if (ioctl(p->fd, FIONREAD, &n) != 0) return false;
        *waiting = n > 0 ? static_cast<std::uint32_t>(n) : 0;
        return true;
    }

    // The descriptor is non-blocking and the terminal raw without a
    // minimum count: a read takes what is there and never waits.
    bool ReadWaiting(Port p, std::uint8_t* buffer, std::uint32_t size,
                     std::uint32_t* count) override {
        if (count) *count = 0;
        if (!Valid(p) || buffer == nullptr || count == nullptr) return false;
        if (size == 0) return true;
        if (std::uint32_t have = p->Received()) {
            const std::uint32_t n = have < size ? have : size;
            std::memcpy(buffer, p->received + p->nReceivedStart, n);
            p->nReceivedStart += n;
            *count = n;
            return true;
        }
        for (;;) {
            ssize_t n = ::read(p->fd, buffer, size);
            if (n >= 0) {
                *count = static_cast<std::uint32_t>(n);
                return true;
            }
            if (errno == EINTR) continue;
            return errno == EAGAIN;
        }
    }

    bool ReadByte(Port p, std::uint8_t* byte, std::uint32_t* count) override {
        if (count) *count = 0;
        if (!Valid(p) || byte == nullptr || count == nullptr) return false;
        if (p->Received()) {
            *byte = p->received[p->nReceivedStart++];
            *count = 1;
            return true;
        }
        const LineTimeouts& t = p->timeouts;
        // The Win32 rules for a one-byte read: all zero waits for the byte;
        // MAXDWORD/0/0 returns at once; else multiplier + constant.
        int waitMs;
        if (t.readIntervalTimeout == kMaxDword && t.readTotalTimeoutMultiplier == 0 &&
            t.readTotalTimeoutConstant == 0) {
            waitMs = 0;
        } else if (t.readTotalTimeoutMultiplier == 0 && t.readTotalTimeoutConstant == 0) {
            waitMs = -1;
        } else {
            std::uint64_t total =
                std::uint64_t{t.readTotalTimeoutMultiplier} + t.readTotalTimeoutConstant;
            waitMs = total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
        }
        // With nothing there a raw terminal's read gives 0 (no minimum
        // count), a non-blocking one EAGAIN. A read that may wait starts with
        // poll(): the worker reads what is waiting after each byte, so the
        // line is nearly always empty when it asks for one byte, and a first
        // read would find nothing.
        bool polled = false;
        for (bool pollNext = waitMs != 0;; pollNext = true) {
            if (pollNext) {
                pollfd pfd{p->fd, POLLIN, 0};
                int r = poll(&pfd, 1, waitMs);
                if (r < 0) {
                    if (errno == EINTR) continue;  // the wait starts again; rare
                    return false;
                }
                if (r == 0) return true;  // time-out: no byte
                polled = true;
            }
            ssize_t n = ::read(p->fd, p->received, sizeof p->received);
            if (n >= 1) {
                *byte = p->received[0];
                p->nReceivedStart = 1;
                p->nReceivedEnd = static_cast<std::uint32_t>(n);
                *count = 1;
                return true;
            }
            // The other side has gone (EIO on a pty).
            if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
            if (n == 0 && polled) return true;  // readable, yet at its end
            if (waitMs == 0) return true;
        }
    }

    // The device the name maps to is there (a link is followed).
    bool Exists(const char* name) override {
        std::string path;
        struct stat st {};
        return PortDevice(name, &path) && ::stat(path.c_str(), &st) == 0;
    }

    void Close(Port p) override {
        if (p == nullptr) return;
        if (p->fd >= 0) {
            ioctl(p->fd, TIOCNXCL);
            flock(p->fd, LOCK_UN);
            ::close(p->fd);
        }
        delete p;
    }

    bool TakeLock(const char* name, PortLock* lock, std::uint32_t* holder) override {
        return TakePortLock(name, lock, holder);
    }
    void ReleaseLock(PortLock lock) override { ReleasePortLock(lock); }
};

}  // namespace

std::string DeviceFolder() {
    const char* dir = std::getenv("INKSLAB_DEV_DIR");
    return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string("/dev");
}

bool PortDevice(const char* name, std::string* path, EPortSource* source) {
    EPortSource from = EPortSource::Default;
    if (name != nullptr && name[0] == '/') {
        *path = name;
    } else {
        const int n = ComPortNumber(name);
        if (n == 0) return false;
        const std::string var = "INKSLAB_COM" + std::to_string(n);
        const char* mapped = std::getenv(var.c_str());
        std::string stored;
        if (mapped != nullptr && *mapped != '\0') {
            *path = mapped;
            from = EPortSource::Environment;
        } else if (!(stored = PortMapped(n)).empty()) {
            *path = stored;
            from = EPortSource::PortMap;
        } else {
            *path = DeviceFolder() + "/ttyS" + std::to_string(n - 1);
        }
    }
    if (source) *source = from;
    return true;
}

ISerial& RealSerial() {
    static CPosixSerial serial;
    return serial;
}
}  // namespace platform
