// The diagnostic log on the fakes: a session's log holds the load, the
// calls with their arguments and results, the port's open and close, damaged
// frames with the decoder's text, every point, the contexts' changes and
// where each stroke went; a port that does not open is logged with the system's
// reason; with no TraceFile nothing at all is formatted; at its size limit
// the log begins a new file and keeps every line whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/load_settings.h"
#include "core/api_trace.h"
#include "support/api_trace_record.h"
#include "support/ext_set_entry.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "support/scratch_dir.h"
#include "wintab/wintab_api.h"

namespace fs = std::filesystem;

namespace {

// Opened as binary, so the bytes are seen as the log wrote them, with no newline translation. A
// last line without a newline is returned too.
std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines' texts, after the time and [process:thread]; every line must
// have both.
std::vector<std::string> Texts(const std::vector<std::string>& lines) {
    static const std::regex kHead(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+:\d+\] (.*)$)");
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, kHead)) << line;
        // After a failed match m is empty, so the whole line is kept instead: the test has already
        // failed, and the indexes still agree with the lines of the file.
        texts.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return texts;
}

// The index of the first text at or after `from` that contains `part`.
std::size_t Find(const std::vector<std::string>& texts, const std::string& part,
                 std::size_t from = 0) {
    // Gives texts.size() when nothing matches. Searches can therefore be chained, each starting at
    // the last one's result: one missing step makes all later ones return texts.size(), and a
    // single check of the last index proves the whole order. The search includes `from` itself, so
    // pass index + 1 to look past a line.
    for (std::size_t i = from; i < texts.size(); ++i)
        if (texts[i].find(part) != std::string::npos) return i;
    return texts.size();
}

// Frames 1, 2, then 5 (a break in the numbering: the decoder drops it), 6,
// and one frame with no pressure.
void ScriptSession(CScriptedSerial& line) {
    int t = 2001;
    // The X values are 101, 102, 105 and 106, so a line in the log can be traced back to its frame
    // by X alone.
    for (int n : {1, 2, 5, 6})
        line.AddBytesAt(static_cast<std::uint32_t>(t++),
                        padframes::LongFrame(100 + n, -50, 60, n, 0, true));
    line.AddBytesAt(static_cast<std::uint32_t>(t), padframes::LongFrame(0, 0, 0, 7, 0, true));
}

// A failed ASSERT in here leaves only this function, not the test that called it.
void RunSession(CLoadedDriver& d) {
    // The bytes are scripted before WTOpenA because opening a context is what opens the port and
    // starts the reading.
    ScriptSession(d.m_line);
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    // Consumed bytes are not yet queued points, so the queue is waited for as well. Five frames
    // less the dropped one make 4: frames 1, 2, 6 and the one without pressure. Closing sooner
    // could cut off the lines the tests look for.
    ASSERT_TRUE(WaitUntil([] { return QueueCount() >= 4; }));
    WTClose(h);
}

