// The acquisition worker: the one thread that owns the serial port. It takes
// run, stop and quit requests from the events of DriverState, reads the pad
// (one byte, then whatever arrived with it) and hands the bytes to the
// sampling step one at a time, queues the pen-down points, announcing each
// to the owner window, and opens a port that went away again by itself.
#pragma once

struct DriverState;

// Thread function; pParam is the address of DriverState. Returns 0 when a
// quit request has ended the worker.
unsigned AcquisitionThreadProc(void* pParam);
