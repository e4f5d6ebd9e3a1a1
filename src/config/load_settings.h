#pragma once
struct DriverState;
// Fills the five settings fields of the record from the registry.
void LoadSettings(DriverState* state);
