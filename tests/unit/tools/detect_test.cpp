// inkslab detect, run as a user runs it, on pseudo-terminals standing for
// COM1..COM9: padsim in each protocol mode, a silent port, a port another
// program holds, a port carrying noise, two pads at once, and --write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pad.h"
#include "support/quiet_child.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kKey[] = "135a2c7106";

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// padsim streaming on a pty behind a link, until it is stopped.
class CPadsim {
public:
    CPadsim(const fs::path& link, const std::vector<std::string>& args) {
        // A minute or more of strokes; padsim makes its stream before it
        // links the pty, so not much more.
        std::vector<std::string> argv = {PADSIM_BIN, "--symlink", link.string(), "--repeat", "40",
                                         "--hold",   "0"};
        argv.insert(argv.end(), args.begin(), args.end());
        m_pid = StartQuietChild(argv);
        for (int i = 0; i < 1000 && !fs::is_symlink(link); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_linked = fs::is_symlink(link);
    }
    bool Linked() const { return m_linked; }
    ~CPadsim() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    bool m_linked = false;
};

struct Result {
    int code = -1;
    std::string out, err;
};

class DetectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every COM port names a device of the test's own, absent unless a
        // test puts something there; the device folder is the test's too.
        for (int n = 1; n <= 9; ++n)
            m_env += " INKSLAB_COM" + std::to_string(n) + "='" + Link(n).string() + "'";
        fs::create_directories(Dev());
        m_env += " INKSLAB_DEV_DIR='" + Dev().string() + "'";
        // No pad service there: the session's own is not asked.
        m_env += " INKSLAB_PAD_ADDRESS='" + Service().string() + "'";
    }

    fs::path Link(int n) const { return m_dir / ("com" + std::to_string(n)); }
    fs::path Dev() const { return m_dir / "dev"; }
    fs::path Service() const { return m_dir / "pad.sock"; }

    Result Inkslab(const std::string& args) {
        const std::string cmd = "cd '" + m_dir.string() + "' && INKSLAB_REGISTRY='" +
                                (m_dir / "registry.reg").string() + "'" + m_env +
                                " '" INKSLAB_BIN "' " + args + " >out.txt 2>err.txt";
        Result r;
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(m_dir / "out.txt");
        r.err = ReadText(m_dir / "err.txt");
        return r;
    }

    // The line detect printed for COMn.
    static std::string PortLine(const std::string& out, int n) {
        std::stringstream s(out);
        const std::string prefix = "COM" + std::to_string(n) + ": ";
        for (std::string line; std::getline(s, line);)
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        return "(no line for " + prefix + ")";
    }

    CScratchDir m_scratch{"inkslab-detect"};
    const fs::path m_dir = m_scratch.Path();
    std::string m_env;
};

