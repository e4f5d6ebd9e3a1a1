// wintab32.dll as an application sees it: loaded by name, every entry point
// found by name and by ordinal, ours and not Wine's built-in one, the
// constant entry points answering their constants, and loading and
// unloading again and again leaving nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver_dll.h"
#include "inkslab_version.h"
#include "process_host.h"

namespace {

// A bare name, so the loader's search order decides which file is taken. Lower-case, because it is
// also compared with the lowered file name and with OriginalFilename.
const char kDll[] = "wintab32.dll";

// One promised entry point. Clients may bind by either the name or the ordinal, so both are part
// of the interface and neither may change alone.
struct Export {
    const char* name;
    WORD ordinal;
};

// The order of the rows is free, but the lowest ordinal here, 20, is also the base that
// ExportsNothingElse expects. WTExtGet and WTExtSet are two rows although they share one address.
const Export kExports[] = {
    {"WTInfoA", 20},
    {"WTOpenA", 21},
    {"WTClose", 22},
    {"WTPacketsGet", 23},
    {"WTPacket", 24},
    {"WTEnable", 40},
    {"WTOverlap", 41},
    {"WTConfig", 60},
    {"WTGetA", 61},
    {"WTSetA", 62},
    {"WTExtGet", 63},
    {"WTExtSet", 64},
    {"WTSave", 65},
    {"WTRestore", 66},
    {"WTPacketsPeek", 80},
    {"WTDataGet", 81},
    {"WTDataPeek", 82},
    {"WTQueuePackets", 83},
    {"WTQueueSizeGet", 84},
    {"WTQueueSizeSet", 85},
    {"WTQueuePacketsEx", 200},
    {"WTInfoW", 1020},
    {"WTOpenW", 1021},
    {"WTGetW", 1061},
    {"WTSetW", 1062},
    // The manager calls.
    {"WTMgrOpen", 100},
    {"WTMgrClose", 101},
    {"WTMgrContextEnum", 120},
    {"WTMgrContextOwner", 121},
    {"WTMgrDefContext", 122},
    {"WTMgrDeviceConfig", 140},
    {"WTMgrExt", 180},
    {"WTMgrCsrEnable", 181},
    {"WTMgrCsrButtonMap", 182},
    {"WTMgrCsrPressureBtnMarks", 183},
    {"WTMgrCsrPressureResponse", 184},
    {"WTMgrCsrExt", 185},
    {"WTMgrCsrPressureBtnMarksEx", 201},
    {"WTMgrConfigReplaceExA", 202},
    {"WTMgrConfigReplaceExW", 1202},
    {"WTMgrPacketHookExA", 203},
    {"WTMgrPacketHookExW", 1203},
    {"WTMgrPacketUnhook", 204},
    {"WTMgrPacketHookNext", 205},
    {"WTMgrDefContextEx", 206},
};
constexpr unsigned kExportCount = sizeof kExports / sizeof kExports[0];
// 25 application calls and 20 manager calls. A row lost or added by mistake stops the build,
// instead of quietly moving the count that the export table is held against.
static_assert(kExportCount == 45);

// Folds ASCII letters only, without the locale. Windows paths ignore case, so the loader may
// report a spelling that differs from the one asked for.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Drops the separator too: C:\a\b.dll gives C:\a. A path without any separator gives an empty
// string.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A null module means the program itself. GetModuleFileNameA returns 0 on failure, which makes the
// result empty; the caller asserts against that before comparing directories.
std::string ModulePath(HMODULE m) {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(m, path, sizeof path);
    return std::string(path, n);
}

// A version resource string of the file, empty when it has none.
std::string VersionString(const std::string& file, const char* name) {
    // The API demands this out parameter but only ever sets it to zero.
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data())) return {};
    // Strings in a version resource sit under a block named for language and code page. A resource
    // that has only some other block gives an empty result here.
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* value = nullptr;
    UINT len = 0;
    // VerQueryValueA hands back a pointer into data, not a copy, so the text must be copied into a
    // string before data goes out of scope.
    if (!VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &len) || !value)
        return {};
    return std::string(value);
}

