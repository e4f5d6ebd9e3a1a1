#include "config/load_settings.h"
#include "core/driver_state.h"
#include "inkslab/info_driver.h"
#include "wintab_library.h"

struct CInfoDriver::Impl {
    CWintabLibrary wintab;
};

CInfoDriver::CInfoDriver() : m_impl(std::make_unique<Impl>()) {}

CInfoDriver::~CInfoDriver() = default;

bool CInfoDriver::Load(std::string* error) {
    if (m_impl->wintab.Load("wintab32.dll")) return true;
    *error = m_impl->wintab.Error();
    return false;
}

UINT CInfoDriver::Info(UINT category, UINT index, LPVOID output) {
    return m_impl->wintab.Info(category, index, output);
}

bool CInfoDriver::UseProfile(bool standard, std::string* error) {
    DriverState state{};
    LoadSettings(&state);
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

// The DLL keeps its settings to itself; they are read here as it reads them,
// from the same registry.
int CInfoDriver::ProtocolMode() const {
    DriverState state{};
    LoadSettings(&state);
    return state.nProtocolMode;
}
