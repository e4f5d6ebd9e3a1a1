// Application misuse of the Wintab entry points, as one table of cases that
// runs natively against the linked driver and under Wine against the real
// DLL through GetProcAddress. Each case makes the calls an application
// might get wrong and checks what the driver answers; the host checks the
// driver's state afterwards and that a normal session still works.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wintab/wintab.h"

// The 21 exported entry points, however they were obtained.
struct WintabEntries {
    UINT(WINAPI* info)(UINT, UINT, LPVOID);
    HCTX(WINAPI* open)(HWND, LOGCONTEXTA*, BOOL);
    BOOL(WINAPI* close)(HCTX);
    int(WINAPI* packetsGet)(HCTX, int, LPVOID);
    BOOL(WINAPI* packet)(HCTX, UINT, LPVOID);
    BOOL(WINAPI* enable)(HCTX, BOOL);
    BOOL(WINAPI* overlap)(HCTX, BOOL);
    BOOL(WINAPI* config)(HCTX, HWND);
    BOOL(WINAPI* getA)(HCTX, LOGCONTEXTA*);
    BOOL(WINAPI* setA)(HCTX, LOGCONTEXTA*);
    BOOL(WINAPI* extGet)(HCTX, UINT, LPVOID);
    BOOL(WINAPI* extSet)(HCTX, UINT, LPVOID);
    BOOL(WINAPI* save)(HCTX, LPVOID);
    HCTX(WINAPI* restore)(HWND, LPVOID, BOOL);
    int(WINAPI* packetsPeek)(HCTX, int, LPVOID);
    int(WINAPI* dataGet)(HCTX, UINT, UINT, int, LPVOID, int*);
    int(WINAPI* dataPeek)(HCTX, UINT, UINT, int, LPVOID, int*);
    DWORD(WINAPI* queuePackets)(HCTX);
    int(WINAPI* queueSizeGet)(HCTX);
    BOOL(WINAPI* queueSizeSet)(HCTX, int);
    BOOL(WINAPI* queuePacketsEx)(HCTX, UINT*, UINT*);
};

struct MisuseEnv {
    const WintabEntries& wt;
    HWND window;  // a live owner window of the host
};

struct MisuseCase {
    const char* name;
    void (*run)(MisuseEnv& env);
};

namespace misuse {

// A context as an application fills it, with every packet field selected.
inline LOGCONTEXTA Context() {
    LOGCONTEXTA c;
    std::memset(&c, 0, sizeof c);
    std::strcpy(c.lcName, "misuse");
    c.lcPktData = 0x1FFF;
    c.lcInExtX = c.lcOutExtX = 4075;
    c.lcInExtY = c.lcOutExtY = 2415;
    return c;
}

// A packet buffer filled with a pattern, to see that nothing is written.
struct Buffer {
    static constexpr std::size_t kSize = 64 * 16;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kSize, 0xA5);
    LPVOID Data() { return bytes.data(); }
    bool Untouched() const {
        for (std::uint8_t b : bytes)
            if (b != 0xA5) return false;
        return true;
    }
};

// A handle that no call of the driver ever returned.
inline HCTX Bogus() { return reinterpret_cast<HCTX>(static_cast<std::uintptr_t>(0x5A5A5A50)); }

inline void PacketsBeforeAnyOpen(MisuseEnv& e) {
    Buffer buf;
    EXPECT_EQ(e.wt.packetsGet(nullptr, 4, buf.Data()), 0);
    EXPECT_EQ(e.wt.packetsGet(Bogus(), 4, buf.Data()), 0);
    EXPECT_EQ(e.wt.packet(nullptr, 0, buf.Data()), 0);
    EXPECT_TRUE(buf.Untouched());
}

inline void EnableBeforeOpen(MisuseEnv& e) {
    EXPECT_EQ(e.wt.enable(nullptr, 1), 1);
    EXPECT_EQ(e.wt.enable(Bogus(), 0), 1);
    EXPECT_EQ(e.wt.enable(nullptr, 1), 1);
    Buffer buf;
    EXPECT_EQ(e.wt.packetsGet(nullptr, 4, buf.Data()), 0);
}

