// TEMPORARY SEAM until the decoders land.
#include "decoding/decoder_instances.h"

void CreateDecoders() {}
void DestroyDecoders() {}