// Formats with %p, whose form differs between platforms, null included; expected texts are built
// with it rather than spelled out.
std::string Ptr(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// A standard capture that makes every kind of call once (context, info,
// packet and queue, queue size, constant and manager calls, A and W), with a
// second context opened, moved and closed; a stroke of four points at
// 1000..1003,500 and its pen-up point go to the first. Gives, for each call, the parts of its
// log line: its arguments, then its result as the call returned it.
std::vector<std::vector<std::string>> CaptureCallingEveryEntryPoint(CLoadedDriver& d) {
    int t = 2001;
    for (int n = 1; n <= 4; ++n)
        d.m_line.AddBytesAt(static_cast<std::uint32_t>(t++),
                            padframes::LongFrame(999 + n, 500, 60, n, 0, true));
    d.m_line.AddBytesAt(static_cast<std::uint32_t>(t), padframes::LongFrame(1004, 500, 0, 5));
    std::vector<std::vector<std::string>> calls;
    // The result goes last as ") = " and the number, the end of a log line. The caller of the list
    // relies on this position when it matches and when it takes a handle back out.
    auto add = [&](std::vector<std::string> parts, long long result) {
        parts.push_back(") = " + std::to_string(result));
        calls.push_back(std::move(parts));
    };
    // The same for calls that return a handle, which the log shows as a pointer and not as a
    // decimal number.
    auto addPtr = [&](std::vector<std::string> parts, const void* result) {
        parts.push_back(") = " + Ptr(result));
        calls.push_back(std::move(parts));
    };
    const std::string w = Ptr(d.Window());

    LOGCONTEXTA ctx{};
    const UINT size = WTInfoA(WTI_DEFCONTEXT, 0, &ctx);
    EXPECT_EQ(size, sizeof ctx);
    add({"WTInfoA(wCategory 3, nIndex 0, lpOutput " + Ptr(&ctx)}, size);
    const UINT devices = WTInfoW(WTI_INTERFACE, IFC_NDEVICES, nullptr);
    add({"WTInfoW(wCategory 1, nIndex 4, lpOutput " + Ptr(nullptr)}, devices);
    const HCTX h = WTOpenA(d.Window(), &ctx, 1);
    EXPECT_NE(h, nullptr);
    const std::string hc = Ptr(h);
    char options[16];
    // The options are expected in hexadecimal with a 0x prefix, unlike the decimal extents that
    // follow them.
    std::snprintf(options, sizeof options, "0x%x", static_cast<unsigned>(ctx.lcOptions));
    addPtr({"WTOpenA(hWnd " + w + ", lpLogCtx {options " + std::string(options),
            ", in 0,0 " + std::to_string(ctx.lcInExtX) + "x", ", fEnable 1"},
           h);
    EXPECT_TRUE(d.m_line.WaitUntilConsumed());
    // With no buffer the peek only counts, so the five points stay queued for the calls below.
    // These peeks are not added to the list; the search in the test passes over lines that match
    // no recorded call.
    EXPECT_TRUE(WaitUntil([&] { return WTPacketsPeek(h, 8, nullptr) >= 5; }));

    UINT oldest = 0, newest = 0;
    add({"WTQueuePacketsEx(hCtx " + hc + ", lpOld " + Ptr(&oldest) + ", lpNew " + Ptr(&newest)},
        WTQueuePacketsEx(h, &oldest, &newest));
    add({"WTQueuePackets(hCtx " + hc}, WTQueuePackets(h));
    add({"WTQueueSizeGet(hCtx " + hc}, WTQueueSizeGet(h));
    // Room for 8 packets of up to 512 bytes each, 8 being the largest cMaxPkts passed with this
    // buffer.
    static BYTE packets[8 * 512];
    const std::string pk = Ptr(packets);
    add({"WTPacketsPeek(hCtx " + hc + ", cMaxPkts 2, lpPkts " + pk}, WTPacketsPeek(h, 2, packets));
    int got = 0;
    // Built only now because it needs the serial numbers that WTQueuePacketsEx stored in oldest
    // and newest.
    const std::string range = ", wBegin " + std::to_string(oldest) + ", wEnd " +
                              std::to_string(newest) + ", cMaxPkts 1, lpPkts " + pk + ", lpNPkts " +
                              Ptr(&got);
    add({"WTDataPeek(hCtx " + hc + range}, WTDataPeek(h, oldest, newest, 1, packets, &got));
    // Unlike the peek before it, this takes the packet out of the queue: the first of the five is
    // gone after it.
    add({"WTDataGet(hCtx " + hc + range}, WTDataGet(h, oldest, newest, 1, packets, &got));
    add({"WTPacket(hCtx " + hc + ", wSerial " + std::to_string(oldest + 1) + ", lpPkt " + pk},
        WTPacket(h, oldest + 1, packets));
    // WTDataGet took the first point, and WTPacket took the one with serial oldest + 1, so 5 - 2 =
    // 3 are left. Changing the order or the limits of the calls above changes this number.
    const int rest = WTPacketsGet(h, 8, packets);
    EXPECT_EQ(rest, 3);
    add({"WTPacketsGet(hCtx " + hc + ", cMaxPkts 8, lpPkts " + pk}, rest);
    add({"WTQueueSizeSet(hCtx " + hc + ", nPkts 0"}, WTQueueSizeSet(h, 0));

    LOGCONTEXTA record{};
    // WTGetA fills the record that WTSetA hands back next, so the context keeps its settings. An
    // empty record passed to WTSetA would describe another context; the same holds for the wide
    // pair below.
    add({"WTGetA(hCtx " + hc + ", lpLogCtx " + Ptr(&record)}, WTGetA(h, &record));
    add({"WTSetA(hCtx " + hc + ", lpLogCtx {options ", "sysMode "}, WTSetA(h, &record));
    LOGCONTEXTW wide{};
    add({"WTGetW(hCtx " + hc + ", lpLogCtx " + Ptr(&wide)}, WTGetW(h, &wide));
    add({"WTSetW(hCtx " + hc + ", lpLogCtx {options ", "sysMode "}, WTSetW(h, &wide));
    add({"WTEnable(hCtx " + hc + ", fEnable 0"}, WTEnable(h, 0));
    add({"WTEnable(hCtx " + hc + ", fEnable 1"}, WTEnable(h, 1));
    // Opened while only the first context exists, which gives the log's "disabled, on top of 1
    // open".
    const HCTX second = WTOpenA(d.Window(), &ctx, 0);
    addPtr({"WTOpenA(hWnd " + w + ", lpLogCtx {", ", fEnable 0"}, second);
    // Has to come while exactly two contexts are open: the test looks for "moved to the top of 2
    // open".
    add({"WTOverlap(hCtx " + hc + ", fToTop 1"}, WTOverlap(h, 1));
    static BYTE saved[1024];
    add({"WTSave(hCtx " + hc + ", lpSaveInfo " + Ptr(saved)}, WTSave(h, saved));
    const HCTX restored = WTRestore(d.Window(), saved, 0);
    addPtr({"WTRestore(hWnd " + w + ", lpSaveInfo " + Ptr(saved) + ", fEnable 0"}, restored);
    // The restored context is closed at once, so that the first two are again the only ones open.
    add({"WTClose(hCtx " + Ptr(restored)}, WTClose(restored));
    add({"WTConfig(hCtx " + hc + ", hWnd " + w}, WTConfig(h, d.Window()));
    add({"WTExtGet(hCtx " + hc + ", wExt 7, lpData " + Ptr(nullptr)}, WTExtGet(h, 7, nullptr));

    const std::string none = Ptr(nullptr);
    // From here the manager calls are made mostly with null handles. Whether they succeed does not
    // matter: what is recorded is the value returned, and the log must show the same one.
    addPtr({"WTMgrOpen(hWnd " + w + ", wMsgBase 0x400"}, WTMgrOpen(d.Window(), 0x400));
    add({"WTMgrClose(hMgr " + none}, WTMgrClose(nullptr));
    addPtr({"WTMgrDefContextEx(hMgr " + none + ", wDevice 1, fSystem 0"},
           WTMgrDefContextEx(nullptr, 1, 0));
    add({"WTMgrCsrPressureBtnMarks(hMgr " + none + ", wCsr 2, lpNMarks 0x10, lpTMarks 0x20"},
        WTMgrCsrPressureBtnMarks(nullptr, 2, 0x10, 0x20));
    addPtr({"WTMgrPacketHookExW(hMgr " + none + ", nType 3, lpszModule " + none},
           WTMgrPacketHookExW(nullptr, 3, nullptr, nullptr));
    // The negative lParam shows that the log keeps its sign.
    add({"WTMgrPacketHookNext(hHook " + none + ", nCode 4, wParam 5, lParam -6"},
        WTMgrPacketHookNext(nullptr, 4, 5, -6));

    // The second context goes before the first, so that closing the first leaves "0 open", the
    // text the test expects last.
    add({"WTClose(hCtx " + Ptr(second)}, WTClose(second));
    add({"WTClose(hCtx " + hc}, WTClose(h));
    return calls;
}

class TraceTest : public ::testing::Test {
protected:
    // The limit outlives a test, since it belongs to the trace and not to a driver. Without this
    // reset the 4000 bytes set by one test would apply to those after it.
    void TearDown() override { SetTraceLimit(0); }
    CScratchDir m_dir{"inkslab-trace"};
    // Built from m_dir, so it has to be declared after it.
    const fs::path m_log = m_dir.Path() / "driver.log";
};

TEST_F(TraceTest, ASessionLogsTheLoadCallsPortFramesAndPoints) {
    // The settings keep only a pointer to this text, so the string is declared outside the block
    // and outlives the driver. The block itself matters too: leaving it unloads the driver and
    // closes the log before it is read.
    const std::string log = m_log.string();
    {
        DriverSettings s;
        s.traceFile = log.c_str();
        CLoadedDriver d(s);
        ASSERT_TRUE(d.Loaded());
        ASSERT_TRUE(TraceOn());
        RunSession(d);
    }
    EXPECT_FALSE(TraceOn()) << "the unload closes the log";
    const std::vector<std::string> texts = Texts(ReadLines(m_log));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().rfind("driver ", 0), 0u) << texts.front();
    EXPECT_NE(texts.front().find(" loaded ("), std::string::npos) << texts.front();
    const std::size_t open = Find(texts, "WTOpen");
    const std::size_t opened = Find(texts, "port COM3 open at 115200 bit/s, protocol mode 1", open);
    // Frame 1's point as the decoder writes it: 101, -50 and 60 padded with zeros to fixed widths.
    const std::size_t first = Find(texts, "\tX=00101\t|\tY=-0050 \t|\tWidth=00060", opened);
    const std::size_t dropped = Find(texts, "************ INVALID FRAME NR   iCnt = 1", first);
    const std::size_t close = Find(texts, "WTClose", dropped);
    const std::size_t closed = Find(texts, "port closed", close);
    const std::size_t unloaded = Find(texts, "driver unloaded", closed);
    EXPECT_LT(unloaded, texts.size()) << "in order: open, port, point, dropped frame, close, "
                                         "port closed, unload";
    EXPECT_LT(Find(texts, "X=00102"), dropped);
    // Frame 6 still gives its point after the break, so the numbering error costs only frame 5.
    EXPECT_LT(Find(texts, "X=00106", dropped), close);
}