TEST_F(DetectTest, EveryKindOfPortAtOnceAndTwoPads) {
    CPadsim plain(Link(1), {"--mode", "1"});
    CPadsim shortFrames(Link(2), {"--mode", "2"});
    ASSERT_TRUE(plain.Linked() && shortFrames.Linked());
    CPtyPad silent(3, Link(3).string());
    CPtyPad held(4, Link(4).string());
    CPtyPad noisy(5, Link(5).string());
    ASSERT_TRUE(silent.Plug() && held.Plug() && noisy.Plug());
    // Another program holds COM4 as the driver would.
    const int holder = ::open(Link(4).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Random bytes on COM5 all the time (the open discards what came before).
    std::atomic<bool> stop{false};
    std::thread noise([&] {
        std::mt19937 random(7);
        while (!stop) {
            std::vector<std::uint8_t> chunk(64);
            for (auto& b : chunk) b = static_cast<std::uint8_t>(random());
            if (!noisy.Write(chunk)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Result r = Inkslab("detect");
    stop = true;
    noise.join();
    ::close(holder);

    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(PortLine(r.out, 1).rfind("protocol mode 1 (plain long frames) at 115200 bit/s: ", 0),
              0u)
        << r.out;
    EXPECT_EQ(PortLine(r.out, 2).rfind("protocol mode 2 (short frames) at 9600 bit/s: ", 0), 0u)
        << r.out;
    EXPECT_EQ(PortLine(r.out, 3), "silent at 115200 or 9600 bit/s");
    EXPECT_EQ(PortLine(r.out, 4).rfind("busy", 0), 0u) << r.out;
    EXPECT_EQ(PortLine(r.out, 5).rfind("data but no pad frames", 0), 0u) << r.out;
    for (int n = 6; n <= 9; ++n) EXPECT_EQ(PortLine(r.out, n), "absent");

    // Two pads: --write stores only the one named.
    r = Inkslab("detect --write");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("pads on COM1, COM2: name the one to store with --port"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(m_dir / "registry.reg") &&
                 ReadText(m_dir / "registry.reg").find("protocolMode") != std::string::npos);
    r = Inkslab("detect --port COM2 --write");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("COM1"), std::string::npos) << "only COM2 is listened to";
    r = Inkslab("config show");
    EXPECT_NE(r.out.find("nProtocolMode 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nPortNumber 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nPortSpeed 9600\n"), std::string::npos) << r.out;
}

// The stored device key decides what scrambled frames and key frames say.
struct KeyCase {
    const char* mode;
    const char* storedKey;  // null: none stored
    int code;
    const char* line;  // the start of COM7's line
};

TEST_F(DetectTest, ScrambledAndKeyFramesAgainstTheStoredKey) {
    const KeyCase cases[] = {
        {"0", kKey, 0,
         "protocol mode 0 (long frames scrambled with the stored device key) at 115200 bit/s: "},
        {"0", "0000000001", 1, "long frames at 115200 bit/s whose checksums fail"},
        {"0", nullptr, 1, "long frames at 115200 bit/s whose checksums fail"},
        {"3", kKey, 0, "protocol mode 3 (key frames) at 115200 bit/s: "},
        {"3", "0000000001", 0, "protocol mode 3 (key frames) at 115200 bit/s: "},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode + ", stored key " +
                     (c.storedKey ? c.storedKey : "none"));
        fs::remove(m_dir / "registry.reg");
        if (c.storedKey) {
            ASSERT_EQ(Inkslab(std::string("config set-key ") + c.storedKey).code, 0);
        }
        CPadsim pad(Link(7), {"--mode", c.mode, "--key", kKey});
        ASSERT_TRUE(pad.Linked());
        Result r = Inkslab("detect --port COM7 --write");
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        const std::string line = PortLine(r.out, 7);
        EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
        if (std::string(c.mode) == "3") {
            const bool same = std::string(c.storedKey) == kKey;
            EXPECT_NE(line.find(same ? "the pad's key is the stored device key"
                                     : "the pad's key differs from the stored device key"),
                      std::string::npos)
                << line;
        }
        const std::string stored = ReadText(m_dir / "registry.reg");
        if (c.code == 0) {
            EXPECT_NE(stored.find(std::string("\"protocolMode\"=\"") + c.mode + "\""),
                      std::string::npos)
                << stored;
            EXPECT_NE(stored.find("\"PortNr\"=\"COM7\""), std::string::npos) << stored;
            EXPECT_NE(stored.find("\"PortSpeed\"=\"115200\""), std::string::npos) << stored;
        } else {
            EXPECT_EQ(stored.find("protocolMode"), std::string::npos) << stored;
        }
    }
}

// The system's own ports, in a device folder of the test's: a pad behind a
// USB adapter's by-id name (its ttyUSB node the same device), a pad on
// ttyS11 (COM12), a silent ttyACM0. --write gives the adapter a COM number
// in the port map, and the driver's own open finds it through that number.
TEST_F(DetectTest, TheSystemsPortsAndAUsbAdapterByItsIdName) {
    const std::string id = "usb-inkSlab_Pad_0001-if00-port0";
    const fs::path byId = Dev() / "serial" / "by-id";
    fs::create_directories(byId);
    CPadsim adapter(byId / id, {"--mode", "1"});
    CPadsim onCom12(Dev() / "ttyS11", {"--mode", "2"});
    ASSERT_TRUE(adapter.Linked() && onCom12.Linked());
    fs::create_symlink(fs::read_symlink(byId / id), Dev() / "ttyUSB0");
    CPtyPad silent(20, (Dev() / "ttyACM0").string());
    ASSERT_TRUE(silent.Plug());
    ::unsetenv("INKSLAB_COM20");  // found as the device folder's ttyACM0 only

    Result r = Inkslab("detect");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(PortLine(r.out, 12).rfind("protocol mode 2 (short frames) at 9600 bit/s: ", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("\n" + id + ": protocol mode 1 (plain long frames) at 115200 bit/s: "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("ttyUSB0"), std::string::npos) << "the adapter is shown once, by id";
    EXPECT_NE(r.out.find("\nttyACM0: silent at "), std::string::npos) << r.out;
    // The order: COMn by number, then the others.
    EXPECT_LT(r.out.find("COM9: "), r.out.find("COM12: "));
    EXPECT_LT(r.out.find("COM12: "), r.out.find(id));
    EXPECT_LT(r.out.find(id), r.out.find("ttyACM0: "));

    // COM1..COM9 are the test's and COM10 names nothing: the adapter is COM10.
    r = Inkslab("detect --port " + id + " --write");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(id + " is COM10 in the port map: " + (byId / id).string()),
              std::string::npos)
        << r.out;
    const std::string stored = ReadText(m_dir / "registry.reg");
    EXPECT_NE(stored.find("\"bsPortNumber\"=\"COM10\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab\\Ports]"),
              std::string::npos)
        << stored;
    r = Inkslab("config show");
    EXPECT_NE(r.out.find("nPortNumber 10\n"), std::string::npos) << r.out;
    r = Inkslab("detect --port COM10");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(PortLine(r.out, 10).rfind("protocol mode 1 (plain long frames)", 0), 0u) << r.out;
    // Stored again: the same number, no second entry.
    r = Inkslab("detect --port " + (byId / id).string() + " --write");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("bsPortNumber=COM10"), std::string::npos) << r.out;
    const std::string again = ReadText(m_dir / "registry.reg");
    EXPECT_EQ(again.find("COM11"), std::string::npos) << again;
}

TEST_F(DetectTest, NoPadAndBadUsage) {
    Result r = Inkslab("detect --port COM3");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "no pad service at " + Service().string() + "\nCOM3: absent\n");
    EXPECT_EQ(r.err, "inkslab detect: no pad found\n");
    // The settings' port name names no port: said, as the driver opens none.
    std::ofstream(m_dir / "registry.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"
           "\"protocolMode\"=\"1\"\n\"bsPortNumber\"=\"COM0\"\n";
    r = Inkslab("detect --port COM3");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("note: the settings' bsPortNumber \"COM0\" is not a port name"),
              std::string::npos)
        << r.err;
    for (const char* bad :
         {"--port COM0", "--port COM257", "--port ttyUSB9", "--port", "--frobnicate", "extra"}) {
        r = Inkslab(std::string("detect ") + bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << bad << ": " << r.err;
        EXPECT_EQ(r.out, "") << bad;
    }
}

}  // namespace
