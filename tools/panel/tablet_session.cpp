#include "panel/tablet_session.h"

#include <algorithm>
#include <deque>

#include "api/wide_context.h"
#include "common/capture_context.h"
#include "common/capture_packet.h"
#include "common/signature_writer.h"
#include "common/stroke_recorder.h"
#include "common/whole_file.h"
#include "wintab/wintab.h"
#include "wtcapture/wintab_library.h"

namespace {

// The capture's output rectangle: `inkslab capture`'s default width.
constexpr LONG kOutputWidth = 2000;
constexpr char kContextName[] = "inkSlab Pad";

InkPoint ToInk(const CapturePacket& p) { return {p.pkX, p.pkY, p.pkNormalPressure}; }

}  // namespace

struct CTabletSession::Impl {
    CWintabLibrary library;
    HCTX context = nullptr;
    UINT base = WT_DEFBASE;
    OutputRect rect{kOutputWidth, 0};
    std::uint32_t pressureMax = 127;
    CStrokeRecorder recorder;
    std::deque<std::uint32_t> recent;  // arrival times of the last second's packets
    std::size_t sessionPackets = 0;    // since the context was opened
    // The newest segment of the stroke under way.
    bool segment = false;
    // These form a line only while the segment flag is true; otherwise they may belong to
    // different strokes.
    InkPoint from{}, to{};
};

CTabletSession::CTabletSession() : m(std::make_unique<Impl>()) {}

// Runs before the Impl is destroyed, so the context is closed while its library is still loaded.
CTabletSession::~CTabletSession() { Close(); }

bool CTabletSession::Open(HWND__* window, std::string* error) {
    Close();
    if (!m->library.Load("wintab32.dll")) {
        *error = m->library.Error();
        return false;
    }
    LOGCONTEXTW wide{};
    // The returned size must match the structure exactly; otherwise its fields can't be relied on.
    if (m->library.InfoW(WTI_DEFCONTEXT, 0, &wide) != sizeof wide) {
        *error = "the driver gives no wide default context (WTInfoW)";
        Close();
        return false;
    }
    // The capture setup works on the narrow structure, so the context is converted, adjusted and
    // copied back into the wide one that gets opened.
    LOGCONTEXTA ctx{};
    ContextFromWide(wide, &ctx);
    if (ctx.lcInExtX <= ctx.lcInOrgX || ctx.lcInExtY <= ctx.lcInOrgY) {
        *error = "the driver gives no usable default context";
        Close();
        return false;
    }
    m->rect = SetUpCaptureContext(&ctx, kContextName, kOutputWidth);
    ContextToWide(ctx, &wide);
    AXIS pressure{};
    // Without a usable pressure axis the former maximum stays, 127 at first.
    if (m->library.InfoW(WTI_DEVICES, DVC_NPRESSURE, &pressure) == sizeof pressure &&
        pressure.axMax > 0)
        m->pressureMax = static_cast<std::uint32_t>(pressure.axMax);
    m->context = m->library.OpenW(window, &wide, 1);
    if (m->context == nullptr) {
        *error = "the driver did not open a context (WTOpenW)";
        Close();
        return false;
    }
    // A zero message base stands for the default base.
    m->base = wide.lcMsgBase != 0 ? wide.lcMsgBase : WT_DEFBASE;
    return true;
}

void CTabletSession::Close() {
    if (m->context != nullptr) {
        m->library.Close(m->context);
        m->context = nullptr;
    }
    m->library.Unload();
    m->recent.clear();
    m->sessionPackets = 0;
    // No pen-up comes for a stroke the reading stopped under: it ends here,
    // and the next packet, of a later load, begins a stroke of its own
    // rather than a line from here to where the pen is by then.
    m->recorder.EndStroke();
    m->segment = false;
}

bool CTabletSession::IsOpen() const { return m->context != nullptr; }

bool CTabletSession::IsWintabMessage(std::uint32_t msg) {
    // Being static, this knows no context's base and accepts a broad span from the default base
    // up; OnMessage makes the exact test.
    return msg >= WT_DEFBASE && msg <= WT_DEFBASE + 0x7FFF;
}

bool CTabletSession::OnMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                               std::uint32_t nowMs) {
    if (m->context == nullptr) return false;
    // A message of a context closed since (an earlier load's, still queued)
    // would take this context's packets out of their order.
    const auto own = reinterpret_cast<std::uintptr_t>(m->context);
    if (msg == m->base + (WT_PROXIMITY - WT_DEFBASE)) {
        if (wParam == own) m->recorder.OnProximity(lParam);
        return false;
    }
    if (msg != m->base + (WT_PACKET - WT_DEFBASE) || static_cast<std::uintptr_t>(lParam) != own)
        return false;
    // One packet per WT_PACKET keeps packets and proximity in the driver's order.
    CapturePacket packet{};
    if (m->library.PacketsGet(m->context, 1, &packet) != 1) return false;
    const bool wasDown = m->recorder.PenDown();
    m->recorder.AddPacket(packet);
    m->segment = wasDown && m->recorder.PenDown();
    m->from = m->to;
    m->to = ToInk(packet);
    ++m->sessionPackets;
    m->recent.push_back(nowMs);
    PacketsPerSecond(nowMs);
    return true;
}

bool CTabletSession::LastSegment(InkPoint* from, InkPoint* to) const {
    if (!m->segment) return false;
    *from = m->from;
    *to = m->to;
    return true;
}

std::vector<InkStroke> CTabletSession::Strokes() const {
    // Copies the whole drawing on each call; LastSegment is the cheap way to draw just the newest
    // piece.
    std::vector<InkStroke> out;
    for (const auto& stroke : m->recorder.Strokes()) {
        InkStroke s;
        for (const auto& p : stroke) s.push_back(ToInk(p));
        out.push_back(std::move(s));
    }
    return out;
}

bool CTabletSession::PenDown() const { return m->recorder.PenDown(); }

std::size_t CTabletSession::Packets() const { return m->recorder.Packets().size(); }

std::size_t CTabletSession::SessionPackets() const { return m->sessionPackets; }

// Drops arrivals older than 1000 ms. The unsigned subtraction survives the clock's wrap: from
// 0xFFFFFF00 to 0x100 is 512 ms, so that packet still counts.
std::size_t CTabletSession::PacketsPerSecond(std::uint32_t nowMs) {
    while (!m->recent.empty() && nowMs - m->recent.front() > 1000) m->recent.pop_front();
    return m->recent.size();
}

InkArea CTabletSession::Area() const { return {m->rect.width, m->rect.height}; }

std::uint32_t CTabletSession::PressureMax() const { return m->pressureMax; }

void CTabletSession::Clear() {
    m->recorder = CStrokeRecorder{};
    // Without this, LastSegment would still offer a line from the discarded strokes.
    m->segment = false;
}

bool CTabletSession::SaveSvg(const std::string& path, std::string* error) const {
    return WriteWholeFile(
        path, SignatureSvg(m->recorder.Strokes(), m->rect, m->recorder.MaxPressure()), error);
}

std::string CTabletSession::LibraryPath() const { return m->library.Path(); }

std::string CTabletSession::Identification() const {
    return m->library.IsLoaded() ? m->library.Identification() : std::string();
}