// Each test gets its own load of the driver, made after the setting is in place and released at
// the end. The lookups below all go through m_module, so they cannot pick up another copy.
class SmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The constant answers checked are the classic ones, as
        // Compatibility=classic gives them (with no setting the queue calls
        // are evidence of a Wintab 1.1+ client).
        driverdll::SetSetting("Compatibility", "classic");
        // Must come after SetSetting: the driver reads its settings as it loads, so a later change
        // would not reach this instance.
        m_module = LoadLibraryA(kDll);
        ASSERT_NE(m_module, nullptr) << "LoadLibraryA failed, error " << GetLastError();
    }
    // GoogleTest runs this even when the assertion in SetUp failed, hence the null check. The
    // setting is removed in either case, so that it does not carry over into later tests.
    void TearDown() override {
        if (m_module) {
            EXPECT_TRUE(FreeLibrary(m_module));
        }
        driverdll::DeleteSetting("Compatibility");
    }
    FARPROC ByName(const char* name) const { return GetProcAddress(m_module, name); }
    // MAKEINTRESOURCEA puts the ordinal in the low word of an otherwise zero pointer, which is how
    // GetProcAddress tells an ordinal from a name.
    FARPROC ByOrdinal(WORD ordinal) const {
        return GetProcAddress(m_module, MAKEINTRESOURCEA(ordinal));
    }
    template <class Fn>
    Fn Get(const char* name) const {
        // The step through void* keeps the compiler from warning about a cast between unlike
        // function types. The result is null for a missing name, so callers either check it or
        // rely on the name being exported.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(ByName(name)));
    }

    HMODULE m_module = nullptr;
};

// Tells the driver from Wine's built-in DLL of the same name in three ways: where the file lies,
// what its version resource says, and what it answers when asked.
TEST_F(SmokeTest, TheLoadedModuleIsOursFromBesideTheProgram) {
    const std::string dll = ModulePath(m_module);
    const std::string program = ModulePath(nullptr);
    ASSERT_FALSE(dll.empty());
    EXPECT_EQ(Lower(DirectoryOf(dll)), Lower(DirectoryOf(program))) << dll;
    // Adding 1 steps over the separator. With no separator, npos + 1 wraps to 0 and the whole
    // string is compared.
    EXPECT_EQ(Lower(dll.substr(dll.find_last_of("\\/") + 1)), kDll);
    EXPECT_EQ(VersionString(dll, "ProductName"), "inkSlab Wintab driver");
    EXPECT_EQ(VersionString(dll, "OriginalFilename"), kDll);
    EXPECT_EQ(VersionString(dll, "FileVersion"), INKSLAB_VERSION_TEXT);
    EXPECT_EQ(VersionString(dll, "ProductVersion"), INKSLAB_VERSION_TEXT);

    // And it answers with our identification, which Wine's own does not.
    using Info = UINT(WINAPI*)(UINT, UINT, void*);
    const auto info = Get<Info>("WTInfoA");
    ASSERT_NE(info, nullptr);
    char id[1000];
    // Filled with a nonzero byte, so the terminating zero that EXPECT_STREQ needs has to come from
    // the driver and not from the buffer.
    std::memset(id, 0x7F, sizeof id);
    const UINT n = info(1 /* WTI_INTERFACE */, 1 /* IFC_WINTABID */, id);
    EXPECT_STREQ(id, "inkSlab signaturecapture 1.0");
    // The returned size leaves out the terminator: 28 for this text, not 29.
    EXPECT_EQ(n, std::strlen("inkSlab signaturecapture 1.0"));
}

TEST_F(SmokeTest, EveryEntryPointResolvesByNameAndOrdinalToTheSameAddress) {
    for (const Export& e : kExports) {
        const FARPROC byName = ByName(e.name);
        ASSERT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(byName, ByOrdinal(e.ordinal)) << e.name << " @" << e.ordinal;
        // The code is in this module's image, not forwarded elsewhere.
        MEMORY_BASIC_INFORMATION info{};
        // For code in a loaded image AllocationBase is the image's base address, and an HMODULE is
        // that same address. A forwarded export would resolve into another module and show a
        // different base.
        ASSERT_NE(VirtualQuery(reinterpret_cast<void*>(byName), &info, sizeof info), 0u);
        EXPECT_EQ(info.AllocationBase, static_cast<void*>(m_module)) << e.name;
    }
    EXPECT_EQ(ByName("WTExtSet"), ByName("WTExtGet"));  // one body
}

