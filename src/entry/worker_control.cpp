#include "entry/worker_control.h"

#include "core/driver_state.h"
#include "platform/platform.h"
#include "platform/services.h"

namespace {

constexpr int kEndPolls = 1000;
constexpr std::uint32_t kEndPollMs = 10;

// Keeps the worker at time-critical priority while the caller waits, so that
// it runs at once even when both share one processor.
void RaiseAndWait(platform::Thread worker) {
    bool raised = false;
    int noted = platform::kPriorityNormal;
    if (platform::IsThreadRunning(worker)) {
        noted = platform::GetThreadPriority(worker);
        platform::SetThreadPriority(worker, platform::kPriorityTimeCritical);
        raised = true;
    }
    WaitForAcknowledge();
    if (raised && platform::IsThreadRunning(worker)) platform::SetThreadPriority(worker, noted);
}

}  // namespace

void RequestRun() {
    platform::Thread worker = g_pWorkerThread;
    if (worker == nullptr) return;
    platform::SetEvent(g_DriverState.hRequestEvent);
    platform::SetEvent(g_DriverState.hRunEvent);
    g_DriverState.bRequestPosted.store(1);
    RaiseAndWait(worker);
}

void RequestStop() {
    platform::Thread worker = g_pWorkerThread;
    if (worker == nullptr) return;
    platform::SetEvent(g_DriverState.hRequestEvent);
    platform::ResetEvent(g_DriverState.hRunEvent);
    platform::SetEvent(g_DriverState.hStopEvent);
    g_DriverState.bRequestPosted.store(1);
    RaiseAndWait(worker);
}

void WaitForAcknowledge() {
    // A stop is taken only once the worker has also reset hStopEvent. A
    // reading worker resets hRequestEvent on its way through the run branch,
    // and may do so between our setting hRequestEvent and hStopEvent (or,
    // after a port open, while our stop is already pending): without this
    // the caller would return with the port still open, and a run request
    // made next would be cancelled by the stop still waiting.
    // The caller sleeps 1 ms between looks rather than spinning: the worker
    // takes a request within one read time-out (50 ms) at most, and a
    // spinning caller took a whole core for that long - for 600 ms when a
    // stop came during a port's open. Real time, whatever clock is
    // installed: this waits for a real thread.
    while (platform::IsThreadRunning(g_pWorkerThread) &&
           (platform::TestEvent(g_DriverState.hRequestEvent) ||
            platform::TestEvent(g_DriverState.hStopEvent))) {
        platform::RealClock().Sleep(1);
    }
}

void EndWorker() {
    platform::Thread worker = g_pWorkerThread;
    if (worker == nullptr) return;
    platform::SetEvent(g_DriverState.hRequestEvent);
    platform::SetEvent(g_DriverState.hQuitEvent);
    g_DriverState.bRequestPosted.store(1);
    // Left raised: the thread is about to end.
    platform::SetThreadPriority(worker, platform::kPriorityTimeCritical);

    // Real time, whatever clock is installed: this waits for a real thread.
    bool ended = false;
    for (int i = 0; i < kEndPolls && !ended; ++i) {
        platform::RealClock().Sleep(kEndPollMs);
        ended = !platform::IsThreadRunning(worker);
    }
    // A port the worker still held stays open.
    if (!ended) platform::TerminateThread(worker);
    // No request may outlive the worker: a run event left set by a worker
    // that was reading would make the next worker open the port before
    // WTOpenA's stop reaches it, and requests a killed worker never took
    // would end the next one at once.
    platform::ResetEvent(g_DriverState.hRequestEvent);
    platform::ResetEvent(g_DriverState.hRunEvent);
    platform::ResetEvent(g_DriverState.hStopEvent);
    platform::ResetEvent(g_DriverState.hQuitEvent);
    platform::CloseThread(worker);
    g_pWorkerThread = nullptr;
}
