// Where the pad service's program is, and whether the driver is to use it.
// The installer registers the program under
// HKEY_LOCAL_MACHINE\Software\Corvane\inkSlab ("PadServicePath"): an
// installed driver shares the pad through it. A DLL copied beside an
// application reads in-process unless the user's PadService is "on", which
// also takes inkslab-pad beside the driver's own module; "off" never uses
// the service.
#pragma once

#include <string>

constexpr char kPadServicePathValue[] = "PadServicePath";

// The diagnostic log's line when the service reads the pad for the process
// (the settings window looks for it).
constexpr char kServiceReadsLine[] = "pad service: the service reads the pad for this process";

// The program the installer registered, when it is there; else empty.
std::string RegisteredPadServiceProgram();
// inkslab-pad beside the driver's module, when it is there; else empty.
std::string PadServiceProgramBesideDriver();

// The program to use given the user's PadService setting (empty: not set)
// and the two places above; empty: read in-process.
std::string ChoosePadServiceProgram(const std::string& setting, const std::string& registered,
                                    const std::string& beside);

// The same, looked up.
std::string FindPadServiceProgram(const std::string& setting);
