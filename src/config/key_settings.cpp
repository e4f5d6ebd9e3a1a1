// The setting readers of CKey: registry value, else the table default, then
// the level rules of the two limited families.
#include <string>

#include "config/key.h"
#include "config/setting_defaults.h"

namespace {

// The module's one result string. At namespace scope, made when the module
// loads, not a local static: a local static's guard makes the thread run time
// keep a record of the first thread that reaches it, and a mutex, which a
// FreeLibrary leaves behind.
std::string g_sharedResult;

}  // namespace

void CKey::ReadTextSettingInto(const std::string& name, std::string* text) {
    text->clear();
    if (ReadString(name.c_str(), text)) return;
    const SettingDefault* d = FindSettingDefault(name);
    if (d && d->textValue) *text = d->textValue;
}

const std::string& CKey::ReadStringSetting(const std::string& name) {
    ReadTextSettingInto(name, &g_sharedResult);
    return g_sharedResult;
}

std::string CKey::ReadTextSetting(const std::string& name) {
    std::string text;
    ReadTextSettingInto(name, &text);
    return text;
}

std::int32_t CKey::ReadIntSetting(const std::string& name) {
    std::int32_t value = 0;
    if (!ReadLong(name.c_str(), &value))
        if (const SettingDefault* d = FindSettingDefault(name)) value = d->intValue;
    if (const LevelSet* set = LevelSetOf(name))
        if (!LevelOfValue(*set, value)) value = set->fallback;
    return value;
}
