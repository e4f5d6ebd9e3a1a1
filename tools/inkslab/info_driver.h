// The driver that inkslab info asks: on Linux the library in this process,
// loaded and unloaded as a module is; on Windows wintab32.dll, loaded as an
// application loads it.
#pragma once

#include <memory>
#include <string>

#include "wintab/wintab.h"

class CInfoDriver {
public:
    CInfoDriver();
    ~CInfoDriver();  // unloads the driver
    CInfoDriver(const CInfoDriver&) = delete;
    CInfoDriver& operator=(const CInfoDriver&) = delete;

    // False with *error set when the driver does not load.
    bool Load(std::string* error);
    UINT Info(UINT category, UINT index, LPVOID output);
    // Makes the standard or the classic profile answer. On Linux the library
    // answers either; on Windows the DLL's Compatibility setting decides
    // (standard is reached through a wide call under auto). False with
    // *error set when the profile cannot answer.
    bool UseProfile(bool standard, std::string* error);
    // The protocol mode the driver's settings configure.
    int ProtocolMode() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
