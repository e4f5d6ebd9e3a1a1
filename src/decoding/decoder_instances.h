#pragma once
// The module's two decoders, built at load (the long one reads PadSKey) and
// destroyed at unload.
void CreateDecoders();
void DestroyDecoders();
