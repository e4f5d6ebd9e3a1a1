// The pad service's wire format: every message comes back as it went, the
// bytes are the same for 32- and 64-bit peers, and malformed input is
// refused without reading past what was given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/frame_reader.h"
#include "service/wire_format.h"

namespace {

using padwire::EDecode;
using padwire::Message;

// Encode appends to the vector it is given, so starting from an empty one yields exactly one
// frame: the header, then the body.
std::vector<std::uint8_t> Frame(const Message& m) {
    std::vector<std::uint8_t> out;
    padwire::Encode(m, out);
    return out;
}

// The 64-bit values use their upper halves, so cutting one to 32 bits on the way would show.
// Origins and extents mix signs to check that negative numbers survive, and most fields hold
// distinct values so that two swapped fields change the bytes.
padwire::ContextRecord SomeRecord() {
    padwire::ContextRecord r;
    r.context = 0x1122334455667788ull;
    r.ownerWindow = 0xFFFFFFFF00000010ull;
    r.options = 0x0004;
    r.inOrgX = -5;
    r.inOrgY = 7;
    r.inExtX = 4075;
    r.inExtY = -2415;
    r.enabled = true;
    r.overlap = padwire::EOverlap::kBottom;
    r.raisedAtMs = 0x01020304;
    return r;
}

padwire::PortState SomePort() {
    padwire::PortState port;
    port.portNumber = 256;
    port.report.state = EPortState::kNotOpening;
    port.report.holder = 0x01020304;
    const std::string why = "error 2: The system cannot find the file specified.";
    // string::copy writes no terminator, and the limit of size - 1 leaves the last byte as the
    // record initialised it. The malformed case that overwrites body byte 63 relies on that byte
    // ending the text.
    why.copy(port.report.reason.data(), port.report.reason.size() - 1);
    return port;
}

padwire::RingOffer Offer(const char* token) {
    padwire::RingOffer offer;
    // strncpy fills the rest of the array with zeros, which the decoder insists on after a token's
    // end. It adds no terminator when the text fills the array, so a token must be shorter than
    // the 56 bytes it has on the wire; 55 characters is the longest that fits.
    std::strncpy(offer.token.data(), token, offer.token.size());
    return offer;
}

padwire::ContextCursor SomeCursor() {
    padwire::ContextCursor c;
    c.context = 0x8877665544332211ull;
    c.relative = true;
    // The highest button that is still accepted; the malformed cases try a value above it.
    c.button = padwire::kMaxPointerButton;
    c.sysOrgX = -1280;
    c.sysOrgY = 5;
    c.sysExtX = 3200;
    c.sysExtY = -1080;
    c.sysSensX = 0x00020000;
    c.sysSensY = 0x00008000;
    return c;
}

// The body takes 88 bytes: context at 0, ring token at 8, five 32-bit fields from 64, flags at 84,
// posting at 86 and a reserved byte at 87. The offsets in the malformed cases follow this layout.
padwire::ContextDelivery SomeDelivery() {
    padwire::ContextDelivery d;
    d.context = 0x0102030405060708ull;
    std::strncpy(d.ring.data(), "Local\\inkslab-points-12-3", d.ring.size());
    d.packetMessage = 0x7FF0;
    d.proximityMessage = 0x7FF5;
    d.cursorMessage = 0x7FF7;
    d.moveMask = 0x1380;
    d.pktData = 0x1FFF;
    d.flags = padwire::kDeliveryFlags;
    d.posting = padwire::EPosting::kThroughChannel;
    return d;
}

// Two messages are compared only through what Encode writes, so a new field takes part in the
// comparison only once Encode writes it.
bool Same(const Message& a, const Message& b) {
    // The messages are plain records: equal fields encode to equal bytes.
    return Frame(a) == Frame(b) && a.index() == b.index();
}

// Holds twenty kinds of message, with the ring offer, port state and delivery present both filled
// in and at their defaults. The round-trip, prefix and frame reader tests all draw on this list,
// so a new kind has to be added here to be covered by them.
std::vector<Message> EveryKind() {
    padwire::Point p;
    p.context = 42;
    p.x = -2047;
    p.y = 2048;
    p.width = 255;
    p.speed = 9;
    p.aux1 = 16383;
    p.aux2 = -1;
    p.time = 0xFFFFFFF0u;
    p.where = EStrokePoint::kStrokeEnd;
    padwire::Info info;
    info.serviceProcessId = 77;
    info.portNumber = 5;
    info.portOpen = true;
    info.clients = 8;
    info.contexts = 9;
    return {padwire::Hello{padwire::kMagic, 1, 3, 1234, 32},
            padwire::Welcome{1, 999},
            padwire::ContextOpen{SomeRecord()},
            padwire::ContextUpdate{SomeRecord()},
            padwire::ContextClose{0xABCDEF0123456789ull},
            padwire::ContextStatus{3, 0x0002},
            p,
            padwire::PenEvent{0, EPenEvent::kPadGone},
            padwire::InfoQuery{},
            info,
            Offer("Local\\inkslab-ring-1-2-3"),
            padwire::RingOffer{},
            SomeCursor(),
            padwire::MouseReport{true, 2, -1280, 10, 1822, 1080},
            padwire::MouseReload{},
            SomePort(),
            padwire::PortState{},
            padwire::ContextRefused{0xFEDCBA9876543210ull, padwire::ERefusal::kServiceFull},
            padwire::SettingsChanged{},
            SomeDelivery(),
            padwire::ContextDelivery{},
            padwire::WindowPost{9, 0x7FF0, 0xFFFFFFFFFFFFFFFFull, -2},
            padwire::RingPull{0x8000000000000001ull}};
}

TEST(WireFormat, EveryMessageComesBackAsItWent) {
    for (const Message& m : EveryKind()) {
        const std::vector<std::uint8_t> bytes = Frame(m);
        Message back;
        std::size_t used = 0;
        // An assertion rather than an expectation, because after a failed decode there is no
        // message in back worth comparing.
        ASSERT_EQ(padwire::Decode(bytes.data(), bytes.size(), &back, &used), EDecode::kOk)
            << m.index();
        // The count includes the header, so a caller holding several frames can step forward by it
        // to the start of the next.
        EXPECT_EQ(used, bytes.size());
        EXPECT_TRUE(Same(m, back)) << m.index();
        // Decode refuses a length above this bound, so a message that outgrew it could be encoded
        // but never received.
        EXPECT_LE(bytes.size() - padwire::kHeaderBytes, padwire::kMaxBodyBytes);
    }
}

// A round trip cannot notice Encode and Decode changing in the same way; comparing with literal
// bytes can. For example, the extent -2415 is 0xFFFFF691 in two's complement and must appear as 91
// F6 FF FF.
TEST(WireFormat, FieldsAreFixedSizeLittleEndian) {
    // The bytes of a context record do not depend on the width of the
    // build: 64-bit handle and window values, every field at its place.
    const std::vector<std::uint8_t> bytes = Frame(padwire::ContextOpen{SomeRecord()});
    const std::vector<std::uint8_t> expected = {
        44,   0,    0,    0,    3,    0,    0,    0,     // header: 44 bytes, type 3
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // context
        0x10, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,  // owner window
        4,    0,    0,    0,                             // options
        0xFB, 0xFF, 0xFF, 0xFF, 7,    0,    0,    0,     // input origin
        0xEB, 0x0F, 0,    0,    0x91, 0xF6, 0xFF, 0xFF,  // input extent
        1,    2,    0,    0,                             // enabled, overlap, reserved
        4,    3,    2,    1};                            // raised at
    EXPECT_EQ(bytes, expected);
}

// A cut frame must be told apart from a bad one: kNeedMore lets the reader wait for the rest,
// while kMalformed ends the stream. At n = 0 the vector's data pointer may be null, so the answer
// has to come from the size alone.
TEST(WireFormat, EveryShorterPrefixAsksForMore) {
    for (const Message& m : EveryKind()) {
        const std::vector<std::uint8_t> bytes = Frame(m);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // A copy of exactly n bytes, so that a read past them would be
            // caught by the sanitizers.
            std::vector<std::uint8_t> part(bytes.begin(),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(n));
            Message back;
            std::size_t used = 0;
            EXPECT_EQ(padwire::Decode(part.data(), part.size(), &back, &used), EDecode::kNeedMore)
                << m.index() << " at " << n;
        }
    }
}

