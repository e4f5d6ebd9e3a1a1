// CDetectionRunner: "Find my pad" off the window's thread. The detection
// (tools/common) runs on a worker thread; each port's finding and the end
// are handed to callbacks on that thread, which the window turns into
// posted messages, so the window stays responsive while ports are heard.
#pragma once

#include <functional>
#include <vector>

#include "common/pad_detection.h"
#include "platform/platform.h"

class CDetectionRunner {
public:
    using PortDone = std::function<void(const PortFinding&)>;
    using Finished = std::function<void(const std::vector<PortFinding>&)>;

    CDetectionRunner() = default;
    ~CDetectionRunner() { Wait(); }
    CDetectionRunner(const CDetectionRunner&) = delete;
    CDetectionRunner& operator=(const CDetectionRunner&) = delete;

    // Starts listening on the ports (and on the unlisted ones that open).
    // False when a run is still going or no thread can be started.
    bool Start(std::vector<SystemPort> ports, PortDone onPort, Finished onEnd,
               UnlistedPorts unlisted = {});
    bool Running() const { return m_thread != nullptr; }
    // Waits for the run to end (the detection has a bounded listening time).
    void Wait();

    // The port a run found: the one pad; null with none or several.
    static const PortFinding* OnePad(const std::vector<PortFinding>& findings);

private:
    static unsigned Run(void* self);

    platform::Thread m_thread = nullptr;
    std::vector<SystemPort> m_ports;
    UnlistedPorts m_unlisted;
    PortDone m_onPort;
    Finished m_onEnd;
};
