#include "core/mouse_stroke.h"

#include "platform/platform.h"

namespace {

// SBN_ actions: 1..3 the left button's click, double click and drag, 4..6
// the right one's, 7..9 the middle one's.
constexpr BYTE kLastLeftAction = 3, kLastRightAction = 6, kLastMiddleAction = 9;

std::uint32_t DownEvent(EPointerButton b) {
    switch (b) {
        case EPointerButton::kLeft: return platform::kMouseLeftDown;
        case EPointerButton::kRight: return platform::kMouseRightDown;
        case EPointerButton::kMiddle: return platform::kMouseMiddleDown;
        case EPointerButton::kNone: break;
    }
    return 0;
}

std::uint32_t UpEvent(EPointerButton b) {
    switch (b) {
        case EPointerButton::kLeft: return platform::kMouseLeftUp;
        case EPointerButton::kRight: return platform::kMouseRightUp;
        case EPointerButton::kMiddle: return platform::kMouseMiddleUp;
        case EPointerButton::kNone: break;
    }
    return 0;
}

void Send(ScreenPoint at, std::uint32_t events) {
    platform::PointerInput().SendMouse({at.x, at.y, events});
}

}  // namespace

EPointerButton SystemButtonOf(BYTE action) {
    if (action == SBN_NONE) return EPointerButton::kNone;
    if (action <= kLastLeftAction) return EPointerButton::kLeft;
    if (action <= kLastRightAction) return EPointerButton::kRight;
    if (action <= kLastMiddleAction) return EPointerButton::kMiddle;
    return EPointerButton::kNone;
}

// The move and the button go as two events, so that the press lands where
// the move put the cursor on every system.
void CMouseStroke::Begin(ScreenPoint at, EPointerButton button) {
    Release();
    Send(at, platform::kMouseMove);
    m_last = at;
    if (button == EPointerButton::kNone) return;
    Send(at, DownEvent(button));
    m_button = button;
}

void CMouseStroke::Move(ScreenPoint to) {
    if (to.x == m_last.x && to.y == m_last.y) return;
    Send(to, platform::kMouseMove);
    m_last = to;
}

void CMouseStroke::End(ScreenPoint at) {
    Move(at);
    Release();
}

void CMouseStroke::Release() {
    if (m_button == EPointerButton::kNone) return;
    Send(m_last, UpEvent(m_button));
    m_button = EPointerButton::kNone;
}
