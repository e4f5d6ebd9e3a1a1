#include "common/pad_service_report.h"

#include "platform/platform.h"
#include "service/service_handshake.h"

namespace {

constexpr std::uint32_t kAnswerMs = 2000;
// A move to a new port waits for the old reading to end: a read time-out,
// or a port open's pauses.
constexpr std::uint32_t kFollowMs = 5000;

std::string OwnAddress() {
    char own[platform::kAddressChars];
    return platform::PadServiceAddress(own, sizeof own) ? std::string(own) : std::string();
}

// The port is open: what the service reads now, or still holds a moment.
bool PortIsOpen(const PadServiceState& state) {
    if (!state.portTold) return true;  // an older service: as its info says
    const EPortState s = state.port.report.state;
    return s == EPortState::kOpening || s == EPortState::kSilent || s == EPortState::kPadAnswers;
}

std::string Holder(std::uint32_t holder) {
    return holder != 0 ? "process " + std::to_string(holder)
                       : std::string("a process that cannot be told");
}

// What follows "port: COMn, " in the description.
std::string PortStanding(const PadServiceState& state) {
    const padwire::Info& info = state.info;
    if (!state.portTold)
        return std::string(info.portOpen ? "read; pad " : "not read; pad ") +
               (info.padPresent ? "present" : "gone");
    const PortReport& r = state.port.report;
    switch (r.state) {
        case EPortState::kClosed: return "not read";
        case EPortState::kNotOpening: return std::string("does not open (") + r.reason.data() + ")";
        case EPortState::kHeld:
            return "held by another reader of the pad (" + Holder(r.holder) + ")";
        case EPortState::kOpening: return "opening";
        case EPortState::kSilent:
        case EPortState::kPadAnswers: break;
    }
    const char* pad = r.state == EPortState::kPadAnswers ? "pad present" : "no pad answers";
    return std::string(info.portOpen ? "read; " : "not read (closing in a moment); ") + pad;
}

}  // namespace

PadServiceState AskPadService(const std::string& address) {
    PadServiceState state;
    state.address = address.empty() ? OwnAddress() : address;
    state.runs = !state.address.empty() &&
                 QueryPadService(state.address, &state.info, kAnswerMs, &state.mouse,
                                 &state.mouseKnown, &state.port, &state.portTold);
    return state;
}

bool TellPadServiceOfNewSettings() {
    const std::string address = OwnAddress();
    return !address.empty() && TellPadServiceSettingsChanged(address, kFollowMs);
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
                             ", " + PortStanding(state);
    // The asker is a client itself: it is not counted.
    const std::uint32_t clients = info.clients > 0 ? info.clients - 1 : 0;
    return "inkslab-pad (process " + std::to_string(info.serviceProcessId) + ") serves " +
           state.address + "\n  clients: " + std::to_string(clients) +
           ", contexts: " + std::to_string(info.contexts) + "\n  port: " + port + "\n";
}

int PortReadByService(const PadServiceState& state) {
    return state.info.portOpen ? PortOfService(state) : 0;
}

int PortOfService(const PadServiceState& state) {
    return state.runs && state.info.portNumber > 0 && PortIsOpen(state) ? state.info.portNumber : 0;
}

std::string ServicePortLine(const PadServiceState& state, const std::string& portName) {
    const std::string process = " (process " + std::to_string(state.info.serviceProcessId) + ")";
    if (!state.info.portOpen)
        return portName + ": busy: held by the pad service" + process +
               ", which closes it a moment after the last context is disabled";
    const char* pad = !state.portTold ? (state.info.padPresent ? "pad present" : "pad gone")
                      : state.port.report.state == EPortState::kPadAnswers ? "pad present"
                                                                           : "no pad answers";
    return portName + ": read by the pad service" + process + "; " + pad;
}
