// Whether the loaded driver reads the pad through the pad service: only in
// the standard profile (the Compatibility setting "standard"; classic always
// reads in-process), only when the user's setting PadService is "on", and
// only when the service's program is found. Otherwise nothing changes.
#pragma once

class CDriver;

constexpr char kPadServiceSetting[] = "PadService";

// Called once the driver has loaded; the in-process reader stays as the
// fallback of a service that cannot be reached.
void ChooseServiceSource(CDriver& driver);