// Looks from the other side: the test above proves that each listed export exists, this one that
// there are no more. The names and ordinals tried at the end show the same through GetProcAddress.
TEST_F(SmokeTest, ExportsNothingElse) {
    // Count the export table's entries in the loaded image.
    const auto* base = reinterpret_cast<const BYTE*>(m_module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // Offsets in the PE headers are relative to the image base, so each step adds base. This works
    // on the mapped image; in the file on disk the sections lie at other offsets.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    EXPECT_EQ(exports->NumberOfNames, kExportCount);
    // The base is the lowest ordinal, and an entry's index in the function table is its ordinal
    // minus this: WTInfoA, 20, is at index 0 and WTClose, 22, at index 2.
    EXPECT_EQ(exports->Base, 20u);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    int used = 0;
    // Unused ordinals in the range still take a slot, holding zero. Ordinals 20 to 1203 span 1184
    // slots, so NumberOfFunctions says nothing about how many exports there are; only nonzero
    // slots count.
    for (DWORD i = 0; i < exports->NumberOfFunctions; ++i)
        if (functions[i] != 0) ++used;
    EXPECT_EQ(used, static_cast<int>(kExportCount));

    // Near misses: names without their A or W suffix, and a W on calls that take no text and so
    // exist once.
    for (const char* name :
         {"WTInfo", "WTOpen", "WTCloseW", "WTEnableW", "WTMgrOpenW", "WTMgrConfigReplace",
          "WTMgrPacketHook", "WTMgrConfigReplaceEx", "WTMgrPacketHookEx", "WTMgrDefContextW"})
        EXPECT_EQ(ByName(name), nullptr) << name;
    // Mostly the numbers just outside each run of assigned ordinals, from 19 below the first to
    // 1204 above the last, where a slip in the export definitions would show.
    for (WORD ordinal : {1,   19,  25,  39,  42,  67,   79,   86,   99,   102,  119,  123,  139,
                         141, 179, 186, 199, 207, 1019, 1022, 1040, 1060, 1063, 1200, 1201, 1204})
        EXPECT_EQ(ByOrdinal(ordinal), nullptr) << ordinal;
}

TEST_F(SmokeTest, ConstantEntryPointsAnswerTheirConstantsWhateverTheArguments) {
    using Ctx2 = BOOL(WINAPI*)(void*, void*);
    using Ctx2Int = BOOL(WINAPI*)(void*, int);
    using Ctx3 = BOOL(WINAPI*)(void*, UINT, void*);
    using PacketsPeek = int(WINAPI*)(void*, int, void*);
    using Data = int(WINAPI*)(void*, UINT, UINT, int, void*, int*);
    using Ctx1 = DWORD(WINAPI*)(void*);
    using Ex = BOOL(WINAPI*)(void*, UINT*, UINT*);

    unsigned char buf[512];
    int n = 0;
    UINT old = 0, now = 0;
    // One set of arguments for all the calls below; each call takes the members that its signature
    // needs.
    struct Args {
        void* ctx;
        void* wnd;
        UINT u;
        int i;
    };
    // From all null to invented handles, extreme numbers and a real buffer passed as the context.
    // A body that followed the context pointer would crash on the second or third set.
    const Args sets[] = {
        {nullptr, nullptr, 0, 0},
        {reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x10), 3, 1},
        {reinterpret_cast<void*>(0xFFFFFFF0u), buf, 0xFFFFFFFFu, -1},
        {buf, nullptr, 100, 0x7FFFFFFF},
    };
    for (const Args& a : sets) {
        // Refilled for every set, so that a write is caught in the round that made it. The
        // patterns differ from the 0 and 1 that the calls return.
        std::memset(buf, 0xEE, sizeof buf);
        n = 0x5A5A5A5A;
        old = now = 0xA5A5A5A5u;
        EXPECT_EQ(Get<Ctx2Int>("WTOverlap")(a.ctx, a.i), 1);
        EXPECT_EQ(Get<Ctx2>("WTConfig")(a.ctx, a.wnd), 1);
        EXPECT_EQ(Get<Ctx2>("WTGetA")(a.ctx, buf), 1);
        EXPECT_EQ(Get<Ctx2>("WTSetA")(a.ctx, buf), 1);
        EXPECT_EQ(Get<Ctx3>("WTExtGet")(a.ctx, a.u, buf), 0);  // no extensions
        EXPECT_EQ(Get<Ctx3>("WTExtSet")(a.ctx, a.u, buf), 0);
        EXPECT_EQ(Get<Ctx2>("WTSave")(a.ctx, buf), 1);
        EXPECT_EQ(Get<PacketsPeek>("WTPacketsPeek")(a.ctx, a.i, buf), 0);
        // The sum may wrap: with u at 0xFFFFFFFF the end becomes 8, below the beginning, and the
        // answer must still be 0.
        EXPECT_EQ(Get<Data>("WTDataGet")(a.ctx, a.u, a.u + 9, a.i, buf, &n), 0);
        EXPECT_EQ(Get<Data>("WTDataPeek")(a.ctx, a.u, a.u + 9, a.i, buf, &n), 0);
        EXPECT_EQ(Get<Ctx1>("WTQueuePackets")(a.ctx), 0u);
        EXPECT_EQ(static_cast<int>(Get<Ctx1>("WTQueueSizeGet")(a.ctx)), 0);
        EXPECT_EQ(Get<Ctx2Int>("WTQueueSizeSet")(a.ctx, a.i), 0);
        EXPECT_EQ(Get<Ex>("WTQueuePacketsEx")(a.ctx, &old, &now), 0);
        // ASSERT stops at the first changed byte; EXPECT could report the same write up to 512
        // times.
        for (unsigned char b : buf) ASSERT_EQ(b, 0xEE) << "a buffer was written";
        EXPECT_EQ(n, 0x5A5A5A5A);
        EXPECT_EQ(old, 0xA5A5A5A5u);
        EXPECT_EQ(now, 0xA5A5A5A5u);
    }
}

