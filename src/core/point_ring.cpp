/*
 * Carries pen points from one writer to one reader through a shared block, with two counts that
 * run up and wrap, one published by each side. The reader lays out the header, sets the first
 * serial and opens room with a limit; the writer attaches, checks limit and read count, fills a
 * slot and then publishes its written count. The reader sees that count, copies the slot out and
 * publishes its read count, which frees the slot. Release stores paired with acquire loads keep a
 * slot's bytes from being seen before the count that covers them. Counts that cannot be true set a
 * side's own spoilt flag, which stops its transfers.
 */
#include "core/point_ring.h"

#include <atomic>
#include <cstring>

using namespace pointring;

namespace {

static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free,
              "the fields are shared between processes: they must need no lock");
static_assert((kSlots & (kSlots - 1)) == 0, "the slots wrap by a mask");

// NOLINTNEXTLINE(readability-non-const-parameter): the field is written through the reference
std::atomic_ref<std::uint32_t> Field(std::uint8_t* block, std::uint32_t at) {
    // An atomic_ref needs its target aligned, so the block must start on a 4-byte boundary and the
    // header offsets must stay multiples of 4.
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(block + at));
}

std::uint32_t Load(std::uint8_t* block, std::uint32_t at,
                   std::memory_order order = std::memory_order_relaxed) {
    return Field(block, at).load(order);
}

void Store(std::uint8_t* block, std::uint32_t at, std::uint32_t value,
           std::memory_order order = std::memory_order_relaxed) {
    Field(block, at).store(value, order);
}

// The count itself never needs reducing: 4097 & 4095 is 1, so that point lies at 128 + 32 = 160.
// As kSlots divides 2^32, the slot order also runs on unbroken when the count wraps to 0.
std::uint8_t* SlotOf(std::uint8_t* block, std::uint32_t count) {
    return block + kHeaderBytes + std::size_t{count & (kSlots - 1)} * kSlotBytes;
}

// A slot's values, little-endian as the header's fields.
template <typename T>
void Put(std::uint8_t* slot, std::uint32_t at, T value) {
    // A plain copy, not an atomic one: the writer may touch a slot only while the published counts
    // give it to the writer.
    std::memcpy(slot + at, &value, sizeof value);
}
template <typename T>
T Get(const std::uint8_t* slot, std::uint32_t at) {
    T value;
    std::memcpy(&value, slot + at, sizeof value);
    return value;
}

}  // namespace

// ---- the reader -------------------------------------------------------------

std::shared_ptr<CPointRingReader> CPointRingReader::MakeShared() {
    // Plain new, because the default constructor is private and std::make_shared could not reach
    // it.
    std::shared_ptr<CPointRingReader> ring(new CPointRingReader);
    ring->m_shared = platform::CreateSharedBlock(kBlockBytes, ring->m_token, sizeof ring->m_token);
    if (ring->m_shared == nullptr) return nullptr;
    ring->m_block = static_cast<std::uint8_t*>(platform::SharedBlockMemory(ring->m_shared));
    ring->LayOut();
    return ring;
}

CPointRingReader::CPointRingReader(void* block) : m_block(static_cast<std::uint8_t*>(block)) {
    LayOut();
}

CPointRingReader::~CPointRingReader() { platform::CloseSharedBlock(m_shared); }

// Clearing the header puts both counts and the limit at 0; the slots can keep old bytes, since
// Next reads none that the written count does not cover. The mark goes in last, with release, so a
// writer that sees it in Attach also sees the sizes.
void CPointRingReader::LayOut() {
    std::memset(m_block, 0, kHeaderBytes);
    Store(m_block, kSlotsAt, kSlots);
    Store(m_block, kSlotBytesAt, kSlotBytes);
    // No room until the queue says how much it has.
    Store(m_block, kMarkAt, kMark, std::memory_order_release);
}

void CPointRingReader::Begin(std::uint32_t firstSerial) {
    Store(m_block, kNextSerialAt, firstSerial, std::memory_order_release);
}

