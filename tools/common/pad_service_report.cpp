/*
 * Asks the pad service for its state once and words the answer for the tools. AskPadService fills
 * a PadServiceState, and the other functions only read it, so what they say holds for the moment
 * of the query. The port functions separate a port being read from one that is merely held.
 */
#include "common/pad_service_report.h"

#include "platform/platform.h"
#include "service/service_handshake.h"

namespace {

constexpr std::uint32_t kAnswerMs = 2000;

}  // namespace

PadServiceState AskPadService(const std::string& address) {
    PadServiceState state;
    state.address = address;
    if (state.address.empty()) {
        char own[platform::kAddressChars];
        if (platform::PadServiceAddress(own, sizeof own)) state.address = own;
    }
    // With no address the query is skipped and runs stays false. The info and mouse fields carry
    // an answer only when runs is true.
    state.runs = !state.address.empty() && QueryPadService(state.address, &state.info, kAnswerMs,
                                                           &state.mouse, &state.mouseKnown);
    return state;
}

std::string DescribePadService(const PadServiceState& state) {
    if (!state.runs) {
        return "no pad service at " +
               (state.address.empty() ? std::string("this session's address") : state.address) +
               "\n";
    }
    const padwire::Info& info = state.info;
    // The port line as scripts read it from inkslab-pad --query.
    const std::string port = (info.portNumber > 0 ? "COM" + std::to_string(info.portNumber)
                                                  : std::string("none (a script plays)")) +
                             (info.portOpen ? ", read; pad " : ", not read; pad ") +
                             (info.padPresent ? "present" : "gone");
    // The asker is a client itself: it is not counted.
    const std::uint32_t clients = info.clients > 0 ? info.clients - 1 : 0;
    return "inkslab-pad (process " + std::to_string(info.serviceProcessId) + ") serves " +
           state.address + "\n  clients: " + std::to_string(clients) +
           ", contexts: " + std::to_string(info.contexts) + "\n  port: " + port + "\n";
}

int PortReadByService(const PadServiceState& state) {
    // PortOfService checks that the service runs. For a service that holds COM5 without reading
    // it, this gives 0 and PortOfService gives 5.
    return state.info.portOpen ? PortOfService(state) : 0;
}

int PortOfService(const PadServiceState& state) {
    return state.runs && state.info.portNumber > 0 ? state.info.portNumber : 0;
}

std::string ServicePortLine(const PadServiceState& state, const std::string& portName) {
    // The process number comes from the service's answer, so the state must be one where the
    // service runs.
    const std::string process = " (process " + std::to_string(state.info.serviceProcessId) + ")";
    if (!state.info.portOpen)
        return portName + ": busy: held by the pad service" + process +
               ", which closes it a moment after the last context is disabled";
    return portName + ": read by the pad service" + process + "; pad " +
           (state.info.padPresent ? "present" : "gone");
}
