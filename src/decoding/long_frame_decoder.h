// CLongFrameDecoder: the pad's 10-byte frames with frame number, auxiliary
// byte and checksum, optionally scrambled with the 5-byte device key, and
// the key learning of the key-learning mode. Used by the acquisition worker
// only.
#pragma once

#include <cstdint>

#include "core/key_masks.h"
#include "decoding/frame_decoder.h"

// The pad numbers its frames 0 .. 16383 and then starts again at 0.
inline constexpr std::int32_t kFrameNumberCount = 16384;

class CLongFrameDecoder : public CFrameDecoder {
public:
    static constexpr std::int32_t kFrameLength = 10;

    // A decoder that holds the given device key.
    explicit CLongFrameDecoder(const BYTE key[kKeyLength]);

    void Reset() override;
    BOOL IsFrameComplete() override;
    void DecodeFrame(CLine* line) override;
    virtual void ConsumeFrame();
    virtual void DropFrame();
    virtual BOOL CheckFrameNumber(CLine* line);

    void SetDescramble(BOOL on) { m_descramble = on; }
    void Descramble();
    BOOL ChecksumOk() const;

    BOOL LearnKey();

    // Read-only views for tests and tools.
    const BYTE* Key() const { return m_key; }
    std::int32_t LearnCount() const { return m_learnCount; }
    std::int32_t PrevFrameNumber() const { return m_prevFrameNumber; }
    BOOL Descrambling() const { return m_descramble; }
    BOOL HeaderAtStart() const { return m_headerAtStart; }

protected:
    BYTE m_key[kKeyLength];
    BYTE m_runKey[kKeyLength];
    std::int32_t m_learnCount;
    std::int32_t m_frameStart;
    BOOL m_framePending;
    BOOL m_headerAtStart;
    std::int32_t m_prevFrameNumber;
    BOOL m_descramble;
};
