#include "entry/program_record.h"

#include "config/program_profiles.h"
#include "core/api_trace.h"
#include "core/driver.h"
#include "platform/platform.h"

void RecordProgram(CDriver& driver) {
    char program[kProgramNameSize];
    if (!platform::ProgramFileName(program, sizeof program)) return;
    const DriverState& s = driver.Settings();
    const ProfileChoice choice =
        ChooseProfileText(s.eCompatibility, s.eCompatibilitySource, program, driver.Evidence());
    const bool recorded = RecordProgramUse(program, choice.profile, choice.reason);
    if (TraceOn())
        TraceLine("%s gets the %s profile: %s%s", program, choice.profile, choice.reason.c_str(),
                  recorded ? "" : " (not recorded: the registry refused)");
}
