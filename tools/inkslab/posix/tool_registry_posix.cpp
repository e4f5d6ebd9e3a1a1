// On Linux the settings live in the .reg file that the driver finds.
#include "inkslab/tool_registry.h"
#include "platform/settings_file.h"

namespace {

class CFileToolRegistry : public CToolRegistry {
public:
    // The base is initialized before m_file, so it takes the raw pointer while the parameter still
    // owns the object; the move then changes the owner but not the address.
    explicit CFileToolRegistry(std::unique_ptr<platform::ISettingsFile> file)
        : CToolRegistry(file.get()), m_file(std::move(file)) {}
    const char* Kind() const override { return "registry file"; }
    std::string Where() const override { return m_file->File(); }
    std::string LastError() const override { return m_file->LastError(); }
    std::string FileTrouble() const override { return m_file->FileTrouble(); }

private:
    std::unique_ptr<platform::ISettingsFile> m_file;
};

}  // namespace

std::unique_ptr<CToolRegistry> InstallToolRegistry(const std::optional<std::string>& file,
                                                   std::string* error) {
    if (file && file->empty()) {
        *error = "--registry needs a file name";
        return nullptr;
    }
    // No option becomes an empty name here, which is why an explicitly empty one is refused above:
    // the two could not be told apart.
    return std::make_unique<CFileToolRegistry>(platform::OpenSettingsFile(file.value_or("")));
}
