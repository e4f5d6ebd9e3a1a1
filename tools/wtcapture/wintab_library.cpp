/*
 * Loads a Wintab library and forwards calls to it through function pointers. Load resolves the
 * required entry points and undoes everything if one is missing, while InfoW, OpenW and Overlap
 * look theirs up when first called. The pointers are valid only as long as the module is loaded,
 * so Unload clears them with it. The other forwarding calls do not test their pointer and need a
 * successful Load first.
 */
#include "wintab_library.h"

#include "win32_host.h"

CWintabLibrary::~CWintabLibrary() { Unload(); }

namespace {

// GetProcAddress hands back an untyped address; the entry points have the
// Wintab signatures with the Windows calling convention.
template <typename Fn>
bool Resolve(void* module, const char* name, Fn& out, std::string& error) {
    out = reinterpret_cast<Fn>(host::FindEntryPoint(module, name));
    if (out == nullptr) {
        error = std::string("the library does not export ") + name;
        return false;
    }
    return true;
}

}  // namespace

bool CWintabLibrary::Load(const std::string& path) {
    // Loading again replaces the earlier library, so contexts opened through it must be closed
    // before this.
    Unload();
    m_error.clear();
    m_module = host::LoadModule(path);
    if (m_module == nullptr) {
        m_error = "cannot load " + path + " (" + host::LastErrorText() + ")";
        return false;
    }
    // The chain stops at the first missing name, so the error tells of that one.
    bool ok = Resolve(m_module, "WTInfoA", m_info, m_error) &&
              Resolve(m_module, "WTOpenA", m_open, m_error) &&
              Resolve(m_module, "WTClose", m_close, m_error) &&
              Resolve(m_module, "WTPacketsGet", m_packetsGet, m_error) &&
              Resolve(m_module, "WTPacket", m_packet, m_error) &&
              Resolve(m_module, "WTEnable", m_enable, m_error);
    if (!ok) {
        // Unload leaves m_error alone, so the message outlives the cleanup.
        m_error = path + ": " + m_error;
        Unload();
    }
    return ok;
}

void CWintabLibrary::Unload() {
    if (m_module != nullptr) {
        host::UnloadModule(m_module);
        m_module = nullptr;
    }
    // Also makes the optional entry points be looked up afresh in the next library; a stale
    // pointer would lead into unloaded code.
    m_info = nullptr;
    m_infoW = nullptr;
    m_open = nullptr;
    m_openW = nullptr;
    m_close = nullptr;
    m_packetsGet = nullptr;
    m_packet = nullptr;
    m_enable = nullptr;
    m_overlap = nullptr;
}

UINT CWintabLibrary::Info(UINT category, UINT index, LPVOID output) const {
    return m_info(category, index, output);
}

UINT CWintabLibrary::InfoW(UINT category, UINT index, LPVOID output) {
    // A missing export leaves the pointer null, so the lookup is repeated on each call.
    if (m_infoW == nullptr && m_module != nullptr)
        m_infoW = reinterpret_cast<InfoFn>(host::FindEntryPoint(m_module, "WTInfoW"));
    return m_infoW ? m_infoW(category, index, output) : 0;
}

HCTX CWintabLibrary::Open(HWND window, LOGCONTEXTA* context, BOOL enable) const {
    return m_open(window, context, enable);
}

HCTX CWintabLibrary::OpenW(HWND window, LOGCONTEXTW* context, BOOL enable) {
    if (m_openW == nullptr && m_module != nullptr)
        m_openW = reinterpret_cast<OpenWFn>(host::FindEntryPoint(m_module, "WTOpenW"));
    return m_openW ? m_openW(window, context, enable) : nullptr;
}

BOOL CWintabLibrary::Close(HCTX context) const { return m_close(context); }

int CWintabLibrary::PacketsGet(HCTX context, int maxPackets, LPVOID packets) const {
    return m_packetsGet(context, maxPackets, packets);
}

BOOL CWintabLibrary::Packet(HCTX context, UINT serial, LPVOID packet) const {
    return m_packet(context, serial, packet);
}

BOOL CWintabLibrary::Enable(HCTX context, BOOL enable) const { return m_enable(context, enable); }

BOOL CWintabLibrary::Overlap(HCTX context, BOOL toTop) {
    if (m_overlap == nullptr && m_module != nullptr)
        m_overlap = reinterpret_cast<OverlapFn>(host::FindEntryPoint(m_module, "WTOverlap"));
    return m_overlap ? m_overlap(context, toTop) : 0;
}

std::string CWintabLibrary::Identification() const {
    // A null buffer asks for the size that every answer fits in.
    UINT size = m_info(0, 0, nullptr);
    // A size of zero or an implausibly large one is replaced by 1000 bytes.
    if (size == 0 || size > 4096) {
        size = 1000;
    }
    // The extra zero byte keeps the text terminated even if the library fills the whole size.
    std::string text(size + 1, '\0');
    UINT length = m_info(WTI_INTERFACE, IFC_WINTABID, text.data());
    if (length == 0) {
        return {};
    }
    // The returned length may count the terminator: "ABC" can come back as 4. Cutting at the first
    // zero gives 3 characters.
    text.resize(text.find('\0') == std::string::npos ? length : text.find('\0'));
    return text;
}

std::string CWintabLibrary::Path() const {
    return m_module != nullptr ? host::ModulePath(m_module) : std::string();
}
