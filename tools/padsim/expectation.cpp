/*
 * Predicts what becomes of a frame from its kind, its injected fault and its number, and writes
 * the result as CSV. Next carries the last recorded number from call to call, so frames must be
 * passed in the order they are sent.
 */
#include "expectation.h"

namespace padsim {

Expected CDecodeExpectation::Next(const Sample& sent, const EncodedFrame& frame) {
    Expected e;
    e.frameNumber = frame.frameNumber;
    e.aux = frame.aux;
    const EFault f = frame.fault;
    const bool broken = f == EFault::ResyncByte || f == EFault::MissingByte;
    if (m_kind == EFrameKind::Short) {
        if (broken)
            e.reason = "incomplete";
        else if (f == EFault::NoValidBit)
            e.reason = "invalid";
        else
            e.decoded = true;
    } else if (m_kind == EFrameKind::Key) {
        // Key frames give no samples; LearnKey takes them.
        e.reason = "key";
    } else if (broken || f == EFault::BadChecksum) {
        e.reason = "checksum";  // the number is not recorded
    } else {
        // The 14-bit number wraps: 0 follows 16383.
        const bool inSequence = frame.frameNumber == (m_prev + 1) % (kMaxFrameNumber + 1);
        // Recorded even when out of sequence, so a gap costs one frame. With 4 recorded and a bad
        // checksum on 5, frame 6 fails against 4 but is recorded, and 7 decodes.
        m_prev = frame.frameNumber;
        if (!inSequence)
            e.reason = "frame-number";
        else if (f == EFault::NoValidBit)
            e.reason = "invalid";
        else
            e.decoded = true;
    }
    if (e.decoded) e.sample = sent;
    return e;
}

void WriteExpectedHeader(std::FILE* out) {
    std::fprintf(out, "index,x,y,pressure,frame,aux,fault,status\n");
}

void WriteExpected(std::FILE* out, std::size_t index, const Expected& e, EFault fault) {
    std::fprintf(out, "%zu,%d,%d,%u,%u,%u,%s,%s\n", index, e.sample.x, e.sample.y,
                 e.sample.pressure, e.frameNumber, e.aux, FaultName(fault),
                 e.decoded ? "ok" : e.reason);
}

}  // namespace padsim
