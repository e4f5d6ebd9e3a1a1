/*
 * Turns messages into framed bytes and back. A message's Fields overload is run by three visitors
 * that share method names: CSizer adds up widths, CWriter appends bytes, and CReader fills the
 * struct and notes bad values. Encode takes the length from the sizer and then writes. Decode
 * judges the header, after which DecodeAs finds the type, compares the size and only then reads.
 * Type numbers come from positions in the Message variant, so its order is part of the format. No
 * state is kept between calls: after kNeedMore, Decode is called again with the same bytes and
 * more behind them.
 */
#include "service/wire_format.h"

#include <type_traits>

namespace padwire {
namespace {

// Each message lists its fields once, in wire order; the same list writes,
// reads and measures it, so the three can never disagree.

// The reserved bytes after a one-byte field, up to the next four.
template <typename A>
void ThreeZeroBytes(A& a) {
    // CReader's methods take references, so a reserved field needs a named variable. Its value is
    // never used: CWriter writes zeros whatever it holds, and CReader only checks that the bytes
    // are 0.
    std::uint8_t reserved = 0;
    a.Zero8(reserved);
    std::uint16_t reserved2 = 0;
    a.Zero16(reserved2);
}
// The magic and the version range are only carried here; DecodeAs judges them once the whole list
// has been read.
template <typename A>
void Fields(A& a, Hello& m) {
    a.U32(m.magic);
    a.U16(m.minVersion);
    a.U16(m.maxVersion);
    a.U32(m.processId);
    a.U32(m.pointerBits);
}
template <typename A>
void Fields(A& a, Welcome& m) {
    a.U16(m.version);
    std::uint16_t reserved = 0;
    a.Zero16(reserved);
    a.U32(m.serviceProcessId);
}
// 44 bytes: 8 + 8 + 4 + 16 for the area, then two single bytes and two reserved ones, which bring
// raisedAtMs to offset 40.
template <typename A>
void Fields(A& a, ContextRecord& m) {
    a.U64(m.context);
    a.U64(m.ownerWindow);
    a.U32(m.options);
    a.I32(m.inOrgX);
    a.I32(m.inOrgY);
    a.I32(m.inExtX);
    a.I32(m.inExtY);
    a.Flag(m.enabled);
    a.Overlap(m.overlap);
    std::uint16_t reserved = 0;
    a.Zero16(reserved);
    a.U32(m.raisedAtMs);
}
template <typename A>
void Fields(A& a, ContextOpen& m) {
    // Open and update share the record's layout, so only the type in the header tells them apart.
    Fields(a, m.record);
}
template <typename A>
void Fields(A& a, ContextUpdate& m) {
    Fields(a, m.record);
}
template <typename A>
void Fields(A& a, ContextClose& m) {
    a.U64(m.context);
}
template <typename A>
void Fields(A& a, ContextStatus& m) {
    a.U64(m.context);
    a.U32(m.status);
}
template <typename A>
void Fields(A& a, Point& m) {
    a.U64(m.context);
    a.I32(m.x);
    a.I32(m.y);
    a.U16(m.width);
    a.U16(m.speed);
    a.I32(m.aux1);
    a.I32(m.aux2);
    a.U32(m.time);
    a.Where(m.where);
    ThreeZeroBytes(a);
}
template <typename A>
void Fields(A& a, PenEvent& m) {
    a.U64(m.context);
    // Takes four bytes where the other enums take one, so no reserved bytes follow.
    a.Event(m.event);
}
// An empty list gives a body size of 0: the frame is the header alone, and a length other than 0
// is refused.
template <typename A>
void Fields(A&, InfoQuery&) {}
template <typename A>
void Fields(A& a, Info& m) {
    a.U32(m.serviceProcessId);
    a.I32(m.portNumber);
    a.Flag(m.portOpen);
    a.Flag(m.padPresent);
    std::uint16_t reserved = 0;
    a.Zero16(reserved);
    a.U32(m.clients);
    a.U32(m.contexts);
}

template <typename A>
void Fields(A& a, RingOffer& m) {
    a.Text(m.token);
}
template <typename A>
void Fields(A& a, ContextCursor& m) {
    a.U64(m.context);
    a.Flag(m.relative);
    // The limit counts only on reading: a 4 marks the body bad, while CWriter ignores the limit
    // and writes what it is given.
    a.Byte(m.button, kMaxPointerButton);
    std::uint16_t reserved = 0;
    a.Zero16(reserved);
    a.I32(m.sysOrgX);
    a.I32(m.sysOrgY);
    a.I32(m.sysExtX);
    a.I32(m.sysExtY);
    a.U32(m.sysSensX);
    a.U32(m.sysSensY);
}
template <typename A>
void Fields(A& a, MouseReport& m) {
    a.Flag(m.on);
    a.Byte(m.path, kMaxPointerPath);
    std::uint16_t reserved = 0;
    a.Zero16(reserved);
    a.I32(m.x);
    a.I32(m.y);
    a.I32(m.width);
    a.I32(m.height);
}
template <typename A>
void Fields(A&, MouseReload&) {}
template <typename A>
void Fields(A& a, PortState& m) {
    a.I32(m.portNumber);
    a.State(m.report.state);
    ThreeZeroBytes(a);
    a.U32(m.report.holder);
    a.Text(m.report.reason);
}
template <typename A>
void Fields(A& a, ContextRefused& m) {
    a.U64(m.context);
    a.Refusal(m.reason);
    ThreeZeroBytes(a);
}
template <typename A>
void Fields(A&, SettingsChanged&) {}
// 88 bytes: 8 + 56 for the ring, 20 for the five numbers, then 2 + 1 + 1. Decode refuses bodies
// above kMaxBodyBytes (96) but Encode does not check, so a list that grows past the bound needs
// the bound raised too.
template <typename A>
void Fields(A& a, ContextDelivery& m) {
    a.U64(m.context);
    a.Text(m.ring);
    a.U32(m.packetMessage);
    a.U32(m.proximityMessage);
    a.U32(m.cursorMessage);
    a.U32(m.moveMask);
    a.U32(m.pktData);
    a.Bits16(m.flags, kDeliveryFlags);
    a.Posting(m.posting);
    std::uint8_t reserved = 0;
    a.Zero8(reserved);
}
template <typename A>
void Fields(A& a, WindowPost& m) {
    a.U64(m.context);
    a.U32(m.message);
    // Puts wParam at offset 16, a multiple of its own size.
    std::uint32_t reserved = 0;
    a.Zero32(reserved);
    a.U64(m.wParam);
    a.I64(m.lParam);
}
template <typename A>
void Fields(A& a, RingPull& m) {
    a.U64(m.context);
}

// Writes fields little-endian.
class CWriter {
public:
    // Keeps a reference and only appends, so the vector must outlive the writer and frames already
    // in it stay.
    explicit CWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    void U16(std::uint16_t v) { Bytes(v, 2); }
    void U32(std::uint32_t v) { Bytes(v, 4); }
    void U64(std::uint64_t v) { Bytes(v, 8); }
    void I32(std::int32_t v) { Bytes(static_cast<std::uint32_t>(v), 4); }
    void Zero16(std::uint16_t) { Bytes(0, 2); }
    void Flag(bool v) { Bytes(v ? 1u : 0u, 1); }
    void Overlap(EOverlap v) { Bytes(static_cast<std::uint8_t>(v), 1); }
    void Event(EPenEvent v) { Bytes(static_cast<std::uint8_t>(v), 4); }
    void Where(EStrokePoint v) { Bytes(static_cast<std::uint8_t>(v), 1); }
    void State(EPortState v) { Bytes(static_cast<std::uint8_t>(v), 1); }
    void Refusal(ERefusal v) { Bytes(static_cast<std::uint8_t>(v), 1); }
    void Zero8(std::uint8_t) { Bytes(0, 1); }
    void Zero32(std::uint32_t) { Bytes(0, 4); }
    void I64(std::int64_t v) { Bytes(static_cast<std::uint64_t>(v), 8); }
    void Bits16(std::uint16_t v, std::uint16_t) { Bytes(v, 2); }
    void Posting(EPosting v) { Bytes(static_cast<std::uint8_t>(v), 1); }
    void Byte(std::uint8_t v, std::uint8_t) { Bytes(v, 1); }
    template <std::size_t N>
    void Text(const std::array<char, N>& v) {
        for (char ch : v) Bytes(static_cast<std::uint8_t>(ch), 1);
    }

private:
    // Shifting, rather than copying memory, gives the same bytes on any host: 0x1234 with n = 2
    // goes out as 34 12.
    void Bytes(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t>& m_out;
};

// Counts the bytes a message takes.
class CSizer {
public:
    // Each width here must equal that of the same method in CWriter and CReader: the sum becomes
    // the header's length and the size DecodeAs demands before it reads.
    void U16(std::uint16_t) { m_size += 2; }
    void U32(std::uint32_t) { m_size += 4; }
    void U64(std::uint64_t) { m_size += 8; }
    void I32(std::int32_t) { m_size += 4; }
    void Zero16(std::uint16_t) { m_size += 2; }
    void Flag(bool) { m_size += 1; }
    void Overlap(EOverlap) { m_size += 1; }
    void Event(EPenEvent) { m_size += 4; }
    void Where(EStrokePoint) { m_size += 1; }
    void State(EPortState) { m_size += 1; }
    void Refusal(ERefusal) { m_size += 1; }
    void Zero8(std::uint8_t) { m_size += 1; }
    void Zero32(std::uint32_t) { m_size += 4; }
    void I64(std::int64_t) { m_size += 8; }
    void Bits16(std::uint16_t, std::uint16_t) { m_size += 2; }
    void Posting(EPosting) { m_size += 1; }
    void Byte(std::uint8_t, std::uint8_t) { m_size += 1; }
    template <std::size_t N>
    void Text(const std::array<char, N>&) {
        m_size += N;
    }
    std::size_t m_size = 0;
};

// Reads fields from a body whose size has been checked; a value outside its
// range marks the body bad.
class CReader {
public:
    explicit CReader(const std::uint8_t* data) : m_data(data) {}
    void U16(std::uint16_t& v) { v = static_cast<std::uint16_t>(Bytes(2)); }
    void U32(std::uint32_t& v) { v = static_cast<std::uint32_t>(Bytes(4)); }
    void U64(std::uint64_t& v) { v = Bytes(8); }
    void I32(std::int32_t& v) {
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(Bytes(4)));
    }
    // A bad value does not stop the reading; m_bad stays set through the rest of the list and
    // DecodeAs looks at it once at the end.
    void Zero16(std::uint16_t&) { m_bad |= Bytes(2) != 0; }
    void Flag(bool& v) {
        const std::uint64_t b = Bytes(1);
        m_bad |= b > 1;
        v = b == 1;
    }
    void Overlap(EOverlap& v) {
        const std::uint64_t b = Bytes(1);
        m_bad |= b > static_cast<std::uint64_t>(EOverlap::kBottom);
        v = static_cast<EOverlap>(b);
    }
    void Event(EPenEvent& v) {
        const std::uint64_t b = Bytes(4);
        // Compared as the full four bytes before the cast, so that a large number cannot be cut
        // down to a valid one.
        m_bad |= b > static_cast<std::uint64_t>(EPenEvent::kPadBack);
        v = static_cast<EPenEvent>(b);
    }
    void Where(EStrokePoint& v) {
        const std::uint64_t b = Bytes(1);
        m_bad |= b > static_cast<std::uint64_t>(EStrokePoint::kStrokeEnd);
        v = static_cast<EStrokePoint>(b);
    }
    void State(EPortState& v) {
        const std::uint64_t b = Bytes(1);
        m_bad |= b > static_cast<std::uint64_t>(EPortState::kPadAnswers);
        v = static_cast<EPortState>(b);
    }
    void Refusal(ERefusal& v) {
        const std::uint64_t b = Bytes(1);
        // The reasons start at 1, so this range has a lower bound as well: 0 is refused.
        m_bad |= b < static_cast<std::uint64_t>(ERefusal::kProcessFull) ||
                 b > static_cast<std::uint64_t>(ERefusal::kServiceFull);
        v = static_cast<ERefusal>(b);
    }
    void Zero8(std::uint8_t&) { m_bad |= Bytes(1) != 0; }
    void Zero32(std::uint32_t&) { m_bad |= Bytes(4) != 0; }
    void I64(std::int64_t& v) { v = static_cast<std::int64_t>(Bytes(8)); }
    // Only the bits that mean something may be set.
    void Bits16(std::uint16_t& v, std::uint16_t allowed) {
        v = static_cast<std::uint16_t>(Bytes(2));
        // With kDeliveryFlags (0x1FF) as allowed, 0x1FF passes and 0x200 marks the body bad.
        m_bad |= (v & ~allowed) != 0;
    }
    void Posting(EPosting& v) {
        const std::uint64_t b = Bytes(1);
        m_bad |= b > static_cast<std::uint64_t>(EPosting::kThroughChannel);
        v = static_cast<EPosting>(b);
    }
    void Byte(std::uint8_t& v, std::uint8_t max) {
        v = static_cast<std::uint8_t>(Bytes(1));
        m_bad |= v > max;
    }
    // Text ends at its first 0 and is 0 from there on; it has at least one.
    template <std::size_t N>
    void Text(std::array<char, N>& v) {
        // 'a', 0, 0 passes; 'a', 0, 'b' fails at the 'b'; an array with no 0 fails after the loop.
        // A text that passes can therefore be used as a C string.
        bool ended = false;
        for (char& ch : v) {
            ch = static_cast<char>(Bytes(1));
            m_bad |= ended && ch != 0;
            ended = ended || ch == 0;
        }
        m_bad |= !ended;
    }
    bool m_bad = false;

private:
    // Does no bounds check of its own: DecodeAs has compared the body's size with BodySize, which
    // runs the same list, before a reader is made.
    std::uint64_t Bytes(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(m_data[m_at + static_cast<std::size_t>(i)]) << (8 * i);
        m_at += static_cast<std::size_t>(n);
        return v;
    }
    const std::uint8_t* m_data;
    std::size_t m_at = 0;
};

// A default-built message is enough to measure, because no width depends on a value: a text counts
// its whole array, not the characters in use.
template <typename T>
std::size_t BodySize() {
    CSizer sizer;
    T m{};
    Fields(sizer, m);
    return sizer.m_size;
}

// The type number of each alternative: its index in Message, plus 1.
template <typename T, std::size_t I = 0>
constexpr std::uint16_t TypeOf() {
    // Walks the alternatives at compile time; a T that is not in Message runs off the end and does
    // not compile.
    if constexpr (std::is_same_v<T, std::variant_alternative_t<I, Message>>)
        return static_cast<std::uint16_t>(I + 1);
    else
        return TypeOf<T, I + 1>();
}
// Point stands at index 6, so its type is 7. An alternative inserted before the last one shifts
// the later numbers and breaks the build here; a new type goes at the end.
static_assert(TypeOf<Hello>() == static_cast<std::uint16_t>(EType::kHello));
static_assert(TypeOf<Point>() == static_cast<std::uint16_t>(EType::kPoint));
static_assert(TypeOf<Info>() == static_cast<std::uint16_t>(EType::kInfo));
static_assert(TypeOf<RingOffer>() == static_cast<std::uint16_t>(EType::kRingOffer));
static_assert(TypeOf<MouseReload>() == static_cast<std::uint16_t>(EType::kMouseReload));
static_assert(TypeOf<PortState>() == static_cast<std::uint16_t>(EType::kPortState));
static_assert(TypeOf<SettingsChanged>() == static_cast<std::uint16_t>(EType::kSettingsChanged));
static_assert(TypeOf<RingPull>() == static_cast<std::uint16_t>(EType::kRingPull));

// Turns the run-time type into a compile-time T by trying one index after another: type 7 passes I
// = 0 to 5 and is handled at I = 6.
template <std::size_t I>
EDecode DecodeAs(std::uint16_t type, const std::uint8_t* body, std::size_t size, Message* message) {
    // Ends the recursion; without it the next step would ask for an alternative that does not
    // exist.
    if constexpr (I == std::variant_size_v<Message>) {
        return EDecode::kMalformed;
    } else {
        using T = std::variant_alternative_t<I, Message>;
        if (type != TypeOf<T>()) return DecodeAs<I + 1>(type, body, size, message);
        // Must come before the reader, which trusts the size. A longer body is refused too, not
        // read in part.
        if (size != BodySize<T>()) return EDecode::kMalformed;
        T m{};
        CReader reader(body);
        Fields(reader, m);
        // The fields go into a local m first, so the caller's message is untouched when the body
        // is refused.
        if (reader.m_bad) return EDecode::kMalformed;
        if constexpr (std::is_same_v<T, Hello>) {
            // An offer such as 5 to 3 is refused here, so a decoded Hello holds a range that is in
            // order.
            if (m.magic != kMagic || m.minVersion > m.maxVersion) return EDecode::kMalformed;
        }
        *message = m;
        return EDecode::kOk;
    }
}

// Each byte is widened to unsigned before its shift: as an int, a top byte of 0x80 or more would
// reach the sign bit. Reading bytewise also works at any alignment.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

void Encode(const Message& message, std::vector<std::uint8_t>& out) {
    std::visit(
        [&out](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            CWriter writer(out);
            // The length leaves out the 8 header bytes: a Hello starts 10 00 00 00 01 00 00 00 and
            // takes 24 bytes in all.
            writer.U32(static_cast<std::uint32_t>(BodySize<T>()));
            writer.U16(TypeOf<T>());
            writer.U16(0);
            // Fields takes a non-const reference because the reader fills the message through it,
            // so the const one is copied.
            T copy = m;
            Fields(writer, copy);
        },
        message);
}

EDecode Decode(const std::uint8_t* data, std::size_t size, Message* message, std::size_t* used) {
    // The header is judged as soon as it is whole: a length beyond the bound
    // is refused before any body is waited for.
    if (size < kHeaderBytes) return EDecode::kNeedMore;
    const std::uint32_t length = ReadU32(data);
    const std::uint16_t type = ReadU16(data + 4);
    if (length > kMaxBodyBytes || ReadU16(data + 6) != 0 || type == 0 ||
        type > std::variant_size_v<Message>)
        return EDecode::kMalformed;
    // size is at least kHeaderBytes here, so the subtraction cannot wrap. With 20 bytes in hand
    // and a length of 16, 12 < 16 asks for more.
    if (size - kHeaderBytes < length) return EDecode::kNeedMore;
    const EDecode result = DecodeAs<0>(type, data + kHeaderBytes, length, message);
    // Set only on success; any bytes after it belong to the next frame.
    if (result == EDecode::kOk) *used = kHeaderBytes + length;
    return result;
}

std::uint16_t ChooseVersion(std::uint16_t peerMin, std::uint16_t peerMax) {
    // Intersects the two ranges: a peer with 2 to 9 gets high 5, low 2 and so 5; one with 6 to 7
    // gets high 5, low 6 and so 0. As kVersionMin is 1, 0 is never a real version.
    const std::uint16_t high = peerMax < kVersionMax ? peerMax : kVersionMax;
    const std::uint16_t low = peerMin > kVersionMin ? peerMin : kVersionMin;
    return high >= low ? high : 0;
}

}  // namespace padwire
