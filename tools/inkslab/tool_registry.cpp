/*
 * Installs the given registry on construction and uninstalls it on destruction.
 */
#include "inkslab/tool_registry.h"

CToolRegistry::CToolRegistry(platform::IRegistry* registry) : m_registry(registry) {
    platform::InstallRegistry(registry);
}

CToolRegistry::~CToolRegistry() { platform::InstallRegistry(nullptr); }
