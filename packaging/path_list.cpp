/*
 * Rebuilds the list by joining the nonempty pieces between semicolons.
 */
#include "path_list.h"

std::wstring WithoutEmptyEntries(const std::wstring& path) {
    std::wstring out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        // In ";a;;b" the pieces at 0 and 3 are empty, giving "a;b".
        if (end > start) out += (out.empty() ? L"" : L";") + path.substr(start, end - start);
        start = end + 1;
    }
    return out;
}
