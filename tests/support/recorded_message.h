// One message a recording window received.
#pragma once

#include <cstdint>

struct RecordedMessage {
    bool sent;  // SendMessage (true) or PostMessage (false)
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const RecordedMessage&) const = default;
};
