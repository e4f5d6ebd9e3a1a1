#pragma once
// The module's two decoders, built at load (the long one reads PadSKey) and
// destroyed at unload. The accessors are valid between the two.
class CFrameDecoder;
class CLongFrameDecoder;

void CreateDecoders();
void DestroyDecoders();
CFrameDecoder& ShortDecoder();
CLongFrameDecoder& LongDecoder();
