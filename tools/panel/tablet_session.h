// CTabletSession: the test area's Wintab client. It loads wintab32.dll as an
// application does (the copy beside the program first, else the system
// folder's: the installed one), opens a context on the view's window through
// the wide entry points (WTInfoW, WTOpenW: the standard profile under the
// default Compatibility), and keeps the pen's packets as strokes, as
// `inkslab capture` keeps them, with the same output rectangle, so that "Save
// as SVG" writes what the capture writes for the same stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HWND__;

struct InkPoint {
    std::int32_t x;  // in the output rectangle, Y down (the pad's top edge is 0)
    std::int32_t y;
    std::uint32_t pressure;
};
using InkStroke = std::vector<InkPoint>;

struct InkArea {
    std::int32_t width;
    std::int32_t height;
};

class CTabletSession {
public:
    CTabletSession();
    ~CTabletSession();
    CTabletSession(const CTabletSession&) = delete;
    CTabletSession& operator=(const CTabletSession&) = delete;

    // Loads the library and opens an enabled context whose messages go to
    // the window. False with *error set; the library is then unloaded.
    bool Open(HWND__* window, std::string* error);
    // Closes the context and unloads the library: a later Open reads the
    // settings again, as every load of the driver does.
    void Close();
    bool IsOpen() const;

    // The Wintab messages the window receives (any base).
    static bool IsWintabMessage(std::uint32_t msg);
    // Handles one; true when it added a point (NewSegment tells which).
    bool OnMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                   std::uint32_t nowMs);
    // The last point added and the one before it in the same stroke; false
    // when the last point began a stroke (a single dot) or ended one.
    bool LastSegment(InkPoint* from, InkPoint* to) const;

    std::vector<InkStroke> Strokes() const;
    // Whether a stroke is under way; a stroke ends when the session closes.
    bool PenDown() const;
    // Every packet kept (until Clear), and those of this session alone.
    std::size_t Packets() const;
    std::size_t SessionPackets() const;
    // Packets in the last second before nowMs.
    std::size_t PacketsPerSecond(std::uint32_t nowMs);
    InkArea Area() const;
    // The full pressure the driver announces (DVC_NPRESSURE): the pen's
    // pressure is drawn as a share of it.
    std::uint32_t PressureMax() const;
    void Clear();

    // The strokes as the capture's SVG; false with *error set.
    bool SaveSvg(const std::string& path, std::string* error) const;

    std::string LibraryPath() const;
    std::string Identification() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