// A port setting that names no port: the load's lines say which and what
// it holds, and a context's run opens nothing.
TEST_F(TraceTest, APortNameThatNamesNoPortIsSaidAndNothingIsOpened) {
    {
        CManualClock clock;
        CClockInstall clockInstall(&clock);
        CScriptedSerial line(clock);
        CSerialInstall serialInstall(&line);
        CFakeRegistry registry;
        CRegistryInstall registryInstall(&registry);
        registry.SetString(kSettingsKeyPath, "protocolMode", "1");
        registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM0");
        registry.SetString(kSettingsKeyPath, "TraceFile", m_log.string());
        ASSERT_TRUE(DriverLoad());
        CRecordingWindow window;
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
        HCTX h = WTOpenA(window.Handle(), &ctx, 1);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return clock.EndCalls() >= 1; }));  // a try was made
        EXPECT_EQ(WTClose(h), 1);
        DriverUnload();
        EXPECT_EQ(line.CountOps(ESerialOp::Open), 0u);
    }
    const std::vector<std::string> texts = Texts(ReadLines(m_log));
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.front().find("protocol mode 1, no port at 115200 bit/s"), std::string::npos)
        << texts.front();
    const std::size_t said = Find(texts, "settings: bsPortNumber \"COM0\" is not a port name");
    EXPECT_EQ(said, 1u);
    EXPECT_LT(Find(texts, "no port to open: the settings name none", said), texts.size());
}