inline void CloseBeforeOpen(MisuseEnv& e) {
    EXPECT_EQ(e.wt.close(nullptr), 1);
    EXPECT_EQ(e.wt.close(Bogus()), 1);
}

inline void OpenWithoutAContext(MisuseEnv& e) {
    EXPECT_EQ(e.wt.open(e.window, nullptr, 1), nullptr);
    EXPECT_EQ(e.wt.open(nullptr, nullptr, 0), nullptr);
    // Still nothing open: packets have no context to be mapped with.
    Buffer buf;
    EXPECT_EQ(e.wt.packetsGet(nullptr, 4, buf.Data()), 0);
    EXPECT_TRUE(buf.Untouched());
}

inline void OpenWithoutAWindow(MisuseEnv& e) {
    LOGCONTEXTA ctx = Context();
    HCTX h = e.wt.open(nullptr, &ctx, 1);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(e.wt.enable(h, 0), 1);
    EXPECT_EQ(e.wt.enable(h, 1), 1);
    EXPECT_EQ(e.wt.close(h), 1);
}

inline void CloseTwice(MisuseEnv& e) {
    LOGCONTEXTA ctx = Context();
    HCTX h = e.wt.open(e.window, &ctx, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(e.wt.close(h), 1);
    EXPECT_EQ(e.wt.close(h), 1);
    // After the worker is gone enabling has nothing to ask.
    EXPECT_EQ(e.wt.enable(h, 1), 1);
    EXPECT_EQ(e.wt.close(h), 1);
}

inline void WrongHandles(MisuseEnv& e) {
    LOGCONTEXTA ctx = Context();
    HCTX h = e.wt.open(e.window, &ctx, 0);
    ASSERT_NE(h, nullptr);
    Buffer buf;
    // Handles are not looked at: the one open context answers.
    EXPECT_EQ(e.wt.enable(Bogus(), 1), 1);
    EXPECT_EQ(e.wt.enable(nullptr, 0), 1);
    EXPECT_EQ(e.wt.packetsGet(Bogus(), 4, buf.Data()), 0);
    EXPECT_EQ(e.wt.packet(nullptr, 7, buf.Data()), 0);
    EXPECT_TRUE(buf.Untouched());
    EXPECT_EQ(e.wt.close(Bogus()), 1);
    EXPECT_EQ(e.wt.close(h), 1);
}

inline void StaleHandles(MisuseEnv& e) {
    LOGCONTEXTA ctx = Context();
    HCTX first = e.wt.open(e.window, &ctx, 1);
    HCTX second = e.wt.open(e.window, &ctx, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    Buffer buf;
    EXPECT_EQ(e.wt.packetsGet(first, 4, buf.Data()), 0);
    EXPECT_EQ(e.wt.enable(first, 0), 1);
    EXPECT_EQ(e.wt.close(first), 1);
    // A handle of a context already closed.
    EXPECT_EQ(e.wt.enable(second, 1), 1);
    EXPECT_EQ(e.wt.packetsGet(second, 4, buf.Data()), 0);
    EXPECT_EQ(e.wt.close(second), 1);
    EXPECT_TRUE(buf.Untouched());
}

inline void BadBuffersAndCounts(MisuseEnv& e) {
    LOGCONTEXTA ctx = Context();
    HCTX h = e.wt.open(e.window, &ctx, 0);
    ASSERT_NE(h, nullptr);
    Buffer buf;
    for (int count : {0, -1, -1000, INT_MIN}) {
        EXPECT_EQ(e.wt.packetsGet(h, count, buf.Data()), 0) << count;
    }
    for (int count : {1, 5, INT_MAX}) {
        EXPECT_EQ(e.wt.packetsGet(h, count, nullptr), 0) << count;
    }
    EXPECT_EQ(e.wt.packet(h, 0, nullptr), 0);
    EXPECT_EQ(e.wt.packetsGet(h, INT_MAX, buf.Data()), 0);  // nothing queued
    EXPECT_TRUE(buf.Untouched());
    EXPECT_EQ(e.wt.close(h), 1);
}

inline void InfoWithBadArguments(MisuseEnv& e) {
    // A null buffer asks for the size that holds every answer.
    EXPECT_EQ(e.wt.info(WTI_DEFCONTEXT, 0, nullptr), 1000u);
    EXPECT_EQ(e.wt.info(0xFFFFFFFFu, 0xFFFFFFFFu, nullptr), 1000u);
    for (UINT category : {0xFFFFFFFFu, 0x7FFFFFFFu, 99u}) {
        Buffer buf;
        EXPECT_EQ(e.wt.info(category, 0, buf.Data()), 0u) << category;
        EXPECT_TRUE(buf.Untouched()) << category;
    }
    Buffer buf;
    EXPECT_EQ(e.wt.info(WTI_INTERFACE, 0xFFFFFFFFu, buf.Data()), 0u);
    EXPECT_EQ(e.wt.info(WTI_STATUS, 0xFFFFFFFFu, buf.Data()), 0u);
    EXPECT_TRUE(buf.Untouched());
}

inline void NullPointersToTheConstantEntries(MisuseEnv& e) {
    LOGCONTEXTA ctx = Context();
    HCTX h = e.wt.open(e.window, &ctx, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(e.wt.overlap(nullptr, 1), 1);
    EXPECT_EQ(e.wt.config(Bogus(), nullptr), 1);
    EXPECT_EQ(e.wt.getA(h, nullptr), 1);
    EXPECT_EQ(e.wt.setA(Bogus(), nullptr), 1);
    EXPECT_EQ(e.wt.extGet(h, 0xFFFFFFFFu, nullptr), 0);  // no extensions
    EXPECT_EQ(e.wt.extSet(nullptr, 0, nullptr), 0);
    EXPECT_EQ(e.wt.save(h, nullptr), 1);
    EXPECT_EQ(e.wt.queuePackets(Bogus()), 0u);
    EXPECT_EQ(e.wt.queueSizeGet(nullptr), 0);
    // The queue calls the classic driver did not serve are a Wintab 1.1+
    // client's: with no setting they make the process standard (the
    // evidence tests of tests/unit/entry/auto_profile_test.cpp take them).
    // A restore of nothing makes a zero-filled context the open one; the
    // packet calls then map with empty extents without dividing by zero.
    HCTX restored = e.wt.restore(nullptr, nullptr, 1);
    EXPECT_NE(restored, nullptr);
    Buffer buf;
    EXPECT_EQ(e.wt.packetsGet(restored, 4, buf.Data()), 0);
    EXPECT_EQ(e.wt.close(restored), 1);
    EXPECT_EQ(e.wt.close(h), 1);
}

inline void ReopenWithoutClosing(MisuseEnv& e) {
    LOGCONTEXTA ctx = Context();
    HCTX last = nullptr;
    for (int i = 0; i < 20; ++i) {
        HCTX h = e.wt.open(e.window, &ctx, i % 2);
        ASSERT_NE(h, nullptr);
        EXPECT_NE(h, last);
        last = h;
    }
    EXPECT_EQ(e.wt.close(last), 1);
}

inline const std::vector<MisuseCase>& Cases() {
    static const std::vector<MisuseCase> cases = {
        {"PacketsBeforeAnyOpen", &PacketsBeforeAnyOpen},
        {"EnableBeforeOpen", &EnableBeforeOpen},
        {"CloseBeforeOpen", &CloseBeforeOpen},
        {"OpenWithoutAContext", &OpenWithoutAContext},
        {"OpenWithoutAWindow", &OpenWithoutAWindow},
        {"CloseTwice", &CloseTwice},
        {"WrongHandles", &WrongHandles},
        {"StaleHandles", &StaleHandles},
        {"BadBuffersAndCounts", &BadBuffersAndCounts},
        {"InfoWithBadArguments", &InfoWithBadArguments},
        {"NullPointersToTheConstantEntries", &NullPointersToTheConstantEntries},
        {"ReopenWithoutClosing", &ReopenWithoutClosing},
    };
    return cases;
}

// After any case a normal session works: open, enable, close.
inline void NormalSession(MisuseEnv& e) {
    LOGCONTEXTA ctx = Context();
    HCTX h = e.wt.open(e.window, &ctx, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(e.wt.enable(h, 0), 1);
    EXPECT_EQ(e.wt.enable(h, 1), 1);
    EXPECT_EQ(e.wt.close(h), 1);
}

}  // namespace misuse
