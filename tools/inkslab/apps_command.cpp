// inkslab apps: every program the driver recorded, with its own profile
// (if any), the profile it got at its last use and why; and the
// `config app` command that sets a program's own profile.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "config/program_profiles.h"
#include "inkslab/app_profiles.h"
#include "inkslab/command.h"
#include "inkslab/tool_registry.h"

namespace {

constexpr const char kDescription[] =
    "Lists the programs that have used the driver (each records itself at its\n"
    "first call) and those given a profile of their own: the program's file name,\n"
    "its own Compatibility (or -), the profile it got at its last use, when, and\n"
    "why (the setting, its own value, or under auto the call that made it\n"
    "standard). 'inkslab config app NAME PROFILE' gives a program its own.";

constexpr const char kConfig[] = "inkslab config";
constexpr int kExitStore = 1;

std::string Or(const std::string& text, const char* none) { return text.empty() ? none : text; }

int RunApps(int argc, const char* const* argv) {
    std::optional<std::string> registry;
    tools::CCommandLine line("inkslab apps", "inkslab apps [--registry FILE]", kDescription);
    line.Text("--registry", &registry, "FILE", "(Linux) use this registry file");
    line.Footer("Exit status: 0 listed; 2 bad usage.");
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    std::string error;
    std::unique_ptr<CToolRegistry> store = InstallToolRegistry(registry, &error);
    if (!store) return line.Usage(error);
    const std::vector<ProgramProfile> programs = ProgramProfiles();
    if (programs.empty()) {
        std::printf("No program has used the driver yet, and none has a profile of its own.\n");
        return 0;
    }
    std::printf("%-28s %-9s %-9s %-20s %s\n", "program", "own", "got", "last use", "why");
    for (const ProgramProfile& p : programs)
        std::printf("%-28s %-9s %-9s %-20s %s\n", p.program.c_str(),
                    Or(p.compatibility, "-").c_str(), Or(p.profile, "-").c_str(),
                    Or(p.lastUse, "never").c_str(), Or(p.reason, "-").c_str());
    return 0;
}

const InkslabCommandRegistration s_apps({"apps",
                                         "the programs that used the driver, and the "
                                         "profile each got",
                                         RunApps});

}  // namespace

int RunConfigApp(CToolRegistry& store, const std::vector<std::string>& words, bool clear) {
    if (words.size() != (clear ? 1u : 2u))
        return tools::UsageError(kConfig,
                                 "usage: app NAME classic|standard|auto, or app NAME --clear");
    const std::string& program = words[0];
    if (!IsProgramName(program))
        return tools::UsageError(kConfig, "'" + program +
                                              "' is no program file name (e.g. gimp-2.10.exe: "
                                              "no folder, no backslash, at most 200 characters)");
    std::optional<ECompatibility> profile;
    if (!clear) {
        profile = ParseProfileWord(words[1]);
        if (!profile)
            return tools::UsageError(kConfig,
                                     "'" + words[1] + "' is no profile: classic, standard or auto");
    }
    if (!SetProgramOverride(program, profile)) {
        const std::string why = store.LastError();
        std::fprintf(stderr, "%s: cannot %s %s's profile%s%s\n", kConfig,
                     profile ? "store" : "remove", program.c_str(), why.empty() ? "" : ": ",
                     why.c_str());
        return kExitStore;
    }
    return 0;
}

std::string DescribeProgramProfile(const std::string& program) {
    ECompatibilitySource source = ECompatibilitySource::Setting;
    const ECompatibility c = CompatibilityOf(program, &source);
    const std::string who = program.empty() ? "a program" : program;
    const ProfileChoice choice = ChooseProfileText(c, source, who, nullptr);
    if (c != ECompatibility::Auto)
        return who + " gets the " + choice.profile + " profile: " + choice.reason;
    const std::string given = choice.reason.substr(0, choice.reason.find(", and"));
    return who + " gets the classic profile until it makes a call that only a Wintab 1.1+ " +
           "client makes, then the standard one (" + given + ")";
}
