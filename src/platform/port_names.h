// Port names: "COMn", n a plain decimal number from 1 to 256 (no sign, no
// leading zero), as Windows numbers its serial ports.
#pragma once

namespace platform {

constexpr int kMaxPortNumber = 256;

namespace detail {

// n of the plain decimal number the text is, 1 to 256; 0 for any other.
constexpr int PortDigits(const char* digits) {
    if (*digits < '1' || *digits > '9') return 0;
    int n = 0;
    for (const char* d = digits; *d; ++d) {
        if (*d < '0' || *d > '9') return 0;
        n = n * 10 + (*d - '0');
        if (n > kMaxPortNumber) return 0;
    }
    return n;
}

constexpr bool IsComPrefix(const char* name, bool anyCase) {
    const char upper[] = "COM";
    for (int i = 0; i < 3; ++i) {
        const char c = name[i];
        if (c != upper[i] && !(anyCase && c == upper[i] - 'A' + 'a')) return false;
    }
    return true;
}

}  // namespace detail

// The n of "COMn", the device name the driver opens; 0 for any other text
// (also a null one).
constexpr int ComPortNumber(const char* name) {
    if (name == nullptr || !detail::IsComPrefix(name, false)) return 0;
    return detail::PortDigits(name + 3);
}

// The port a port setting (PortNr, bsPortNumber, ePortNumber) or a user
// names: "COMn" in any letter case, or a lone number n, as stored settings
// have it ("7" for COM7); 0 for any other text, which names no port.
constexpr int PortSettingNumber(const char* text) {
    if (text == nullptr) return 0;
    if (detail::IsComPrefix(text, true)) return detail::PortDigits(text + 3);
    return detail::PortDigits(text);
}

}  // namespace platform
