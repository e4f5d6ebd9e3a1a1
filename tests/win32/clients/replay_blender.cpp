// Blender's Wintab support (intern/ghost/intern/GHOST_Wintab.cpp).
#include <vector>

#include "entry_points.h"
#include "replay.h"

namespace {

// Must name the same fields as Packet, since the buffer is read back through that struct.
constexpr WTPKT kPacketData =
    PK_TIME | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;

struct Packet {
    DWORD pkTime;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    UINT pkNormalPressure;
    ORIENTATION pkOrientation;
};

constexpr int kMaxQueue = 500;

}  // namespace

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    r.Load("Wintab32.dll");
    const auto info = r.Need<wt::InfoA>("WTInfoA");
    const auto open = r.Need<wt::OpenA>("WTOpenA");
    // The pointer is not kept, but a missing name still stops the replay.
    r.Need<wt::GetSetA>("WTGetA");
    r.Need<wt::GetSetA>("WTSetA");
    const auto close = r.Need<wt::Close>("WTClose");
    const auto packetsGet = r.Need<wt::PacketsGet>("WTPacketsGet");
    const auto queueSizeGet = r.Need<wt::QueueSizeGet>("WTQueueSizeGet");
    const auto queueSizeSet = r.Need<wt::QueueSizeSet>("WTQueueSizeSet");
    const auto enable = r.Need<wt::Enable>("WTEnable");
    const auto overlap = r.Need<wt::Enable>("WTOverlap");

    LOGCONTEXTA lc{};
    if (info(WTI_DEFSYSCTX, 0, &lc) == 0) r.Stop("context", "no default system context");
    lc.lcPktData = lc.lcMoveMask = kPacketData;
    lc.lcPktMode = 0;
    lc.lcOptions |= CXO_MESSAGES | CXO_CSRMESSAGES;
    // Blender scales by itself: un-scaled tablet coordinates, output = input.
    lc.lcOutOrgX = lc.lcInOrgX;
    lc.lcOutOrgY = lc.lcInOrgY;
    lc.lcOutExtX = lc.lcInExtX;
    lc.lcOutExtY = lc.lcInExtY;
    // Opened disabled; the enable and overlap calls further down activate it.
    const HCTX ctx = open(r.Window(), &lc, FALSE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");

    // Grow the queue in steps of 16; a failure that cannot be rolled back
    // means the implementation is broken.
    int queue = queueSizeGet(ctx);
    // Starting from 128, the steps end at 496, because 512 would pass the limit of 500.
    while (queue + 16 <= kMaxQueue) {
        if (!queueSizeSet(ctx, queue + 16)) {
            if (!queueSizeSet(ctx, queue))
                r.Stop("queue", "WTQueueSizeSet failed and so did its roll-back to " +
                                    std::to_string(queue) +
                                    ": something wrong in the Wintab implementation");
            break;
        }
        queue += 16;
    }
    // Also guards the buffer below, whose size is this count.
    if (queue <= 0) r.Stop("queue", "a queue of 0 packets: its packet buffer holds none");
    r.Note("queue of " + std::to_string(queue));

    AXIS pressure{};
    info(WTI_DEVICES, DVC_NPRESSURE, &pressure);
    // Mapped from the input area onto the system rectangle, Y flipped.
    r.Rect(lc.lcSysOrgX, lc.lcSysOrgY, lc.lcSysOrgX + lc.lcSysExtX, lc.lcSysOrgY + lc.lcSysExtY);
    // Both extents are divisors when packets are scaled in the handler.
    if (lc.lcInExtX == 0 || lc.lcInExtY == 0) r.Stop("context", "an empty input area");

    enable(ctx, TRUE);  // activation
    overlap(ctx, TRUE);

    // Holds as many packets as packetsGet is asked for, so the two must stay equal. The handler
    // uses it by reference while Run is active.
    std::vector<Packet> buffer(static_cast<std::size_t>(queue));
    bool down = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t, std::intptr_t) {
        if (msg != WT_PACKET) return;
        const int n = packetsGet(ctx, queue, buffer.data());
        for (int i = 0; i < n; ++i) {
            const Packet& p = buffer[i];
            BYTE map[32] = {}, sys[32] = {};
            // Looked up for each packet, because packets of different cursors can share the queue.
            info(WTI_CURSORS + p.pkCursor, CSR_BUTTONMAP, map);
            info(WTI_CURSORS + p.pkCursor, CSR_SYSBTNMAP, sys);
            // A puck is a mouse: no pressure.
            const bool mouse = p.pkCursor % 3 == 0;
            const double pr =
                mouse || pressure.axMax <= 0 ? 0.0 : double(p.pkNormalPressure) / pressure.axMax;
            bool left = false;
            // Goes through two tables: for pressed button 1 with map[1] equal to 2, sys[2]
            // decides. The mask with 31 keeps the index inside the 32 entries.
            for (int b = 0; b < 32; ++b)
                if ((p.pkButtons >> b) & 1) left = left || sys[map[b] & 31] == SBN_LCLICK;
            // Worked in floating point, so fractions survive. With origins 0, a system width of
            // 1920 and an input width of 9600, pkX 4800 gives 960.
            const double sx =
                lc.lcSysOrgX + double(p.pkX - lc.lcInOrgX) * lc.lcSysExtX / lc.lcInExtX;
            // Subtracted from the bottom edge because tablet Y grows upwards. With origins 0, a
            // height of 1080 and an input height of 5400, pkY 1350 gives 1080 - 270 = 810.
            const double sy = lc.lcSysOrgY + lc.lcSysExtY -
                              double(p.pkY - lc.lcInOrgY) * lc.lcSysExtY / lc.lcInExtY;
            if (left)
                r.Point(sx, sy, pr);
            else if (down)
                r.PenUp();
            // Remembered across messages, so a stroke may span several of them and still end in a
            // single UP.
            down = left;
        }
    });
    r.Run();
    // The context is closed here because Finish exits without returning.
    close(ctx);
    r.Finish();
}
