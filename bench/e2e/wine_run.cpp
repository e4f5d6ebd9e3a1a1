// The runs under Wine: this program is the pad (a pseudo-terminal that the
// prefix maps to a COM port) and the observer (the Linux view of the Win32
// client's threads); e2e_bench_client.exe loads the real wintab32.dll and
// records what it receives. The two meet through files in a sync folder:
// the client says "ready" (library loaded, window made) and waits for "go",
// so that its threads can be listed before WTOpenA adds the worker; it says
// "opened" after WTOpenA; this side says "streamed" and "stop".
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "acquisition/serial_link.h"
#include "bench_run.h"
#include "pad_line.h"

// Plays pad bytes into a pseudo-terminal while Win32 clients run under Wine, then turns what they
// recorded and the CPU they used into outcome structs. A run opens the pad line, links its slave
// end to a COM port, starts the clients and steps them through empty files in a sync folder:
// "ready", "go", "opened", then "streamed" or "stop" where the scenario needs one. Thread lists
// and CPU readings are taken at fixed points between those steps, so their order is part of the
// measurement. A client's record is read after it exits, because the client writes it last.
// Failures come back as text in the outcome's error field, and a client left running is killed
// when its CClientRun is destroyed.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The pad waits the driver's port open time and a margin before it sends,
// since the driver discards what the port received before.
int OpenMs(int mode) { return static_cast<int>(PortOpenMs(mode)); }
constexpr int kOpenMarginMs = 400;
// Bounds one wait for a sync file or for an exit, not a whole run, which chains several such
// waits.
constexpr int kWaitMs = 60000;

