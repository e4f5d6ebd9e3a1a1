/*
 * Draws pen ink into an off-screen bitmap that WM_PAINT only copies to the window. Tablet messages
 * go to the session; when one yields a new segment, that segment is added to the bitmap and just
 * its rectangle is invalidated. A resize or an outside call goes through Redraw, which makes the
 * bitmap, then lays out the paper and scale, then replays the strokes. That order matters, because
 * drawing a segment needs the bitmap, the scale and the paper rectangle. All drawing shares one
 * memory DC and a cache of pens kept by width.
 */
#include "panel/ink_view.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr wchar_t kClassName[] = L"InkSlabInkView";
constexpr COLORREF kInk = RGB(0x10, 0x2a, 0x6b);  // the SVG's stroke colour
constexpr COLORREF kPaper = RGB(0xff, 0xff, 0xff);
constexpr COLORREF kFrame = RGB(0xa0, 0xa0, 0xa0);
constexpr COLORREF kSurround = RGB(0xf0, 0xf0, 0xf0);

// The ink's width on the screen, in pixels, at a pressure: from a hairline
// at the lightest touch to a 70th of the paper's larger side at full
// pressure, in proportion, so that the line swells as the pen presses and
// thins as it lifts.
int PenWidth(const RECT& paper, std::uint32_t pressure, std::uint32_t pressureMax) {
    // On a paper of 700 by 350 pixels the widest line is 10; at half pressure the width is 1 + 9 *
    // 0.5 = 5.5, rounded to 6. The floor of 2 keeps some swell on a very small paper.
    const double widest =
        std::max<double>(2, std::max(paper.right - paper.left, paper.bottom - paper.top) / 70.0);
    // A maximum of 0 is taken as 1, so there is no division by zero; a pressure above the maximum
    // counts as full.
    const double share =
        std::min(1.0, static_cast<double>(pressure) / std::max<std::uint32_t>(pressureMax, 1));
    return std::clamp(static_cast<int>(std::lround(1 + (widest - 1) * share)), 1, 64);
}

}  // namespace

// The memory DC is deleted before the pens, because GDI does not delete a pen that is still
// selected into a DC.
CInkView::~CInkView() {
    m_session.Close();
    FreeBitmap();
    for (auto& [width, pen] : m_pens) DeleteObject(pen);
}

bool CInkView::Register(HINSTANCE instance) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = Proc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_CROSS));
    cls.lpszClassName = kClassName;
    // A class that is already registered counts as success, so a second call does no harm.
    return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Passes this object as the creation parameter, from which Proc ties the window to it while
// CreateWindowExW is still running.
bool CInkView::Create(HWND parent, int id, HINSTANCE instance) {
    m_window =
        CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
    return m_window != nullptr;
}

LRESULT CALLBACK CInkView::Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Set here because further messages, WM_SIZE among them, arrive before CreateWindowExW
        // returns, and OnMessage works on m_window.
        static_cast<CInkView*>(create->lpCreateParams)->m_window = window;
    }
    auto* self = reinterpret_cast<CInkView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->OnMessage(msg, wParam, lParam)
                : DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT CInkView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (CTabletSession::IsWintabMessage(msg)) {
        if (m_session.OnMessage(msg, wParam, lParam, GetTickCount())) {
            InkPoint a{}, b{};
            RECT touched{};
            if (m_session.LastSegment(&a, &b)) {
                Segment(a, b, &touched);
                InvalidateRect(m_window, &touched, FALSE);
            }
        }
        return 0;
    }
    switch (msg) {
        case WM_SIZE: Redraw(); return 0;
        case WM_ERASEBKGND: return 1;  // the bitmap covers the whole window
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(m_window, &ps);
            // Without a bitmap nothing is copied, but BeginPaint and EndPaint still run: they
            // validate the region, and without them WM_PAINT would come again and again.
            if (m_memory)
                BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                       ps.rcPaint.bottom - ps.rcPaint.top, m_memory, ps.rcPaint.left,
                       ps.rcPaint.top, SRCCOPY);
            EndPaint(m_window, &ps);
            return 0;
        }
        case WM_DESTROY:
            // The context's owner goes: close it while the window still exists.
            m_session.Close();
            return 0;
        default: return DefWindowProcW(m_window, msg, wParam, lParam);
    }
}

void CInkView::FreeBitmap() {
    // The DC's first bitmap is put back before the DC goes, since a bitmap still selected into a
    // DC cannot be deleted. The handles are nulled, so a second call does nothing.
    if (m_memory) {
        SelectObject(m_memory, m_oldBitmap);
        DeleteDC(m_memory);
        m_memory = nullptr;
    }
    if (m_bitmap) {
        DeleteObject(m_bitmap);
        m_bitmap = nullptr;
    }
}

