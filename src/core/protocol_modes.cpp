#include "core/protocol_modes.h"

#include <iterator>

namespace {

// Mode 3 (key learning) still opens the port: it reads mode 0's names.
constexpr SettingsFamily kPlainNames = {"", "lPresureTreshold", "SumLen", "PortSpeed", "PortNr"};
constexpr SettingsFamily kMode1Names = {"bs", "bslPresureTreshold", "bsSumLen", "bsPortSpeed",
                                        "bsPortNumber"};
constexpr SettingsFamily kMode2Names = {"e", "elPresureTreshold", "eSumLen", "ePortSpeed",
                                        "ePortNumber"};

// The large pad sends 400 points a second (a 2.5 ms step), the small one 100
// (10 ms).
constexpr PadGeometry kLargePad = {4075, 2415, 0x043412B7, 0x04321B3C, 400, "large"};
constexpr PadGeometry kSmallPad = {1200, 600, 0x012C0011, 0x012C0011, 100, "small"};
constexpr std::uint32_t kLargePadStep = 5;
constexpr std::uint32_t kSmallPadStep = 20;

// Modes 0 and 3 talk to pads that need no wake-up on the line.
constexpr ProtocolMode kModes[] = {
    // 0: long frames, scrambled with the device key
    {FrameKind::kLong, Descrambling::kOn, false, &kPlainNames, false, kLargePadStep, kLargePad},
    // 1: long frames, plain
    {FrameKind::kLong, Descrambling::kOff, false, &kMode1Names, true, kLargePadStep, kLargePad},
    // 2: short frames, the small pad
    {FrameKind::kShort, Descrambling::kUntouched, false, &kMode2Names, true, kSmallPadStep,
     kSmallPad},
    // 3: key learning on long frames; the descrambling switch stays as it was
    {FrameKind::kLong, Descrambling::kUntouched, true, &kPlainNames, false, kLargePadStep,
     kLargePad},
};

// Any other value reads this row: short frames, no settings, break pulses,
// and the large pad's step and geometry. The mix is kept as it is on purpose.
constexpr ProtocolMode kOtherModes = {
    FrameKind::kShort, Descrambling::kUntouched, false, nullptr, true, kLargePadStep, kLargePad};

}  // namespace

const ProtocolMode& ProtocolModeOf(std::int32_t mode) {
    if (mode >= 0 && mode < static_cast<std::int32_t>(std::size(kModes))) return kModes[mode];
    return kOtherModes;
}

const char* SettingsFamily::NameOf(EFamilySetting setting) const {
    switch (setting) {
        case EFamilySetting::kPressureThreshold: return pressureThreshold;
        case EFamilySetting::kSumLen: return sumLen;
        case EFamilySetting::kPortSpeed: return portSpeed;
        case EFamilySetting::kPortName: break;
    }
    return portName;
}

std::optional<EFamilySetting> SettingsFamily::SettingNamed(std::string_view name) const {
    for (const EFamilySetting s : {EFamilySetting::kPressureThreshold, EFamilySetting::kSumLen,
                                   EFamilySetting::kPortSpeed, EFamilySetting::kPortName})
        if (name == NameOf(s)) return s;
    return std::nullopt;
}

std::optional<EFamilySetting> FamilySettingOf(std::string_view name) {
    for (const ProtocolMode& mode : kModes)
        if (mode.settings)
            if (const auto setting = mode.settings->SettingNamed(name)) return setting;
    return std::nullopt;
}
