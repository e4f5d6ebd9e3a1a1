// A stroke as mouse input: the cursor goes to each point, a button is held
// from the stroke's start to its end. What a system context's cursor and
// mouse mode send when they drive the mouse.
#pragma once

#include <cstdint>

#include "core/pointer_mapping.h"
#include "wintab/wintab.h"

enum class EPointerButton : std::uint8_t { kNone, kLeft, kRight, kMiddle };

// The action of the pen's tip in the pen's system button map
// (CSR_SYSBTNMAP[0]): a left click.
constexpr BYTE kPenTipSystemAction = SBN_LCLICK;

// The button a system button action (CSR_SYSBTNMAP) presses: its click, double
// click and drag all hold that button while the tip is down.
EPointerButton SystemButtonOf(BYTE action);

class CMouseStroke {
public:
    // The cursor to the point, then the button down (none: it only moves).
    void Begin(ScreenPoint at, EPointerButton button);
    void Move(ScreenPoint to);
    // The cursor to the point, then the button up.
    void End(ScreenPoint at);
    // A stroke cut short: the button up where the cursor is.
    void Release();
    bool Pressed() const { return m_button != EPointerButton::kNone; }

private:
    EPointerButton m_button = EPointerButton::kNone;
    ScreenPoint m_last{0, 0};
};
