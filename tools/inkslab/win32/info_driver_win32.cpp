#include "config/load_settings.h"
#include "core/driver_state.h"
#include "inkslab/info_driver.h"
#include "wintab_library.h"

// The DLL keeps its settings to itself; they are read once here as it reads
// them, from the same registry.
struct CInfoDriver::Impl {
    CWintabLibrary wintab;
    DriverState settings{};
};

CInfoDriver::CInfoDriver() : m_impl(std::make_unique<Impl>()) {}

CInfoDriver::~CInfoDriver() = default;

bool CInfoDriver::Load(std::string* error) {
    if (!m_impl->wintab.Load("wintab32.dll")) {
        *error = m_impl->wintab.Error();
        return false;
    }
    LoadSettings(&m_impl->settings);
    return true;
}

UINT CInfoDriver::Info(UINT category, UINT index, LPVOID output) {
    return m_impl->wintab.Info(category, index, output);
}

bool CInfoDriver::UseProfile(bool standard, std::string* error) {
    const DriverState& state = m_impl->settings;
    if (standard && state.eCompatibility == ECompatibility::Classic) {
        *error = "the Compatibility setting is classic: wintab32.dll gives only classic answers";
        return false;
    }
    if (!standard && state.eCompatibility == ECompatibility::Standard) {
        *error = "the Compatibility setting is standard: wintab32.dll gives only standard answers";
        return false;
    }
    // Under auto the first wide call makes the DLL standard for this process.
    if (standard && state.eCompatibility == ECompatibility::Auto &&
        !m_impl->wintab.InfoW(0, 0, nullptr)) {
        *error = "wintab32.dll has no WTInfoW";
        return false;
    }
    return true;
}

int CInfoDriver::ProtocolMode() const { return m_impl->settings.nProtocolMode; }
