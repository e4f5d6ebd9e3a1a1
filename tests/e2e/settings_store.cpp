/*
 * Rebuilds one registry key of the current user from a list of named values, with a named mutex
 * that lets processes take turns at it. StoreSettings deletes the old tree, creates the key anew
 * and writes the list, so an empty list leaves a key without values. It takes no lock itself;
 * callers bracket it with LockSettings and UnlockSettings.
 */
#include "settings_store.h"

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

constexpr char kKeyPath[] = "Software\\Corvane\\inkSlab";
HANDLE g_settingsMutex = nullptr;

// RegDeleteKeyA deletes no key that has sub-keys: those go first.
void DeleteTree(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return;
    char name[256];
    DWORD size = sizeof name;
    std::vector<std::string> children;
    // Names are gathered before anything is deleted, since deletion would shift the indexes; size
    // is reset each round because the call overwrites it with the name's length.
    for (DWORD i = 0;
         RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name)
        children.emplace_back(name);
    RegCloseKey(key);
    for (const std::string& child : children) DeleteTree(root, path + "\\" + child);
    RegDeleteKeyA(root, path.c_str());
}

}  // namespace

bool StoreSettings(const std::vector<Setting>& settings, std::string& error) {
    // The key and everything below it (the programs' own keys the driver
    // records): every old value goes.
    DeleteTree(HKEY_CURRENT_USER, kKeyPath);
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
            // The size counts the ending NUL: "abc" is stored as 4 bytes.
            rc = RegSetValueExA(key, s.name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(s.text.c_str()),
                                static_cast<DWORD>(s.text.size() + 1));
        }
        if (rc != ERROR_SUCCESS) {
            // Values written before the failing one stay in the key.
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
        g_settingsMutex = CreateMutexA(nullptr, FALSE, "inkslab-e2e-settings");
    }
    if (g_settingsMutex != nullptr) {
        WaitForSingleObject(g_settingsMutex, 60000);
    }
}

void UnlockSettings() {
    if (g_settingsMutex != nullptr) {
        // A mutex is owned by a thread, so this must run on the one that called LockSettings.
        ReleaseMutex(g_settingsMutex);
    }
}

}  // namespace e2e
