// On Linux the settings live in the .reg file that the driver finds.
#include "inkslab/tool_registry.h"
#include "platform/posix/reg_store.h"

namespace {

class CFileToolRegistry : public CToolRegistry {
public:
    explicit CFileToolRegistry(const std::string& file)
        : CToolRegistry(&m_store), m_store(file) {}
    const char* Kind() const override { return "registry file"; }
    std::string Where() const override { return m_store.File(); }
    std::string LastError() const override { return m_store.LastError(); }

private:
    platform::CRegFileRegistry m_store;
};

}  // namespace

std::unique_ptr<CToolRegistry> InstallToolRegistry(const std::optional<std::string>& file,
                                                   std::string* error) {
    if (file && file->empty()) {
        *error = "--registry needs a file name";
        return nullptr;
    }
    return std::make_unique<CFileToolRegistry>(file.value_or(""));
}
