// Whether the loaded driver reads the pad through the pad service: for every
// context, of both profiles, unless the process's Compatibility is
// explicitly classic (the one-application driver reads the port itself), and
// only when the service's program is found (see service/service_program.h
// for where, and the user's PadService setting). Otherwise nothing changes.
#pragma once

#include <string>

#include "core/profile.h"

class CDriver;
class CKey;
class CServiceOrLocalSource;

constexpr char kPadServiceSetting[] = "PadService";

// Why the pad is read in-process, for the log ("" when the service reads
// it): the process's effective Compatibility, the user's PadService
// setting, and whether the program and the session's address were found.
std::string InProcessReason(ECompatibility effective, const std::string& padService,
                            bool programFound, bool addressFound);

// Called once the driver has loaded, with its effective settings (the
// per-program Compatibility included) and the settings key (PadService);
// the in-process reader stays as the fallback of a service that cannot be
// reached. The source it gave the driver, or null: the pad is read
// in-process.
CServiceOrLocalSource* ChooseServiceSource(CDriver& driver, CKey& key);
