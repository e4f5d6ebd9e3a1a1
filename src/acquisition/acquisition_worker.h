// The acquisition worker: the one thread that owns the serial port. It takes
// run, stop and quit requests from the events of DriverState, reads the pad
// one byte at a time, turns completed frames into samples and queues the
// pen-down points, announcing each to the owner window.
#pragma once

struct DriverState;
class CFrameDecoder;

// Thread function; pParam is the address of DriverState. Returns 0 when a
// quit request has ended the worker.
unsigned AcquisitionThreadProc(void* pParam);

// The decoder of the configured protocol mode: the long-frame decoder for
// modes 0, 1 and 3 (descrambling switched on for 0, off for 1, untouched for
// 3), the short-frame decoder for mode 2 and every undefined mode.
CFrameDecoder* SelectDecoder(DriverState* state);
