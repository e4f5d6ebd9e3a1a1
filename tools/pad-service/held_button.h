// The mouse button a stroke of the service holds down, noted where the
// service's next start finds it: a service that ends mid-stroke (ended from
// outside, or it crashed) cannot let go of the button itself, and the system
// would hold it pressed until the next click.
#pragma once

#include <memory>

#include "core/mouse_stroke.h"

class IHeldButtonRecord {
public:
    virtual ~IHeldButtonRecord() = default;
    // The button noted last; none when nothing is noted or it does not read.
    virtual EPointerButton Read() = 0;
    // Notes the button (none: clears the note).
    virtual void Note(EPointerButton button) = 0;
};

// The note in the user's registry, under the settings key's PadService key
// (value HeldButton: "left", "right" or "middle"; no value while none is
// held). Nothing is noted when the key cannot be made.
std::unique_ptr<IHeldButtonRecord> OpenHeldButtonRecord();
