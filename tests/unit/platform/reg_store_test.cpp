// The .reg file store: where the file is, what a write does to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/key.h"
#include "config/load_settings.h"
#include "core/driver_state.h"
#include "platform/posix/reg_store.h"
#include "support/scratch_dir.h"
#include "support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::CRegFileRegistry;

// Checks what reads and writes do to the registry file and how its path is found. The tests place
// a file in a scratch folder, use the store directly or install it and go through CKey and
// LoadSettings, then compare the file's text. A key handle stays good from call to call, while the
// content is read from the file as it is at each call. The tests at the end change environment
// variables instead, and put them back through EnvGuard.
class RegStoreTest : public ::testing::Test {
protected:
    CScratchDir m_scratch{"store"};
    const fs::path m_dir = m_scratch.Path();
    // Not const: one test points it at a folder that does not exist yet.
    fs::path m_file = m_dir / "registry.reg";
};

TEST_F(RegStoreTest, AMissingFileIsAnEmptyRegistryAndTheFirstKeyMakesIt) {
    m_file = m_dir / "deeper" / "inkslab" / "registry.reg";
    CRegFileRegistry store(m_file.string());
    platform::RegKey k = nullptr;
    // Opening only looks: neither the file nor its folders may appear because of it.
    EXPECT_EQ(store.OpenKey(kSettingsKeyPath, &k), CRegFileRegistry::kFileNotFound);
    EXPECT_FALSE(fs::exists(m_file));
    {
        CRegistryInstall install(&store);
        CKey key;  // creates the settings key, folders included
        EXPECT_TRUE(key.IsOpen());
    }
    EXPECT_EQ(ReadFile(m_file),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\r\n\r\n");
    // Only the deepest key has a section line, yet its parents can be opened, in any mix of case.
    EXPECT_EQ(store.OpenKey("software\\CORVANE", &k), 0);  // parents exist too
    store.CloseKey(k);
}

TEST_F(RegStoreTest, WritesKeepTheFilesOtherContentAndLeaveNoTemporaryFile) {
    const std::string original =
        "REGEDIT4\n\n; my pad\n[HKEY_LOCAL_MACHINE\\Other]\n\"keep\"=\"me\"\n\n"
        "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n\"PortNr\"=\"COM2\"\n"
        "; the fast line\n\"PortSpeed\"=\"115200\"\n";
    WriteFile(m_file, original);
    CRegFileRegistry store(m_file.string());
    CRegistryInstall install(&store);
    {
        CKey key;
        // The name is found in another case, and the file keeps its own spelling "PortNr".
        EXPECT_EQ(key.WriteText("portnr", "COM5"), 1);
        const BYTE k[] = {1, 2, 3, 4, 5};
        EXPECT_EQ(key.WriteBinary("PadSKey", k, 5), 1);
    }
    // Only the changed line and the added one differ.
    EXPECT_EQ(ReadFile(m_file),
              "REGEDIT4\n\n; my pad\n[HKEY_LOCAL_MACHINE\\Other]\n\"keep\"=\"me\"\n\n"
              "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n\"PortNr\"=\"COM5\"\n"
              "; the fast line\n\"PortSpeed\"=\"115200\"\n\"PadSKey\"=hex:01,02,03,04,05\n");
    int entries = 0;
    for (auto& e : fs::directory_iterator(m_dir)) {
        (void)e;
        ++entries;
    }
    // The registry file alone; a temporary or lock file left behind would make it more.
    EXPECT_EQ(entries, 1);
}

TEST_F(RegStoreTest, AWriteThroughASymbolicLinkKeepsTheLink) {
    const fs::path target = m_dir / "kept-elsewhere.reg";
    // A rename onto the link's own path would replace the link with a plain file, so the write has
    // to land on this target.
    WriteFile(target, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n");
    fs::create_symlink(target, m_file);
    CRegFileRegistry store(m_file.string());
    CRegistryInstall install(&store);
    CKey key;
    EXPECT_EQ(key.WriteText("PortNr", "COM2"), 1);
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_NE(ReadFile(target).find("\"PortNr\"=\"COM2\""), std::string::npos);
}

TEST_F(RegStoreTest, AFileThatDoesNotParseIsReadButNeverRewritten) {
    // The damaged line is the sixth, counting the blank one, and the reason below must name it.
    // The good lines before it are still read.
    const std::string original =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"
        "\"protocolMode\"=\"2\"\n\"ePortNumber\"=\"COM4\"\nthis line is damaged\n";
    WriteFile(m_file, original);
    CRegFileRegistry store(m_file.string());
    CRegistryInstall install(&store);
    DriverState state{};
    LoadSettings(&state);
    EXPECT_EQ(state.nProtocolMode, 2);
    EXPECT_EQ(state.nPortNumber, 4);
    CKey key;
    // 0 means failure here, where a write that worked gives 1. Rewriting could lose the line that
    // was not understood, so setting and deleting are both refused.
    EXPECT_EQ(key.WriteText("ePortNumber", "COM5"), 0);
    EXPECT_NE(store.LastError().find("line 6"), std::string::npos) << store.LastError();
    EXPECT_EQ(key.DeleteValue("ePortNumber"), 0);
    EXPECT_EQ(ReadFile(m_file), original);
}

TEST_F(RegStoreTest, AFileWithoutHeaderGivesDefaultsAndIsNotReplaced) {
    const std::string original = "PortNr=COM3\n";
    WriteFile(m_file, original);
    CRegFileRegistry store(m_file.string());
    CRegistryInstall install(&store);
    DriverState state{};
    LoadSettings(&state);  // the settings key cannot be made: defaults
    EXPECT_EQ(state.nPortNumber, 1);
    EXPECT_EQ(state.nPortSpeed, 115200u);
    // Loading also tries to make the settings key, and that attempt must leave the file alone.
    EXPECT_EQ(ReadFile(m_file), original);
}

TEST_F(RegStoreTest, EachCallSeesTheFileAsItIsNow) {
    CRegFileRegistry store(m_file.string());
    platform::RegKey k = nullptr;
    ASSERT_EQ(store.CreateKey(kSettingsKeyPath, &k), 0);
    // The file changes behind the open handle, and k must still find its key in the new content.
    WriteFile(m_file, "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n\"x\"=\"abc\"\n");
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(store.QueryValue(k, "X", &type, nullptr, &size), 0);
    EXPECT_EQ(size, 4u);
    std::uint8_t small[2];
    size = 2;
    // size goes in as the room in the buffer and comes back as the room needed: "abc" and its zero
    // take 4, and 2 were offered.
    EXPECT_EQ(store.QueryValue(k, "x", &type, small, &size), CRegFileRegistry::kMoreData);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(store.CloseKey(k), 0);
    // A handle can be closed once; after that both closing and reading are refused.
    EXPECT_EQ(store.CloseKey(k), CRegFileRegistry::kInvalidHandle);
    EXPECT_EQ(store.QueryValue(k, "x", &type, nullptr, &size), CRegFileRegistry::kInvalidHandle);
}

TEST_F(RegStoreTest, NamesThatWouldBreakALineAreRefused) {
    CRegFileRegistry store(m_file.string());
    platform::RegKey k = nullptr;
    ASSERT_EQ(store.CreateKey(kSettingsKeyPath, &k), 0);
    const std::uint8_t d[] = {'1', 0};
    // Each value and key takes its own line in the file, so a line break inside a name would split
    // it in two.
    EXPECT_EQ(store.SetValue(k, "a\nb", 1, d, 2), CRegFileRegistry::kInvalidParameter);
    EXPECT_EQ(store.CreateKey("Software\r\nX", &k), CRegFileRegistry::kInvalidParameter);
}

TEST_F(RegStoreTest, AnUnwritableFolderFailsTheWriteWithAReason) {
    CRegFileRegistry store((m_dir / "file-not-dir" / "registry.reg").string());
    // A plain file stands where the path needs a folder. Unlike missing write permission, this
    // stops root as well.
    WriteFile(m_dir / "file-not-dir", "x");
    platform::RegKey k = nullptr;
    EXPECT_EQ(store.CreateKey(kSettingsKeyPath, &k), CRegFileRegistry::kIoFailed);
    EXPECT_FALSE(store.LastError().empty());
}

// Saves one variable and puts it back when it goes out of scope, also after a failed check. An
// empty optional means the variable was not set, which is kept apart from set but empty. The name
// is held as a pointer, so it has to outlive the guard, as the literals used here do.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : m_name(name) {
        // Copied into a string, because a later setenv may overwrite or free what getenv returned.
        if (const char* v = std::getenv(name)) m_old = v;
    }
    ~EnvGuard() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(RegistryFile, FoundThroughTheEnvironment) {
    // All three are saved before the first one is changed.
    EnvGuard a("INKSLAB_REGISTRY"), b("XDG_CONFIG_HOME"), c("HOME");
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("INKSLAB_REGISTRY", "/tmp/r.reg", 1);
    // This variable names the file itself; the other two name folders, to which the rest of the
    // path is added.
    EXPECT_EQ(platform::DefaultRegistryFile(), "/tmp/r.reg");
    unsetenv("INKSLAB_REGISTRY");
    EXPECT_EQ(platform::DefaultRegistryFile(), "/cfg/inkslab/registry.reg");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not an absolute path: ignored
    EXPECT_EQ(platform::DefaultRegistryFile(), "/home/u/.config/inkslab/registry.reg");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::DefaultRegistryFile(), "/home/u/.config/inkslab/registry.reg");
    // Set but empty counts as not set, so the search goes on to the next place.
    setenv("INKSLAB_REGISTRY", "", 1);
    EXPECT_EQ(platform::DefaultRegistryFile(), "/home/u/.config/inkslab/registry.reg");
}

TEST(RegistryFile, TheRealRegistryFollowsInkslabRegistry) {
    EnvGuard g("INKSLAB_REGISTRY");
    fs::path file = UniqueTempFile("real");
    WriteFile(file,
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\r\n"
              "\"protocolMode\"=\"1\"\r\n\"bsPortNumber\"=\"COM8\"\r\n");
    setenv("INKSLAB_REGISTRY", file.c_str(), 1);
    // Null selects the real registry in place of an installed store; the variable already points
    // it at the test's file.
    platform::InstallRegistry(nullptr);
    DriverState state{};
    LoadSettings(&state);
    EXPECT_EQ(state.nProtocolMode, 1);
    // With protocolMode 1 the port comes from bsPortNumber, COM8 giving 8; the damaged file above
    // had mode 2 and took its 4 from ePortNumber.
    EXPECT_EQ(state.nPortNumber, 8);
    fs::remove(file);
}

}  // namespace
