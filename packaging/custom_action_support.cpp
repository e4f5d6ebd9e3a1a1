/*
 * Wraps installer and file-system calls so that a failed read gives empty text, or for LongForm
 * the path as given, not an error code.
 */
#include "custom_action_support.h"

std::wstring Property(MSIHANDLE install, const wchar_t* name) {
    // With no room, even an empty value gives ERROR_MORE_DATA and its length without the null,
    // hence the + 1 below.
    DWORD size = 0;
    wchar_t none[1] = {};
    if (MsiGetPropertyW(install, name, none, &size) != ERROR_MORE_DATA) return {};
    std::wstring text(size + 1, L'\0');
    size = static_cast<DWORD>(text.size());
    if (MsiGetPropertyW(install, name, text.data(), &size) != ERROR_SUCCESS) return {};
    text.resize(size);
    return text;
}

void Log(MSIHANDLE install, const wchar_t* action, const std::wstring& text) {
    // The text goes in a field, not in the template: brackets in it (a
    // property's value) are not formatted.
    PMSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0, (std::wstring(action) + L": [1]").c_str());
    MsiRecordSetStringW(record, 1, text.c_str());
    MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
}

std::wstring LongForm(const std::wstring& path) {
    wchar_t full[MAX_PATH * 2];
    // A short buffer returns the size needed, not 0, so both bounds are tested.
    const DWORD n = GetLongPathNameW(path.c_str(), full, MAX_PATH * 2);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(full, n) : path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring ImageOf(HANDLE process) {
    wchar_t image[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    if (!QueryFullProcessImageNameW(process, 0, image, &size)) return {};
    // Callers put their own path through LongForm too, so that SamePath compares like forms.
    return LongForm(std::wstring(image, size));
}