// One byte of a good frame changed.
struct BadFrame {
    const char* what;
    Message message;
    // Counted from the start of the frame. The header takes 8 bytes (length at 0, type at 4,
    // reserved word at 6), so 8 + 36 means byte 36 of the body.
    std::size_t offset;
    // Must differ from the byte already at that offset, or the frame stays good and the case
    // fails.
    std::uint8_t value;
};

TEST(WireFormat, MalformedFramesAreRefused) {
    // Its body is 12 bytes, an 8-byte context and a 4-byte event, so the event starts at frame
    // offset 16. Writing 11 into byte 0 makes the length one too small, and 0x80 into byte 3 makes
    // it 0x8000000C. Byte 19 is the event's top byte, which catches a decoder that looks only at
    // the low one. Type 21 is the first number past the twenty kinds, so it has to move up when a
    // kind is added.
    const Message leave = padwire::PenEvent{7, EPenEvent::kPadBack};
    const BadFrame cases[] = {
        {"length beyond the bound", leave, 0, 0xFF},
        {"length one byte short of the body", leave, 0, 11},
        {"huge length", leave, 3, 0x80},
        {"type 0", leave, 4, 0},
        {"unknown type", leave, 4, 21},
        {"type high byte", leave, 5, 1},
        {"reserved header word", leave, 6, 1},
        {"a welcome's type on a point's body", padwire::Point{}, 4,
         static_cast<std::uint8_t>(padwire::EType::kWelcome)},
        {"event beyond the last", leave, 16, 3},
        {"event high bytes", leave, 19, 1},
        {"enabled flag 2", padwire::ContextUpdate{SomeRecord()}, 8 + 36, 2},
        {"overlap 3", padwire::ContextUpdate{SomeRecord()}, 8 + 37, 3},
        {"record's reserved word", padwire::ContextOpen{SomeRecord()}, 8 + 38, 1},
        {"hello's magic", padwire::Hello{padwire::kMagic, 1, 1, 1, 64}, 8, 0},
        {"hello's versions the wrong way round", padwire::Hello{padwire::kMagic, 1, 1, 1, 64},
         8 + 4, 2},
        {"welcome's reserved word", padwire::Welcome{1, 2}, 8 + 2, 1},
        {"info flag 7", padwire::Info{}, 8 + 8, 7},
        {"point's place in its stroke", padwire::Point{}, 8 + 32, 3},
        {"point's reserved byte", padwire::Point{}, 8 + 33, 1},
        {"ring token with bytes after its end", Offer("ring"), 8 + 55, 'x'},
        {"ring token without an end", Offer(std::string(55, 'r').c_str()), 8 + 55, 'x'},
        {"cursor's button beyond the middle one", SomeCursor(), 8 + 9, 4},
        {"cursor's relative flag 2", SomeCursor(), 8 + 8, 2},
        {"mouse report's path beyond pen input", padwire::MouseReport{}, 8 + 1, 3},
        {"port state beyond the last", SomePort(), 8 + 4, 6},
        {"port state's reserved byte", SomePort(), 8 + 5, 1},
        {"port reason without an end", SomePort(), 8 + 63, 'x'},
        {"refusal 0", padwire::ContextRefused{1, padwire::ERefusal::kProcessFull}, 8 + 8, 0},
        {"refusal beyond the last", padwire::ContextRefused{1, padwire::ERefusal::kProcessFull},
         8 + 8, 3},
        {"delivery flag that means nothing", SomeDelivery(), 8 + 84 + 1, 0x02},
        {"delivery posted some third way", SomeDelivery(), 8 + 86, 2},
        {"delivery's reserved byte", SomeDelivery(), 8 + 87, 1},
        {"delivery's ring token without an end", SomeDelivery(), 8 + 8 + 55, 'x'},
        {"window post's reserved word", padwire::WindowPost{}, 8 + 12, 1},
    };
    for (const BadFrame& c : cases) {
        std::vector<std::uint8_t> bytes = Frame(c.message);
        bytes[c.offset] = c.value;
        Message back;
        std::size_t used = 0;
        // The overlong lengths must give kMalformed, not kNeedMore, although the frame holds fewer
        // bytes than they claim; otherwise a reader would wait for a body that is not acceptable
        // anyway.
        EXPECT_EQ(padwire::Decode(bytes.data(), bytes.size(), &back, &used), EDecode::kMalformed)
            << c.what;
    }
}

