// Port names: "COMn", n a plain decimal number from 1 to 256 (no sign, no
// leading zero), as Windows numbers its serial ports.
#pragma once

namespace platform {

constexpr int kMaxPortNumber = 256;

// The n of "COMn"; 0 for any other text (also a null one).
constexpr int ComPortNumber(const char* name) {
    if (name == nullptr || name[0] != 'C' || name[1] != 'O' || name[2] != 'M') return 0;
    const char* digits = name + 3;
    if (*digits < '1' || *digits > '9') return 0;
    int n = 0;
    for (const char* d = digits; *d; ++d) {
        if (*d < '0' || *d > '9') return 0;
        n = n * 10 + (*d - '0');
        if (n > kMaxPortNumber) return 0;
    }
    return n;
}

}  // namespace platform
