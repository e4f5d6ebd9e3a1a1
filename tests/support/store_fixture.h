// Runs a test on each registry store the driver can sit on: the in-memory
// fake and (on Linux) the .reg file store on a file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "config/key.h"
#include "support/fake_registry.h"
#if !defined(_WIN32)
#include "platform/posix/reg_store.h"
#endif

enum class Store { kFake, kRegFile };

// gtest allows letters, digits and underscores in these names, and they must differ between
// parameters.
inline std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::kFake ? "Fake" : "RegFile";
}

// A file name no other test process uses.
inline std::filesystem::path UniqueTempFile(const char* stem) {
    std::random_device rd;
    return std::filesystem::path(::testing::TempDir()) /
           (std::string(stem) + "-" + std::to_string(rd()) + std::to_string(rd()) + ".reg");
}

struct StoredValue {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

// SetUp picks the store by the test parameter and installs it for the code under test. Seed and
// Stored go to that same store directly, so a test can prepare values and check what was written.
class StoreTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override {
#if !defined(_WIN32)
        if (GetParam() == Store::kRegFile) {
            m_file = UniqueTempFile("config");
            m_regFile = std::make_unique<platform::CRegFileRegistry>(m_file.string());
            m_store = m_regFile.get();
        }
#endif
        // Still null for kFake, and on Windows for either parameter.
        if (!m_store) m_store = &m_fake;
        platform::InstallRegistry(m_store);
    }
    void TearDown() override {
        // Uninstalled here because the store dies with the fixture soon after.
        platform::InstallRegistry(nullptr);
        if (!m_file.empty()) std::filesystem::remove(m_file);
    }

    void Seed(const char* name, std::uint32_t type, std::vector<std::uint8_t> data) {
        platform::RegKey k = nullptr;
        // A failed ASSERT_EQ leaves only Seed; the test body goes on with the failure recorded.
        ASSERT_EQ(m_store->CreateKey(kSettingsKeyPath, &k), 0);
        ASSERT_EQ(m_store->SetValue(k, name, type, data.data(), std::uint32_t(data.size())), 0);
        m_store->CloseKey(k);
    }
    void SeedText(const char* name, const std::string& text) {
        std::vector<std::uint8_t> d(text.begin(), text.end());
        // The terminating zero is part of the stored data: "abc" is seeded as 4 bytes.
        d.push_back(0);
        Seed(name, platform::kRegSz, std::move(d));
    }
    // Empty when the key cannot be opened or either query fails.
    std::optional<StoredValue> Stored(const char* name) {
        platform::RegKey k = nullptr;
        if (m_store->OpenKey(kSettingsKeyPath, &k) != 0) return std::nullopt;
        StoredValue v{};
        std::uint32_t size = 0;
        std::optional<StoredValue> result;
        // The first query passes no buffer and asks for the size; the second fills a buffer of
        // that size.
        if (m_store->QueryValue(k, name, &v.type, nullptr, &size) == 0) {
            v.data.resize(size);
            std::uint32_t got = size;
            if (m_store->QueryValue(k, name, &v.type, v.data.data(), &got) == 0) result = v;
        }
        m_store->CloseKey(k);
        return result;
    }

    platform::IRegistry* m_store = nullptr;
    CFakeRegistry m_fake;
#if !defined(_WIN32)
    std::unique_ptr<platform::CRegFileRegistry> m_regFile;
#endif
    std::filesystem::path m_file;
};

#if defined(_WIN32)
#define INKSLAB_STORES ::testing::Values(Store::kFake)
#else
#define INKSLAB_STORES ::testing::Values(Store::kFake, Store::kRegFile)
#endif

inline std::vector<std::uint8_t> Bytes(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// A file that cannot be opened reads as an empty string; binary mode keeps line ends unchanged.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
inline void WriteFile(const std::filesystem::path& p, const std::string& s) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the return.
    std::ofstream(p, std::ios::binary) << s;
}
