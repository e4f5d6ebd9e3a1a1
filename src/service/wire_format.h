// The pad service's wire format: the messages between inkslab-pad and the
// DLLs of every process, 32- and 64-bit alike. Every field has a fixed size
// and is little-endian; handles and window values travel as 64 bits, so
// both kinds of client speak the same bytes.
//
// A frame is an 8-byte header (body length u32, message type u16, a u16
// that is 0) and the body. Each message type has one body size; anything
// else, an unknown type, a field out of its range or a body above
// kMaxBodyBytes is refused: a peer's bytes are outside input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "core/point_source.h"
#include "core/port_report.h"

namespace padwire {

constexpr std::uint32_t kMagic = 0x44504B49;  // "IKPD"
// The versions this build speaks; a client offers a range, the service
// picks the highest both know.
constexpr std::uint16_t kVersionMin = 1;
// Version 2 adds the ring offer after the welcome; version 3 the system
// cursor of a context, the mouse mode report after the info, and the
// mouse mode reload; version 4 the port's state after the mouse mode
// report, the refusal of a context, and the word that the pad's settings
// changed; version 5 the delivery of a context through a ring of points
// shared with its process, the messages the service posts through the
// channel where it cannot post them itself, and the word to read a ring
// that fills. A peer of an older version is sent none of a newer one's.
constexpr std::uint16_t kVersionMax = 5;
constexpr std::uint16_t kRingVersion = 2;
constexpr std::uint16_t kPointerVersion = 3;
constexpr std::uint16_t kPortStateVersion = 4;
constexpr std::uint16_t kDeliveryVersion = 5;
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kMaxBodyBytes = 96;

enum class EType : std::uint16_t {
    kHello = 1,             // client -> service, first
    kWelcome = 2,           // service -> client, the answer to a hello
    kContextOpen = 3,       // client -> service
    kContextUpdate = 4,     // client -> service
    kContextClose = 5,      // client -> service
    kContextStatus = 6,     // service -> client: the context's place in the shared order
    kPoint = 7,             // service -> client: a point of a stroke routed to its context
    kPenEvent = 8,          // service -> client
    kInfoQuery = 9,         // client -> service: who holds the port
    kInfo = 10,             // service -> client
    kRingOffer = 11,        // service -> client, right after the welcome (version 2 on)
    kContextCursor = 12,    // client -> service: a system context's cursor (version 3 on)
    kMouseReport = 13,      // service -> client, right after the info (version 3 on)
    kMouseReload = 14,      // client -> service: read the mouse mode settings again (version 3 on)
    kPortState = 15,        // service -> client, right after the mouse report (version 4 on)
    kContextRefused = 16,   // service -> client: a context it does not take (version 4 on)
    kSettingsChanged = 17,  // client -> service: the pad's settings were stored anew (version 4 on)
    kContextDelivery =
        18,            // client -> service: how a context's points and messages go (version 5 on)
    kWindowPost = 19,  // service -> client: a message to post to a context's owner (version 5 on)
    kRingPull = 20,    // service -> client: a context's ring fills: read it (version 5 on)
};

struct Hello {
    std::uint32_t magic = kMagic;
    std::uint16_t minVersion = kVersionMin;
    std::uint16_t maxVersion = kVersionMax;
    std::uint32_t processId = 0;
    std::uint32_t pointerBits = 0;  // 32 or 64: what the client is
};

struct Welcome {
    std::uint16_t version = 0;  // the one chosen
    std::uint32_t serviceProcessId = 0;
};

// Where a change puts the context in the order across all processes.
enum class EOverlap : std::uint8_t { kKeep = 0, kTop = 1, kBottom = 2 };

// A context as the service routes to it: the client's own handle value, the
// owner window, options and input area as the context records them.
struct ContextRecord {
    std::uint64_t context = 0;
    std::uint64_t ownerWindow = 0;
    std::uint32_t options = 0;
    std::int32_t inOrgX = 0;
    std::int32_t inOrgY = 0;
    std::int32_t inExtX = 0;
    std::int32_t inExtY = 0;
    bool enabled = false;
    EOverlap overlap = EOverlap::kKeep;
    // When the context last went on top (opened, enabled, raised), on the
    // system's millisecond counter, which every process shares; 0 for one
    // lowered to the bottom. A service that starts afresh rebuilds the
    // order from it, whichever client comes back first.
    std::uint32_t raisedAtMs = 0;
};

struct ContextOpen {
    ContextRecord record;
};
struct ContextUpdate {
    ContextRecord record;
};
struct ContextClose {
    std::uint64_t context = 0;
};

// lcStatus bits the shared order decides (CXS_OBSCURED, CXS_ONTOP).
struct ContextStatus {
    std::uint64_t context = 0;
    std::uint32_t status = 0;
};

// One pen point, not mapped: device units, as the acquisition gives it,
// with its time stamp and its place in the stroke.
struct Point {
    std::uint64_t context = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t speed = 0;
    std::int32_t aux1 = 0;
    std::int32_t aux2 = 0;
    std::uint32_t time = 0;
    EStrokePoint where = EStrokePoint::kStrokeMove;
};

// A cut stroke goes to the context that had it; the pad's comings and
// goings to every client (context 0).
struct PenEvent {
    std::uint64_t context = 0;
    EPenEvent event = EPenEvent::kStrokeCut;
};

struct InfoQuery {};

struct Info {
    std::uint32_t serviceProcessId = 0;
    std::int32_t portNumber = 0;
    bool portOpen = false;
    bool padPresent = false;
    std::uint32_t clients = 0;
    std::uint32_t contexts = 0;
};

// Where the service's later messages to this client go: the shared ring the
// token names, or, with an empty token, the channel as before. Nothing more
// comes on the channel after an offer with a token.
constexpr std::size_t kRingTokenBytes = 56;
struct RingOffer {
    // Ends at its first 0; the bytes after it are 0 too.
    std::array<char, kRingTokenBytes> token{};
};

// How a system context (CXO_SYSTEM) moves the cursor: its lcSys* fields and
// the button the pen's tip holds (EPointerButton's value). Sent after the
// context's open or update when it is one; its input area is the record's.
struct ContextCursor {
    std::uint64_t context = 0;
    bool relative = false;  // lcSysMode
    std::uint8_t button = 0;
    std::int32_t sysOrgX = 0;
    std::int32_t sysOrgY = 0;
    std::int32_t sysExtX = 0;
    std::int32_t sysExtY = 0;
    std::uint32_t sysSensX = 0;
    std::uint32_t sysSensY = 0;
};
constexpr std::uint8_t kMaxPointerButton = 3;

// Mouse mode as the service runs it: on or off, what it drives
// (EPointerPath's value) and where on the screen the pad lands.
struct MouseReport {
    bool on = false;
    std::uint8_t path = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
constexpr std::uint8_t kMaxPointerPath = 2;

// The settings window changed MouseMode or MouseArea: the service reads them
// again (from its own user's settings; the message carries nothing).
struct MouseReload {};

// How the service's port stands (see core/port_report.h): a pad is present
// only once bytes have arrived.
struct PortState {
    std::int32_t portNumber = 0;  // 0: a script plays in place of the pad
    PortReport report;
};

// Why a context was not taken: its process has registered as many as a
// process can open, or the service holds as many as it can.
enum class ERefusal : std::uint8_t { kProcessFull = 1, kServiceFull = 2 };
struct ContextRefused {
    std::uint64_t context = 0;
    ERefusal reason = ERefusal::kProcessFull;
};

// The pad's settings were stored anew (the settings window's Apply): the
// service reads them now, and moves to a new port at once.
struct SettingsChanged {};

// How the points of a context go once the service has it: written by the
// service into the ring that the token names (shared with the client), each
// with the serial it gives it, and the context's messages posted by the
// service itself as its policy says, with the numbers the client gives
// here. Sent before the context's open, and again when what it says
// changes; a context that has none, or whose ring or window the service
// cannot take, gets its points on the channel as Point messages.
enum class EPosting : std::uint8_t {
    kDirect = 0,          // the service posts to the owner window itself
    kThroughChannel = 1,  // it sends a WindowPost, which the client posts
};
// What the context's policy decides, as CStrokeDelivery goes by it.
constexpr std::uint16_t kPostsPackets = 0x001;
constexpr std::uint16_t kSerialInPacket = 0x002;
constexpr std::uint16_t kQueuesBeforeEnter = 0x004;
constexpr std::uint16_t kEntersResumedStroke = 0x008;
constexpr std::uint16_t kCursorMessages = 0x010;
constexpr std::uint16_t kFiltersMoves = 0x020;
constexpr std::uint16_t kDisableCutsStroke = 0x040;  // a disabled context's stroke ends
constexpr std::uint16_t kBoundedQueue = 0x080;       // a full ring drops points; else it is read
constexpr std::uint16_t kCursorTold = 0x100;         // WT_CSRCHANGE was posted already
constexpr std::uint16_t kDeliveryFlags = 0x1FF;
struct ContextDelivery {
    std::uint64_t context = 0;
    std::array<char, kRingTokenBytes> ring{};  // ends at its first 0, as RingOffer's
    std::uint32_t packetMessage = 0;
    std::uint32_t proximityMessage = 0;
    std::uint32_t cursorMessage = 0;
    std::uint32_t moveMask = 0;
    std::uint32_t pktData = 0;
    std::uint16_t flags = 0;
    EPosting posting = EPosting::kDirect;
};

// A message the service has for a context's owner, which the client posts
// (EPosting::kThroughChannel).
struct WindowPost {
    std::uint64_t context = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

// The ring of a context whose queue has no bound is half full: the client
// takes its points into the queue, so that none is lost while the
// application does not fetch them.
struct RingPull {
    std::uint64_t context = 0;
};

using Message =
    std::variant<Hello, Welcome, ContextOpen, ContextUpdate, ContextClose, ContextStatus, Point,
                 PenEvent, InfoQuery, Info, RingOffer, ContextCursor, MouseReport, MouseReload,
                 PortState, ContextRefused, SettingsChanged, ContextDelivery, WindowPost, RingPull>;

// Appends the message's frame to out.
void Encode(const Message& message, std::vector<std::uint8_t>& out);

enum class EDecode {
    kOk,         // *message holds one; *used bytes belong to it
    kNeedMore,   // the bytes so far are the start of a frame
    kMalformed,  // the bytes can never be a frame: the peer is to be dropped
};

// Decodes the frame at the start of data.
EDecode Decode(const std::uint8_t* data, std::size_t size, Message* message, std::size_t* used);

// The highest version both sides speak, or 0 when the ranges do not meet.
std::uint16_t ChooseVersion(std::uint16_t peerMin, std::uint16_t peerMax);

}  // namespace padwire
