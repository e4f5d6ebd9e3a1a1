/*
 * Holds the module's decoder pair in two file-local pointers that creation fills and destruction
 * clears. Creating again replaces both objects, so references taken from the accessors earlier no
 * longer hold.
 */
#include "decoding/decoder_instances.h"

#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"

namespace {
CFrameDecoder* g_pShortDecoder = nullptr;
CLongFrameDecoder* g_pLongDecoder = nullptr;
}  // namespace

void CreateDecoders(const BYTE deviceKey[kKeyLength]) {
    DestroyDecoders();  // a second load without an unload must not leak
    g_pShortDecoder = new CFrameDecoder;
    g_pLongDecoder = new CLongFrameDecoder(deviceKey);
}

// Clearing each pointer makes a repeated call harmless, including the one CreateDecoders makes
// before anything exists.
void DestroyDecoders() {
    delete g_pShortDecoder;
    g_pShortDecoder = nullptr;
    delete g_pLongDecoder;
    g_pLongDecoder = nullptr;
}

CFrameDecoder& ShortDecoder() { return *g_pShortDecoder; }
CLongFrameDecoder& LongDecoder() { return *g_pLongDecoder; }
