// What the installer's custom actions share: reading a property, writing a
// line into the installer's log, and naming a file as the system does.
#pragma once

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>

// The property's text; empty when it is not set. In a deferred action the
// only property is CustomActionData.
std::wstring Property(MSIHANDLE install, const wchar_t* name);

// A line in the installer's log (msiexec /l*v), "Action: text".
void Log(MSIHANDLE install, const wchar_t* action, const std::wstring& text);

// The file's long path, as the system names it: a short 8.3 name in a
// setting then compares equal to the image name a process reports.
std::wstring LongForm(const std::wstring& path);
bool SamePath(const std::wstring& a, const std::wstring& b);

// The long path of the program a process runs; empty when it cannot be read.
std::wstring ImageOf(HANDLE process);
