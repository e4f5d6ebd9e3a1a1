// The device key from PadSKey, read once when the module's long-frame
// decoder is built.
#include "config/key.h"
#include "decoding/long_frame_decoder.h"

namespace {
constexpr const char kKeyValueName[] = "PadSKey";
constexpr BYTE kZeroKey[kKeyLength] = {};
}  // namespace

CLongFrameDecoder::CLongFrameDecoder() : CLongFrameDecoder(kZeroKey) { LoadKey(); }

void CLongFrameDecoder::LoadKey() {
    CKey key;
    ReadKeySetting(key, m_key, kKeyLength);
}

BOOL ReadKeySetting(CKey& key, BYTE* dest, int n) {
    BYTE* buffer = nullptr;
    DWORD count = 0;
    const BOOL read = key.ReadBinary(kKeyValueName, &buffer, &count);
    // The mask has kKeyLength bytes; a longer request cannot be unmasked.
    if (!read || n < 0 || n > kKeyLength || count != static_cast<DWORD>(n)) {
        delete[] buffer;
        return 0;
    }
    for (int i = 0; i < n; ++i) dest[i] = buffer[i] ^ kRegistryMask[i];
    delete[] buffer;
    return 1;
}