TEST_F(TraceTest, EveryCallIsLoggedWithItsArgumentsAndResultWithContextAndRoutingChanges) {
    const std::string log = m_log.string();
    std::vector<std::vector<std::string>> calls;
    HCTX first = nullptr;
    {
        DriverSettings s;
        s.compatibility = "standard";
        s.traceFile = log.c_str();
        CLoadedDriver d(s);
        ASSERT_TRUE(d.Loaded());
        calls = CaptureCallingEveryEntryPoint(d);
    }
    const std::vector<std::string> texts = Texts(ReadLines(m_log));
    // Each call's line, in the order of the calls, holds all its parts.
    std::size_t at = 0;
    // `at` moves past each line found, so two equal calls need two lines and the lines must stand
    // in the order of the calls.
    for (const std::vector<std::string>& parts : calls) {
        std::size_t i = at;
        for (; i < texts.size(); ++i) {
            std::size_t from = 0;
            bool all = true;
            // The parts must follow one another within one line, each searched for from the end of
            // the one before; what lies between them is not checked.
            for (const std::string& part : parts) {
                from = texts[i].find(part, from);
                if (from == std::string::npos) {
                    all = false;
                    break;
                }
                from += part.size();
            }
            // The last part must also end the line. Otherwise an expected ") = 3" would accept a
            // line ending in ") = 35".
            if (all && texts[i].size() == from) break;
        }
        EXPECT_LT(i, texts.size())
            << "no line after line " << at << " for " << parts.front() << " ... " << parts.back();
        // When a call has no line, `at` stays where it was, so one missing line does not make the
        // calls after it fail too.
        if (i < texts.size()) at = i + 1;
        if (parts.front().rfind("WTOpenA(", 0) == 0 && first == nullptr) {
            // Cuts the four characters ") = " off the result and reads the rest as hexadecimal,
            // which works with or without a 0x in front. Only the first WTOpenA counts; the second
            // context's handle is not taken.
            const std::string result = parts.back().substr(4);
            first = reinterpret_cast<HCTX>(std::stoull(result, nullptr, 16));
        }
    }
    // The context and routing changes, in order.
    ASSERT_NE(first, nullptr);
    const std::string h = Ptr(first);
    const std::size_t opened = Find(texts, "context " + h + " opened for window ");
    ASSERT_LT(opened, texts.size());
    EXPECT_NE(texts[opened].find(", enabled, on top of 0 open"), std::string::npos)
        << texts[opened];
    // The line names the stroke's first point, 1000,500; the points after it at 1001 to 1003 add
    // no line of their own.
    const std::size_t routed = Find(texts, "stroke at 1000,500 routed to context " + h, opened);
    EXPECT_LT(routed, texts.size());
    EXPECT_EQ(Find(texts, "stroke at ", routed + 1), texts.size()) << "one line per stroke";
    const std::size_t disabled = Find(texts, "context " + h + " disabled", opened);
    const std::size_t enabled = Find(texts, "context " + h + " enabled", disabled);
    // The second context is found by its state and not by its handle. The restored one cannot be
    // mistaken for it, since two contexts are open by then.
    const std::size_t second = Find(texts, ", disabled, on top of 1 open", enabled);
    const std::size_t moved = Find(texts, "context " + h + " moved to the top of 2 open", second);
    const std::size_t closed = Find(texts, "context " + h + " closed, 0 open", moved);
    EXPECT_LT(closed, texts.size()) << "in order: disabled, enabled, a second opened, moved, "
                                       "closed";
}