bool CPointRingReader::Next(CLine* point, EStrokePoint* where) {
    if (m_spoilt) return false;
    // Unsigned subtraction stays right across the wrap: written 2 less read 0xFFFFFFFE is 4 points
    // held. More than kSlots can't be true, and spoils the ring.
    const std::uint32_t held = Load(m_block, kWrittenAt, std::memory_order_acquire) - m_read;
    if (held > kSlots) m_spoilt = true;
    if (held == 0 || m_spoilt) return false;
    const std::uint8_t* slot = SlotOf(m_block, m_read);
    // Checked before the cast and before *point is touched, so a bad value never becomes an
    // EStrokePoint and the caller's point stays as it was.
    const auto at = Get<std::uint8_t>(slot, kPointWhereAt);
    if (at > static_cast<std::uint8_t>(EStrokePoint::kStrokeEnd)) {
        m_spoilt = true;
        return false;
    }
    point->m_x = Get<std::int32_t>(slot, kPointXAt);
    point->m_y = Get<std::int32_t>(slot, kPointYAt);
    point->m_width = Get<std::uint16_t>(slot, kPointWidthAt);
    point->m_speed = Get<std::uint16_t>(slot, kPointSpeedAt);
    point->m_aux1 = Get<std::int32_t>(slot, kPointAux1At);
    point->m_aux2 = Get<std::int32_t>(slot, kPointAux2At);
    point->m_time = Get<std::uint32_t>(slot, kPointTimeAt);
    point->m_serial = Get<std::uint32_t>(slot, kPointSerialAt);
    // The second copies, as the decoders make them.
    point->m_x2 = point->m_x;
    point->m_y2 = point->m_y;
    point->m_width2 = point->m_width;
    *where = static_cast<EStrokePoint>(at);
    // The slot is the writer's again once the count says so.
    Store(m_block, kReadAt, ++m_read, std::memory_order_release);
    return true;
}

// The limit is an absolute count, not a number of free slots: with 100 read and room for 50 it is
// 150. Points already written but unread use up that room, so a writer at 120 has 30 left.
void CPointRingReader::SetRoom(std::uint32_t points) {
    Store(m_block, kLimitAt, m_read + (points < kSlots ? points : kSlots),
          std::memory_order_release);
}

// Reading and clearing in one exchange keeps a mark set at the same moment from being lost.
// Several drops between two calls give a single true.
bool CPointRingReader::TakeOverflow() { return Field(m_block, kOverflowAt).exchange(0) != 0; }

bool CPointRingReader::Delivered() const { return Load(m_block, kDeliveredAt) != 0; }

// Returns the value before the addition, so the first claim after Begin gets firstSerial itself.
// Being one atomic step, it can't hand out a number that Write takes at the same time.
std::uint32_t CPointRingReader::ClaimSerial() {
    return Field(m_block, kNextSerialAt).fetch_add(1, std::memory_order_acq_rel);
}

// Looks without claiming: the writer may take this serial right after the load.
std::uint32_t CPointRingReader::NextSerial() const {
    return Load(m_block, kNextSerialAt, std::memory_order_acquire);
}

bool CPointRingReader::CursorTold() const { return Load(m_block, kCursorToldAt) != 0; }

CPointRingReader::Stroke CPointRingReader::StrokeUnderWay() const {
    Stroke s;
    // Loaded first, with acquire, to match the release in SetStroke: the position and time read
    // below are then at least as new as this state. A value beyond the enum counts as no stroke.
    const std::uint32_t state = Load(m_block, kStrokeAt, std::memory_order_acquire);
    s.state = state <= static_cast<std::uint32_t>(EStrokeState::kUnderWayEntered)
                  ? static_cast<EStrokeState>(state)
                  : EStrokeState::kNone;
    s.x = static_cast<std::int32_t>(Load(m_block, kLastXAt));
    s.y = static_cast<std::int32_t>(Load(m_block, kLastYAt));
    s.time = Load(m_block, kLastTimeAt);
    return s;
}

std::uint32_t CPointRingReader::PacketRate(std::uint32_t nowMs) const {
    // The difference is unsigned, so it holds when the millisecond clock wraps. The stored rate
    // stands until the second's start is 2000 ms old.
    const std::uint32_t since = nowMs - Load(m_block, kRateSecondAt, std::memory_order_acquire);
    return since >= 2000 ? 0 : Load(m_block, kRateAt);
}

// ---- the writer -------------------------------------------------------------

std::unique_ptr<CPointRingWriter> CPointRingWriter::OpenShared(const char* token,
                                                               std::uint32_t peerProcess) {
    platform::SharedBlock shared = platform::OpenSharedBlock(token, peerProcess, kBlockBytes);
    if (shared == nullptr) return nullptr;
    auto ring = std::make_unique<CPointRingWriter>();
    // The ring owns the block from here, so its destructor closes it when Attach refuses the
    // layout.
    ring->m_shared = shared;
    if (!ring->Attach(platform::SharedBlockMemory(shared))) return nullptr;
    return ring;
}

// The mark is tested first, with acquire, so the sizes compared after it are those the reader
// stored before it. On false the writer's members are unchanged.
bool CPointRingWriter::Attach(void* block) {
    auto* b = static_cast<std::uint8_t*>(block);
    if (Load(b, kMarkAt, std::memory_order_acquire) != kMark || Load(b, kSlotsAt) != kSlots ||
        Load(b, kSlotBytesAt) != kSlotBytes)
        return false;
    m_block = b;
    // A ring is written by one writer from its start on.
    m_written = Load(b, kWrittenAt);
    m_spoilt = false;
    return true;
}

