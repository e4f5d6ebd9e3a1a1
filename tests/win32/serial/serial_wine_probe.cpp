// The Win32 serial line for real, under Wine: a pseudo-terminal mapped to a
// COM port, padsim on its other side. Arguments: the COM number, a file to
// create once the port is open (padsim waits for it), the stream padsim
// sends, and the number of a COM port that does not exist.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "acquisition/serial_link.h"
#include "core/driver_state.h"
#include "platform/platform.h"

namespace {
int Fail(const char* what) {
    std::fprintf(stderr, "serial_wine_probe: %s\n", what);
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return Fail("usage: PORT GO-FILE EXPECTED-STREAM MISSING-PORT");
    std::vector<unsigned char> expected;
    if (std::FILE* f = std::fopen(argv[3], "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) expected.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    if (expected.empty()) return Fail("no expected stream");

    DriverState state{};
    state.nPortNumber = std::atoi(argv[1]);
    state.nPortSpeed = 115200;
    state.nProtocolMode = 1;  // with break pulses
    platform::Clock().BeginPeriod();
    platform::Port port = OpenPort(&state);
    if (port == nullptr) return Fail("OpenPort failed on the pty");
    if (std::FILE* go = std::fopen(argv[2], "w"))
        std::fclose(go);
    else
        return Fail("cannot create the go file");

    platform::ISerial& serial = platform::Serial();
    std::vector<unsigned char> got;
    int silentReads = 0;
    // 100 empty reads of 50 ms: 5 s of silence ends the wait.
    while (got.size() < expected.size() && silentReads < 100) {
        std::uint8_t b = 0;
        std::uint32_t n = 0;
        if (!serial.ReadByte(port, &b, &n)) return Fail("ReadFile failed");
        std::uint32_t waiting = 0;
        if (!serial.ClearErrors(port, &waiting)) return Fail("ClearCommError failed");
        if (n == 1)
            got.push_back(b);
        else
            ++silentReads;
        // What is already there comes in one read, as the worker takes it.
        std::uint8_t rest[64];
        while (n == 1 && waiting > 0) {
            std::uint32_t m = 0;
            const std::uint32_t want = waiting < sizeof rest ? waiting : sizeof rest;
            if (!serial.ReadWaiting(port, rest, want, &m))
                return Fail("ReadFile of what waits failed");
            if (m == 0) break;
            got.insert(got.end(), rest, rest + m);
            waiting -= m < waiting ? m : waiting;
        }
    }
    if (got != expected) {
        std::fprintf(stderr, "serial_wine_probe: got %zu of %zu bytes, or different ones\n",
                     got.size(), expected.size());
        return 1;
    }
    // The line is silent now: a read comes back empty after the time-out.
    const std::uint32_t t0 = platform::Clock().NowMs();
    std::uint8_t b = 0;
    std::uint32_t n = 9;
    if (!serial.ReadByte(port, &b, &n) || n != 0) return Fail("silent read did not time out");
    const std::uint32_t waited = platform::Clock().NowMs() - t0;
    if (waited < 40) return Fail("silent read returned before the time-out");
    ClosePort(&port);
    if (port != nullptr) return Fail("ClosePort left a handle");

    state.nPortNumber = std::atoi(argv[4]);
    platform::Clock().BeginPeriod();
    if (OpenPort(&state) != nullptr) return Fail("a missing port opened");
    std::printf("serial_wine_probe: %zu bytes read, silent read %u ms\n", got.size(), waited);
    return 0;
}
