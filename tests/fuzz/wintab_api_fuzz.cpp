// The argument space of WTInfoA, WTInfoW and the packet and queue calls, in
// both profiles: any category and index, any lcPktData and lcPktMode, any
// origins and extents (zero, negative, extreme), any requested count, device
// points anywhere; serials queued, gone, never given and wild, ranges either
// way round, null buffers and counts. Checks that nothing is written past
// what the call reports, that the counts add up, and that the queue calls
// answer as a model of the queue's serials says.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/device_info.h"
#include "core/context_save.h"
#include "core/driver.h"
#include "core/line_list.h"
#include "core/profile.h"
#include "core/profile_policy.h"
#include "wintab/wintab_api.h"

namespace {

class CInput {
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4 && m_p < m_end; ++i)
            v |= static_cast<std::uint32_t>(*m_p++) << (8 * i);
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint8_t U8() { return m_p < m_end ? *m_p++ : 0; }
    std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
    bool Empty() const { return m_p >= m_end; }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

// A failed check says where before it ends the run.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

std::size_t ExpectedPacketSize(WTPKT pktData) {
    std::size_t size = 0;
    for (int bit = 0; bit < 14; ++bit) {
        if (!(pktData & (1u << bit))) continue;
        size += bit == 0 ? sizeof(HCTX) : bit >= 12 ? 12 : 4;  // orientation, rotation
    }
    // A record with a handle is aligned for it (8 bytes in a 64-bit build).
    if (pktData & 1) size = (size + alignof(HCTX) - 1) / alignof(HCTX) * alignof(HCTX);
    return size;
}

// The driver object the calls find; its profile is chosen per run, and a
// new mode makes a new driver, as a load of that mode would.
CDriver* g_pFuzzDriver = nullptr;

bool Unbounded() { return false; }

void UseDriver(const DriverState& settings) {
    CDriver* next = new CDriver(settings, SetupDeviceInfo(settings));
    SetLoadedDriver(next);
    delete g_pFuzzDriver;
    g_pFuzzDriver = next;
}

void SetMode(std::int32_t mode) {
    DriverState settings = g_pFuzzDriver->Settings();
    settings.nProtocolMode = mode;
    UseDriver(settings);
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
    // A standard context is asked for by its own handle, a classic one by
    // any handle; without a context the points wait in a queue of no
    // context, which no call reaches.
    const bool opened = in.U8() & 1;
    const CProfilePolicy& policy = standard ? StandardPolicy() : ClassicPolicy();
    CContextTable& table = g_pFuzzDriver->Contexts();
    ContextRef context = opened ? table.Open(policy, nullptr, ctx, true) : nullptr;
    CPacketQueue detached(&Unbounded);
    CPacketQueue& queue = context ? context->Queue() : detached;
    for (int i = 0; i < points; ++i) {
        auto* p = new CLine(in.I32(), in.I32(), static_cast<std::uint16_t>(in.U32()));
        p->m_time = in.U32();
        queue.Append(p);
    }
    const HCTX any = reinterpret_cast<HCTX>(static_cast<std::uintptr_t>(in.U32()));
    const HCTX handle = standard && context ? context->Handle() : any;
    const int queued = queue.Count();
    const int taken = !opened || cMax <= 0 ? 0 : (cMax < queued ? cMax : queued);
    const std::size_t bytes = static_cast<std::size_t>(taken) * ExpectedPacketSize(ctx.lcPktData);
    auto* out = new std::uint8_t[bytes ? bytes : 1];
    Check(WTPacketsGet(handle, cMax, out) == taken);
    Check(queue.Count() == queued - taken);
    delete[] out;
    Check(WTPacketsGet(standard ? nullptr : handle, cMax, nullptr) == 0);
    Check(queue.Count() == queued - taken);
    table.CloseAll();
}

// The serials the queue holds, oldest first, as the calls should see them.
class CQueueModel {
public:
    explicit CQueueModel(CPacketQueue& queue) : m_queue(queue) {}
    void Append(bool standard) {
        if (standard && static_cast<int>(m_serials.size()) >= m_size) return;  // dropped
        auto* p = new CLine(0, 0, 1);
        std::uint32_t serial = 0;
        Check(m_queue.Append(p, &serial));
        Check(serial == m_next);
        m_serials.push_back(m_next++);
    }
    int Count() const { return static_cast<int>(m_serials.size()); }
    bool Holds(UINT s) const {
        return std::find(m_serials.begin(), m_serials.end(), s) != m_serials.end();
    }
    UINT At(std::size_t i) const { return m_serials[i]; }
    // The serials from s on: a queued one, its neighbours, the ends and
    // anything at all.
    UINT PickSerial(CInput& in) const {
        const std::uint8_t how = in.U8() % 4;
        if (how == 3 || m_serials.empty()) return in.U32();
        UINT s = m_serials[in.U8() % m_serials.size()];
        if (how == 2) s += static_cast<UINT>(in.I8() % 3);  // -2 .. 2 away
        return s;
    }
    void Drop(std::size_t n) {
        m_serials.erase(m_serials.begin(), m_serials.begin() + static_cast<long>(n));
    }
    void DropThrough(UINT s) {
        Drop(static_cast<std::size_t>(std::find(m_serials.begin(), m_serials.end(), s) -
                                      m_serials.begin()) +
             1);
    }
    // The queued serials from first to last (serial order), oldest first.
    std::vector<UINT> Range(UINT first, UINT last) const {
        std::vector<UINT> out;
        if (static_cast<std::int32_t>(last - first) < 0) return out;
        for (UINT s : m_serials)
            if (s - first <= last - first) out.push_back(s);
        return out;
    }
    void Remove(const std::vector<UINT>& gone) {
        m_serials.erase(
            std::remove_if(
                m_serials.begin(), m_serials.end(),
                [&](UINT s) { return std::find(gone.begin(), gone.end(), s) != gone.end(); }),
            m_serials.end());
    }
    void Clear() { m_serials.clear(); }
    void SetSize(int n) { m_size = n; }
    int Size() const { return m_size; }

private:
    std::vector<UINT> m_serials;
    UINT m_next = 1;
    CPacketQueue& m_queue;
    int m_size = CPacketQueue::kDefaultSize;
};

// A buffer of exactly the bytes a call may write (ASan sees one more), or
// null.
class CExactBuffer {
public:
    CExactBuffer(bool null, int packets, WTPKT pktData)
        : m_size(null ? 0 : static_cast<std::size_t>(packets) * ExpectedPacketSize(pktData)),
          m_p(null ? nullptr : new std::uint8_t[m_size ? m_size : 1]) {}
    ~CExactBuffer() { delete[] m_p; }
    CExactBuffer(const CExactBuffer&) = delete;
    CExactBuffer& operator=(const CExactBuffer&) = delete;
    LPVOID Data() const { return m_p; }
    // The serial of packet i, where the layout has one.
    UINT Serial(int i, WTPKT pktData) const {
        std::size_t at = static_cast<std::size_t>(i) * ExpectedPacketSize(pktData);
        if (pktData & PK_CONTEXT) at += sizeof(HCTX);
        for (WTPKT bit : {PK_STATUS, PK_TIME, PK_CHANGED})
            if (pktData & bit) at += 4;
        UINT v;
        std::memcpy(&v, m_p + at, sizeof v);
        return v;
    }

private:
    std::size_t m_size;
    std::uint8_t* m_p;
};

// The packets written carry the serials the model expects (standard) or 1
// (classic).
void CheckSerials(const CExactBuffer& buf, WTPKT pktData, bool standard,
                  const std::vector<UINT>& want) {
    if (!buf.Data() || !(pktData & PK_SERIAL_NUMBER)) return;
    for (std::size_t i = 0; i < want.size(); ++i)
        Check(buf.Serial(static_cast<int>(i), pktData) == (standard ? want[i] : 1u));
}

// A count as applications pass them: small, zero, negative or extreme.
int PickCount(CInput& in) {
    const std::uint8_t how = in.U8();
    if (how % 8 == 7) return (how & 8) ? INT_MAX : INT_MIN;
    return static_cast<int>(in.I8() % 20);
}

// A random run of queue calls on the queue of a fresh context of one
// profile (a context keeps the profile it was opened under), or on no
// context at all.
void FuzzQueueCalls(CInput& in) {
    LOGCONTEXTA ctx{};
    ctx.lcPktData = in.U32() & 0x3FFF;
    ctx.lcPktMode = in.U32();
    ctx.lcInExtX = in.I32();
    ctx.lcInExtY = in.I32();
    ctx.lcOutExtX = in.I32();
    ctx.lcOutExtY = in.I32();
    const bool opened = in.U8() % 8 != 0;
    const bool standard = in.U8() & 1;
    // Calls that find no context answer as the process's profile does.
    g_pFuzzDriver->ChooseCompatibility(standard ? ECompatibility::Standard
                                                : ECompatibility::Classic);
    CContextTable& table = g_pFuzzDriver->Contexts();
    ContextRef context =
        opened ? table.Open(standard ? StandardPolicy() : ClassicPolicy(), nullptr, ctx, true)
               : nullptr;
    // Unbounded like a classic queue: the model says what a standard one
    // would have dropped.
    CPacketQueue detached(&Unbounded);
    CPacketQueue& queue = context ? context->Queue() : detached;
    const WTPKT pktData = ctx.lcPktData;
    const HCTX any = reinterpret_cast<HCTX>(static_cast<std::uintptr_t>(in.U32()));
    // A standard context is named by its handle; a classic one by any.
    const HCTX h = standard && context ? context->Handle() : any;
    CQueueModel model(queue);
    for (int calls = in.U8() % 64; calls > 0 && !in.Empty(); --calls) {
        const std::uint8_t op = in.U8();
        const bool nullBuffer = op & 0x40;
        const int queued = model.Count();
        switch (op % 9) {
            case 0: {
                for (int n = in.U8() % 9; n > 0; --n) model.Append(standard && opened);
                break;
            }
            case 1: {  // WTPacket
                const UINT s = model.PickSerial(in);
                const bool takes = !opened    ? false
                                   : standard ? model.Holds(s)
                                              : !nullBuffer && queued > 0;
                CExactBuffer buf(nullBuffer, takes ? 1 : 0, pktData);
                Check(WTPacket(h, s, buf.Data()) == (takes ? 1 : 0));
                if (!takes) break;
                CheckSerials(buf, pktData, standard, {standard ? s : model.At(0)});
                if (standard)
                    model.DropThrough(s);
                else
                    model.Drop(1);
                break;
            }
            case 2:    // WTPacketsGet
            case 3: {  // WTPacketsPeek
                const bool get = op % 9 == 2;
                const int cMax = PickCount(in);
                const bool acts = opened && cMax > 0 && (standard ? true : get && !nullBuffer);
                const int n = acts ? std::min(cMax, queued) : 0;
                CExactBuffer buf(nullBuffer, n, pktData);
                const int got =
                    get ? WTPacketsGet(h, cMax, buf.Data()) : WTPacketsPeek(h, cMax, buf.Data());
                Check(got == n);
                std::vector<UINT> want;
                for (int i = 0; i < n; ++i) want.push_back(model.At(static_cast<std::size_t>(i)));
                CheckSerials(buf, pktData, standard, want);
                if (get) model.Drop(static_cast<std::size_t>(n));
                break;
            }
            case 4:    // WTDataGet
            case 5: {  // WTDataPeek
                const bool get = op % 9 == 4;
                const UINT first = model.PickSerial(in);
                const UINT last = in.U8() & 1 ? model.PickSerial(in) : first + in.U8() % 8;
                const int cMax = PickCount(in);
                const bool wantCount = !(op & 0x20);
                std::vector<UINT> range =
                    standard && opened ? model.Range(first, last) : std::vector<UINT>{};
                const int max = nullBuffer || cMax <= 0 ? 0 : cMax;
                const std::size_t ncopy = std::min(static_cast<std::size_t>(max), range.size());
                const std::vector<UINT> copied(range.begin(),
                                               range.begin() + static_cast<long>(ncopy));
                CExactBuffer buf(nullBuffer, static_cast<int>(copied.size()), pktData);
                int count = -12345;
                auto call = get ? &WTDataGet : &WTDataPeek;
                Check(call(h, first, last, cMax, buf.Data(), wantCount ? &count : nullptr) ==
                      static_cast<int>(range.size()));
                Check(count ==
                      (range.empty() || !wantCount ? -12345 : static_cast<int>(copied.size())));
                CheckSerials(buf, pktData, standard, copied);
                if (get) model.Remove(copied);
                break;
            }
            case 6: {  // WTQueuePacketsEx and WTQueuePackets
                UINT oldest = 0xA5A5A5A5u, newest = 0xA5A5A5A5u;
                const bool any = standard && opened && queued > 0;
                Check(WTQueuePacketsEx(h, nullBuffer ? nullptr : &oldest, &newest) ==
                      (any ? 1 : 0));
                const UINT wantOld = nullBuffer || !any ? 0xA5A5A5A5u : model.At(0);
                const UINT wantNew =
                    any ? model.At(static_cast<std::size_t>(queued - 1)) : 0xA5A5A5A5u;
                Check(oldest == wantOld && newest == wantNew);
                const DWORD packed = any ? (model.At(0) & 0xFFFFu) | (wantNew << 16) : 0;
                Check(WTQueuePackets(h) == packed);
                break;
            }
            case 7: {  // WTQueueSizeSet and WTQueueSizeGet
                const int n = in.U8() & 1 ? PickCount(in) : static_cast<int>(in.U32() % 5000);
                const bool ok = standard && opened && n >= 1 && n <= CPacketQueue::kMaxSize;
                Check(WTQueueSizeSet(h, n) == (ok ? 1 : 0));
                if (ok) {
                    model.Clear();
                    model.SetSize(n);
                }
                Check(WTQueueSizeGet(h) == (standard && opened ? model.Size() : 0));
                break;
            }
            default: break;
        }
        Check(queue.Count() == model.Count());
    }
    // The next input finds a table as a load leaves it.
    table.CloseAll();
}

// Random opens, closes, enables, overlaps, gets, sets, saves and restores
// of contexts, with handles that are open, closed and made up, in a process
// that may turn standard half-way (auto): every call returns, nothing
// stale is reached, and what is open always agrees with the table.
void FuzzContexts(CInput& in) {
    // A driver of its own: a W call turns it standard for good.
    CDriver driver;
    SetLoadedDriver(&driver);
    CContextTable& table = driver.Contexts();
    std::vector<HCTX> handles;
    auto pick = [&]() -> HCTX {
        if (handles.empty() || in.U8() % 8 == 0)
            return reinterpret_cast<HCTX>(static_cast<std::uintptr_t>(in.U32()));
        return handles[in.U8() % handles.size()];
    };
    BYTE saved[kContextSaveSize] = {};
    for (int calls = in.U8() % 48; calls > 0 && !in.Empty(); --calls) {
        LOGCONTEXTA ctx{};
        ctx.lcOptions = in.U32();
        ctx.lcPktData = in.U32() & 0x3FFF;
        ctx.lcInOrgX = in.I32();
        ctx.lcInExtX = in.I32();
        const BOOL flag = in.U8() & 1;
        switch (in.U8() % 10) {
            case 0:
                if (HCTX h = WTOpenA(nullptr, &ctx, flag)) handles.push_back(h);
                break;
            case 1: WTClose(pick()); break;
            case 2: WTEnable(pick(), flag); break;
            case 3: WTOverlap(pick(), flag); break;
            case 4: WTGetA(pick(), &ctx); break;
            case 5: WTSetA(pick(), &ctx); break;
            case 6: WTSave(pick(), saved); break;
            case 7: {
                LPVOID from = in.U8() & 1 ? static_cast<LPVOID>(saved) : static_cast<LPVOID>(&ctx);
                if (HCTX h = WTRestore(nullptr, from, flag)) handles.push_back(h);
                break;
            }
            case 8: WTInfoW(WTI_STATUS, STA_CONTEXTS, saved); break;
            default: {
                DWORD status[8] = {};
                Check(WTInfoA(WTI_STATUS, 0, status) != 0);
                break;
            }
        }
        Check(table.OpenCount() <= CContextTable::kCapacity);
        for (const ContextRef& c : table.InOverlapOrder()) Check(table.Find(c->Handle()) == c);
    }
    SetLoadedDriver(g_pFuzzDriver);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseDriver({});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CInput in(data, size);
    while (!in.Empty()) {
        const std::uint8_t op = in.U8();
        const bool standard = op & 2;
        g_pFuzzDriver->ChooseCompatibility(standard ? ECompatibility::Standard
                                                    : ECompatibility::Classic);
        if ((op & 0x0C) == 0x0C)
            FuzzContexts(in);  // the auto setting: classic until a W call comes
        else if (op & 4)
            FuzzQueueCalls(in);
        else if (op & 1)
            FuzzPackets(in, standard);
        else if (standard)
            FuzzSizedInfo(in);
        else
            FuzzInfo(in);
    }
    return 0;
}
