// The trace hook every entry point calls first, with a short name of its own.
#pragma once

// Does nothing with the name; kept so that every entry point has one place
// to be observed from.
void ApiTrace(const char* name);

// Tests may watch the names (null to stop watching).
using ApiTraceObserver = void (*)(const char* name);
void SetApiTraceObserver(ApiTraceObserver observer);