// No manager is offered: every manager call fails, writing nothing, and
// none calls back.
BOOL WINAPI NeverEnumerated(void*, LPARAM) {
    // Records the failure without ending the test, then returns TRUE, which asks an enumerator to
    // go on. It must be WINAPI, since the driver would be the caller.
    ADD_FAILURE() << "WTMgrContextEnum called back";
    return TRUE;
}

template <class F>
F As(FARPROC p) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

// Each manager call once through a pointer of its own type; each returns
// its result widened (a handle as 0 or 1).
std::vector<std::pair<const char*, std::function<long(FARPROC, BYTE*, UINT*)>>> ManagerCalls() {
    using H = void*;
    // Callers must pass at least 128 bytes and four UINTs: the entries hand out b + 32, text + 64
    // and u + 2 as second buffers. The window, manager and hook handles are made up.
    return {
        {"WTMgrOpen",
         [](FARPROC p, BYTE*, UINT*) {
             // A handle is compared with null instead of cast, because long has 32 bits on 64-bit
             // Windows and a cast could cut a nonzero handle down to 0.
             return long(As<H(WINAPI*)(HWND, UINT)>(p)(HWND(0x10), 0x7FF0) != nullptr);
         }},
        {"WTMgrClose",
         [](FARPROC p, BYTE*, UINT*) { return long(As<BOOL(WINAPI*)(H)>(p)(H(0x20))); }},
        {"WTMgrContextEnum",
         [](FARPROC p, BYTE*, UINT*) {
             return long(As<BOOL(WINAPI*)(H, BOOL(WINAPI*)(void*, LPARAM), LPARAM)>(p)(
                 H(0x20), &NeverEnumerated, 7));
         }},
        {"WTMgrContextOwner",
         [](FARPROC p, BYTE*, UINT*) {
             return long(As<H(WINAPI*)(H, H)>(p)(H(0x20), H(0x30)) != nullptr);
         }},
        {"WTMgrDefContext",
         [](FARPROC p, BYTE*, UINT*) {
             return long(As<H(WINAPI*)(H, BOOL)>(p)(H(0x20), TRUE) != nullptr);
         }},
        {"WTMgrDefContextEx",
         [](FARPROC p, BYTE*, UINT*) {
             // The one entry that passes a null manager handle; the others that take a handle get
             // an invented one.
             return long(As<H(WINAPI*)(H, UINT, BOOL)>(p)(nullptr, 0, FALSE) != nullptr);
         }},
        {"WTMgrDeviceConfig",
         [](FARPROC p, BYTE*, UINT*) {
             return long(As<UINT(WINAPI*)(H, UINT, HWND)>(p)(H(0x20), 0, HWND(0x10)));
         }},
        {"WTMgrExt",
         [](FARPROC p, BYTE* b, UINT*) {
             return long(As<BOOL(WINAPI*)(H, UINT, void*)>(p)(H(0x20), 1, b));
         }},
        {"WTMgrCsrEnable",
         [](FARPROC p, BYTE*, UINT*) {
             return long(As<BOOL(WINAPI*)(H, UINT, BOOL)>(p)(H(0x20), 1, TRUE));
         }},
        {"WTMgrCsrButtonMap",
         [](FARPROC p, BYTE* b, UINT*) {
             return long(As<BOOL(WINAPI*)(H, UINT, BYTE*, BYTE*)>(p)(H(0x20), 1, b, b + 32));
         }},
        {"WTMgrCsrPressureBtnMarks",
         [](FARPROC p, BYTE*, UINT*) {
             return long(As<BOOL(WINAPI*)(H, UINT, DWORD, DWORD)>(p)(H(0x20), 1, 5, 9));
         }},
        {"WTMgrCsrPressureResponse",
         [](FARPROC p, BYTE*, UINT* u) {
             return long(As<BOOL(WINAPI*)(H, UINT, UINT*, UINT*)>(p)(H(0x20), 1, u, u + 2));
         }},
        {"WTMgrCsrExt",
         [](FARPROC p, BYTE* b, UINT*) {
             return long(As<BOOL(WINAPI*)(H, UINT, UINT, void*)>(p)(H(0x20), 1, 4, b));
         }},
        {"WTMgrCsrPressureBtnMarksEx",
         [](FARPROC p, BYTE*, UINT* u) {
             return long(As<BOOL(WINAPI*)(H, UINT, UINT*, UINT*)>(p)(H(0x20), 1, u, u + 2));
         }},
        {"WTMgrConfigReplaceExA",
         [](FARPROC p, BYTE* b, UINT*) {
             char* text = reinterpret_cast<char*>(b);
             return long(
                 As<BOOL(WINAPI*)(H, BOOL, char*, char*)>(p)(H(0x20), TRUE, text, text + 64));
         }},
        {"WTMgrConfigReplaceExW",
         [](FARPROC p, BYTE* b, UINT*) {
             char* text = reinterpret_cast<char*>(b);
             // Only the first text is wide in the W form; the second stays char* in both, so the A
             // and W entries differ in one parameter type.
             return long(As<BOOL(WINAPI*)(H, BOOL, wchar_t*, char*)>(p)(
                 H(0x20), TRUE, reinterpret_cast<wchar_t*>(b), text + 64));
         }},
        {"WTMgrPacketHookExA",
         [](FARPROC p, BYTE* b, UINT*) {
             char* text = reinterpret_cast<char*>(b);
             return long(As<H(WINAPI*)(H, int, char*, char*)>(p)(H(0x20), 0, text, text + 64) !=
                         nullptr);
         }},
        {"WTMgrPacketHookExW",
         [](FARPROC p, BYTE* b, UINT*) {
             char* text = reinterpret_cast<char*>(b);
             return long(As<H(WINAPI*)(H, int, wchar_t*, char*)>(p)(
                             H(0x20), 1, reinterpret_cast<wchar_t*>(b), text + 64) != nullptr);
         }},
        {"WTMgrPacketUnhook",
         [](FARPROC p, BYTE*, UINT*) { return long(As<BOOL(WINAPI*)(H)>(p)(H(0x40))); }},
        {"WTMgrPacketHookNext",
         [](FARPROC p, BYTE*, UINT*) {
             return long(As<LRESULT(WINAPI*)(H, int, WPARAM, LPARAM)>(p)(H(0x40), 0, 1, 2));
         }},
    };
}

