// inkslab config show: the settings exactly as a library load fills them,
// then every setting the driver reads in that protocol mode with where its
// value came from (stored, and how; or the default).
#pragma once

class CToolRegistry;

// Prints them; the exit status (0: the settings could be shown).
int ShowSettings(CToolRegistry& store);
