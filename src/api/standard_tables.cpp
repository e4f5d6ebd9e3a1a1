/*
 * Builds a cursor's record by value from an all-zero one, so each branch sets only what differs
 * from zero. Any number other than 0 and the pen's gets the eraser's record; the range check is
 * left to the caller.
 */
#include "api/standard_tables.h"

#include <cstring>

#include "core/mouse_stroke.h"

namespace {

// The last byte is never written and stays zero from the record's initialisation, which keeps a
// cut name terminated.
void Name(CursorRecord* c, const char* name) { std::strncpy(c->name, name, sizeof c->name - 1); }

}  // namespace

CursorRecord StandardCursor(UINT cursor, LONG pressureMax) {
    CursorRecord c{};
    c.mode = cursor;
    for (int i = 0; i < 32; ++i) c.buttonMap[i] = static_cast<BYTE>(i);  // identity
    c.buttonNamesSize = 1;  // no names: the empty name that ends the list
    if (cursor == 0) {
        Name(&c, "inkSlab Puck");
    } else if (cursor == kPenCursor) {
        Name(&c, "inkSlab Pen");
        c.active = 1;
        c.pktData = kDeliveredPacketData;
        c.buttons = 1;
        c.buttonBits = 1;
        // Five bytes: the written zero ends "Tip", the literal's own is the empty name that ends
        // the list.
        static constexpr char kTip[] = "Tip\0";
        std::memcpy(c.buttonNames, kTip, sizeof kTip);
        c.buttonNamesSize = sizeof kTip;
        c.sysButtonMap[0] = kPenTipSystemAction;  // the tip clicks
        c.npButton = 0;                           // the tip is pressed by pressure
        c.npButtonMarks[0] = 0;
        c.npButtonMarks[1] = 1;
        c.npResponse[0] = 0;  // linear
        c.npResponse[1] = static_cast<UINT>(pressureMax);
        c.physId = 1;
        c.type = kPenCursorType;
    } else {
        Name(&c, "inkSlab Eraser");
        c.type = kEraserCursorType;
    }
    return c;
}
