// The settings store as a file, for the tools that name the file and say why
// a change failed: the .reg file behind the Linux build's registry. Linux
// build only; the driver itself goes through platform::Registry().
#pragma once

#if !defined(_WIN32)
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

class ISettingsFile : public IRegistry {
public:
    // The file in use; empty when none can be formed.
    virtual std::string File() const = 0;
    // The reason of the latest failure, one line; empty after a success.
    // An open key that is not there because the file does not read says why.
    virtual std::string LastError() const = 0;
    // Why the file does not read cleanly (cannot be read, or lines that do
    // not parse), one line; empty when it reads cleanly or is missing.
    virtual std::string FileTrouble() const = 0;
};

// The store on this file; an empty path: INKSLAB_REGISTRY, else
// $XDG_CONFIG_HOME/inkslab/registry.reg, else ~/.config/inkslab/registry.reg,
// looked up per call.
std::unique_ptr<ISettingsFile> OpenSettingsFile(const std::string& path = {});

}  // namespace platform
#endif