TEST_F(TraceTest, AStrokeThatNoContextHoldsIsLoggedOnce) {
    const std::string log = m_log.string();
    {
        DriverSettings s;
        s.compatibility = "standard";
        s.traceFile = log.c_str();
        CLoadedDriver d(s);
        ASSERT_TRUE(d.Loaded());
        int t = 2001;
        for (int n = 1; n <= 3; ++n)
            d.m_line.AddBytesAt(static_cast<std::uint32_t>(t++),
                                padframes::LongFrame(1500, 1500, 60, n, 0, true));
        // A context whose input area is the pad's top left corner only.
        LOGCONTEXTA ctx{};
        ASSERT_EQ(WTInfoA(WTI_DEFCONTEXT, 0, &ctx), sizeof ctx);
        // The area is 100 by 100 while the stroke lies at 1500,1500, so the only open context
        // cannot hold it.
        ctx.lcInExtX = 100;
        ctx.lcInExtY = 100;
        const HCTX h = WTOpenA(d.Window(), &ctx, 1);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(d.m_line.WaitUntilConsumed());
        // No packet will arrive to wait for, so the log is read again and again while the driver
        // still writes it. The text leaves out where the stroke went: one routed wrongly ends the
        // wait and fails at the checks below.
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<std::string> texts = Texts(ReadLines(m_log));
            return Find(texts, "stroke at 1500,1500 ") < texts.size();
        }));
        EXPECT_EQ(WTPacketsPeek(h, 8, nullptr), 0);
        WTClose(h);
    }
    const std::vector<std::string> texts = Texts(ReadLines(m_log));
    const std::size_t routed = Find(texts, "stroke at 1500,1500 routed to no context");
    EXPECT_LT(routed, texts.size());
    // Three points were sent, yet the refusal is logged for the stroke and not for each point.
    EXPECT_EQ(Find(texts, "stroke at ", routed + 1), texts.size());
}

