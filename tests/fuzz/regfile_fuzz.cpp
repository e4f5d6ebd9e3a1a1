// The .reg reader on arbitrary bytes: it must never crash, and what it read
// must format to a file that reads back to the same document, cleanly. On
// what reads cleanly, setting a value and removing it again must change that
// value alone.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/reg_edit.h"
#include "platform/posix/reg_file.h"

namespace {

using namespace platform::regfile;

// Every value of before holds in after, but for the one named.
bool OthersKept(const RegDocument& before, const RegDocument& after, std::string_view key,
                std::string_view name) {
    for (const RegSection& s : before.sections)
        for (const RegEntry& e : s.entries) {
            if (e.isComment || (SameName(s.key, key) && SameName(e.value.name, name))) continue;
            const RegEntry* now = FindValue(after, s.key, e.value.name);
            if (!now || !(now->value == e.value)) return false;
        }
    return true;
}

void CheckEdits(const RegDocument& doc, std::size_t size) {
    const std::string key = doc.sections.empty() ? std::string("HKEY_CURRENT_USER\\New")
                                                 : doc.sections[size % doc.sections.size()].key;
    const RegValue value{size % 3 ? "fuzz" : "", platform::kRegSz, {'1', 0}};
    const RegDocument set = Parse(Encode(WithValue(doc, key, value), doc.encoding));
    const RegEntry* got = FindValue(set, key, value.name);
    if (!set.problems.empty() || !got || !(got->value.data == value.data) ||
        !OthersKept(doc, set, key, value.name))
        std::abort();
    std::vector<std::string> lines;
    if (!WithoutValue(set, key, value.name, &lines)) std::abort();
    const RegDocument unset = Parse(Encode(lines, doc.encoding));
    if (!unset.problems.empty() || FindValue(unset, key, value.name) ||
        !OthersKept(doc, unset, key, value.name))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RegDocument doc = Parse(bytes);
    const std::string text = Format(doc);
    const RegDocument back = Parse(text);
    if (!back.problems.empty()) std::abort();
    if (back.sections != doc.sections || back.leadingComments != doc.leadingComments ||
        back.header != doc.header || back.encoding != doc.encoding)
        std::abort();
    if (Format(back) != text) std::abort();
    if (doc.problems.empty()) CheckEdits(doc, size);
    return 0;
}
