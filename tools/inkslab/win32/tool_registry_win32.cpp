// On Windows the settings live in the real registry, under the key that the
// DLL reads. The calls go through unchanged; the latest call's result is
// kept so that a command whose call failed can say why.
#include <cstdio>

#include "config/key.h"
#include "inkslab/tool_registry.h"
#include "platform/services.h"

namespace {

class CRecordingRegistry : public platform::IRegistry {
public:
    long CreateKey(const char* path, platform::RegKey* key) override {
        return Note(m_real.CreateKey(path, key));
    }
    long OpenKey(const char* path, platform::RegKey* key) override {
        return Note(m_real.OpenKey(path, key));
    }
    long QueryValue(platform::RegKey key, const char* name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size) override {
        return Note(m_real.QueryValue(key, name, type, data, size));
    }
    long SetValue(platform::RegKey key, const char* name, std::uint32_t type,
                  const std::uint8_t* data, std::uint32_t size) override {
        return Note(m_real.SetValue(key, name, type, data, size));
    }
    long CloseKey(platform::RegKey key) override { return m_real.CloseKey(key); }
    long DeleteValue(platform::RegKey key, const char* name) override {
        return Note(m_real.DeleteValue(key, name));
    }
    long EnumKey(platform::RegKey key, std::uint32_t index, char* name,
                 std::uint32_t* size) override {
        return m_real.EnumKey(key, index, name, size);
    }
    long LastResult() const { return m_lastResult; }

private:
    long Note(long result) {
        m_lastResult = result;
        return result;
    }

    platform::IRegistry& m_real = platform::RealRegistry();
    long m_lastResult = 0;
};

// The few codes a settings key gives, in words.
std::string ErrorText(long code) {
    switch (code) {
        case 2: return "no such value";
        case 5: return "access denied";
        case 1009:
        case 1015: return "the registry is damaged";
        case 1016: return "the registry could not be read or written";
        default: {
            char text[48];
            std::snprintf(text, sizeof text, "Windows error %ld", code);
            return text;
        }
    }
}

class CWindowsToolRegistry : public CToolRegistry {
public:
    CWindowsToolRegistry() : CToolRegistry(&m_registry) {}
    const char* Kind() const override { return "registry key"; }
    std::string Where() const override {
        return std::string("HKEY_CURRENT_USER\\") + kSettingsKeyPath;
    }
    std::string LastError() const override {
        const long code = m_registry.LastResult();
        return code == platform::kRegSuccess ? std::string() : ErrorText(code);
    }
    // The system keeps the registry readable; a value it cannot give is a
    // failed call, said by LastError.
    std::string FileTrouble() const override { return {}; }

private:
    CRecordingRegistry m_registry;
};

}  // namespace

std::unique_ptr<CToolRegistry> InstallToolRegistry(const std::optional<std::string>& file,
                                                   std::string* error) {
    if (file) {
        *error =
            "--registry names a registry file, which only the Linux build keeps; on "
            "Windows the settings are in the registry (HKEY_CURRENT_USER\\" +
            std::string(kSettingsKeyPath) + ")";
        return nullptr;
    }
    return std::make_unique<CWindowsToolRegistry>();
}
