// Loads wintab32.dll as an application does (LoadLibraryA, GetProcAddress)
// and compares WTInfoA's classic answers byte for byte with the tables
// written out independently in expected_info.h, and the standard profile's
// context categories field by field with their whole records.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "unit/api/expected_info.h"

namespace {

using InfoFn = UINT(WINAPI*)(UINT, UINT, LPVOID);
using PacketsGetFn = int(WINAPI*)(void*, int, LPVOID);
using PacketFn = BOOL(WINAPI*)(void*, UINT, LPVOID);

// FARPROC is a generic function pointer; going through void* keeps the
// compiler quiet about the cast to the real signature.
template <class F>
F Proc(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

void* Address(FARPROC p) { return reinterpret_cast<void*>(p); }

constexpr char kKeyPath[] = "Software\\Corvane\\inkSlab";
constexpr unsigned char kSentinel = 0xA5;

// One value of the settings key, as it was, put back when done.
class CSavedValue {
public:
    CSavedValue(HKEY key, const char* name) : m_key(key), m_name(name) {
        DWORD size = sizeof m_old;
        m_had = RegQueryValueExA(key, name, nullptr, &m_type, reinterpret_cast<BYTE*>(m_old),
                                 &size) == ERROR_SUCCESS;
        m_size = size;
    }
    ~CSavedValue() {
        if (m_had)
            RegSetValueExA(m_key, m_name, 0, m_type, reinterpret_cast<const BYTE*>(m_old), m_size);
        else
            RegDeleteValueA(m_key, m_name);
    }
    CSavedValue(const CSavedValue&) = delete;
    CSavedValue& operator=(const CSavedValue&) = delete;

    void Store(const std::string& text) {
        RegSetValueExA(m_key, m_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }

private:
    HKEY m_key;
    const char* m_name;
    bool m_had = false;
    DWORD m_type = 0, m_size = 0;
    char m_old[256] = {};
};

// Stores protocolMode (as the driver's settings keep integers, decimal
// text) and Compatibility, remembering what was there, and puts it back
// afterwards. The mutex is the one the end-to-end clients hold around
// "store settings, load".
class CModeSetting {
public:
    CModeSetting(int mode, const char* compatibility) {
        m_mutex = CreateMutexA(nullptr, FALSE, "inkslab-e2e-settings");
        if (m_mutex) WaitForSingleObject(m_mutex, 60000);
        RegCreateKeyA(HKEY_CURRENT_USER, kKeyPath, &m_key);
        m_mode = std::make_unique<CSavedValue>(m_key, "protocolMode");
        m_compatibility = std::make_unique<CSavedValue>(m_key, "Compatibility");
        m_mode->Store(std::to_string(mode));
        m_compatibility->Store(compatibility);
    }
    ~CModeSetting() {
        m_mode.reset();
        m_compatibility.reset();
        RegCloseKey(m_key);
        if (m_mutex) {
            ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
        }
    }

private:
    HANDLE m_mutex = nullptr;
    HKEY m_key = nullptr;
    std::unique_ptr<CSavedValue> m_mode, m_compatibility;
};

class WintabApiWin32 : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The classic tables are checked, whatever a client that ran before
        // in this prefix left behind (under auto a one-field context query
        // would make the process standard).
        m_mode = std::make_unique<CModeSetting>(GetParam(), "classic");
        m_dll = LoadLibraryA("wintab32.dll");
        ASSERT_NE(m_dll, nullptr) << "wintab32.dll did not load";
        m_info = Proc<InfoFn>(m_dll, "WTInfoA");
        ASSERT_NE(m_info, nullptr);
    }
    void TearDown() override {
        if (m_dll) FreeLibrary(m_dll);
        m_mode.reset();
    }
    FARPROC ByOrdinal(WORD ordinal) { return GetProcAddress(m_dll, MAKEINTRESOURCEA(ordinal)); }

    std::unique_ptr<CModeSetting> m_mode;
    HMODULE m_dll = nullptr;
    InfoFn m_info = nullptr;
};

TEST_P(WintabApiWin32, TheLoadedModuleIsOurs) {
    char id[64] = {};
    ASSERT_EQ(m_info(1, 1, id), 28u);
    EXPECT_STREQ(id, "inkSlab signaturecapture 1.0");
    EXPECT_EQ(reinterpret_cast<void*>(m_info), Address(ByOrdinal(20)));
    EXPECT_EQ(Address(GetProcAddress(m_dll, "WTPacketsGet")), Address(ByOrdinal(23)));
    EXPECT_EQ(Address(GetProcAddress(m_dll, "WTPacket")), Address(ByOrdinal(24)));
}

TEST_P(WintabApiWin32, EveryCategoryAndIndexMatchesTheTablesByteForByte) {
    for (unsigned category : expected::kCategories) {
        for (unsigned index = 0; index <= expected::kMaxIndex; ++index) {
            SCOPED_TRACE("category " + std::to_string(category) + " index " +
                         std::to_string(index));
            const expected::Answer want = expected::Info(GetParam(), category, index);
            std::vector<unsigned char> buf(1100, kSentinel);
            EXPECT_EQ(m_info(category, index, buf.data()), want.returned);
            EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + want.bytes.size()),
                      want.bytes);
            for (std::size_t i = want.bytes.size(); i < buf.size(); ++i)
                ASSERT_EQ(buf[i], kSentinel) << "byte " << i << " written";
            EXPECT_EQ(m_info(category, index, nullptr), 1000u);
        }
    }
}