// Wine maps drive Z: to the Unix root by default, so an absolute path needs just the drive and
// turned slashes: /tmp/w/sync becomes Z:\tmp\w\sync. A relative path is made absolute first, since
// it would otherwise lack the root slash after the drive.
std::string WinPath(const std::string& path) {
    std::string p = "Z:" + fs::absolute(path).string();
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

// Copies this process's environment but drops the three variables set below. Appending them
// without the drop could leave two entries of one name, and which one a program then sees is not
// defined.
std::vector<std::string> WineEnv(const WineSetup& w, const char* overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("WINEPREFIX=", 0) == 0 || s.rfind("WINEDLLOVERRIDES=", 0) == 0 ||
            s.rfind("WINEDEBUG=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("WINEPREFIX=" + fs::absolute(w.prefix).string());
    env.push_back(std::string("WINEDLLOVERRIDES=") + overrides);
    // Silences Wine's own debug channels, so that the last line of a client's log is more likely
    // the client's message, which LastLine quotes in errors.
    env.push_back("WINEDEBUG=-all");
    return env;
}

// Starts argv[0] (searched on PATH) with env; output to logPath. 0 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& logPath) {
    // The pointers borrow the strings of args and env, which must stay unchanged until
    // posix_spawnp returns. Both arrays need the closing null pointer, as for exec.
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is opened on the log first and then duplicated to 2. In the other order stderr
    // would keep this program's own output. O_TRUNC drops the log of an earlier run.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno, so rc is what tells
    // success. The search uses this process's PATH, not the one in env.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Blocks until the program ends and gives its exit code. -1 stands for both a failed start and a
// death by signal, so a caller comparing with 0 catches every failure.
int RunToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& logPath) {
    const pid_t pid = Spawn(args, env, logPath);
    if (pid == 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls without blocking: waitpid gives 0 while the child runs. A true result also reaps the
// child, so it comes once per process; callers note it in m_exited and do not ask again.
bool Exited(pid_t pid, int* status) { return waitpid(pid, status, WNOHANG) == pid; }

// Gives an empty string when the file is missing or has no text. Blank lines are passed over, so a
// trailing newline does not hide the message.
std::string LastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// One client run: its folder, its process, its record.
class CClientRun {
public:
    // Keeps a reference to the setup, which must outlive the run. Two runs alive at the same time
    // need different names, since the name picks the folder that is emptied here.
    CClientRun(const WineSetup& w, const std::string& name) : m_w(w) {
        m_dir = fs::absolute(w.work).string() + "/" + name;
        // Sync files carry their message by existing. A "ready" or "opened" left by an earlier run
        // of this name would satisfy Await at once, before the new client got there.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir + "/sync");
    }
    ~CClientRun() {
        // Once the child has been reaped its pid may belong to another process, so m_exited must
        // keep the kill from happening. The waitpid after the kill leaves no zombie.
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Wine finds COM9 through the link dosdevices/com9 in the prefix. The folder must exist
    // already, which PrepareWine sees to, and the link must be in place before a client opens the
    // port.
    bool MapPort(const std::string& slave, std::string* error) {
        const std::string link =
            fs::absolute(m_w.prefix).string() + "/dosdevices/com" + std::to_string(m_w.com);
        // symlink_status looks at the link itself, not its target. A link to a pseudo-terminal
        // that is gone therefore still counts as a link and can be replaced.
        std::error_code ec;
        // Replace only an old link, never a file someone else put there.
        if (fs::exists(fs::symlink_status(link, ec)) &&
            !fs::is_symlink(fs::symlink_status(link, ec))) {
            *error = link + " exists and is not a symbolic link";
            return false;
        }
        // create_symlink fails on an existing name, so the old link goes first. Removing a missing
        // link is no error, and ec is overwritten by the next call, whose result decides.
        fs::remove(link, ec);
        fs::create_symlink(slave, link, ec);
        if (ec) *error = "cannot map COM" + std::to_string(m_w.com) + ": " + ec.message();
        return !ec;
    }

    // Starts the client with the common options followed by the scenario's own. It does not wait:
    // the caller follows with Await("ready").
    bool Start(const std::vector<std::string>& options, std::string* error) {
        std::vector<std::string> args = {"wine",     m_w.client,
                                         "--sync",   WinPath(m_dir + "/sync"),
                                         "--record", WinPath(m_dir + "/record.txt"),
                                         "--port",   std::to_string(m_w.com)};
        // The service serves every context but an explicitly classic
        // process's, with PadService on, when inkslab-pad.exe lies beside
        // the DLL (as it does in bin/).
        args.insert(args.end(), {"--compatibility", m_w.compatibility, "--pad-service",
                                 m_w.service ? "on" : "off"});
        // The client reads its arguments as name and value pairs and lets a later pair win, so
        // options must hold an even number of strings and can override the ones above.
        args.insert(args.end(), options.begin(), options.end());
        // Taken before the spawn so that it is a lower bound for the client's first counter
        // reading; ClocksAgree depends on that.
        m_startNs = RawNowNs();
        m_pid = Spawn(args, WineEnv(m_w, "wintab32=n"), m_dir + "/client.log");
        if (m_pid == 0) *error = "cannot start wine";
        return m_pid != 0;
    }

    // Waits for the client's file; false (with the reason) if the client
    // ended first or took too long.
    bool Await(const std::string& name, std::string* error) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < end) {
            // The file is looked for before the process, so a client that wrote it and then ended
            // still counts as having answered.
            if (fs::exists(m_dir + "/sync/" + name)) return true;
            int status = 0;
            if (Exited(m_pid, &status)) {
                // The child is reaped now. The flag keeps the destructor from signalling its pid
                // and WaitExit from waiting for it again.
                m_exited = true;
                *error =
                    "the client ended before '" + name + "': " + LastLine(m_dir + "/client.log");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        *error = "timed out waiting for the client's '" + name + "'";
        return false;
    }
    // The file stays empty, because the client tests just for its existence. A message can be
    // given once per run, as nothing removes it afterwards.
    void Say(const std::string& name) { std::ofstream(m_dir + "/sync/" + name).close(); }

    // True when the client ended with code 0 in time. If Await had already reaped the client, the
    // loop is skipped and the result is true without a reason, since Await reported the early end
    // itself.
    bool WaitExit(std::string* error) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        int status = 0;
        while (!m_exited && std::chrono::steady_clock::now() < end) {
            if (Exited(m_pid, &status)) {
                m_exited = true;
                // The client returns 1 after printing its reason to stderr, which Spawn sent to
                // client.log, so the log's last line explains the failure.
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    *error = "the client failed: " + LastLine(m_dir + "/client.log");
                    return false;
                }
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!m_exited) *error = "the client did not end";
        return m_exited;
    }

    pid_t Pid() const { return m_pid; }
    std::uint64_t StartNs() const { return m_startNs; }
    std::string RecordPath() const { return m_dir + "/record.txt"; }

private:
    const WineSetup& m_w;
    std::string m_dir;
    pid_t m_pid = 0;
    // Set as soon as waitpid has reaped the child; from then on m_pid must not be signalled or
    // waited for.
    bool m_exited = false;
    std::uint64_t m_startNs = 0;
};

// The thread WTOpenA added to the client: the acquisition worker.
bool FindWorker(const std::vector<long>& before, const std::vector<long>& after, long* tid,
                std::string* error) {
    // set_difference needs both lists in ascending order. With {100, 101} before and {100, 101,
    // 107} after, the worker is 107. Had 109 appeared as well, the choice would be a guess, so the
    // run is given up.
    std::vector<long> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    if (added.size() != 1) {
        *error = "WTOpenA added " + std::to_string(added.size()) +
                 " threads to the client; cannot tell the worker";
        return false;
    }
    *tid = added[0];
    return true;
}

// The pad service of the prefix (its program's name as Linux sees it).
constexpr char kServiceComm[] = "inkslab-pad.exe";
// Used for the service's end and start and for the port's opening and closing, each with its own
// full limit.
constexpr int kServiceWaitMs = 20000;

// The condition is tested before the clock, so it runs at least once and a condition that already
// holds costs no sleep. It may have side effects, as in AwaitService, which stores the pid it
// finds.
bool AwaitTrue(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A run starts with no service: the one of a run before ends a few seconds
// after its last client, and an in-process run must not share the port.
bool AwaitNoService(const WineSetup& w, std::string* error) {
    // A result of 0 means that no such process was found in this prefix.
    if (AwaitTrue([&] { return FindWineProcess(w.prefix, kServiceComm) == 0; }, kServiceWaitMs))
        return true;
    *error = "a pad service of an earlier run is still running";
    return false;
}

// The service that the first client started.
bool AwaitService(const WineSetup& w, long* pid, std::string* error) {
    // Each poll overwrites *pid, so it holds the service's pid on success and 0 after a time-out.
    if (AwaitTrue([&] { return (*pid = FindWineProcess(w.prefix, kServiceComm)) != 0; },
                  kServiceWaitMs))
        return true;
    *error = "no pad service started";
    return false;
}

// Whether the port is open: Wine's server keeps the descriptor of an open
// serial device (the reading process may hold one too).
bool PortHeld(const WineSetup& w, long reader, const std::string& slave) {
    // The server is looked up on every call. A pid of 0 is never passed to HoldsFile, and either
    // holder is enough, so a false result means that neither was seen with the slave open.
    const long server = FindWineserver(w.prefix);
    return (server != 0 && HoldsFile(server, slave)) || (reader != 0 && HoldsFile(reader, slave));
}

// Clients besides the measured one, each with an enabled context, opened
// before it (so that it is on top and gets the strokes).
class CPeers {
public:
    CPeers(const WineSetup& w, const std::string& name) : m_w(w), m_name(name) {}
    // Covers the early returns of a run. After an explicit Stop the list is empty and this does
    // nothing.
    ~CPeers() { Stop(nullptr); }

    // A peer has its context open before the next one starts, which fixes the order of the
    // contexts. A count of 0 starts none and succeeds.
    bool Start(int count, const std::vector<std::string>& options, std::string* error) {
        for (int i = 0; i < count; ++i) {
            // The run joins the list before it is started, so that Stop and the destructor also
            // deal with a peer that fails halfway.
            m_runs.push_back(
                std::make_unique<CClientRun>(m_w, m_name + "-peer" + std::to_string(i + 1)));
            CClientRun& run = *m_runs.back();
            std::vector<std::string> args = {"--scenario", "idle"};
            args.insert(args.end(), options.begin(), options.end());
            if (!run.Start(args, error) || !run.Await("ready", error)) return false;
            run.Say("go");
            if (!run.Await("opened", error)) return false;
        }
        return true;
    }
    // Every thread of the peers, or (main) their main threads only.
    ThreadCounters Read(bool main = false) const {
        ThreadCounters sum;
        // Starting from true makes the sum over no peers a valid zero, so a run with one client
        // can use the same arithmetic. One unreadable peer makes the whole sum invalid. Switch
        // counts are not summed.
        sum.valid = true;
        for (const auto& run : m_runs) {
            const ThreadCounters c =
                main ? ReadThread(run->Pid(), run->Pid()) : ReadProcess(run->Pid());
            sum.valid = sum.valid && c.valid;
            sum.cpuNs += c.cpuNs;
        }
        return sum;
    }
    bool Stop(std::string* error) {
        bool ok = true;
        // Every peer is told before the first is waited for, so that they shut down side by side
        // instead of one after another.
        for (const auto& run : m_runs) run->Say("stop");
        std::string why;
        // WaitExit stands left of the && so that it runs for the later peers even after one has
        // failed.
        for (const auto& run : m_runs) ok = run->WaitExit(&why) && ok;
        m_runs.clear();
        // An error already present is kept, since it came first and is likelier to be the cause.
        if (!ok && error && error->empty()) *error = "a peer client: " + why;
        return ok;
    }

private:
    const WineSetup& m_w;
    std::string m_name;
    std::vector<std::unique_ptr<CClientRun>> m_runs;
};

// The defaults double as "not recorded": raisedNs stays 0 without a raise, and drained stays false
// without a complete drain line.
struct Record {
    std::uint64_t startNs = 0;
    long rangeX = 0, rangeY = 0;
    std::vector<ClientPacket> packets;
    std::vector<std::pair<std::string, double>> calls;
    bool drained = false;
    long drainPackets = 0;
    double drainSeconds = 0;
    std::uint64_t raisedNs = 0;  // a raise scenario's re-enable returned
};

// The first word of a line names its kind, and a line of an unknown kind is passed over. The order
// of the numbers must match the client's snprintf formats; a change to one side needs the other.
bool ReadRecord(const std::string& path, Record* r, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "the client wrote no record";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "start_ns") {
            s >> r->startNs;
        } else if (kind == "context") {
            s >> r->rangeX >> r->rangeY;
        } else if (kind == "packet") {
            ClientPacket p;
            // Arrival and call time are nanoseconds of the client's counter, with x, y and
            // pressure between them as the context reported them.
            s >> p.arrivalNs >> p.pkX >> p.pkY >> p.pressure >> p.callNs;
            r->packets.push_back(p);
        } else if (kind == "drain") {
            std::uint64_t ns = 0;
            // True if both numbers could be read, so "drain 0 900" is a recorded drain of no
            // packets, which differs from no drain line at all.
            r->drained = static_cast<bool>(s >> r->drainPackets >> ns);
            r->drainSeconds = static_cast<double>(ns) / 1e9;
        } else if (kind == "raised_ns") {
            s >> r->raisedNs;
        } else if (kind == "call") {
            std::string name;
            double ms = 0;
            s >> name >> ms;
            r->calls.push_back({name, ms});
        }
    }
    return true;
}

// The client's counter and this clock must be one clock for the latencies
// to mean anything: its first reading lies between its start and "ready".
bool ClocksAgree(const Record& r, std::uint64_t spawnNs, std::uint64_t readyNs,
                 std::string* error) {
    // The client reads its counter at the start of main and says "ready" later. With a spawn at
    // 5.0 s and "ready" seen at 7.2 s, a first reading of 6.1 s passes, while a counter with
    // another starting point falls outside.
    if (r.startNs >= spawnNs && r.startNs <= readyNs) return true;
    *error = "the client's QueryPerformanceCounter does not follow CLOCK_MONOTONIC_RAW here";
    return false;
}

}  // namespace

// Must succeed before the first run: it makes the work folder and, where needed, the prefix. The
// ec of create_directories is not looked at, so a folder that could not be made shows up in a
// later step.
bool PrepareWine(const WineSetup& w, std::string* error) {
    std::error_code ec;
    fs::create_directories(w.work, ec);
    if (!fs::exists(w.client)) {
        *error = "no client program at " + w.client;
        return false;
    }
    // Both the registry file and the drive folder must be there for the prefix to count as made;
    // then the slow wineboot is skipped.
    if (fs::exists(w.prefix + "/system.reg") && fs::exists(w.prefix + "/dosdevices")) return true;
    fs::create_directories(w.prefix, ec);
    // No Mono or Gecko installers: nothing here needs them.
    const auto env = WineEnv(w, "mscoree,mshtml=");
    // wineserver -w waits until the prefix's server has ended. By then the new registry is on disk
    // and the first run starts from a quiet prefix.
    if (RunToEnd({"wineboot", "-i"}, env, w.work + "/wineboot.log") != 0 ||
        RunToEnd({"wineserver", "-w"}, env, w.work + "/wineboot.log") != 0) {
        *error = "cannot make the Wine prefix " + w.prefix + " (see " + w.work + "/wineboot.log)";
        return false;
    }
    return true;
}

// Ends the prefix's server and with it the Wine processes still running there. The result is
// dropped, as having no server to end is fine too.
void StopWine(const WineSetup& w) {
    RunToEnd({"wineserver", "-k"}, WineEnv(w, "wintab32=n"), w.work + "/wineserver.log");
}

StreamOutcome RunWineStream(const WineSetup& w, const StreamPlan& plan,
                            const std::vector<padsim::EncodedFrame>& frames, std::size_t expected) {
    StreamOutcome o;
    // The client times WTPacketsGet with its performance counter, so the call times include any
    // time it spent waiting, not just CPU time.
    o.callClock = "wall";
    o.clients = w.clients;
    // Locals are destroyed in reverse order, so on an early return the peers and the client are
    // ended before the pad line goes away.
    CPadLine line;
    CClientRun run(w, plan.name);
    CPeers peers(w, plan.name);
    const std::vector<std::string> lineOptions = {"--mode", std::to_string(plan.mode), "--speed",
                                                  std::to_string(plan.speed)};
    std::vector<std::string> options = {"--scenario", "stream", "--packets",
                                        std::to_string(expected)};
    options.insert(options.end(), lineOptions.begin(), lineOptions.end());
    // The chain stops at the first failure, and its order matters: the slave path exists once the
    // line is open, the link must precede any client, and the peers open before the measured
    // client. w.clients counts the measured one, so 3 gives 2 peers.
    if (!AwaitNoService(w, &o.error) || !line.Open(&o.error) ||
        !run.MapPort(line.SlavePath(), &o.error) ||
        !peers.Start(w.clients - 1, lineOptions, &o.error) || !run.Start(options, &o.error) ||
        !run.Await("ready", &o.error))
        return o;
    // Upper bound for the client's first counter reading, checked by ClocksAgree. Await's polling
    // makes it a little late, which does not harm an upper bound.
    const std::uint64_t readyNs = RawNowNs();
    // The client now waits for "go" and has no context yet, so this list lacks the worker. Taken
    // after "go", it could already contain it.
    const std::vector<long> before = ThreadsOf(run.Pid());
    run.Say("go");
    // After the setup, tid is nonzero in an in-process run and service in a run through the
    // service. The readings below use them as that switch.
    long tid = 0;
    long service = 0;
    if (!run.Await("opened", &o.error)) return o;
    if (w.service) {
        // The first client started the service, which opens the port.
        if (!AwaitService(w, &service, &o.error)) return o;
        // With the service, "opened" says that the client has its context, not that another
        // process has the port open, so the port is watched as well.
        if (!AwaitTrue([&] { return PortHeld(w, service, line.SlavePath()); }, kServiceWaitMs)) {
            o.error = "the pad service did not open the port";
            return o;
        }
    } else if (!FindWorker(before, ThreadsOf(run.Pid()), &tid, &o.error)) {
        return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(OpenMs(plan.mode) + kOpenMarginMs));

    const long server = FindWineserver(w.prefix);
    const std::uint64_t server0 = server ? ProcessCpuNs(server) : 0;
    const ThreadCounters client0 = ReadProcess(run.Pid()), peers0 = peers.Read();
    const ThreadCounters main0 = ReadThread(run.Pid(), run.Pid()), peersMain0 = peers.Read(true);
    const ThreadCounters service0 = service ? ReadProcess(service) : ThreadCounters{};
    if (tid) o.workerBefore = ReadThread(run.Pid(), tid);
    // The opening readings lie before this mark and the closing ones before windowEndNs.
    o.windowStartNs = RawNowNs();
    std::string padError;
    // A pad error is held back in padError, because the client must still be told "streamed" and
    // waited for. It goes into the outcome at the end.
    line.Stream(frames, plan.periodNs, &o.writeNs, &padError, plan.usbLatencyMs);
    // The driver's silence pass comes one read time-out after the last byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (tid) o.workerAfter = ReadThread(run.Pid(), tid);
    const ThreadCounters client1 = ReadProcess(run.Pid()), peers1 = peers.Read();
    const ThreadCounters main1 = ReadThread(run.Pid(), run.Pid()), peersMain1 = peers.Read(true);
    const ThreadCounters service1 = service ? ReadProcess(service) : ThreadCounters{};
    o.windowEndNs = RawNowNs();
    if (server) o.serverCpuNs = static_cast<long long>(ProcessCpuNs(server) - server0);
    // A difference is stored when all four readings are valid; otherwise the field keeps its
    // default. If the client goes from 5 to 9 ms and the peers from 10 to 13 ms, the result is 7
    // ms.
    if (client0.valid && client1.valid && peers0.valid && peers1.valid)
        o.clientsCpuNs =
            static_cast<long long>(client1.cpuNs - client0.cpuNs + peers1.cpuNs - peers0.cpuNs);
    if (main0.valid && main1.valid && peersMain0.valid && peersMain1.valid)
        o.clientsMainCpuNs =
            static_cast<long long>(main1.cpuNs - main0.cpuNs + peersMain1.cpuNs - peersMain0.cpuNs);
    if (service0.valid && service1.valid)
        o.serviceCpuNs = static_cast<long long>(service1.cpuNs - service0.cpuNs);
    // These figures are for the measured client alone. Subtracting the main thread's share from
    // the whole leaves the client's other threads.
    if (client0.valid && client1.valid && main0.valid && main1.valid) {
        o.clientSwitches = static_cast<long long>(client1.Switches() - client0.Switches());
        o.clientMainSwitches = static_cast<long long>(main1.Switches() - main0.Switches());
        o.clientMainCpuNs = static_cast<long long>(main1.cpuNs - main0.cpuNs);
    }
    // Sent after the closing readings, since the client may close its context and exit as soon as
    // its packets are in, taking its threads with it.
    run.Say("streamed");
    Record r;
    // The record exists once the client has ended. The peers are stopped last, so their contexts
    // stay open for as long as the measured client runs.
    if (!run.WaitExit(&o.error) || !ReadRecord(run.RecordPath(), &r, &o.error) ||
        !ClocksAgree(r, run.StartNs(), readyNs, &o.error) || !peers.Stop(&o.error))
        return o;
    if (!padError.empty()) o.error = padError;
    o.rangeInX = r.rangeX;
    o.rangeInY = r.rangeY;
    o.packets = std::move(r.packets);
    return o;
}

// Compares the reader's cost while the context is enabled with its cost after a disable, with the
// client still running, and times how long the port stays open in between.
LingerOutcome RunWineLinger(const WineSetup& w, double seconds) {
    LingerOutcome o;
    o.throughService = w.service;
    CPadLine line;
    CClientRun run(w, "linger");
    if (!AwaitNoService(w, &o.error) || !line.Open(&o.error) ||
        !run.MapPort(line.SlavePath(), &o.error) ||
        !run.Start({"--scenario", "linger", "--mode", "0", "--speed", "115200"}, &o.error) ||
        !run.Await("ready", &o.error))
        return o;
    const std::vector<long> before = ThreadsOf(run.Pid());
    run.Say("go");
    long tid = 0;
    long reader = 0;
    if (!run.Await("opened", &o.error)) return o;
    // The setup decides which reader to look for: the service's pid, or the thread that "go" added
    // to the client.
    if (w.service ? !AwaitService(w, &reader, &o.error)
                  : !FindWorker(before, ThreadsOf(run.Pid()), &tid, &o.error))
        return o;
    // In process, the client itself is the one that may hold the port, so PortHeld gets its pid,
    // while tid narrows the CPU readings to the worker.
    if (!w.service) reader = run.Pid();
    if (!AwaitTrue([&] { return PortHeld(w, reader, line.SlavePath()); }, kServiceWaitMs)) {
        o.error = "the port did not open";
        return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(OpenMs(0) + kOpenMarginMs));
    // The reader: the service's every thread, or the in-process worker.
    auto read = [&] { return tid ? ReadThread(run.Pid(), tid) : ReadProcess(reader); };
    const long server = FindWineserver(w.prefix);
    // Measures one quiet stretch. The server is read first and last, outside the reader's two
    // readings, and the length is taken from the clock because a sleep may run over the seconds
    // asked for.
    auto window = [&](ThreadCounters* a, ThreadCounters* b, long long* serverNs, double* s) {
        const std::uint64_t server0 = server ? ProcessCpuNs(server) : 0;
        *a = read();
        const std::uint64_t t0 = RawNowNs();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        *b = read();
        *s = static_cast<double>(RawNowNs() - t0) / 1e9;
        if (server) *serverNs = static_cast<long long>(ProcessCpuNs(server) - server0);
    };
    window(&o.open0, &o.open1, &o.serverOpenCpuNs, &o.openSeconds);
    run.Say("disable");
    if (!run.Await("disabled", &o.error)) return o;
    // The client says "disabled" after WTEnable has returned, so closeMs counts from when that was
    // noticed, not from the start of the call. Both ends are found by polling with sleeps of 2 ms,
    // so differences of a few milliseconds mean little.
    const std::uint64_t disabledNs = RawNowNs();
    if (!AwaitTrue([&] { return !PortHeld(w, reader, line.SlavePath()); }, kServiceWaitMs)) {
        o.error = "the port stayed open after the disable";
        return o;
    }
    o.closeMs = static_cast<double>(RawNowNs() - disabledNs) / 1e6;
    window(&o.closed0, &o.closed1, &o.serverClosedCpuNs, &o.closedSeconds);
    run.Say("stop");
    // A failed exit sets the error, but the readings already taken stay in the outcome.
    run.WaitExit(&o.error);
    return o;
}

// Times how fast a filled packet queue can be emptied. The client counts WT_PACKET messages
// without fetching, and calls WTPacketsGet in batches once the pad is done.
DrainOutcome RunWineDrain(const WineSetup& w, const std::vector<padsim::EncodedFrame>& frames,
                          std::size_t expected) {
    DrainOutcome d;
    CPadLine line;
    CClientRun run(w, "drain");
    // Passed on as --packets, so the client can stop waiting when that many messages have come
    // instead of sitting out its quiet time.
    d.expected = static_cast<long>(expected);
    if (!line.Open(&d.error) || !run.MapPort(line.SlavePath(), &d.error) ||
        !run.Start({"--scenario", "drain", "--mode", "1", "--speed", "115200", "--packets",
                    std::to_string(d.expected)},
                   &d.error) ||
        !run.Await("ready", &d.error))
        return d;
    run.Say("go");
    if (!run.Await("opened", &d.error)) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(OpenMs(1) + kOpenMarginMs));
    std::vector<std::uint64_t> writeNs;
    std::string padError;
    // A period of 0 is passed since arrival times play no part here; the write times are collected
    // but not used.
    line.Stream(frames, 0, &writeNs, &padError);
    run.Say("streamed");
    Record r;
    if (!run.WaitExit(&d.error) || !ReadRecord(run.RecordPath(), &r, &d.error)) return d;
    if (!padError.empty()) d.error = padError;
    // Replaces a pad error, as without the drain line there is no result to report.
    if (!r.drained) d.error = "the client recorded no drain";
    d.packets = r.drainPackets;
    d.seconds = r.drainSeconds;
    return d;
}

