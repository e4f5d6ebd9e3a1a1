// A context's queue of pen points in memory shared between the pad service,
// the one writer, and the context's process, the one reader: the service
// writes each point of a stroke routed to the context there, with the serial
// number it gives it, and posts the context's messages itself; the
// application's own thread reads the points in its packet calls. No lock, no
// wake-up: the reader looks when the application asks.
//
// The block is a header of 32-bit fields at fixed places and fixed-size
// slots after it, the same for 32- and 64-bit processes. Each side keeps its
// own count and only publishes it; whatever the other side writes into the
// block is checked (counts that make no sense spoil the ring for good, as
// CByteRing's do).
#pragma once

#include <cstdint>
#include <memory>

#include "core/line.h"
#include "core/point_source.h"
#include "platform/platform.h"

namespace pointring {

constexpr std::uint32_t kMark = 0x52504B49;  // "IKPR"
constexpr std::uint32_t kSlots = 4096;       // the largest queue a context may ask for
constexpr std::uint32_t kSlotBytes = 32;
constexpr std::uint32_t kHeaderBytes = 128;
constexpr std::uint32_t kBlockBytes = kHeaderBytes + kSlots * kSlotBytes;

// Where the header's fields lie (each 4 bytes, little-endian), and who
// writes each once the reader has laid the ring out.
enum EHeaderField : std::uint32_t {
    kMarkAt = 0,
    kSlotsAt = 4,
    kSlotBytesAt = 8,
    kWrittenAt = 12,     // writer: points written so far, wrapping at 2^32
    kReadAt = 16,        // reader: points read so far
    kLimitAt = 20,       // reader: the written count may not reach past this
    kNextSerialAt = 24,  // the next point's serial: set by the reader, then claimed by either
    kOverflowAt = 28,    // writer sets 1 when it drops a point; the reader takes it
    kDeliveredAt = 32,   // writer: 1 once anything (a point, a message) went to the context
    kStrokeAt = 36,      // writer: the EStrokeState of the stroke under way
    kLastXAt = 40,       // writer: the stroke's last point so far
    kLastYAt = 44,
    kLastTimeAt = 48,
    kRateSecondAt = 52,  // writer: the points a second, as CPointDispatcher counts them
    kRateCountedAt = 56,
    kRateAt = 60,
    kCursorToldAt = 64,  // writer: 1 once WT_CSRCHANGE was posted to the context
};

// Where a slot's fields lie.
enum ESlotField : std::uint32_t {
    kPointXAt = 0,
    kPointYAt = 4,
    kPointWidthAt = 8,   // 2 bytes
    kPointSpeedAt = 10,  // 2 bytes
    kPointAux1At = 12,
    kPointAux2At = 16,
    kPointTimeAt = 20,
    kPointSerialAt = 24,
    kPointWhereAt = 28,  // 1 byte, an EStrokePoint; 3 zero bytes follow
};

enum class EStrokeState : std::uint32_t {
    kNone = 0,
    kUnderWay = 1,         // begun for the context and not ended
    kUnderWayEntered = 2,  // the same, and its proximity enter posted
};

}  // namespace pointring

// The application's side: lays the ring out and reads it. The queue's calls
// use it under the queue's lock.
class CPointRingReader {
public:
    // A ring in a block of memory shared with another process of the same
    // user, which takes it by Token(); nullptr when none can be made.
    static std::shared_ptr<CPointRingReader> MakeShared();
    // A ring in the caller's block of kBlockBytes (tests; the block outlives it).
    explicit CPointRingReader(void* block);
    ~CPointRingReader();
    CPointRingReader(const CPointRingReader&) = delete;
    CPointRingReader& operator=(const CPointRingReader&) = delete;

    // The name the writer opens the block by ("" for a caller's block).
    const char* Token() const { return m_token; }
    // The serial of the first point the writer writes: set before the
    // writer has the token.
    void Begin(std::uint32_t firstSerial);

    // The oldest point written and not yet read: its values (the serial the
    // writer gave it in m_serial) and its place in the stroke. False when
    // there is none, or the ring is spoilt.
    bool Next(CLine* point, EStrokePoint* where);
    // How many more points the writer may write from now on (the queue's
    // bound less the points the queue holds already), at most kSlots.
    void SetRoom(std::uint32_t points);
    // True once after the writer dropped points for want of room.
    bool TakeOverflow();
    bool Spoilt() const { return m_spoilt; }

    // What the writer says of its delivery: these are only values, of no
    // harm whatever they hold.
    bool Delivered() const;
    std::uint32_t NextSerial() const;
    // The serial for a point this process queues itself while the ring is
    // attached (one the service could not write there): taken from the
    // count the writer takes its serials from, so that no two points share one.
    std::uint32_t ClaimSerial();
    bool CursorTold() const;
    struct Stroke {
        pointring::EStrokeState state = pointring::EStrokeState::kNone;
        std::int32_t x = 0, y = 0;
        std::uint32_t time = 0;
    };
    Stroke StrokeUnderWay() const;
    // Points a second that reached the context over the last whole second
    // (0 once none came for two seconds), nowMs on the clock both share.
    std::uint32_t PacketRate(std::uint32_t nowMs) const;

private:
    CPointRingReader() = default;
    void LayOut();

    std::uint8_t* m_block = nullptr;
    platform::SharedBlock m_shared = nullptr;
    char m_token[platform::kBlockTokenChars] = {};
    std::uint32_t m_read = 0;
    bool m_spoilt = false;
};

// The service's side: writes the points of the strokes routed to the
// context, and says how the delivery stands.
class CPointRingWriter {
public:
    // The ring the reader in peerProcess made and named by the token;
    // nullptr when the token names no ring of that process, or the block
    // holds no ring laid out as it should be.
    static std::unique_ptr<CPointRingWriter> OpenShared(const char* token,
                                                        std::uint32_t peerProcess);
    // The ring the reader laid out in a block of kBlockBytes (tests); false
    // for a block that holds none.
    bool Attach(void* block);
    CPointRingWriter() = default;
    ~CPointRingWriter();
    CPointRingWriter(const CPointRingWriter&) = delete;
    CPointRingWriter& operator=(const CPointRingWriter&) = delete;

    enum class EWrite : std::uint8_t {
        kWritten,
        kFull,    // the reader left no room: the point is not written
        kSpoilt,  // the reader's counts made no sense: nothing goes from now on
    };
    // Writes the point (its serial the ring's next: *serial gets it).
    EWrite Write(const CLine& point, EStrokePoint where, std::uint32_t* serial);
    // Points written and not yet read, as the reader says.
    std::uint32_t Held() const;
    bool Spoilt() const { return m_spoilt; }

    void MarkOverflow();
    void MarkDelivered();
    void MarkCursorTold();
    void SetStroke(pointring::EStrokeState state, std::int32_t x, std::int32_t y,
                   std::uint32_t time);
    // One more point reached the context at nowMs.
    void CountPoint(std::uint32_t nowMs);

private:
    std::uint8_t* m_block = nullptr;
    platform::SharedBlock m_shared = nullptr;
    std::uint32_t m_written = 0;
    std::uint32_t m_rateCounted = 0;
    std::uint32_t m_rateSecondMs = 0;
    bool m_spoilt = false;
};
