/*
 * Sends each point of a stroke as a frame on one synthetic pen device. Inject picks the flags for
 * the point's place in the stroke, and Send closes the device at the first refusal, so later calls
 * fail at once until Open makes a new one.
 */
#include "core/pen_input.h"

#include <algorithm>

bool CPenInput::Open() {
    if (m_device != nullptr) return true;
    platform::IPointerInput& input = platform::PointerInput();
    if (!input.HasSyntheticPen()) return false;
    m_device = input.CreatePenDevice();
    return m_device != nullptr;
}

void CPenInput::Close() {
    if (m_device == nullptr) return;
    platform::PointerInput().DestroyPenDevice(m_device);
    m_device = nullptr;
}

std::uint32_t CPenInput::ScalePressure(std::uint16_t padPressure) const {
    if (m_padPressureMax == 0) return 0;
    // Multiplied before dividing to keep the precision: 300 of 600 gives 512 of 1024. The largest
    // 16-bit pressure times 1024 still fits in 32 bits, and a pressure above the pad's maximum is
    // cut to 1024.
    const std::uint32_t scaled =
        std::uint32_t{padPressure} * platform::kPenPressureMax / m_padPressureMax;
    return std::min(scaled, platform::kPenPressureMax);
}

bool CPenInput::Send(ScreenPoint at, std::uint32_t flags, std::uint32_t pressure) {
    if (m_device == nullptr) return false;
    if (platform::PointerInput().InjectPen(m_device, {at.x, at.y, flags, pressure})) return true;
    Close();
    return false;
}

bool CPenInput::Inject(ScreenPoint at, std::uint16_t padPressure, EStrokePoint where) {
    using namespace platform;
    switch (where) {
        case EStrokePoint::kStrokeStart:
            return Send(at, kPointerDown | kPointerInRange | kPointerInContact,
                        ScalePressure(padPressure));
        case EStrokePoint::kStrokeMove:
            return Send(at, kPointerUpdate | kPointerInRange | kPointerInContact,
                        ScalePressure(padPressure));
        // If the first frame is refused the second is not tried, and either refusal makes the
        // result false.
        case EStrokePoint::kStrokeEnd:
            // The tip lifts, then the pen leaves: it does not hover.
            return Send(at, kPointerUp | kPointerInRange, 0) && Send(at, kPointerUpdate, 0);
    }
    return false;
}
