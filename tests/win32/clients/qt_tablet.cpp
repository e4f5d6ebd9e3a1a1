/*
 * Replays one tablet session from library load to result file. Set-up resolves the entry points,
 * opens a context, settles the queue size and records the drawing rectangle. After that a message
 * handler does the work: a proximity enter reads the cursor's properties, and packet messages turn
 * into points and pen-ups using them. The handler must be registered before Run, and it shares the
 * locals of RunQtTablet by reference, which works because Run returns before they go away.
 */
#include "qt_tablet.h"

#include <cstring>

#include "entry_points.h"

namespace {

// Selects the fields the driver writes, so it has to change together with Packet below.
constexpr WTPKT kPacketData = PK_TIME | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_Z |
                              PK_NORMAL_PRESSURE | PK_TANGENT_PRESSURE | PK_ORIENTATION;

// Qt's PACKET for those fields, in ascending bit order (each client declares
// its own, as the applications do).
struct Packet {
    DWORD pkTime;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    LONG pkZ;
    UINT pkNormalPressure;
    UINT pkTangentPressure;
    ORIENTATION pkOrientation;
};

constexpr int kQueueSize = 128;

}  // namespace

int RunQtTablet(replay::CReplay& r, EQtFlavour flavour) {
    r.Load(flavour == EQtFlavour::Krita ? "wintab32" : replay::CReplay::SystemLibrary());
    // Tablet support is off when any of these is missing.
    const auto open = r.Need<wt::OpenW>("WTOpenW");
    const auto close = r.Need<wt::Close>("WTClose");
    const auto info = r.Need<wt::InfoW>("WTInfoW");
    const auto enable = r.Need<wt::Enable>("WTEnable");
    const auto overlap = r.Need<wt::Enable>("WTOverlap");
    const auto packetsGet = r.Need<wt::PacketsGet>("WTPacketsGet");
    const auto get = r.Need<wt::GetSetW>("WTGetW");
    const auto queueSizeGet = r.Need<wt::QueueSizeGet>("WTQueueSizeGet");
    const auto queueSizeSet = r.Need<wt::QueueSizeSet>("WTQueueSizeSet");

    LOGCONTEXTW lc{};
    if (info(WTI_DEFSYSCTX, 0, &lc) == 0) r.Stop("context", "no default system context");
    lc.lcOptions |= CXO_MESSAGES | CXO_CSRMESSAGES;
    lc.lcPktData = lc.lcMoveMask = kPacketData;
    lc.lcPktMode = 0;
    lc.lcOutOrgX = 0;
    lc.lcOutExtX = lc.lcInExtX;
    lc.lcOutOrgY = 0;
    // The negative extent makes Y grow downwards. With lcInExtY 10000 this is -10000, and the
    // Krita rectangle below negates it again to end at 10000.
    lc.lcOutExtY = -lc.lcInExtY;
    const HCTX ctx = open(r.Window(), &lc, TRUE);
    if (ctx == nullptr) r.Stop("open", "WTOpenW failed");

    const int old = queueSizeGet(ctx);
    // Stops only if both 128 and the old size are refused. When the old size can be restored, the
    // session goes on with it.
    if (old != kQueueSize && !queueSizeSet(ctx, kQueueSize) && !queueSizeSet(ctx, old)) {
        close(ctx);
        r.Stop("queue", "Unable to set queue size on tablet. The tablet will not work.");
    }
    // The window is activated.
    if (!(enable(ctx, TRUE) && overlap(ctx, TRUE))) r.Note("WTEnable or WTOverlap failed");

    if (flavour == EQtFlavour::Krita) {
        // Krita's whole coordinate area.
        LOGCONTEXTW k{};
        if (!get(ctx, &k)) r.Stop("context", "WTGetW failed");
        r.Rect(k.lcOutOrgX, k.lcOutOrgY, k.lcOutOrgX + k.lcOutExtX, -k.lcOutExtY + k.lcOutOrgY);
    } else {
        // Qt maps 0 .. lcInExt of the default context onto the virtual
        // desktop.
        LOGCONTEXTW def{};
        info(WTI_DEFCONTEXT, 0, &def);
        r.Rect(0, 0, def.lcInExtX, def.lcInExtY);
    }

    bool haveDevice = false;
    UINT kind = 0;  // pkCursor % 3: 0 a puck, 1 a pen, 2 an eraser
    LONG maxPressure = 0;
    BYTE sysButtons[32] = {};
    bool leftDown = false;
    // Packets are ignored until a first enter has filled in the cursor data; haveDevice then stays
    // set, even after the pen leaves.
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) {
        if (msg == WT_PROXIMITY) {
            if ((lParam & 0xFFFF) == 0) return;  // leaving
            Packet p{};
            // An enter with no queued packet tells nothing: ignored.
            if (packetsGet(ctx, 1, &p) == 0) return;
            // Taken from the queued packet because the message itself is not used to identify the
            // cursor.
            kind = p.pkCursor % 3;
            DWORD physId = 0;
            UINT type = 0;
            info(WTI_CURSORS + p.pkCursor, CSR_PHYSID, &physId);
            info(WTI_CURSORS + p.pkCursor, CSR_TYPE, &type);
            info(WTI_CURSORS + p.pkCursor, CSR_SYSBTNMAP, sysButtons);
            LOGCONTEXTW cur{};
            get(ctx, &cur);
            AXIS pressure{};
            info(WTI_DEVICES + cur.lcDevice, DVC_NPRESSURE, &pressure);
            maxPressure = pressure.axMax;
            // Affects only the note. Type 0x0802 passes both tests, 0x0902 fails the second and
            // 0x0004 fails the first.
            const bool stylus = (type & 0x0006) == 0x0002 && (type & 0x0F06) != 0x0902;
            r.Note("cursor " + std::to_string(p.pkCursor) + (stylus ? ", a stylus" : "") +
                   ", pressure up to " + std::to_string(maxPressure));
            haveDevice = true;
        } else if (msg == WT_PACKET && haveDevice) {
            Packet packets[kQueueSize];
            // One message may drain up to 128 packets, so a later message can find none, and the
            // loop then does nothing.
            const int n = packetsGet(ctx, kQueueSize, packets);
            for (int i = 0; i < n; ++i) {
                const Packet& p = packets[i];
                // Only pens and erasers have pressure.
                const bool penLike = kind == 1 || kind == 2;
                const double pressure =
                    penLike && maxPressure > 0 ? double(p.pkNormalPressure) / maxPressure : 0.0;
                // Drawing needs button 0 pressed and also mapped to a left click; otherwise the
                // packet counts as pen up.
                const bool left = (p.pkButtons & 1) && sysButtons[0] == SBN_LCLICK;
                if (left) {
                    r.Point(p.pkX, p.pkY, pressure);
                } else if (leftDown) {
                    // Written only on the change from down to up, so hovering packets add no
                    // further UP lines.
                    r.PenUp();
                }
                leftDown = left;
            }
        }
    });
    r.Run();
    // Has to come before Finish, which exits the process and does not return.
    close(ctx);
    r.Finish();
}
