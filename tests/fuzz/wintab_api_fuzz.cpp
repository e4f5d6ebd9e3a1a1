// The argument space of WTInfoA, WTInfoW and WTPacketsGet, in both
// profiles: any category and index, any lcPktData and lcPktMode, any origins
// and extents (zero, negative, extreme), any requested count, device points
// anywhere. Checks that nothing is written past what the call reports and
// that the counts add up.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/device_info.h"
#include "core/driver.h"
#include "core/profile_policy.h"
#include "core/line_list.h"
#include "wintab/wintab_api.h"

namespace {

class CInput {
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4 && m_p < m_end; ++i) v |= static_cast<std::uint32_t>(*m_p++) << (8 * i);
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint8_t U8() { return m_p < m_end ? *m_p++ : 0; }
    bool Empty() const { return m_p >= m_end; }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

std::size_t ExpectedPacketSize(WTPKT pktData) {
    std::size_t size = 0;
    for (int bit = 0; bit < 13; ++bit) {
        if (!(pktData & (1u << bit))) continue;
        size += bit == 0 ? sizeof(HCTX) : bit == 12 ? 12 : 4;
    }
    // A record with a handle is aligned for it (8 bytes in a 64-bit build).
    if (pktData & 1) size = (size + alignof(HCTX) - 1) / alignof(HCTX) * alignof(HCTX);
    return size;
}

// The driver object the calls find, built once (settings changed per run).
CDriver* g_pFuzzDriver = nullptr;

void SetMode(std::int32_t mode) {
    DriverState& settings = g_pFuzzDriver->SettingsForLoad();
    settings.nProtocolMode = mode;
    SetupDeviceInfo(&settings);
}

void FuzzInfo(CInput& in) {
    SetMode(in.I32());
    const UINT category = in.U32();
    const UINT index = in.U32();
    Check(WTInfoA(category, index, nullptr) == 1000);
    // The caller promises 1000 bytes; an exact heap block lets ASan see any
    // write beyond them.
    auto* out = new std::uint8_t[1000];
    std::memset(out, 0xA5, 1000);
    const UINT size = WTInfoA(category, index, out);
    Check(size <= 1000);
    if (category == 0) {
        for (int i = 0; i < 1000; ++i) Check(out[i] == 0xA5);
    }
    delete[] out;
}

// The standard answers and every wide one: a null buffer asks for the size,
// and a buffer of exactly that size takes the answer.
void FuzzSizedInfo(CInput& in) {
    SetMode(in.I32());
    const UINT category = in.U32();
    const UINT index = in.U32();
    const bool wide = in.U8() & 1;
    auto info = wide ? &WTInfoW : &WTInfoA;
    const UINT size = info(category, index, nullptr);
    Check(size <= 1000);
    auto* out = new std::uint8_t[size ? size : 1];
    const UINT written = info(category, index, out);
    Check(written == size || category == 0);
    delete[] out;
}

void FuzzPackets(CInput& in, bool standard) {
    LOGCONTEXTA ctx{};
    ctx.lcPktData = in.U32();
    ctx.lcPktMode = in.U32();
    ctx.lcInOrgX = in.I32();
    ctx.lcInExtX = in.I32();
    ctx.lcOutOrgX = in.I32();
    ctx.lcOutExtX = in.I32();
    ctx.lcInOrgY = in.I32();
    ctx.lcInExtY = in.I32();
    ctx.lcOutOrgY = in.I32();
    ctx.lcOutExtY = in.I32();
    const int cMax = in.I32();
    const int points = in.U8() % 17;
    for (int i = 0; i < points; ++i) {
        auto* p = new CLine(in.I32(), in.I32(), static_cast<std::uint16_t>(in.U32()));
        p->m_time = in.U32();
        QueueAppend(p, standard);
    }
    // A standard context is asked for by its own handle, a classic one by
    // any handle.
    const bool opened = in.U8() & 1;
    const CProfilePolicy& policy = standard ? StandardPolicy() : ClassicPolicy();
    CContextTable& table = g_pFuzzDriver->Contexts();
    ContextRef context = opened ? table.Open(policy, nullptr, ctx, true) : nullptr;
    const HCTX any = reinterpret_cast<HCTX>(static_cast<std::uintptr_t>(in.U32()));
    const HCTX handle = standard && context ? context->Handle() : any;
    const int queued = QueueCount();
    const int taken = !opened || cMax <= 0 ? 0 : (cMax < queued ? cMax : queued);
    const std::size_t bytes = static_cast<std::size_t>(taken) * ExpectedPacketSize(ctx.lcPktData);
    auto* out = new std::uint8_t[bytes ? bytes : 1];
    Check(WTPacketsGet(handle, cMax, out) == taken);
    Check(QueueCount() == queued - taken);
    delete[] out;
    Check(WTPacketsGet(nullptr, cMax, nullptr) == 0);
    Check(QueueCount() == queued - taken);
    table.CloseAll();
    FlushQueue();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CreatePacketQueue();
    g_pFuzzDriver = new CDriver();
    SetLoadedDriver(g_pFuzzDriver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CInput in(data, size);
    while (!in.Empty()) {
        const std::uint8_t op = in.U8();
        const bool standard = op & 2;
        g_pFuzzDriver->SettingsForLoad().eCompatibility =
            standard ? ECompatibility::Standard : ECompatibility::Classic;
        if (op & 1)
            FuzzPackets(in, standard);
        else if (standard)
            FuzzSizedInfo(in);
        else
            FuzzInfo(in);
    }
    return 0;
}
