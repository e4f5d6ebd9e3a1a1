// The .reg reader on arbitrary bytes: it must never crash, and what it read
// must format to a file that reads back to the same document, cleanly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::regfile;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RegDocument doc = Parse(bytes);
    const std::string text = Format(doc);
    const RegDocument back = Parse(text);
    if (!back.problems.empty()) std::abort();
    if (back.sections != doc.sections || back.leadingComments != doc.leadingComments ||
        back.header != doc.header || back.encoding != doc.encoding)
        std::abort();
    if (Format(back) != text) std::abort();
    return 0;
}
