// The end-to-end test client: a Wintab application that uses only the
// library's exported entry points. It stores the settings, loads
// wintab32.dll, runs the steps given on its command line, and writes every
// call, message and packet to a record that the test script compares with
// what the pad sent.
//
// usage: e2e_client --record FILE --sync DIR [--set NAME=TEXT]... [--key HEX]
//                   [--out WxH] [--wtpacket] [--installed] [--standard] STEP...
// --wtpacket fetches with WTPacket instead of WTPacketsGet.
// --standard is an application written for Wintab 1.4: a wide call (WTInfoW)
// first, and CXO_MESSAGES in its context, which asks for WT_PACKET.
// --installed takes the driver as an installer left it: the settings as they
// stand (no --set or --key) and the library from the system folder only.
// --system opens the default system context (CXO_SYSTEM, the screen as its
// system rectangle) with the screen as its output, Y down: its packets are
// where the cursor goes.
// steps: open:E  enable:E  close  closehandle:N  unload  ready:NAME  wait:NAME
//        pump:MS  quiet:MS (pump until no message for MS)  overlap:T (WTOverlap)
// A packet's line ends with @ and the time (timeGetTime) it was fetched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "message_window.h"
#include "pad_key.h"
#include "settings_store.h"
#include "win32_host.h"
#include "wintab_library.h"

namespace {

// Every field up to orientation: lcPktData 0x1FFF, 60 bytes (64 in a
// 64-bit program: an 8-byte pkContext, the rest 4-byte fields after it). The
// application's own PACKET, as every Wintab application declares it: the
// test must not take the layout from the driver it checks.
struct FullPacket {
    HCTX pkContext;
    UINT pkStatus;
    DWORD pkTime;
    WTPKT pkChanged;
    UINT pkSerialNumber;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    LONG pkZ;
    UINT pkNormalPressure;
    UINT pkTangentPressure;
    ORIENTATION pkOrientation;
};
static_assert(sizeof(FullPacket) == 56 + sizeof(HCTX), "thirteen fields, orientation last");
constexpr WTPKT kFullPacketData = 0x1FFF;

constexpr std::uint32_t kWaitLimitMs = 60000;

class CRecord {
public:
    explicit CRecord(std::string path) : m_path(std::move(path)) {}

    // Handles appear in the record as h1, h2, ... in the order first seen,
    // so that the record can be compared across runs.
    std::string Name(const void* handle) {
        if (handle == nullptr) {
            return "null";
        }
        auto it = m_names.find(handle);
        if (it == m_names.end()) {
            it = m_names.emplace(handle, "h" + std::to_string(m_names.size() + 1)).first;
        }
        return it->second;
    }

    void Line(const std::string& text) {
        m_text += text;
        m_text += '\n';
    }

    bool Save() const { return host::WriteTextFile(m_path, m_text); }

private:
    std::string m_path;
    std::string m_text;
    std::map<const void*, std::string> m_names;
};

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

std::string MessageName(std::uint32_t msg) {
    switch (msg) {
        case WT_PACKET: return "PACKET";
        case WT_CTXOPEN: return "CTXOPEN";
        case WT_CTXCLOSE: return "CTXCLOSE";
        case WT_PROXIMITY: return "PROXIMITY";
        default: return Hex(msg);
    }
}

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "e2e_client: %s\n", message.c_str());
    std::exit(message.rfind("usage", 0) == 0 ? 2 : 1);
}

