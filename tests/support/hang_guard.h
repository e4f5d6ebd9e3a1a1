// How long a test waits for a state that a working driver reaches before it
// calls the wait a hang. Only a hang reaches it, however slow or loaded the
// machine: a sanitizer build beside a full machine's tests takes seconds for
// what a bare one does in milliseconds, and a wait returns as soon as its
// state is there.
#pragma once

constexpr int kHangGuardMs = 60000;
