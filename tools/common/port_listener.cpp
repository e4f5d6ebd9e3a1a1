#include "common/port_listener.h"

#include <memory>

#include "acquisition/serial_link.h"
#include "core/driver_state.h"
#include "platform/platform.h"

namespace {

// More than any line speed here delivers in a second; a runaway stream
// stops being kept there.
constexpr std::size_t kMaxBytes = std::size_t{64} * 1024;

void Listen(PortListen* job, const std::vector<std::uint32_t>* speeds, std::uint32_t ms) {
    platform::ISerial& serial = platform::Serial();
    platform::IClock& clock = platform::Clock();
    // A COMn through the driver's own naming; another device by its path.
    const std::string name = job->port.number ? job->port.name : job->port.device;
    // The driver's own open: its line settings and read time-out. Protocol
    // mode 0's open sends no break pulses: nothing goes out on the line.
    DriverState line{};
    line.nPortNumber = job->port.number;
    line.nPortSpeed = speeds->front();
    line.nProtocolMode = 0;
    // One reader per port: a port another reader of the pad holds is busy.
    platform::PortLock lock = nullptr;
    if (!serial.TakeLock(name.c_str(), &lock, &job->holder)) {
        job->state = PortListen::EState::Busy;
        job->lockHeld = true;
        return;
    }
    clock.BeginPeriod();
    platform::Port port = OpenNamedPort(name.c_str(), &line);
    if (port == nullptr) {
        serial.ReleaseLock(lock);
        job->state =
            serial.Exists(name.c_str()) ? PortListen::EState::Busy : PortListen::EState::Absent;
        return;
    }
    job->state = PortListen::EState::Open;
    for (std::uint32_t speed : *speeds) {
        if (speed != line.nPortSpeed) {
            platform::LineSettings dcb{};
            dcb.dcbLength = sizeof dcb;
            if (!serial.GetSettings(port, &dcb)) break;
            dcb.baudRate = speed;
            if (!serial.SetSettings(port, dcb)) break;
            line.nPortSpeed = speed;
            (void)serial.PurgeReceive(port);
        }
        PortListen::AtSpeed heard{speed, {}};
        const std::uint32_t start = clock.NowMs();
        while (clock.NowMs() - start < ms) {
            std::uint8_t b = 0;
            std::uint32_t n = 0;
            if (!serial.ReadByte(port, &b, &n)) break;  // the line has gone
            if (n == 1 && heard.bytes.size() < kMaxBytes) heard.bytes.push_back(b);
        }
        job->speeds.push_back(std::move(heard));
    }
    ClosePort(&port);
    serial.ReleaseLock(lock);
}

struct Job {
    PortListen result;
    const std::vector<std::uint32_t>* speeds;
    std::uint32_t ms;
};

unsigned RunJob(void* arg) {
    Job* job = static_cast<Job*>(arg);
    Listen(&job->result, job->speeds, job->ms);
    return 0;
}

}  // namespace

std::vector<PortListen> ListenOnPorts(const std::vector<SystemPort>& ports,
                                      const std::vector<std::uint32_t>& speeds, std::uint32_t ms,
                                      const std::function<void(const PortListen&)>& onDone) {
    if (speeds.empty()) return {};
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<platform::Thread> threads;
    for (const SystemPort& p : ports) {
        jobs.push_back(std::make_unique<Job>(Job{{}, &speeds, ms}));
        jobs.back()->result.port = p;
        platform::Thread t = platform::StartThread(RunJob, jobs.back().get());
        if (t == nullptr) RunJob(jobs.back().get());  // no thread to spare: here, in turn
        threads.push_back(t);
    }
    std::vector<PortListen> results;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (threads[i]) {
            platform::JoinThread(threads[i]);
            platform::CloseThread(threads[i]);
        }
        if (onDone) onDone(jobs[i]->result);
        results.push_back(std::move(jobs[i]->result));
    }
    return results;
}
