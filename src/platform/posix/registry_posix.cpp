// The registry of the Linux build: the .reg file named by the environment.
#include "platform/posix/reg_store.h"
#include "platform/services.h"

namespace platform {

IRegistry& RealRegistry() {
    static CRegFileRegistry registry;
    return registry;
}

}  // namespace platform
