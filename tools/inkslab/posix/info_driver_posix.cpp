#include "core/driver.h"
#include "entry/module.h"
#include "inkslab/info_driver.h"
#include "wintab/wintab_api.h"

struct CInfoDriver::Impl {
    bool loaded = false;
};

CInfoDriver::CInfoDriver() : m_impl(std::make_unique<Impl>()) {}

CInfoDriver::~CInfoDriver() {
    if (m_impl->loaded) DriverUnload();
}

bool CInfoDriver::Load(std::string* error) {
    m_impl->loaded = DriverLoad();
    if (!m_impl->loaded) *error = "the library's start-up failed";
    return m_impl->loaded;
}

UINT CInfoDriver::Info(UINT category, UINT index, LPVOID output) {
    return WTInfoA(category, index, output);
}

bool CInfoDriver::UseProfile(bool standard, std::string*) {
    // The library in this process: the profile is set as the setting would,
    // and the tool is no program to record (its profile is its option's).
    LoadedDriver()->SetProfileObserver(nullptr);
    LoadedDriver()->ChooseCompatibility(standard ? ECompatibility::Standard
                                                 : ECompatibility::Classic);
    return true;
}

int CInfoDriver::ProtocolMode() const { return CurrentSettings().nProtocolMode; }
