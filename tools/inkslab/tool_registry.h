// The registry the tool's commands read and write, installed as the
// process's registry so that the driver's own settings code (CKey, the
// settings load, the key loading) works on it: on Linux the .reg file the
// driver finds, or one named with --registry FILE; on Windows the real
// registry, the key the DLL reads.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

class CToolRegistry {
public:
    virtual ~CToolRegistry();  // the process's default registry again
    platform::IRegistry& Registry() { return *m_registry; }
    // What holds the settings: "registry file" or "registry key".
    virtual const char* Kind() const = 0;
    // The file or the key; empty when no file can be named.
    virtual std::string Where() const = 0;
    // The reason of the latest failed call; empty when it gave none.
    virtual std::string LastError() const = 0;
    // Why the store does not read cleanly, one line; empty when it does.
    virtual std::string FileTrouble() const = 0;

protected:
    explicit CToolRegistry(platform::IRegistry* registry);

private:
    platform::IRegistry* m_registry;
};

// Installs the registry for this process. Null, with *error set, when the
// platform cannot honour the file given (Windows keeps no registry file).
std::unique_ptr<CToolRegistry> InstallToolRegistry(const std::optional<std::string>& file,
                                                   std::string* error);
