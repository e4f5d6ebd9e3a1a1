// The port's lock for the session: one holder at a time, whoever asks (a
// second take in the same process is refused too, naming this process),
// free again once given back; names of one port share it, other ports have
// their own. On POSIX it lives in the folder of the session's pad service
// address, leaves no file behind, and a folder others may write to gives
// no lock at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_pad_address.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#endif

namespace {

// The session's address (and so, on POSIX, the lock's folder) of the test's
// own while it lives.
class CLockSession {
public:
    CLockSession() {
#if defined(_WIN32)
        m_names = {"COM201", "com201", "\\\\.\\COM201", "COM202"};
#else
        ::setenv("INKSLAB_PAD_ADDRESS", m_address.c_str(), 1);
        // Two names of one device, and another device.
        const std::filesystem::path dir = std::filesystem::path(m_address.str()).parent_path();
        for (const char* device : {"ttyA", "ttyB"})
            std::ofstream((dir / device).string()).put('\n');
        std::filesystem::create_symlink(dir / "ttyA", dir / "linkA");
        m_names = {(dir / "ttyA").string(), (dir / "linkA").string(), (dir / "." / "ttyA").string(),
                   (dir / "ttyB").string()};
#endif
    }
    ~CLockSession() {
#if !defined(_WIN32)
        ::unsetenv("INKSLAB_PAD_ADDRESS");
#endif
    }
    // Three names of one port, then another port.
    const std::vector<std::string>& Names() const { return m_names; }
    const CTestPadAddress& Address() const { return m_address; }
#if !defined(_WIN32)
    std::size_t LockFiles() const {
        std::size_t n = 0;
        const auto dir = std::filesystem::path(m_address.str()).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            n += entry.path().extension() == ".lock";
        return n;
    }
#endif

private:
    CTestPadAddress m_address;
    std::vector<std::string> m_names;
};

TEST(PortLock, OneHolderAtATimeForEveryNameOfThePort) {
    CLockSession session;
    const std::vector<std::string>& names = session.Names();
    platform::PortLock first = nullptr;
    std::uint32_t holder = 99;
    ASSERT_TRUE(platform::TakePortLock(names[0].c_str(), &first, &holder));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(holder, 0u);
    for (std::size_t i = 0; i < 3; ++i) {
        platform::PortLock again = nullptr;
        holder = 0;
        EXPECT_FALSE(platform::TakePortLock(names[i].c_str(), &again, &holder)) << names[i];
        EXPECT_EQ(again, nullptr) << names[i];
        EXPECT_EQ(holder, platform::CurrentProcessId()) << names[i];
    }
    // Another port has a lock of its own.
    platform::PortLock other = nullptr;
    ASSERT_TRUE(platform::TakePortLock(names[3].c_str(), &other, &holder));
    EXPECT_NE(other, nullptr);
    platform::ReleasePortLock(other);

    platform::ReleasePortLock(first);
    platform::PortLock next = nullptr;
    ASSERT_TRUE(platform::TakePortLock(names[1].c_str(), &next, &holder));
    EXPECT_NE(next, nullptr);
    platform::ReleasePortLock(next);
    platform::ReleasePortLock(nullptr);  // nothing to give back
#if !defined(_WIN32)
    EXPECT_EQ(session.LockFiles(), 0u);  // none stays behind
#endif
}

#if !defined(_WIN32)
TEST(PortLock, AFolderOthersMayWriteToGivesNoLock) {
    CLockSession session;
    const std::filesystem::path dir = std::filesystem::path(session.Address().str()).parent_path();
    ::chmod(dir.c_str(), 0777);
    platform::PortLock lock = reinterpret_cast<platform::PortLock>(1);
    std::uint32_t holder = 7;
    EXPECT_TRUE(platform::TakePortLock(session.Names()[0].c_str(), &lock, &holder));
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(holder, 0u);
    EXPECT_EQ(session.LockFiles(), 0u);
    ::chmod(dir.c_str(), 0700);
}
#endif

}  // namespace
