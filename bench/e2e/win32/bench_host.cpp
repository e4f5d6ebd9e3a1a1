/*
 * Reads the performance counter scaled to nanoseconds and writes string values to the current
 * user's registry; the two functions share no state.
 */
#include "bench_host.h"

#include <windows.h>

namespace benchhost {

std::uint64_t CounterNs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const std::uint64_t f = static_cast<std::uint64_t>(frequency.QuadPart);
    const std::uint64_t v = static_cast<std::uint64_t>(c.QuadPart);
    // Splitting off whole seconds keeps the products small: at 10000000 Hz, a count of 25000000
    // gives 2000000000 + 500000000 ns.
    return v / f * 1000000000u + v % f * 1000000000u / f;
}

bool StoreSetting(const std::string& name, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Corvane\\inkSlab", &key) != ERROR_SUCCESS)
        return false;
    const LONG rc =
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

}  // namespace benchhost
