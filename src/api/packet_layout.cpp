/*
 * Turns a mask of packet bits into a byte count and a packed record. One field table drives both
 * functions, so the size reported and the bytes written agree. A caller sizes its buffer with
 * PacketSize first, because WritePacket checks no bound.
 */
#include "api/packet_layout.h"

#include <cstring>

namespace {

struct FieldSlot {
    WTPKT bit;
    std::size_t offset;
    std::size_t size;
};

// Row order is output order, so the rows must stay in ascending bit order. Each size must equal
// that of the FullPacket member at its offset.
constexpr FieldSlot kFields[] = {
    // NOLINTNEXTLINE(bugprone-sizeof-expression): a handle's own size (4 or 8 bytes)
    {PK_CONTEXT, offsetof(FullPacket, pkContext), sizeof(HCTX)},
    {PK_STATUS, offsetof(FullPacket, pkStatus), 4},
    {PK_TIME, offsetof(FullPacket, pkTime), 4},
    {PK_CHANGED, offsetof(FullPacket, pkChanged), 4},
    {PK_SERIAL_NUMBER, offsetof(FullPacket, pkSerialNumber), 4},
    {PK_CURSOR, offsetof(FullPacket, pkCursor), 4},
    {PK_BUTTONS, offsetof(FullPacket, pkButtons), 4},
    {PK_X, offsetof(FullPacket, pkX), 4},
    {PK_Y, offsetof(FullPacket, pkY), 4},
    {PK_Z, offsetof(FullPacket, pkZ), 4},
    {PK_NORMAL_PRESSURE, offsetof(FullPacket, pkNormalPressure), 4},
    {PK_TANGENT_PRESSURE, offsetof(FullPacket, pkTangentPressure), 4},
    {PK_ORIENTATION, offsetof(FullPacket, pkOrientation), sizeof(ORIENTATION)},
    {PK_ROTATION, offsetof(FullPacket, pkRotation), sizeof(ROTATION)},
};

}  // namespace

// In a 64-bit build PK_CONTEXT | PK_X sums to 8 + 4 = 12 and is rounded up to 16. Without
// PK_CONTEXT the plain sum stands.
std::size_t PacketSize(WTPKT pktData) {
    std::size_t size = 0;
    for (const FieldSlot& f : kFields)
        if (pktData & f.bit) size += f.size;
    // The application's record is aligned for its handle, and the 4-byte
    // fields after pkContext leave a tail to fill (nothing on 32-bit builds).
    if (pktData & PK_CONTEXT) size = (size + alignof(HCTX) - 1) / alignof(HCTX) * alignof(HCTX);
    return size;
}

BYTE* WritePacket(const FullPacket& pkt, WTPKT pktData, BYTE* out) {
    const BYTE* src = reinterpret_cast<const BYTE*>(&pkt);
    BYTE* const end = out + PacketSize(pktData);
    for (const FieldSlot& f : kFields) {
        if (!(pktData & f.bit)) continue;
        std::memcpy(out, src + f.offset, f.size);
        out += f.size;
    }
    // Whatever lies between the last field and end is the tail: 4 bytes for PK_CONTEXT | PK_X in a
    // 64-bit build, none where the sum needed no rounding.
    std::memset(out, 0, static_cast<std::size_t>(end - out));
    return end;
}