// An entry point's trace is one object: the hook's short name (the one the
// observer sees) first, then, as the call returns, the line under its own
// name; both from its row of the names, where they differ too.
TEST_F(TraceTest, EachCallTracesTheTwoNamesOfItsRow) {
    struct Case {
        const char* traced;
        const char* line;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"WTOpen", "WTOpenA(hWnd ", [] { WTOpenA(nullptr, nullptr, 0); }},
        {"WTOpenW", "WTOpenW(hWnd ", [] { WTOpenW(nullptr, nullptr, 0); }},
        {"WTInfo", "WTInfoA(wCategory ", [] { WTInfoA(0, 0, nullptr); }},
        {"WTPacketGets", "WTPacketsGet(hCtx ", [] { WTPacketsGet(nullptr, 1, nullptr); }},
        // One body with WTExtGet, and so its names.
        {"WTExtGet", "WTExtGet(hCtx ", [] { kExtSetEntry(nullptr, 0, nullptr); }},
        {"WTMgrPacketUnhook", "WTMgrPacketUnhook(hHook ", [] { WTMgrPacketUnhook(nullptr); }},
    };
    const std::string log = m_log.string();
    DriverSettings s;
    s.traceFile = log.c_str();
    CLoadedDriver d(s);
    ASSERT_TRUE(TraceOn());
    CApiTraceRecord observed;
    std::size_t seen = Texts(ReadLines(m_log)).size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        observed.Clear();
        c.call();
        EXPECT_EQ(observed.Names(), std::vector<std::string>{c.traced});
        const std::vector<std::string> texts = Texts(ReadLines(m_log));
        const auto hookAt = std::find(texts.begin() + static_cast<std::ptrdiff_t>(seen),
                                      texts.end(), std::string(c.traced));
        ASSERT_NE(hookAt, texts.end()) << "no line of the hook";
        const auto hook = static_cast<std::size_t>(hookAt - texts.begin());
        const std::size_t line = Find(texts, c.line, hook + 1);
        ASSERT_LT(line, texts.size());
        EXPECT_EQ(texts[line].rfind(c.line, 0), 0u) << texts[line];
        seen = texts.size();
    }
}

TEST_F(TraceTest, APortThatDoesNotOpenIsLoggedWithTheSystemsReason) {
    const std::string log = m_log.string();
    {
        DriverSettings s;
        s.traceFile = log.c_str();
        CLoadedDriver d(s);
        // Only COM4 exists on this line, while the settings ask for the default COM3, so the open
        // fails.
        d.m_line.SetOnlyPort("COM4");
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
        HCTX h = WTOpenA(d.Window(), &ctx, 1);
        // Closing the context before the open was tried could leave the log without the line this
        // test looks for.
        ASSERT_TRUE(d.m_line.WaitForOp(ESerialOp::Open));
        WTClose(h);
    }
    const std::vector<std::string> texts = Texts(ReadLines(m_log));
    const std::size_t failed = Find(texts, "port COM3 does not open: error ");
    ASSERT_LT(failed, texts.size());
    EXPECT_EQ(Find(texts, "port COM3 open at"), texts.size());
}

