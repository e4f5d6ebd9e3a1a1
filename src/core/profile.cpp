#include "core/profile.h"

#include "core/driver_state.h"

bool StandardProfile() {
    switch (g_DriverState.eCompatibility) {
        case ECompatibility::Standard: return true;
        case ECompatibility::Classic: return false;
        case ECompatibility::Auto: break;
    }
    return g_bWideEntryCalled.load();
}

void NoteWideEntryPoint() { g_bWideEntryCalled.store(1); }
