// Loads wintab32.dll as an application does (LoadLibraryA, GetProcAddress)
// and compares WTInfoA's answers byte for byte with the tables written out
// independently in expected_info.h.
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

// Stores protocolMode as the driver's settings keep integers (decimal
// text), remembering what was there, and puts it back afterwards. The mutex
// is the one the end-to-end clients hold around "store settings, load".
class CModeSetting {
public:
    explicit CModeSetting(int mode) {
        m_mutex = CreateMutexA(nullptr, FALSE, "inkslab-e2e-settings");
        if (m_mutex) WaitForSingleObject(m_mutex, 60000);
        RegCreateKeyA(HKEY_CURRENT_USER, kKeyPath, &m_key);
        DWORD type = 0, size = sizeof m_old;
        m_hadOld = RegQueryValueExA(m_key, "protocolMode", nullptr, &type,
                                    reinterpret_cast<BYTE*>(m_old), &size) == ERROR_SUCCESS;
        m_oldType = type;
        m_oldSize = size;
        const std::string text = std::to_string(mode);
        RegSetValueExA(m_key, "protocolMode", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        // The classic tables are checked, as Compatibility=classic gives them
        // (with no setting the queries of the device contexts are evidence).
        RegSetValueExA(m_key, "Compatibility", 0, REG_SZ, reinterpret_cast<const BYTE*>("classic"),
                       8);
    }
    ~CModeSetting() {
        if (m_hadOld)
            RegSetValueExA(m_key, "protocolMode", 0, m_oldType,
                           reinterpret_cast<const BYTE*>(m_old), m_oldSize);
        else
            RegDeleteValueA(m_key, "protocolMode");
        RegDeleteValueA(m_key, "Compatibility");
        RegCloseKey(m_key);
        if (m_mutex) {
            ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
        }
    }

private:
    HANDLE m_mutex = nullptr;
    HKEY m_key = nullptr;
    bool m_hadOld = false;
    DWORD m_oldType = 0, m_oldSize = 0;
    char m_old[256] = {};
};

class WintabApiWin32 : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        m_mode = std::make_unique<CModeSetting>(GetParam());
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

}  // namespace
