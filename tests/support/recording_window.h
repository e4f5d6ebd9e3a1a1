// A window that records every message the driver posts or sends to it, in
// order: a host object on Linux, a real message-only window on Windows.
#pragma once

#if defined(_WIN32)
#include "support/recording_window_win32.h"
#else
#include "support/recording_window_host.h"
#endif
