/*
 * Gathers two candidate paths, each left empty unless a file there can be opened, and settles
 * between them by the user's setting. The lookups touch the system; the choice works on strings
 * alone.
 */
#include "service/service_program.h"

#include <cstdio>

#include "platform/platform.h"

namespace {

// Opening for reading is the test, so a file this process may not read counts as absent.
bool Exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

std::string RegisteredPadServiceProgram() {
    char path[512];
    if (platform::MachineSettingText(kPadServicePathValue, path, sizeof path) && Exists(path))
        return path;
    return {};
}

std::string PadServiceProgramBesideDriver() {
    char folder[512];
    if (!platform::DriverModuleFolder(folder, sizeof folder)) return {};
#if defined(_WIN32)
    const std::string beside = std::string(folder) + "\\inkslab-pad.exe";
#else
    const std::string beside = std::string(folder) + "/inkslab-pad";
#endif
    return Exists(beside) ? beside : std::string();
}

std::string ChoosePadServiceProgram(const std::string& setting, const std::string& registered,
                                    const std::string& beside) {
    if (setting == "off") return {};
    // A registered program wins under any setting but "off". The comparison is exact, so "Off"
    // acts like an empty setting.
    if (!registered.empty()) return registered;
    return setting == "on" ? beside : std::string();
}

std::string FindPadServiceProgram(const std::string& setting) {
    return ChoosePadServiceProgram(setting, RegisteredPadServiceProgram(),
                                   PadServiceProgramBesideDriver());
}
