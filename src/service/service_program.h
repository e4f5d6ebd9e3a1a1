// Where the pad service's program is: the path the installer wrote under
// HKEY_LOCAL_MACHINE\Software\Corvane\inkSlab ("PadServicePath"), else
// inkslab-pad beside the driver's own module. A DLL copied beside an
// application with neither works in-process.
#pragma once

#include <string>

constexpr char kPadServicePathValue[] = "PadServicePath";

// The program's path, or empty when there is none to start.
std::string FindPadServiceProgram();
