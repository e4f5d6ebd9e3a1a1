// The installer's tidy of the system PATH: its empty entries go, every other
// entry stays as it was, in its place.
#include <gtest/gtest.h>

#include <string>

#include "path_list.h"

namespace {

TEST(PathList, EmptyEntriesGoAndTheOthersStayInTheirOrder) {
    const struct {
        const wchar_t* path;
        const wchar_t* tidy;
    } cases[] = {
        {L"%SystemRoot%\\system32;%SystemRoot%", L"%SystemRoot%\\system32;%SystemRoot%"},
        // What Wine's installer leaves where it removed the last entry, and
        // makes where it appends to that.
        {L"C:\\a;C:\\b;", L"C:\\a;C:\\b"},
        {L"C:\\a;;C:\\Program Files\\inkSlab\\", L"C:\\a;C:\\Program Files\\inkSlab\\"},
        {L";;C:\\a;;;C:\\b;;", L"C:\\a;C:\\b"},
        {L";", L""},
        {L"", L""},
        // An entry of blanks is a name, not an empty entry: it stays.
        {L"C:\\a; ;C:\\b", L"C:\\a; ;C:\\b"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutEmptyEntries(c.path), c.tidy) << c.path;
}

}  // namespace
