// The Applications page: a window of its own, opened from the main window's
// Applications button. It lists every program the driver recorded (and any
// given a profile of its own) with the profile each got at its last use and
// why, and gives the program chosen in the list a profile of its own: the
// global setting, auto, classic or standard. A choice is stored at once; the
// program takes it at its next start.
#pragma once

#include <windows.h>

namespace applications_page {

// Opens the page above the owner, or brings the open one forward.
void Show(HWND owner, HINSTANCE instance);

// The keyboard of a dialog for the open page (Tab, the underlined letters,
// Enter, Esc): true when the message was the page's and is handled.
bool IsPageMessage(MSG* msg);

}  // namespace applications_page
