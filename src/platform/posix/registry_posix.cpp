// TEMPORARY SEAM until the .reg file store lands: an empty registry.
#include "platform/services.h"

namespace platform {
namespace {
class CNoRegistry : public IRegistry {
public:
    long CreateKey(const char*, RegKey*) override { return 2; }
    long OpenKey(const char*, RegKey*) override { return 2; }
    long QueryValue(RegKey, const char*, std::uint32_t*, std::uint8_t*, std::uint32_t*) override {
        return 2;
    }
    long SetValue(RegKey, const char*, std::uint32_t, const std::uint8_t*, std::uint32_t) override {
        return 2;
    }
    long CloseKey(RegKey) override { return 2; }
    long DeleteValue(RegKey, const char*) override { return 2; }
};
}  // namespace

IRegistry& RealRegistry() {
    static CNoRegistry registry;
    return registry;
}
}  // namespace platform
