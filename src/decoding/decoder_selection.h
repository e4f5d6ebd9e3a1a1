// Which decoder a protocol mode uses, and its descrambling switch, as the
// mode table gives them.
#pragma once

#include <cstdint>

class CFrameDecoder;
class CLongFrameDecoder;

CFrameDecoder& SelectDecoderForMode(std::int32_t mode, CFrameDecoder& shortDecoder,
                                    CLongFrameDecoder& longDecoder);
