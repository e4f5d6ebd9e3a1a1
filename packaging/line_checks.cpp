// The installer's check of the line properties, run before LaunchConditions:
// PORT must be COM1..COM256 and SPEED a whole number from 1 to 2147483647,
// read as the driver reads its settings. A condition alone cannot say it:
// conditions compare numbers only up to 32767 on Windows, and cannot look
// inside a text. Sets PortValid and SpeedValid to "1" or to nothing; the
// launch conditions refuse the install with their message when empty.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>

#include "config/line_speed.h"
#include "platform/port_names.h"

namespace {

std::string Property(MSIHANDLE install, const char* name) {
    char small[64];
    DWORD size = sizeof small;
    UINT r = MsiGetPropertyA(install, name, small, &size);
    if (r == ERROR_SUCCESS) return small;
    if (r != ERROR_MORE_DATA) return {};
    // Too long to be a port or a speed; taken whole, so that it is refused.
    std::string text(size + 1, '\0');
    size = static_cast<DWORD>(text.size());
    if (MsiGetPropertyA(install, name, text.data(), &size) != ERROR_SUCCESS) return {};
    text.resize(size);
    return text;
}

}  // namespace

extern "C" UINT __stdcall CheckLine(MSIHANDLE install) {
    const std::string port = Property(install, "PORT");
    const std::string speed = Property(install, "SPEED");
    MsiSetPropertyA(install, "PortValid", platform::ComPortNumber(port.c_str()) ? "1" : "");
    MsiSetPropertyA(install, "SpeedValid", LineSpeedOf(speed.c_str()) ? "1" : "");
    return ERROR_SUCCESS;
}
