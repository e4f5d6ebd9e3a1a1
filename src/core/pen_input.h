// A stroke as synthetic pen input: one pen device, made once, and a pen
// frame per point, the tip in contact from the stroke's start to its end,
// with the pressure scaled to the pen input's range. Pen-aware programs get
// pen strokes with pressure; the system makes mouse messages from them for
// the others.
#pragma once

#include <cstdint>

#include "core/point_source.h"
#include "core/pointer_mapping.h"
#include "platform/platform.h"

class CPenInput {
public:
    explicit CPenInput(std::uint32_t padPressureMax) : m_padPressureMax(padPressureMax) {}
    ~CPenInput() { Close(); }
    CPenInput(const CPenInput&) = delete;
    CPenInput& operator=(const CPenInput&) = delete;

    // Makes the device: false where the system has no synthetic pen input or
    // the device cannot be made.
    bool Open();
    bool IsOpen() const { return m_device != nullptr; }
    // One point. False when the system refused it: the device is given up
    // then, and nothing more is injected.
    bool Inject(ScreenPoint at, std::uint16_t padPressure, EStrokePoint where);
    void Close();

    // The pad's pressure on the pen input's 0..1024.
    std::uint32_t ScalePressure(std::uint16_t padPressure) const;

private:
    bool Send(ScreenPoint at, std::uint32_t flags, std::uint32_t pressure);

    std::uint32_t m_padPressureMax;
    platform::PenDevice m_device = nullptr;
};