// Checks that a stroke stays whole when another client is raised between two strokes, and times
// the switch. It needs the service: its pid is awaited whatever w.service says.
RoutingOutcome RunWineRouting(const WineSetup& w, const StreamPlan& plan, std::size_t strokeFrames,
                              std::size_t liftFrames) {
    RoutingOutcome o;
    // With strokes of 10 frames and a lift of 4 there are 24 frames: the first stroke is 0 to 9,
    // the lift 10 to 13, and the second pen-down is frame 14.
    const std::size_t total = 2 * strokeFrames + liftFrames;
    const auto frames =
        BenchFrames(KindOf(plan.mode), total, 1980, 1180, strokeFrames, strokeFrames + liftFrames);
    const auto expected = ExpectedFor(plan, frames);
    o.expected = static_cast<long>(expected.size());
    // The packets up to the second stroke's pen-down go to the top client;
    // from the pen-down on, to the one raised meanwhile.
    const std::size_t downFrame = strokeFrames + liftFrames;
    // The list's size stands for "not found" and also keeps the loop going. With downFrame 14, a
    // packet completed by frame 14 still belongs to the first share; the first one completed by
    // frame 15 or later starts the second.
    std::size_t firstOfTwo = expected.size();
    for (std::size_t k = 0; k < expected.size() && firstOfTwo == expected.size(); ++k)
        if (expected[k].completedBy > static_cast<long>(downFrame)) firstOfTwo = k;
    CPadLine line;
    CClientRun raised(w, "routing-raised"), top(w, "routing-top");
    const std::vector<std::string> options = {"--packets", std::to_string(expected.size()),
                                              "--mode",    std::to_string(plan.mode),
                                              "--speed",   std::to_string(plan.speed)};
    // Returns once the client's context is open, so calling it for one client and then the other
    // fixes their order.
    auto start = [&](CClientRun& run, const char* scenario) {
        std::vector<std::string> args = {"--scenario", scenario};
        args.insert(args.end(), options.begin(), options.end());
        if (!run.Start(args, &o.error) || !run.Await("ready", &o.error)) return false;
        run.Say("go");
        return run.Await("opened", &o.error);
    };
    long service = 0;
    // The raised one opens first, below; the top one opens after it.
    if (!AwaitNoService(w, &o.error) || !line.Open(&o.error) ||
        !raised.MapPort(line.SlavePath(), &o.error) || !start(raised, "raise") ||
        !start(top, "stream") || !AwaitService(w, &service, &o.error))
        return o;
    if (!AwaitTrue([&] { return PortHeld(w, service, line.SlavePath()); }, kServiceWaitMs)) {
        o.error = "the pad service did not open the port";
        return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(OpenMs(plan.mode) + kOpenMarginMs));
    // The first part includes the lift, so it ends with the pen away and the raise falls between
    // the strokes.
    const std::vector<padsim::EncodedFrame> first(frames.begin(), frames.begin() + downFrame);
    const std::vector<padsim::EncodedFrame> second(frames.begin() + downFrame, frames.end());
    std::vector<std::uint64_t> writeNs, secondNs;
    std::string padError;
    line.Stream(first, plan.periodNs, &writeNs, &padError);
    raised.Say("raise");
    // The second stroke must wait for this answer; sent earlier, its pen-down could reach the
    // service before the raised context was on top.
    if (!raised.Await("raised", &o.error)) return o;
    line.Stream(second, plan.periodNs, &secondNs, &padError);
    // Joined so that an index is again a frame number of the whole sequence: writeNs[downFrame] is
    // the first write of the second part.
    writeNs.insert(writeNs.end(), secondNs.begin(), secondNs.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Both clients were given the full packet count, which neither reaches with just its share.
    // They therefore end by the client's rule of a second and a half without a packet.
    raised.Say("streamed");
    top.Say("streamed");
    Record a, b;
    if (!raised.WaitExit(&o.error) || !top.WaitExit(&o.error) ||
        !ReadRecord(raised.RecordPath(), &a, &o.error) ||
        !ReadRecord(top.RecordPath(), &b, &o.error))
        return o;
    if (!padError.empty()) o.error = padError;
    if (a.raisedNs == 0) o.error = "the raised client recorded no raise";
    o.topGot = static_cast<long>(b.packets.size());
    o.raisedGot = static_cast<long>(a.packets.size());
    o.firstStroke = static_cast<long>(firstOfTwo);
    // Each client got exactly its share, in order (device units compared).
    auto same = [&](const Record& r, std::size_t from, std::size_t count) {
        if (r.packets.size() != count) return false;
        // DeviceX and DeviceY take the coordinate range from a StreamOutcome, so this one carries
        // the range of the record being checked.
        StreamOutcome view;
        view.rangeInX = r.rangeX;
        view.rangeInY = r.rangeY;
        for (std::size_t k = 0; k < count; ++k) {
            const ExpectedPacket& e = expected[from + k];
            if (DeviceX(view, r.packets[k]) != e.x || DeviceY(view, r.packets[k]) != e.y)
                return false;
        }
        return true;
    };
    o.wholeStrokes = same(b, 0, firstOfTwo) && same(a, firstOfTwo, expected.size() - firstOfTwo);
    // The timings need a first packet and a frame that completed it. Without them, or with packets
    // in the wrong share, the figures would describe something else and are left at their
    // defaults.
    if (!o.wholeStrokes || a.packets.empty() || firstOfTwo >= expected.size()) return o;
    // The index of the frame whose write completed the raised client's first packet. Latency is
    // counted from that write, as the packet could not have been made before it.
    const long by = expected[firstOfTwo].completedBy;
    // The times are converted before the subtraction because the unsigned difference would wrap to
    // a huge number if the order were reversed. As doubles it simply becomes negative.
    o.raiseToPenDownMs =
        (static_cast<double>(writeNs[downFrame]) - static_cast<double>(a.raisedNs)) / 1e6;
    o.raiseToFirstPointMs =
        (static_cast<double>(a.packets[0].arrivalNs) - static_cast<double>(a.raisedNs)) / 1e6;
    o.firstPointLatencyUs = (static_cast<double>(a.packets[0].arrivalNs) -
                             static_cast<double>(writeNs[static_cast<std::size_t>(by)])) /
                            1e3;
    return o;
}

// Measures what an open context costs while the pad sends nothing. The worker is looked for among
// the client's own threads, so this is an in-process run.
IdleOutcome RunWineIdle(const WineSetup& w, double seconds) {
    IdleOutcome o;
    CPadLine line;
    CClientRun run(w, "idle");
    if (!line.Open(&o.error) || !run.MapPort(line.SlavePath(), &o.error) ||
        !run.Start({"--scenario", "idle", "--mode", "0", "--speed", "115200"}, &o.error) ||
        !run.Await("ready", &o.error))
        return o;
    const std::vector<long> before = ThreadsOf(run.Pid());
    run.Say("go");
    long tid = 0;
    if (!run.Await("opened", &o.error) || !FindWorker(before, ThreadsOf(run.Pid()), &tid, &o.error))
        return o;
    std::this_thread::sleep_for(std::chrono::milliseconds(OpenMs(0) + kOpenMarginMs));
    const long server = FindWineserver(w.prefix);
    const std::uint64_t server0 = server ? ProcessCpuNs(server) : 0;
    o.before = ReadThread(run.Pid(), tid);
    const std::uint64_t t0 = RawNowNs();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The worker's two readings lie inside the server's two, and the context stays open until
    // "stop", so neither covers the closing.
    o.after = ReadThread(run.Pid(), tid);
    if (server) o.serverCpuNs = static_cast<long long>(ProcessCpuNs(server) - server0);
    o.seconds = static_cast<double>(RawNowNs() - t0) / 1e9;
    run.Say("stop");
    if (!run.WaitExit(&o.error)) return o;
    if (!o.before.valid || !o.after.valid) o.error = "cannot read the worker's counters";
    return o;
}

// After "go" the client times its cycles alone, and the pad sends nothing. The whole run must fit
// WaitExit's limit of 60 s: a cycle pumps messages for about 1.6 s or more, so 36 cycles already
// take over 57 s.
CallTimes RunWineCalls(const WineSetup& w, int cycles) {
    CallTimes t;
    CPadLine line;
    CClientRun run(w, "calls");
    if (!line.Open(&t.error) || !run.MapPort(line.SlavePath(), &t.error) ||
        !run.Start({"--scenario", "calls", "--mode", "0", "--speed", "115200", "--cycles",
                    std::to_string(cycles)},
                   &t.error) ||
        !run.Await("ready", &t.error))
        return t;
    run.Say("go");
    Record r;
    if (!run.WaitExit(&t.error) || !ReadRecord(run.RecordPath(), &r, &t.error)) return t;
    // The client writes the four calls of a cycle in turn, so the same index in the four lists
    // belongs to the same cycle.
    for (const auto& [name, ms] : r.calls) {
        if (name == "open")
            t.openMs.push_back(ms);
        else if (name == "disable")
            t.disableMs.push_back(ms);
        else if (name == "enable")
            t.enableMs.push_back(ms);
        else if (name == "close")
            t.closeMs.push_back(ms);
    }
    // Also the result for a cycle count of 0, where the client ends normally with a record that
    // has no calls.
    if (t.openMs.empty()) t.error = "the client recorded no calls";
    return t;
}
