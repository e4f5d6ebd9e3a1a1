// Text between the window's UTF-16 and the UTF-8 of the rest of the program.
#pragma once

#include <string>

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
// A path in the ANSI code page, as the C library's files take it; false
// when the path has a character that code page lacks.
bool AnsiPath(const std::wstring& wide, std::string* ansi);
