// The .reg file store under faults: writers at the same time, paths that
// are no plain file, files that may not or cannot be written, files that do
// not read (and the reason given).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "config/key.h"
#include "config/load_settings.h"
#include "core/driver_state.h"
#include "platform/posix/reg_store.h"
#include "support/scratch_dir.h"
#include "support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::CRegFileRegistry;

// Puts the file store in front of awkward files and rival writers, and checks the code it returns,
// the reason in LastError and what is left on disk. Most writes go through SetText, which makes or
// opens the settings key, sets one string and closes the key again, handing back the first code
// that is not 0. A failed call must leave the file as it was. Two tests also install the store as
// the registry, to see how the settings code above it takes the failure.
long SetText(CRegFileRegistry& store, const std::string& name, const std::string& text) {
    platform::RegKey k = nullptr;
    long r = store.CreateKey(kSettingsKeyPath, &k);
    if (r != 0) return r;
    r = store.SetValue(k, name.c_str(), platform::kRegSz,
                       reinterpret_cast<const std::uint8_t*>(text.c_str()),
                       static_cast<std::uint32_t>(text.size() + 1));
    store.CloseKey(k);
    return r;
}

class RegStoreFaults : public ::testing::Test {
protected:
    CScratchDir m_scratch{"store-faults"};
    // Declared after m_scratch and before m_file, as each is built from the one before.
    const fs::path m_dir = m_scratch.Path();
    const fs::path m_file = m_dir / "registry.reg";
};

// Each writer has a store of its own, as two processes would: only the lock
// file keeps one from renaming its copy over the other's change.
TEST_F(RegStoreFaults, WritersAtTheSameTimeLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kEach = 40;
    std::vector<std::thread> writers;
    // One slot for each thread, so the counts need no lock; they are read only after the joins.
    std::vector<int> failures(kWriters, 0);
    // w is captured by value, since the loop changes it while the threads run.
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            CRegFileRegistry store(m_file.string());
            for (int i = 0; i < kEach; ++i)
                if (SetText(store, "v" + std::to_string(w) + "_" + std::to_string(i), "x") != 0)
                    ++failures[w];
        });
    for (auto& t : writers) t.join();
    // A new store reads the outcome from the file, where all 4 * 40 = 160 names must be found.
    CRegFileRegistry store(m_file.string());
    platform::RegKey k = nullptr;
    ASSERT_EQ(store.OpenKey(kSettingsKeyPath, &k), 0);
    int missing = 0;
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(failures[w], 0);
        for (int i = 0; i < kEach; ++i) {
            std::uint32_t size = 0;
            const std::string name = "v" + std::to_string(w) + "_" + std::to_string(i);
            if (store.QueryValue(k, name.c_str(), nullptr, nullptr, &size) != 0) ++missing;
        }
    }
    store.CloseKey(k);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1)
        << "no lock or temporary file is left";
}

struct NotAFile {
    const char* name;
    const char* why;  // in the reason given
};

// Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never ends, so
// the kind of file has to be settled before its content is read. A store that gets this wrong
// would hang here instead of failing.
TEST_F(RegStoreFaults, WhatIsNoRegularFileIsRefusedAtOnceAndLeftAlone) {
    const fs::path fifo = m_dir / "fifo.reg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = m_dir / "folder.reg";
    fs::create_directory(folder);
    const fs::path large = m_dir / "large.reg";
    std::ofstream(large) << "REGEDIT4\n";
    // Grows the file past the limit of 16 MB, so its valid header does not help it.
    fs::resize_file(large, 17 * 1024 * 1024);
    // What counts is the file the link leads to, not the link.
    const fs::path linkToFifo = m_dir / "link.reg";
    fs::create_symlink(fifo, linkToFifo);
    const std::pair<fs::path, const char*> cases[] = {
        {fifo, "FIFO"},       {"/dev/zero", "character device"},
        {folder, "folder"},   {large, "16 MB"},
        {linkToFifo, "FIFO"},
    };
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path.string());
        CRegFileRegistry store(path.string());
        platform::RegKey k = nullptr;
        EXPECT_EQ(store.OpenKey(kSettingsKeyPath, &k), CRegFileRegistry::kIoFailed);
        EXPECT_NE(store.LastError().find(why), std::string::npos) << store.LastError();
        EXPECT_EQ(SetText(store, "PortNr", "COM2"), CRegFileRegistry::kIoFailed);
        EXPECT_NE(store.LastError().find(why), std::string::npos) << store.LastError();
        // Declared after store, so the registry is uninstalled before the store goes.
        CRegistryInstall install(&store);
        DriverState state{};
        LoadSettings(&state);  // the driver's load: defaults
        EXPECT_EQ(state.nPortNumber, 1);
    }
    // A write that renamed a new file into place would have turned these into regular files.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(linkToFifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::file_size(large), 17u * 1024 * 1024);
}

TEST_F(RegStoreFaults, AReadOnlyFileIsNotReplaced) {
    const std::string original = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n";
    std::ofstream(m_file) << original;
    // Renaming a new file over this one needs write permission on the folder only, so the system
    // would not stop it; the store has to heed the file's own mode.
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CRegFileRegistry store(m_file.string());
    EXPECT_EQ(SetText(store, "PortNr", "COM2"), CRegFileRegistry::kAccessDenied);
    EXPECT_NE(store.LastError().find("read-only"), std::string::npos) << store.LastError();
    EXPECT_EQ(ReadFile(m_file), original);
    EXPECT_EQ(fs::status(m_file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(RegStoreFaults, ADanglingLinkGetsItsTargetAndStaysALink) {
    // The first target is relative and lies in a folder that does not exist yet, so the write has
    // to make the folder as well.
    for (const fs::path& target : {fs::path("made/later.reg"), m_dir / "absolute.reg"}) {
        SCOPED_TRACE(target.string());
        const fs::path link = m_dir / "link.reg";
        // The second round uses the same name, and create_symlink fails where something already
        // exists.
        fs::remove(link);
        fs::create_symlink(target, link);
        CRegFileRegistry store(link.string());
        ASSERT_EQ(SetText(store, "PortNr", "COM2"), 0) << store.LastError();
        EXPECT_TRUE(fs::is_symlink(link));
        // A relative target counts from the link's folder, not from the working directory.
        const fs::path real = target.is_absolute() ? target : m_dir / target;
        EXPECT_NE(ReadFile(real).find("\"PortNr\"=\"COM2\""), std::string::npos);
    }
}

TEST_F(RegStoreFaults, AFileThatDoesNotReadSaysWhy) {
    const std::pair<std::string, const char*> cases[] = {
        {"PortNr=COM3\n", "line 1: not a registry file"},
        {std::string("\xFE\xFF\0W", 4), "unsupported encoding: UTF-16 big-endian"},
        {std::string("W\0i\0n\0", 6), "unsupported encoding"},
        {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n\"a\"=dword:xyz\n",
         "line 4: a dword"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(why);
        std::ofstream(m_file, std::ios::binary | std::ios::trunc) << text;
        CRegFileRegistry store(m_file.string());
        // The reason is there before any key has been opened or written.
        EXPECT_NE(store.FileTrouble().find(why), std::string::npos) << store.FileTrouble();
        CRegistryInstall install(&store);
        CKey key;  // makes the key, then opens it
        // The key could not be made, so the write has to fail and not start a new file over the
        // unreadable one.
        EXPECT_FALSE(key.WriteText("PortNr", "COM2"));
        EXPECT_NE(store.LastError().find(why), std::string::npos) << store.LastError();
        EXPECT_EQ(ReadFile(m_file), text);
    }
}

}  // namespace
