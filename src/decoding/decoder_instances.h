#pragma once
// The module's two decoders, built at load (the long one with the device key
// the loader read) and destroyed at unload. The accessors are valid between
// the two.
#include "decoding/key_masks.h"

class CFrameDecoder;
class CLongFrameDecoder;

void CreateDecoders(const BYTE deviceKey[kKeyLength]);
void DestroyDecoders();
CFrameDecoder& ShortDecoder();
CLongFrameDecoder& LongDecoder();
