// Arbitrary bytes as a pad service peer would send them, through the frame
// reader in pieces of the sizes the input's first byte picks. Checks what
// any input must give: no read past the bytes, a message that decodes
// encodes back to exactly the bytes it came from, and after a refusal the
// reader stays refused.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "service/frame_reader.h"
#include "service/wire_format.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 16;
    ++data;
    --size;

    // Whole: each decoded frame re-encodes to its own bytes.
    std::size_t at = 0;
    for (;;) {
        // An exact copy of what is left, so that any read beyond it is seen.
        std::vector<std::uint8_t> rest(data + at, data + size);
        padwire::Message m;
        std::size_t used = 0;
        const padwire::EDecode result = padwire::Decode(rest.data(), rest.size(), &m, &used);
        if (result != padwire::EDecode::kOk) break;
        Check(used >= padwire::kHeaderBytes && used <= rest.size());
        Check(used - padwire::kHeaderBytes <= padwire::kMaxBodyBytes);
        std::vector<std::uint8_t> again;
        padwire::Encode(m, again);
        Check(again.size() == used && std::memcmp(again.data(), rest.data(), used) == 0);
        at += used;
    }
    const std::size_t wholeMessages = at;

    // In pieces: the reader gives the same messages up to the same point.
    CFrameReader reader;
    std::size_t consumed = 0;
    bool broken = false;
    for (std::size_t p = 0; p < size && !broken; p += piece) {
        const std::size_t n = piece < size - p ? piece : size - p;
        reader.Append(data + p, n);
        padwire::Message m;
        for (;;) {
            const padwire::EDecode result = reader.Next(&m);
            if (result == padwire::EDecode::kNeedMore) break;
            if (result == padwire::EDecode::kMalformed) {
                broken = true;
                break;
            }
            std::vector<std::uint8_t> again;
            padwire::Encode(m, again);
            Check(consumed + again.size() <= size);
            Check(std::memcmp(again.data(), data + consumed, again.size()) == 0);
            consumed += again.size();
        }
    }
    Check(consumed == wholeMessages);
    if (broken) {
        padwire::Message m;
        Check(reader.Next(&m) == padwire::EDecode::kMalformed);
    }
    return 0;
}
