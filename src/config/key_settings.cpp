// The setting readers of CKey: registry value, else the table default, then
// the level rules of the two limited families.
#include <cstring>
#include <string>

#include "config/key.h"
#include "config/setting_defaults.h"

namespace {

// The module's one result string. At namespace scope, made when the module
// loads, not a local static: a local static's guard makes the thread run time
// keep a record of the first thread that reaches it, and a mutex, which a
// FreeLibrary leaves behind.
std::string g_sharedResult;

std::string& SharedResult() { return g_sharedResult; }

}  // namespace

const std::string& CKey::ReadStringSetting(const std::string& name) {
    std::string& result = SharedResult();
    result.clear();
    if (!ReadString(name.c_str(), &result)) {
        // Every matching row is taken; the table holds each name once.
        for (const SettingDefault* d = SettingDefaults; d->name; ++d)
            if (std::strcmp(d->name, name.c_str()) == 0 && d->textValue) result = d->textValue;
    }
    return result;
}

std::int32_t CKey::ReadIntSetting(const std::string& name) {
    std::int32_t value = 0;
    if (!ReadLong(name.c_str(), &value)) {
        for (const SettingDefault* d = SettingDefaults; d->name; ++d)
            if (std::strcmp(d->name, name.c_str()) == 0) value = d->intValue;
    }
    if (const LevelSet* set = LevelSetOf(name.c_str()))
        if (!LevelOfValue(*set, value)) value = set->fallback;
    return value;
}
