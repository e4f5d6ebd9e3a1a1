/*
 * Rewrites the driver's registry key from a list of settings and guards it with a named mutex.
 * StoreSettings does not take the lock itself: the caller locks, stores, loads the library, stores
 * an empty list to clear the key, then unlocks.
 */
#include "settings_store.h"

#include <windows.h>

namespace e2e {
namespace {

constexpr char kKeyPath[] = "Software\\Corvane\\inkSlab";
HANDLE g_settingsMutex = nullptr;

}  // namespace

bool StoreSettings(const std::vector<Setting>& settings, std::string& error) {
    // The key has no subkeys, so deleting it drops every old value.
    RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kKeyPath, &key) != ERROR_SUCCESS) {
        error = "cannot create the settings key";
        return false;
    }
    bool ok = true;
    for (const auto& s : settings) {
        LONG rc;
        if (!s.binary.empty()) {
            rc = RegSetValueExA(key, s.name.c_str(), 0, REG_BINARY, s.binary.data(),
                                static_cast<DWORD>(s.binary.size()));
        } else {
            // The size of a REG_SZ value counts the terminating NUL: "abc" is stored as 4 bytes.
            rc = RegSetValueExA(key, s.name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(s.text.c_str()),
                                static_cast<DWORD>(s.text.size() + 1));
        }
        if (rc != ERROR_SUCCESS) {
            error = "cannot store the setting " + s.name;
            ok = false;
            break;
        }
    }
    RegCloseKey(key);
    return ok;
}

void LockSettings() {
    if (g_settingsMutex == nullptr) {
        // FALSE creates the mutex unowned, so ownership comes from the wait below. The handle is
        // kept for UnlockSettings and later locks.
        g_settingsMutex = CreateMutexA(nullptr, FALSE, "inkslab-e2e-settings");
    }
    if (g_settingsMutex != nullptr) {
        WaitForSingleObject(g_settingsMutex, 60000);
    }
}

void UnlockSettings() {
    if (g_settingsMutex != nullptr) {
        ReleaseMutex(g_settingsMutex);
    }
}

}  // namespace e2e
