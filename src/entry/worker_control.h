// The API side of the handshake with the acquisition worker. Requests reach
// the worker only through the events of DriverState; the caller then waits
// (1 ms sleeps), with the worker raised to time-critical priority, until it
// is taken.
#pragma once

// Asks the worker to open the port (if closed) and read. Taken as soon as the
// worker has seen it, before the port is open.
void RequestRun();
// Asks the worker to close the port. Taken once the port is closed.
void RequestStop();
// Waits while the worker runs and the pending request is not yet taken.
void WaitForAcknowledge();
// Ends the worker if one exists (by force after about 10 s), deletes its
// thread object and returns when it is gone.
void EndWorker();