std::vector<std::uint8_t> ParseHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    if (text.size() % 2 != 0) {
        Die("usage: --key needs an even number of hex digits");
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        std::string pair = text.substr(i, 2);
        unsigned long b = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0') {
            Die("usage: --key: '" + pair + "' is not a hex byte");
        }
        bytes.push_back(static_cast<std::uint8_t>(b));
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::string recordPath;
    std::string syncDir;
    std::vector<e2e::Setting> settings;
    LONG outX = 10000;
    LONG outY = 10000;
    std::vector<std::string> steps;
    bool useWTPacket = false;
    bool installed = false;
    bool standard = false;
    bool system = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Die("usage: " + arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--record") {
            recordPath = value();
        } else if (arg == "--sync") {
            syncDir = value();
        } else if (arg == "--set") {
            std::string pair = value();
            auto eq = pair.find('=');
            if (eq == std::string::npos || eq == 0) {
                Die("usage: --set needs NAME=TEXT");
            }
            settings.push_back({pair.substr(0, eq), pair.substr(eq + 1), {}});
        } else if (arg == "--key") {
            settings.push_back({"PadSKey", "", e2e::StoredPadKey(ParseHex(value()))});
        } else if (arg == "--out") {
            if (std::sscanf(value().c_str(), "%dx%d", &outX, &outY) != 2 || outX <= 0 ||
                outY <= 0) {
                Die("usage: --out needs WxH");
            }
        } else if (arg == "--wtpacket") {
            useWTPacket = true;
        } else if (arg == "--installed") {
            installed = true;
        } else if (arg == "--standard") {
            standard = true;
        } else if (arg == "--system") {
            system = true;
        } else if (arg.rfind("--", 0) == 0) {
            Die("usage: unknown option " + arg);
        } else {
            steps.push_back(arg);
        }
    }
    if (recordPath.empty() || syncDir.empty()) {
        Die("usage: e2e_client --record FILE --sync DIR [--set NAME=TEXT]... [--key HEX] "
            "[--out WxH] [--wtpacket] [--installed] [--standard] [--system] STEP...");
    }
    if (installed && !settings.empty()) {
        Die("usage: --installed keeps the stored settings: no --set or --key");
    }

    CRecord record(recordPath);
    CWintabLibrary wintab;
    std::string error;
    bool loaded = false;
    if (installed) {
        loaded = wintab.Load(host::SystemDirectory() + "\\wintab32.dll");
    } else {
        e2e::LockSettings();
        if (!e2e::StoreSettings(settings, error)) {
            Die(error);
        }
        loaded = wintab.Load("wintab32.dll");
        // The driver has read its settings; leave the key empty again for
        // whatever loads the library next in this prefix.
        e2e::StoreSettings({}, error);
        e2e::UnlockSettings();
    }
    if (!loaded) {
        Die(wintab.Error());
    }
    if (standard) {
        record.Line("CALL wide " + std::to_string(wintab.InfoW(0, 0, nullptr)));
    }
    record.Line("ID " + wintab.Identification());

    LOGCONTEXTA context = {};
    if (wintab.Info(system ? WTI_DEFSYSCTX : WTI_DEFCONTEXT, 0, &context) != sizeof(LOGCONTEXTA)) {
        Die("no default context");
    }
    context.lcPktData = kFullPacketData;
    if (standard) {
        context.lcOptions |= CXO_MESSAGES;
    }
    context.lcOutOrgX = 0;
    context.lcOutOrgY = 0;
    if (system) {
        context.lcOutOrgX = context.lcSysOrgX;
        context.lcOutOrgY = context.lcSysOrgY;
        outX = context.lcSysExtX;
        outY = -context.lcSysExtY;
    }
    context.lcOutExtX = outX;
    context.lcOutExtY = outY;
    record.Line("CONTEXT " + std::to_string(context.lcInOrgX) + " " +
                std::to_string(context.lcInOrgY) + " " + std::to_string(context.lcInExtX) + " " +
                std::to_string(context.lcInExtY) + " " + std::to_string(outX) + " " +
                std::to_string(outY) + " " + std::to_string(context.lcMsgBase) + " " +
                std::to_string(context.lcStatus));

    HCTX current = nullptr;
    std::vector<HCTX> opened;
    std::uint32_t lastMessageMs = host::NowMs();
    auto onMessage = [&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        lastMessageMs = host::NowMs();
        const void* w = reinterpret_cast<const void*>(wParam);
        const void* l = reinterpret_cast<const void*>(lParam);
        if (msg == WT_PACKET) {
            record.Line("MSG PACKET " + std::to_string(wParam) + " " + record.Name(l));
            FullPacket p;
            int n = 0;
            if (current != nullptr && wintab.IsLoaded()) {
                // WTPacket takes the oldest packet whatever serial is asked.
                n = useWTPacket ? wintab.Packet(current, 7, &p) : wintab.PacketsGet(current, 1, &p);
            }
            if (n != 1) {
                record.Line("PKT none");
                return;
            }
            char text[256];
            std::snprintf(
                text, sizeof text, "PKT %s %u %lu %lu %u %u %s %ld %ld %ld %u %u %d %d %d @%lu",
                record.Name(p.pkContext).c_str(), p.pkStatus, static_cast<unsigned long>(p.pkTime),
                static_cast<unsigned long>(p.pkChanged), p.pkSerialNumber, p.pkCursor,
                Hex(p.pkButtons).c_str(), static_cast<long>(p.pkX), static_cast<long>(p.pkY),
                static_cast<long>(p.pkZ), p.pkNormalPressure, p.pkTangentPressure,
                p.pkOrientation.orAzimuth, p.pkOrientation.orAltitude, p.pkOrientation.orTwist,
                static_cast<unsigned long>(host::NowMs()));
            record.Line(text);
        } else if (msg == WT_PROXIMITY || msg == WT_CTXOPEN || msg == WT_CTXCLOSE) {
            record.Line("MSG " + MessageName(msg) + " " + record.Name(w) + " " +
                        Hex(static_cast<std::uint32_t>(lParam)));
        } else {
            record.Line("MSG " + MessageName(msg) + " " + Hex(static_cast<std::uint32_t>(wParam)) +
                        " " + Hex(static_cast<std::uint32_t>(lParam)));
        }
    };
    CMessageWindow window(onMessage);
    if (!window.Create()) {
        Die(window.Error());
    }

    for (const std::string& step : steps) {
        auto colon = step.find(':');
        std::string verb = step.substr(0, colon);
        std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (verb == "open") {
            HCTX h = wintab.Open(window.Handle(), &context, std::atoi(arg.c_str()));
            if (h != nullptr) {
                current = h;
                opened.push_back(h);
            }
            record.Line("CALL open " + arg + " " + record.Name(h));
        } else if (verb == "overlap") {
            const BOOL rc = wintab.Overlap(current, std::atoi(arg.c_str()));
            record.Line("CALL overlap " + arg + " " + std::to_string(rc));
        } else if (verb == "enable") {
            BOOL rc = wintab.Enable(current, std::atoi(arg.c_str()));
            record.Line("CALL enable " + arg + " " + std::to_string(rc));
        } else if (verb == "close") {
            BOOL rc = wintab.Close(current);
            record.Line("CALL close " + record.Name(current) + " " + std::to_string(rc));
        } else if (verb == "closehandle") {
            // WTClose with an earlier handle (1 = the first one opened).
            std::size_t n = static_cast<std::size_t>(std::atoi(arg.c_str()));
            if (n == 0 || n > opened.size()) {
                Die("usage: closehandle:" + arg + ": no such handle");
            }
            BOOL rc = wintab.Close(opened[n - 1]);
            record.Line("CALL close " + record.Name(opened[n - 1]) + " " + std::to_string(rc));
        } else if (verb == "unload") {
            // FreeLibrary with the context still open: the driver must end
            // its worker without hanging on the loader lock.
            wintab.Unload();
            record.Line("CALL unload");
        } else if (verb == "ready") {
            window.PumpPending();
            if (!record.Save() || !host::WriteTextFile(syncDir + "\\" + arg, "ready\n")) {
                Die("cannot write to " + syncDir);
            }
        } else if (verb == "wait") {
            std::string path = syncDir + "\\" + arg;
            if (!window.PumpUntil([&] { return host::FileExists(path); }, kWaitLimitMs)) {
                record.Line("TIMEOUT " + arg);
                record.Save();
                Die("gave up waiting for " + path);
            }
            window.PumpPending();
        } else if (verb == "quiet") {
            // Until no Wintab message has come for MS milliseconds: the
            // worker has delivered all it had.
            const std::uint32_t quietMs = static_cast<std::uint32_t>(std::atoi(arg.c_str()));
            lastMessageMs = host::NowMs();
            if (!window.PumpUntil([&] { return host::NowMs() - lastMessageMs >= quietMs; },
                                  kWaitLimitMs)) {
                Die("messages kept coming for a minute");
            }
        } else if (verb == "pump") {
            window.PumpUntil(nullptr, static_cast<std::uint32_t>(std::atoi(arg.c_str())));
        } else {
            Die("usage: unknown step " + step);
        }
    }
    window.PumpPending();
    record.Line("END");
    if (!record.Save()) {
        Die("cannot write " + recordPath);
    }
    return 0;
}