TEST_F(TraceTest, WithNoTraceFileNothingIsFormatted) {
    // The counter runs on through the whole process and other tests may have raised it, so it is
    // compared with its value here and not with 0.
    const std::uint64_t before = TraceLinesFormatted();
    {
        CLoadedDriver d;
        ASSERT_TRUE(d.Loaded());
        EXPECT_FALSE(TraceOn());
        RunSession(d);
        // The decoder kept what it would have said, unformatted.
        EXPECT_EQ(TraceLinesFormatted(), before);
    }
    {
        // Every entry point, context and routing change of a standard
        // capture.
        DriverSettings s;
        s.compatibility = "standard";
        CLoadedDriver d(s);
        ASSERT_TRUE(d.Loaded());
        // The expected texts are built with snprintf and to_string, not by the trace, so they do
        // not raise the counter.
        EXPECT_FALSE(CaptureCallingEveryEntryPoint(d).empty());
        EXPECT_EQ(TraceLinesFormatted(), before);
    }
    // Checked once more after the unload, which would write its own lines if the log were on.
    EXPECT_EQ(TraceLinesFormatted(), before);
    EXPECT_FALSE(fs::exists(m_log));
}

TEST_F(TraceTest, AFileThatDoesNotOpenLeavesTheLogOff) {
    // Opening a file does not create its folder, so this path cannot be opened. The driver has to
    // load all the same.
    const std::string log = (m_dir.Path() / "no-such-folder" / "driver.log").string();
    DriverSettings s;
    s.traceFile = log.c_str();
    CLoadedDriver d(s);
    EXPECT_TRUE(d.Loaded());
    EXPECT_FALSE(TraceOn());
}

TEST_F(TraceTest, AtItsLimitTheLogBeginsANewFileAndKeepsEveryLineWhole) {
    // A line takes at least 74 bytes: 30 for the time and the shortest [process:thread], 43 for
    // the text, 1 for the newline. Sixty make 4440 or more, so 4000 is passed; they stay well
    // below 8000, so the old and the new file together hold them all.
    SetTraceLimit(4000);
    ASSERT_TRUE(OpenTrace(m_log.string().c_str()));
    for (int i = 0; i < 60; ++i) TraceLine("line %03d of the test, padded to some length", i);
    CloseTrace();
    const fs::path older = m_log.string() + ".1";
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(older), 4000u);
    EXPECT_LE(fs::file_size(m_log), 4000u);
    std::vector<std::string> texts = Texts(ReadLines(older));
    const std::vector<std::string> newer = Texts(ReadLines(m_log));
    EXPECT_FALSE(newer.empty());
    // The older file's lines go first, so the joined list must count from 0 to 59 with no line
    // lost, doubled or split at the change of files.
    texts.insert(texts.end(), newer.begin(), newer.end());
    ASSERT_EQ(texts.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        char want[64];
        std::snprintf(want, sizeof want, "line %03d of the test, padded to some length", i);
        EXPECT_EQ(texts[static_cast<std::size_t>(i)], want);
    }
}

TEST_F(TraceTest, TheLogFileComesFromTraceFileOrTheEnvironment) {
    CFakeRegistry registry;
    // Declared after the registry it points to, so it is destroyed first.
    CRegistryInstall install{&registry};
    EXPECT_EQ(TraceFileSetting(), "");
    registry.SetString(kSettingsKeyPath, "TraceFile", "/somewhere/driver.log");
    EXPECT_EQ(TraceFileSetting(), "/somewhere/driver.log");
#if !defined(_WIN32)
    ::setenv("INKSLAB_TRACE", "/elsewhere/driver.log", 1);
    // The registry value is still set, so this shows that the environment variable wins over it.
    EXPECT_EQ(TraceFileSetting(), "/elsewhere/driver.log");
    ::unsetenv("INKSLAB_TRACE");
#endif
}

}  // namespace
