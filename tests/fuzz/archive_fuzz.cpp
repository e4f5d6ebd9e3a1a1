// Arbitrary bytes through the CLine archive loader: object records read
// with their class information (any tag, schema, name and length), and
// CLine::Serialize called directly under schema 1, schema 2 and no schema.
// Checks what a load must give whatever the bytes: no read past the input,
// a failed archive never hands out an object, the old layout derives its
// second copies, and whatever loads stores back to the bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/line.h"
#include "framework/archive.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool SameArchivedFields(const CLine& a, const CLine& b) {
    return a.m_x == b.m_x && a.m_y == b.m_y && a.m_width == b.m_width && a.m_speed == b.m_speed &&
           a.m_aux1 == b.m_aux1 && a.m_aux2 == b.m_aux2 && a.m_x2 == b.m_x2 && a.m_y2 == b.m_y2 &&
           a.m_width2 == b.m_width2;
}

void CheckOldLayoutDerivation(const CLine& line) {
    Check(line.m_x2 == line.m_x && line.m_y2 == line.m_y && line.m_width2 == line.m_width);
    Check(line.m_aux1 == 0 && line.m_aux2 == 0);
}

// Stores the point under the given schema and returns the bytes.
std::vector<std::uint8_t> Store(CLine& line, std::uint32_t schema) {
    CArchive out;
    out.SetObjectSchema(schema);
    line.Serialize(out);
    Check(!out.Failed());
    return out.Bytes();
}

// Serialize called directly on the bytes, as a caller that archives points
// without class information would.
void FuzzDirect(std::uint32_t schema, const std::uint8_t* data, std::size_t size) {
    CArchive in(data, size);
    in.SetObjectSchema(schema);
    CLine line;
    line.Serialize(in);
    const std::size_t need = schema == 1 ? 12 : 30;
    Check(in.Failed() == (size < need));
    Check(in.Remaining() <= size);
    if (schema == 1) CheckOldLayoutDerivation(line);
    if (in.Failed()) return;
    Check(in.Remaining() == size - need);
    // Whatever loaded stores back to exactly the bytes it was read from.
    const std::vector<std::uint8_t> back = Store(line, schema);
    Check(back.size() == need && std::memcmp(back.data(), data, need) == 0);
}

// A run of object records, read until the archive fails or runs out.
void FuzzObjects(const std::uint8_t* data, std::size_t size) {
    CArchive in(data, size);
    std::size_t before = in.Remaining();
    while (in.Remaining() > 0 && !in.Failed()) {
        std::unique_ptr<CObject> obj(in.ReadObject());
        const std::size_t after = in.Remaining();
        Check(after <= before);
        if (!obj) {
            // A record that does not load leaves a failed archive or one
            // that stopped on a bad tag, class or schema; go no further.
            break;
        }
        Check(!in.Failed());
        Check(obj->GetRuntimeClass() == &CLine::classCLine);
        auto* line = static_cast<CLine*>(obj.get());
        // Tag, schema, name length and the name, then the layout. The name
        // is compared as a C string, so bytes after a NUL in it are ignored.
        const std::uint8_t* record = data + (size - before);
        const std::uint16_t schema = static_cast<std::uint16_t>(record[2] | (record[3] << 8));
        const std::size_t nameLength = static_cast<std::size_t>(record[4] | (record[5] << 8));
        const std::size_t header = 6 + nameLength;
        Check(nameLength >= std::strlen(CLine::classCLine.m_lpszClassName));
        Check(schema <= CLine::kSchema);
        const std::size_t body = schema == 1 ? 12 : 30;
        Check(before - after == header + body);
        if (schema == 1) CheckOldLayoutDerivation(*line);
        const std::vector<std::uint8_t> back = Store(*line, schema);
        Check(std::memcmp(back.data(), record + header, body) == 0);

        // Written with its class information it reads back field for field.
        CArchive out;
        out.WriteObject(*line);
        CArchive again(out.Bytes().data(), out.Bytes().size());
        std::unique_ptr<CObject> copy(again.ReadObject());
        Check(copy != nullptr && again.Remaining() == 0 && !again.Failed());
        Check(SameArchivedFields(*line, *static_cast<CLine*>(copy.get())));
        before = after;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0] % 4;
    ++data;
    --size;
    switch (selector) {
        case 0: FuzzObjects(data, size); break;
        case 1: FuzzDirect(1, data, size); break;
        case 2: FuzzDirect(2, data, size); break;
        default: FuzzDirect(CArchive::kNoObjectSchema, data, size); break;
    }
    return 0;
}
