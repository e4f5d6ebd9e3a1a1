#pragma once
// The API side of the handshake with the acquisition worker.
void RequestRun();
void RequestStop();
void WaitForAcknowledge();
// Ends the worker if one exists, deletes its thread object and returns when
// it is gone (or has been ended by force).
void EndWorker();
