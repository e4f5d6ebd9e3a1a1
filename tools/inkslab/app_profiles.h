// The programs' own profiles as the tools show and change them: the list
// the driver recorded (inkslab apps), a program's override (inkslab config
// app), and the profile a program would get and why (inkslab info).
#pragma once

#include <string>
#include <vector>

class CToolRegistry;

// `inkslab config app NAME PROFILE` and `inkslab config app NAME --clear`;
// words: the ones after "app". Exit status as `config`'s.
int RunConfigApp(CToolRegistry& store, const std::vector<std::string>& words, bool clear);

// The profile a program gets and why; an empty program: any program that
// has no override of its own.
std::string DescribeProgramProfile(const std::string& program);
