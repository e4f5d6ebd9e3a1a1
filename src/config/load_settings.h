#pragma once

struct DriverState;

// Fills the five settings fields of the record from the registry: the
// protocol mode, then the four that its settings family names.
void LoadSettings(DriverState* state);
