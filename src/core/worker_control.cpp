// TEMPORARY SEAM until context control lands: no worker is ever started.
#include "core/worker_control.h"

#include "core/driver_state.h"

void RequestRun() {}
void RequestStop() {}
void WaitForAcknowledge() {}
void EndWorker() {
    if (!g_pWorkerThread) return;
}
