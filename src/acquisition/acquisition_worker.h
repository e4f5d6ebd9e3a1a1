// The acquisition worker: the one thread that owns the serial port. It takes
// run, stop and quit requests from the events of DriverState, reads the pad
// one byte at a time, turns completed frames into samples and queues the
// pen-down points, announcing each to the owner window.
#pragma once

struct DriverState;

// Thread function; pParam is the address of DriverState. Returns 0 when a
// quit request has ended the worker.
unsigned AcquisitionThreadProc(void* pParam);
