// Which decoder a protocol mode uses, and its descrambling switch: modes 0
// and 1 the long-frame decoder with descrambling on and off, mode 3 the
// long-frame decoder as it stands (key learning), every other mode the
// short-frame decoder.
#pragma once

#include <cstdint>

class CFrameDecoder;
class CLongFrameDecoder;

CFrameDecoder& SelectDecoderForMode(std::int32_t mode, CFrameDecoder& shortDecoder,
                                    CLongFrameDecoder& longDecoder);
