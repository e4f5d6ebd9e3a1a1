// TEMPORARY SEAM until the acquisition issue lands.
#include "acquisition/packet_clock.h"

void ResetPacketClock() {}
