// Whether the loaded driver reads the pad through the pad service: only for
// contexts of the standard profile (the classic profile always reads
// in-process, so does a process whose open contexts include a classic one
// when the reading starts), only when the service's program is found (see
// service/service_program.h for where, and the user's PadService setting).
// Otherwise nothing changes.
#pragma once

class CDriver;

constexpr char kPadServiceSetting[] = "PadService";

// Called once the driver has loaded; the in-process reader stays as the
// fallback of a service that cannot be reached.
void ChooseServiceSource(CDriver& driver);