TEST_P(WintabApiWin32, NoPacketsBeforeAContextIsOpened) {
    auto get = Proc<PacketsGetFn>(m_dll, "WTPacketsGet");
    auto one = Proc<PacketFn>(m_dll, "WTPacket");
    ASSERT_NE(get, nullptr);
    ASSERT_NE(one, nullptr);
    std::vector<unsigned char> buf(128, kSentinel);
    EXPECT_EQ(get(nullptr, 4, buf.data()), 0);
    EXPECT_EQ(get(nullptr, 4, nullptr), 0);
    EXPECT_EQ(one(nullptr, 1, buf.data()), 0);
    for (unsigned char b : buf) ASSERT_EQ(b, kSentinel);
}

// Mode 0: the large pad; mode 2: the small one; 5: an undefined mode takes
// the large pad's geometry.
INSTANTIATE_TEST_SUITE_P(Modes, WintabApiWin32, ::testing::Values(0, 2, 5));

// The standard profile through the real DLL, in both sizes: a context
// category answers one field at a time (CTX_NAME 1 .. CTX_SYSSENSY 34), A
// and W alike, with nothing written past the field.
TEST(WintabStandardWin32, ContextCategoriesAnswerOneFieldAtATime) {
    CModeSetting settings(1, "standard");
    HMODULE dll = LoadLibraryA("wintab32.dll");
    ASSERT_NE(dll, nullptr);
    auto infoA = Proc<InfoFn>(dll, "WTInfoA");
    auto infoW = Proc<InfoFn>(dll, "WTInfoW");
    ASSERT_TRUE(infoA && infoW);
    struct Field {
        UINT index;
        UINT offset[2];  // in LOGCONTEXTA, in LOGCONTEXTW
        UINT size[2];
    };
    const Field fields[] = {
        {1, {0, 0}, {40, 80}},     // CTX_NAME: 40 char, 40 WCHAR
        {2, {40, 80}, {4, 4}},     // CTX_OPTIONS
        {16, {96, 136}, {4, 4}},   // CTX_INEXTX
        {34, {168, 208}, {4, 4}},  // CTX_SYSSENSY, the last
        {35, {0, 0}, {0, 0}},      // beyond the last: no answer
        {0xFFFF, {0, 0}, {0, 0}},
    };
    for (UINT category : {3u, 4u, 400u, 500u}) {
        std::vector<unsigned char> whole[2] = {std::vector<unsigned char>(172),
                                               std::vector<unsigned char>(212)};
        ASSERT_EQ(infoA(category, 0, whole[0].data()), 172u);
        ASSERT_EQ(infoW(category, 0, whole[1].data()), 212u);
        for (const Field& f : fields) {
            for (int wide : {0, 1}) {
                SCOPED_TRACE("category " + std::to_string(category) + " index " +
                             std::to_string(f.index) + (wide ? " W" : " A"));
                const InfoFn info = wide ? infoW : infoA;
                const UINT size = f.size[wide];
                std::vector<unsigned char> buf(300, kSentinel);
                EXPECT_EQ(info(category, f.index, nullptr), size);
                EXPECT_EQ(info(category, f.index, buf.data()), size);
                const auto field = whole[wide].begin() + f.offset[wide];
                EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + size),
                          std::vector<unsigned char>(field, field + size));
                for (std::size_t i = size; i < buf.size(); ++i)
                    ASSERT_EQ(buf[i], kSentinel) << "byte " << i << " written";
            }
        }
    }
    FreeLibrary(dll);
}

}  // namespace
