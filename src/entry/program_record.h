// What the driver records of the program that uses it (config's
// RecordProgramUse): at the process's first call, and again when its first
// evidence makes it standard under auto. Never at load: the loader's lock
// is held there, and a program that only loads and unloads the library is
// not worth a record.
#pragma once

class CDriver;

// The driver's profile observer (CDriver::SetProfileObserver).
void RecordProgram(CDriver& driver);