CPointRingWriter::~CPointRingWriter() { platform::CloseSharedBlock(m_shared); }

// On kFull or kSpoilt nothing is written, no serial is claimed and *serial keeps its old value. A
// full ring is not remembered, so a later call can succeed once the reader makes room.
CPointRingWriter::EWrite CPointRingWriter::Write(const CLine& point, EStrokePoint where,
                                                 std::uint32_t* serial) {
    if (m_spoilt) return EWrite::kSpoilt;
    // The limit first: the read count it was worked out from is then no
    // newer than the one loaded after it, so the two never cross.
    const std::uint32_t limit = Load(m_block, kLimitAt, std::memory_order_acquire);
    const std::uint32_t read = Load(m_block, kReadAt, std::memory_order_acquire);
    const std::uint32_t allowed = limit - read;
    const std::uint32_t held = m_written - read;
    // With limit 150, read 100 and written 150, both differences are 50 and the ring is full. A
    // read count beyond the limit or the written count wraps to a huge difference, and is caught
    // here.
    if (held > kSlots || allowed > kSlots) {
        m_spoilt = true;
        return EWrite::kSpoilt;
    }
    if (held >= allowed) return EWrite::kFull;
    std::uint8_t* slot = SlotOf(m_block, m_written);
    // Slots are reused every 4096 points; clearing keeps an earlier point's bytes out of the
    // unused tail.
    std::memset(slot, 0, kSlotBytes);
    Put<std::int32_t>(slot, kPointXAt, point.m_x);
    Put<std::int32_t>(slot, kPointYAt, point.m_y);
    Put<std::uint16_t>(slot, kPointWidthAt, point.m_width);
    Put<std::uint16_t>(slot, kPointSpeedAt, point.m_speed);
    Put<std::int32_t>(slot, kPointAux1At, point.m_aux1);
    Put<std::int32_t>(slot, kPointAux2At, point.m_aux2);
    Put<std::uint32_t>(slot, kPointTimeAt, point.m_time);
    // Claimed from the count both sides share: a point the reader's
    // process queues itself meanwhile gets a serial of its own.
    *serial = Field(m_block, kNextSerialAt).fetch_add(1, std::memory_order_acq_rel);
    Put<std::uint32_t>(slot, kPointSerialAt, *serial);
    Put<std::uint8_t>(slot, kPointWhereAt, static_cast<std::uint8_t>(where));
    // Must stay after every Put: this release store is what lets the reader look at the slot.
    Store(m_block, kWrittenAt, ++m_written, std::memory_order_release);
    return EWrite::kWritten;
}

// Caps a senseless count at kSlots without spoiling the ring; that is left to Write.
std::uint32_t CPointRingWriter::Held() const {
    const std::uint32_t held = m_written - Load(m_block, kReadAt, std::memory_order_acquire);
    return held > kSlots ? kSlots : held;
}

void CPointRingWriter::MarkOverflow() { Store(m_block, kOverflowAt, 1); }
void CPointRingWriter::MarkDelivered() { Store(m_block, kDeliveredAt, 1); }
void CPointRingWriter::MarkCursorTold() { Store(m_block, kCursorToldAt, 1); }

void CPointRingWriter::SetStroke(EStrokeState state, std::int32_t x, std::int32_t y,
                                 std::uint32_t time) {
    Store(m_block, kLastXAt, static_cast<std::uint32_t>(x));
    Store(m_block, kLastYAt, static_cast<std::uint32_t>(y));
    Store(m_block, kLastTimeAt, time);
    // Stored last, with release, so a reader that sees the state doesn't find an older position
    // with it.
    Store(m_block, kStrokeAt, static_cast<std::uint32_t>(state), std::memory_order_release);
}

void CPointRingWriter::CountPoint(std::uint32_t nowMs) {
    const std::uint32_t since = nowMs - m_rateSecondMs;
    // The point that closes a second is counted into the next one. From 1000 to 1999 ms the count
    // is published as it is; beyond that it is averaged, so 50 points over 2500 ms give 20.
    if (since >= 1000) {
        // A second with no point at all in it ends the rate at 0.
        Store(m_block, kRateAt, since >= 2000 ? m_rateCounted * 1000 / since : m_rateCounted);
        m_rateSecondMs = nowMs;
        // Released after the rate, so PacketRate does not pair a fresh second with an older rate.
        Store(m_block, kRateSecondAt, nowMs, std::memory_order_release);
        m_rateCounted = 0;
    }
    ++m_rateCounted;
}