void CInkView::MakeBitmap() {
    RECT client{};
    GetClientRect(m_window, &client);
    // A client area with no width or height is taken as 1 pixel, so that there is still a bitmap
    // to draw on.
    const SIZE size{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
    if (m_memory && size.cx == m_size.cx && size.cy == m_size.cy) return;
    FreeBitmap();
    HDC dc = GetDC(m_window);
    m_memory = CreateCompatibleDC(dc);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would lose the colours.
    m_bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
    ReleaseDC(m_window, dc);
    m_oldBitmap = SelectObject(m_memory, m_bitmap);
    m_size = size;
}

// The output rectangle fitted into the window with a margin, centred: the
// paper the pen writes on.
void CInkView::Background() {
    const InkArea area = m_session.Area();
    // 8 pixels at 96 DPI, 16 at 192.
    const int margin = MulDiv(8, static_cast<int>(GetDpiForWindow(m_window)), 96);
    const double w = std::max<LONG>(m_size.cx - 2 * margin, 1);
    const double h = std::max<LONG>(m_size.cy - 2 * margin, 1);
    // The smaller ratio keeps the proportions. For a window of 416 by 216 at 96 DPI, w is 400 and
    // h is 200; an area of 1000 by 1000 gets the scale 0.2, a paper of 200 by 200 and the origin
    // (108, 8). An area without a size takes 1, to avoid dividing by zero.
    m_scale = area.width > 0 && area.height > 0 ? std::min(w / area.width, h / area.height) : 1.0;
    const int paperW = static_cast<int>(std::lround(area.width * m_scale));
    const int paperH = static_cast<int>(std::lround(area.height * m_scale));
    m_origin = {(m_size.cx - paperW) / 2, (m_size.cy - paperH) / 2};
    m_paper = {m_origin.x, m_origin.y, m_origin.x + paperW, m_origin.y + paperH};

    RECT all{0, 0, m_size.cx, m_size.cy};
    HBRUSH surround = CreateSolidBrush(kSurround);
    FillRect(m_memory, &all, surround);
    DeleteObject(surround);
    HBRUSH paper = CreateSolidBrush(kPaper);
    FillRect(m_memory, &m_paper, paper);
    DeleteObject(paper);
    HBRUSH frame = CreateSolidBrush(kFrame);
    // FrameRect draws inside its rectangle, so this one is a pixel larger on each side: the frame
    // stays off the paper, and ink clipped to the paper cannot cover it.
    RECT edge{m_paper.left - 1, m_paper.top - 1, m_paper.right + 1, m_paper.bottom + 1};
    FrameRect(m_memory, &edge, frame);
    DeleteObject(frame);
}

void CInkView::Redraw() {
    // The owner can call this before Create has made the window.
    if (!m_window) return;
    MakeBitmap();
    Background();
    RECT touched{};
    for (const InkStroke& stroke : m_session.Strokes()) {
        // A stroke of one point has no pair for the loop below, so it is drawn from the point to
        // itself.
        if (stroke.size() == 1) Segment(stroke.front(), stroke.front(), &touched);
        for (std::size_t i = 1; i < stroke.size(); ++i) Segment(stroke[i - 1], stroke[i], &touched);
    }
    InvalidateRect(m_window, nullptr, FALSE);
}

// With the scale 0.2 and the origin (108, 8), the point (500, 1000) falls on pixel (208, 208).
POINT CInkView::ToPixel(const InkPoint& p) const {
    return {m_origin.x + static_cast<LONG>(std::lround(p.x * m_scale)),
            m_origin.y + static_cast<LONG>(std::lround(p.y * m_scale))};
}

// Pens are made on first use and kept until the destructor. PenWidth gives 1 to 64, so the cache
// holds at most 64.
HPEN CInkView::PenOfWidth(int width) {
    auto it = m_pens.find(width);
    if (it != m_pens.end()) return it->second;
    // A geometric pen: round ends and joins, as the SVG's segments have.
    LOGBRUSH brush{BS_SOLID, kInk, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                            static_cast<DWORD>(width), &brush, 0, nullptr);
    m_pens[width] = pen;
    return pen;
}

void CInkView::Segment(const InkPoint& a, const InkPoint& b, RECT* touched) {
    if (!m_memory) return;
    // The segment's width from the pressure of its two ends.
    const int width = PenWidth(m_paper, (a.pressure + b.pressure) / 2, m_session.PressureMax());
    const POINT pa = ToPixel(a), pb = ToPixel(b);
    HGDIOBJ old = SelectObject(m_memory, PenOfWidth(width));
    HRGN clip = CreateRectRgnIndirect(&m_paper);
    // The DC takes a copy of the region, so the region itself is still ours to delete below.
    SelectClipRgn(m_memory, clip);
    MoveToEx(m_memory, pa.x, pa.y, nullptr);
    LineTo(m_memory, pb.x, pb.y);
    // The clip is lifted again because Background fills the whole bitmap through this same DC.
    SelectClipRgn(m_memory, nullptr);
    DeleteObject(clip);
    SelectObject(m_memory, old);
    // Half the line's width and 2 pixels to spare, so the repaint covers the round ends: a width
    // of 5 gives 4 pixels on each side.
    const int pad = width / 2 + 2;
    *touched = {std::min(pa.x, pb.x) - pad, std::min(pa.y, pb.y) - pad, std::max(pa.x, pb.x) + pad,
                std::max(pa.y, pb.y) + pad};
}