TEST_F(SmokeTest, ManagerCallsFailWithoutTouchingTheirArguments) {
    const auto calls = ManagerCalls();
    // The 20 manager rows of kExports. Without this, a call left out of the list would go untested
    // unnoticed.
    ASSERT_EQ(calls.size(), 20u);
    BYTE buf[128];
    UINT values[4];
    for (const auto& [name, call] : calls) {
        const FARPROC p = ByName(name);
        ASSERT_NE(p, nullptr) << name;
        // Filled anew before each call, so that a write is put down to the call that made it.
        std::memset(buf, 0xEE, sizeof buf);
        std::memset(values, 0xA5, sizeof values);
        EXPECT_EQ(call(p, buf, values), 0) << name;
        for (BYTE b : buf) ASSERT_EQ(b, 0xEE) << name << " wrote its buffer";
        for (UINT v : values) ASSERT_EQ(v, 0xA5A5A5A5u) << name << " wrote its values";
    }
}

// The calls above go through __stdcall pointers: had the callee not popped
// its arguments, the stack would have drifted. Check that explicitly. x64
// has one calling convention, in which the caller always cleans up.
TEST_F(SmokeTest, EntryPointsPopTheirOwnArguments) {
#if !defined(__i386__)
    GTEST_SKIP() << "no stdcall on x64";
#else
    using Data = int(WINAPI*)(void*, UINT, UINT, int, void*, int*);
    const Data dataGet = Get<Data>("WTDataGet");
    ASSERT_NE(dataGet, nullptr);
    std::uintptr_t before = 0, after = 0;
    asm volatile("movl %%esp, %0" : "=r"(before));
    // Six arguments of 4 bytes are 24 bytes a call. A callee that left them on the stack would
    // shift esp by 24000 over the loop, far too much to miss.
    for (int i = 0; i < 1000; ++i) dataGet(nullptr, 0, 0, 0, nullptr, nullptr);
    asm volatile("movl %%esp, %0" : "=r"(after));
    EXPECT_EQ(before, after);
    // Each manager call pops as many bytes as its signature pushes.
    BYTE buf[128];
    UINT values[4];
    // The signatures differ in length, so each call is measured by itself and a wrong one is
    // reported by name.
    for (const auto& [name, call] : ManagerCalls()) {
        const FARPROC p = ByName(name);
        ASSERT_NE(p, nullptr) << name;
        asm volatile("movl %%esp, %0" : "=r"(before));
        for (int i = 0; i < 100; ++i) call(p, buf, values);
        asm volatile("movl %%esp, %0" : "=r"(after));
        EXPECT_EQ(before, after) << name;
    }
#endif
}

