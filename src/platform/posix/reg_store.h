// The registry of the Linux build: HKEY_CURRENT_USER kept in one text file
// in the Windows .reg export format, so that the same file imports on
// Windows. Every call reads the file afresh; every change takes a lock file
// beside it, reads it, writes a temporary file and renames it over the old
// one, keeping every line it does not change. A file that does not read
// cleanly, is read-only, or is no regular file is never rewritten: changes
// are refused and LastError() says why.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/settings_file.h"

namespace platform {

namespace regfile {
struct RegDocument;
}

// INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/registry.reg, else
// ~/.config/inkslab/registry.reg; empty when none can be formed.
std::string DefaultRegistryFile();

class CRegFileRegistry : public ISettingsFile {
public:
    static constexpr long kFileNotFound = 2;   // ERROR_FILE_NOT_FOUND
    static constexpr long kAccessDenied = 5;   // ERROR_ACCESS_DENIED: a read-only file
    static constexpr long kInvalidHandle = 6;  // ERROR_INVALID_HANDLE
    static constexpr long kInvalidParameter = 87;
    static constexpr long kMoreData = 234;   // ERROR_MORE_DATA
    static constexpr long kBadDb = 1009;     // ERROR_BADDB: the file does not parse
    static constexpr long kIoFailed = 1016;  // ERROR_REGISTRY_IO_FAILED

    // An empty path: the file of DefaultRegistryFile(), looked up per call.
    explicit CRegFileRegistry(std::string path = {});
    ~CRegFileRegistry() override;

    long CreateKey(const char* path, RegKey* key) override;
    long OpenKey(const char* path, RegKey* key) override;
    long QueryValue(RegKey key, const char* name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size) override;
    long SetValue(RegKey key, const char* name, std::uint32_t type, const std::uint8_t* data,
                  std::uint32_t size) override;
    long CloseKey(RegKey key) override;
    long DeleteValue(RegKey key, const char* name) override;
    long EnumKey(RegKey key, std::uint32_t index, char* name, std::uint32_t* size) override;

    std::string File() const override;
    std::string LastError() const override;
    std::string FileTrouble() const override;

private:
    // Gives the file's new lines, or a result to return without writing.
    using Change = std::function<long(const regfile::RegDocument&, std::vector<std::string>*)>;

    long OpenOrCreate(const char* path, RegKey* key, bool create);
    long Load(const std::string& path, const regfile::RegDocument** doc, std::string* error) const;
    long Modify(const std::string& name, const Change& change);

    mutable std::mutex m_mutex;
    std::string m_path;
    std::string m_lastError;
    std::map<RegKey, std::string> m_handles;  // handle -> full key name
    std::uintptr_t m_nextHandle = 1;
    // The last bytes parsed and their document.
    mutable std::string m_parsedBytes;
    mutable std::unique_ptr<regfile::RegDocument> m_parsed;
};

}  // namespace platform
