// The registry on Win32: the ANSI calls on HKEY_CURRENT_USER, one to one.
#include <windows.h>

#include "platform/services.h"

namespace platform {
namespace {

HKEY KeyHandle(RegKey k) { return reinterpret_cast<HKEY>(k); }

class CWin32Registry : public IRegistry {
public:
    long CreateKey(const char* path, RegKey* key) override {
        HKEY h = nullptr;
        LONG r = RegCreateKeyA(HKEY_CURRENT_USER, path, &h);
        *key = reinterpret_cast<RegKey>(h);
        return r;
    }
    long OpenKey(const char* path, RegKey* key) override {
        HKEY h = nullptr;
        LONG r = RegOpenKeyA(HKEY_CURRENT_USER, path, &h);
        *key = reinterpret_cast<RegKey>(h);
        return r;
    }
    long QueryValue(RegKey key, const char* name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size) override {
        DWORD t = 0;
        DWORD n = size ? *size : 0;
        LONG r = RegQueryValueExA(KeyHandle(key), name, nullptr, &t, data, size ? &n : nullptr);
        if (type) *type = t;
        if (size) *size = n;
        return r;
    }
    long SetValue(RegKey key, const char* name, std::uint32_t type, const std::uint8_t* data,
                  std::uint32_t size) override {
        return RegSetValueExA(KeyHandle(key), name, 0, type, data, size);
    }
    long CloseKey(RegKey key) override { return RegCloseKey(KeyHandle(key)); }
    long DeleteValue(RegKey key, const char* name) override {
        return RegDeleteValueA(KeyHandle(key), name);
    }
    long EnumKey(RegKey key, std::uint32_t index, char* name, std::uint32_t* size) override {
        DWORD n = *size;
        const long r =
            RegEnumKeyExA(KeyHandle(key), index, name, &n, nullptr, nullptr, nullptr, nullptr);
        *size = n;
        return r;
    }
};

// At namespace scope rather than a local static, so that no guard (and no
// thread run time record of the loading thread) is needed.
constinit CWin32Registry g_registry;

}  // namespace

IRegistry& RealRegistry() { return g_registry; }

}  // namespace platform
