// TEMPORARY SEAM until the serial link lands: no port opens.
#include "platform/services.h"

namespace platform {
namespace {
class CNoSerial : public ISerial {
public:
    Port Open(const char*) override { return nullptr; }
    bool GetSettings(Port, LineSettings*) override { return false; }
    bool SetSettings(Port, const LineSettings&) override { return false; }
    bool SetTimeouts(Port, const LineTimeouts&) override { return false; }
    bool SetQueueSizes(Port, std::uint32_t, std::uint32_t) override { return false; }
    bool SetEventMask(Port, std::uint32_t) override { return false; }
    bool PurgeReceive(Port) override { return false; }
    bool SetBreak(Port, bool) override { return false; }
    bool ClearErrors(Port) override { return false; }
    bool ReadByte(Port, std::uint8_t*, std::uint32_t*) override { return false; }
    void Close(Port) override {}
};
}  // namespace

ISerial& RealSerial() {
    static CNoSerial serial;
    return serial;
}
}  // namespace platform
