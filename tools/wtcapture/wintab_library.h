// CWintabLibrary: loads a Wintab library at run time and calls it only
// through the entry points it exports, as any Wintab application does. The
// header speaks Wintab's vocabulary and needs no Windows header.
#pragma once

#include <string>

#include "wintab/wintab.h"

class CWintabLibrary {
public:
    CWintabLibrary() = default;
    ~CWintabLibrary();
    CWintabLibrary(const CWintabLibrary&) = delete;
    CWintabLibrary& operator=(const CWintabLibrary&) = delete;

    // Loads the library (LoadLibraryA: a bare name follows the DLL search
    // order, so the copy beside the program wins) and resolves every entry
    // point used below by name. False with Error() set when either fails.
    bool Load(const std::string& path = "wintab32.dll");
    // Unloads the library (FreeLibrary). Safe to call twice.
    void Unload();
    bool IsLoaded() const { return m_module != nullptr; }
    const std::string& Error() const { return m_error; }

    UINT Info(UINT category, UINT index, LPVOID output) const;
    // WTInfoW, looked up on first use (the library need not have it): 0
    // when it is missing.
    UINT InfoW(UINT category, UINT index, LPVOID output);
    HCTX Open(HWND window, LOGCONTEXTA* context, BOOL enable) const;
    // WTOpenW, looked up on first use: null when the library lacks it.
    HCTX OpenW(HWND window, LOGCONTEXTW* context, BOOL enable);
    BOOL Close(HCTX context) const;
    int PacketsGet(HCTX context, int maxPackets, LPVOID packets) const;
    BOOL Packet(HCTX context, UINT serial, LPVOID packet) const;
    BOOL Enable(HCTX context, BOOL enable) const;
    // WTOverlap, looked up on first use: 0 (FALSE) when the library lacks it.
    BOOL Overlap(HCTX context, BOOL toTop);

    // The identification string (WTI_INTERFACE, IFC_WINTABID), empty when
    // the library gives none.
    std::string Identification() const;
    // The file the library was loaded from; empty when none is loaded.
    std::string Path() const;

private:
    using InfoFn = UINT(WINAPI*)(UINT, UINT, LPVOID);
    using OpenFn = HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL);
    using OpenWFn = HCTX(WINAPI*)(HWND, LOGCONTEXTW*, BOOL);
    using CloseFn = BOOL(WINAPI*)(HCTX);
    using PacketsGetFn = int(WINAPI*)(HCTX, int, LPVOID);
    using PacketFn = BOOL(WINAPI*)(HCTX, UINT, LPVOID);
    using EnableFn = BOOL(WINAPI*)(HCTX, BOOL);

    void* m_module = nullptr;
    std::string m_error;
    using OverlapFn = BOOL(WINAPI*)(HCTX, BOOL);

    InfoFn m_info = nullptr;
    InfoFn m_infoW = nullptr;
    OpenFn m_open = nullptr;
    OpenWFn m_openW = nullptr;
    CloseFn m_close = nullptr;
    PacketsGetFn m_packetsGet = nullptr;
    PacketFn m_packet = nullptr;
    EnableFn m_enable = nullptr;
    OverlapFn m_overlap = nullptr;
};
