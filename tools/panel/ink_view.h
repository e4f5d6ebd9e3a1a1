// CInkView: the test area. A child window that owns the tablet session (the
// context's messages come to it) and shows the ink as it arrives: the
// capture's output rectangle fitted into the window, Y down as the pad is
// written on, each segment as wide as its pressure makes it. The ink is kept
// in a bitmap of the window's size, redrawn from the strokes when the size
// or the strokes change.
#pragma once

#include <windows.h>

#include <map>

#include "panel/tablet_session.h"

class CInkView {
public:
    CInkView() = default;
    ~CInkView();
    CInkView(const CInkView&) = delete;
    CInkView& operator=(const CInkView&) = delete;

    static bool Register(HINSTANCE instance);
    bool Create(HWND parent, int id, HINSTANCE instance);
    HWND Handle() const { return m_window; }
    CTabletSession& Session() { return m_session; }

    // Draws every stroke again (after Clear, a new session, a new DPI).
    void Redraw();

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void MakeBitmap();
    void FreeBitmap();
    void Background();
    POINT ToPixel(const InkPoint& p) const;
    void Segment(const InkPoint& a, const InkPoint& b, RECT* touched);
    HPEN PenOfWidth(int width);

    HWND m_window = nullptr;
    CTabletSession m_session;
    HDC m_memory = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    SIZE m_size{0, 0};
    double m_scale = 1;
    POINT m_origin{0, 0};
    RECT m_paper{0, 0, 0, 0};
    std::map<int, HPEN> m_pens;
};
