// pad_probe: a client of the pad service as the DLL is one, for the tests
// that run the service program with real processes. It connects through the
// DLL's own point source (starting the service with --start when none runs),
// opens one enabled context and prints what the service routes to it, one
// line each, until its time is up (--for-ms) or the file --until names
// exists:
//   ready | point CONTEXT X Y WIDTH start|move|end | event cut|gone|back |
//   status CONTEXT BITS | connected N
// --query prints the service's own account (info PID CLIENTS CONTEXTS PORT)
// and ends.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "service/service_handshake.h"
#include "service/service_point_source.h"

namespace {

const char* WhereName(EStrokePoint where) {
    switch (where) {
        case EStrokePoint::kStrokeStart: return "start";
        case EStrokePoint::kStrokeMove: return "move";
        case EStrokePoint::kStrokeEnd: return "end";
    }
    return "?";
}

const char* EventName(EPenEvent event) {
    switch (event) {
        case EPenEvent::kStrokeCut: return "cut";
        case EPenEvent::kPadGone: return "gone";
        case EPenEvent::kPadBack: return "back";
    }
    return "?";
}

class CPrintingSink : public IPointSink {
public:
    explicit CPrintingSink(CServicePointSource*& source) : m_source(source) {}
    void OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) override {
        std::printf("point %llu %d %d %u %s\n",
                    static_cast<unsigned long long>(m_source->RoutedContext()), point->m_x,
                    point->m_y, static_cast<unsigned>(point->m_width), WhereName(where));
        std::fflush(stdout);
    }
    void OnPenEvent(EPenEvent event) override {
        std::printf("event %s\n", EventName(event));
        std::fflush(stdout);
    }

private:
    CServicePointSource*& m_source;
};

}  // namespace

int main(int argc, char** argv) {
    ServiceSourceSettings settings;
    std::uint64_t context = 1;
    long forMs = 10000;
    bool query = false;
    std::string until;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--address" && i + 1 < argc) {
            settings.address = argv[++i];
        } else if (arg == "--context" && i + 1 < argc) {
            context = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--for-ms" && i + 1 < argc) {
            forMs = std::atol(argv[++i]);
        } else if (arg == "--until" && i + 1 < argc) {
            until = argv[++i];
        } else if (arg == "--query") {
            query = true;
        } else if (arg == "--start") {
            // Everything after it is the service's command line.
            for (++i; i < argc; ++i) settings.serviceCommand.push_back(argv[i]);
        } else {
            std::fprintf(stderr, "pad_probe: bad argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (query) {
        padwire::Info info;
        if (!QueryPadService(settings.address, &info, 2000)) {
            std::puts("no service");
            return 1;
        }
        std::printf("info %u %u %u %d\n", info.serviceProcessId, info.clients, info.contexts,
                    info.portOpen ? 1 : 0);
        return 0;
    }
    CServicePointSource* self = nullptr;
    CPrintingSink sink(self);
    CServicePointSource source(settings);
    self = &source;
    source.OnContextStatus([](std::uint64_t c, std::uint32_t bits) {
        std::printf("status %llu %u\n", static_cast<unsigned long long>(c), bits);
        std::fflush(stdout);
    });
    if (source.Start(&sink) != IPointSource::EStart::kStarted) {
        std::puts("no service");
        return 1;
    }
    padwire::ContextRecord record;
    record.context = context;
    record.inExtX = 4075;
    record.inExtY = 2415;
    record.enabled = true;
    source.OpenContext(record);
    std::puts("ready");
    std::fflush(stdout);
    int connections = 1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < end &&
           (until.empty() || !std::filesystem::exists(until, ec))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (source.Connections() != connections) {
            connections = source.Connections();
            std::printf("connected %d\n", connections);
            std::fflush(stdout);
        }
    }
    source.End();
    return 0;
}