// A plain TEST and not a SmokeTest: the fixture would hold a reference of its own, and FreeLibrary
// in the loop would then never unload the DLL.
TEST(SmokeCycles, HundredLoadsAndUnloadsLeaveNoHandleOrThreadBehind) {
    ASSERT_EQ(GetModuleHandleA(kDll), nullptr) << "still loaded by an earlier test";
    // Keep the system DLLs that the driver imports loaded, as any windowed
    // application does: otherwise they are unloaded and loaded again with
    // it, and Wine's winmm leaves a dozen registry handles behind each time.
    for (const char* system :
         {"kernel32.dll", "user32.dll", "advapi32.dll", "winmm.dll", "msvcrt.dll"})
        ASSERT_NE(LoadLibraryA(system), nullptr) << system;
    // One cycle first, so that what the process builds once is not counted.
    HMODULE m = LoadLibraryA(kDll);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(FreeLibrary(m));

    // Taken after the first cycle and with the system DLLs pinned. Taken earlier, it would count
    // one-time set-up as a leak.
    const int handles = driverdll::HandleCount();
    const int threads = unloadhost::ThreadsOfThisProcess();
    // HandleCount gives 0 and ThreadsOfThisProcess gives -1 when they cannot count. Such a
    // baseline would make the comparisons below meaningless.
    ASSERT_GT(handles, 0);
    ASSERT_GT(threads, 0);
    for (int i = 0; i < 100; ++i) {
        m = LoadLibraryA(kDll);
        ASSERT_NE(m, nullptr) << "load " << i;
        // A load holds the four control events and starts no thread.
        EXPECT_GE(driverdll::HandleCount(), handles + 4) << "load " << i;
        EXPECT_EQ(unloadhost::ThreadsOfThisProcess(), threads) << "load " << i;
        ASSERT_TRUE(FreeLibrary(m));
        // FreeLibrary also succeeds when it merely lowers the reference count. Only a null handle
        // here shows that the DLL went, and that the next round is a real load.
        ASSERT_EQ(GetModuleHandleA(kDll), nullptr) << "unload " << i << " left it loaded";
        // Compared exactly and in every round, so a single leaked handle stops the test at the
        // cycle that leaked it.
        ASSERT_EQ(driverdll::HandleCount(), handles) << "unload " << i;
        ASSERT_EQ(unloadhost::ThreadsOfThisProcess(), threads) << "unload " << i;
    }
    EXPECT_EQ(driverdll::HandleCount(), handles);
    EXPECT_EQ(unloadhost::ThreadsOfThisProcess(), threads);
}

}  // namespace
