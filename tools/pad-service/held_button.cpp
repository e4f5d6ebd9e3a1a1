/*
 * Stores a button as a word in one registry value, so that what Note writes in one run Read can
 * find in the next. The key is made once, at construction; if that fails, Read gives none and Note
 * does nothing.
 */
#include "pad-service/held_button.h"

#include <string>

#include "config/key.h"

namespace {

constexpr char kRecordKeyPath[] = "Software\\Corvane\\inkSlab\\PadService";
constexpr char kHeldValue[] = "HeldButton";

const char* ButtonName(EPointerButton button) {
    switch (button) {
        case EPointerButton::kLeft: return "left";
        case EPointerButton::kRight: return "right";
        case EPointerButton::kMiddle: return "middle";
        case EPointerButton::kNone: break;
    }
    return "";
}

EPointerButton ButtonNamed(const std::string& name) {
    // Compares with ButtonName's own words, so reading and writing cannot drift apart. The match
    // is exact: "Left" or an unknown word gives kNone.
    for (EPointerButton b :
         {EPointerButton::kLeft, EPointerButton::kRight, EPointerButton::kMiddle}) {
        if (name == ButtonName(b)) return b;
    }
    return EPointerButton::kNone;
}

class CRegistryHeldButton : public IHeldButtonRecord {
public:
    CRegistryHeldButton() { m_open = m_key.CreateKey(kRecordKeyPath) != 0; }

    EPointerButton Read() override {
        std::string name;
        if (!m_open || !m_key.ReadString(kHeldValue, &name)) return EPointerButton::kNone;
        return ButtonNamed(name);
    }

    void Note(EPointerButton button) override {
        if (!m_open) return;
        // ButtonName gives "" for kNone, so clearing removes the value instead of writing an empty
        // one.
        if (button == EPointerButton::kNone)
            m_key.DeleteValue(kHeldValue);
        else
            m_key.WriteText(kHeldValue, ButtonName(button));
    }

private:
    CKey m_key;
    bool m_open = false;
};

}  // namespace

std::unique_ptr<IHeldButtonRecord> OpenHeldButtonRecord() {
    return std::make_unique<CRegistryHeldButton>();
}