// The arguments are the lowest and highest version a peer speaks. A peer reaching up to 9 gets our
// own maximum, and 0 means the ranges do not meet, whether the peer's lies wholly above ours or
// below it.
TEST(WireFormat, VersionIsTheHighestBothSpeak) {
    EXPECT_EQ(padwire::ChooseVersion(1, 1), 1);
    EXPECT_EQ(padwire::ChooseVersion(1, 9), padwire::kVersionMax);
    EXPECT_EQ(padwire::ChooseVersion(padwire::kVersionMax + 1, 9), 0);
    EXPECT_EQ(padwire::ChooseVersion(0, 0), 0);
}

// Pieces of 1, 3 and 7 bytes split even the 8-byte header. A piece of 64 can finish several small
// frames at once, yet is shorter than a 96-byte delivery frame. The last size hands over the whole
// stream in one go.
TEST(FrameReader, MessagesSplitAnywhereComeOutWholeAndInOrder) {
    std::vector<std::uint8_t> stream;
    const std::vector<Message> sent = EveryKind();
    for (const Message& m : sent) padwire::Encode(m, stream);
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{64}, stream.size()}) {
        CFrameReader reader;
        std::vector<Message> got;
        // Next is called until it stops returning kOk, because one Append may complete several
        // frames. The std::min trims the last piece where the stream's length is not a multiple of
        // the piece size.
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Append(stream.data() + at, std::min(piece, stream.size() - at));
            Message m;
            while (reader.Next(&m) == EDecode::kOk) got.push_back(m);
        }
        // Checked first and fatally, since the loop below indexes got by the positions in sent.
        ASSERT_EQ(got.size(), sent.size()) << piece;
        for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(Same(sent[i], got[i]));
    }
}

// Once a length is wrong, nothing marks where the next frame begins, so the reader keeps refusing
// even a good frame until it is cleared.
TEST(FrameReader, StaysBrokenAfterMalformedInput) {
    CFrameReader reader;
    // A complete header whose length is 0xFFFFFFFF, so the reader can refuse it without waiting
    // for a body.
    const std::uint8_t junk[8] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    reader.Append(junk, sizeof junk);
    Message m;
    EXPECT_EQ(reader.Next(&m), EDecode::kMalformed);
    const std::vector<std::uint8_t> good = Frame(padwire::InfoQuery{});
    reader.Append(good.data(), good.size());
    EXPECT_EQ(reader.Next(&m), EDecode::kMalformed);
    // Clear has to drop the buffered bytes as well as the broken state: if the junk stayed in
    // front, the good frame appended next would be refused again.
    reader.Clear();
    reader.Append(good.data(), good.size());
    EXPECT_EQ(reader.Next(&m), EDecode::kOk);
}

}  // namespace
