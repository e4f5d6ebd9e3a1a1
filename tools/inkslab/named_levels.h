// The named levels of the limited settings (pressure thresholds, averaging
// lengths) as a user types and reads them. The level tables hold Latin-1
// names ("H\xF6chste"); a command line gives UTF-8 on Linux and the ANSI code
// page on Windows, where the letters in the names have their Latin-1 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "config/setting_defaults.h"

// Whether two names are the same in any letter case (ASCII and Latin-1), as
// the registry compares value names and as level names are typed.
bool SameName(const std::string& a, const char* b);
// The level a command-line word names: a level name in any letter case, in
// UTF-8 or Latin-1. Null when it names none.
const NamedLevel* FindLevelByName(const LevelSet& set, const std::string& word);
// A level's name in UTF-8, for output.
std::string LevelName(const NamedLevel& level);
// Every level of the set, e.g. "1 Hoch, 5 Normal, 15 Gering, 30 Niedrig".
std::string LevelList(const LevelSet& set);
