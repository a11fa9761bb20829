/*
 * Declares the small value types and constants the window classes are written in. CPoint, CSize
 * and CRect default every member to zero and compare member by member. CRect stores its four edges
 * and derives width, height and corners from them, so its width or height is negative until
 * NormalizeRect orders the edges. Word helpers pack and unpack the two 16-bit halves of message
 * parameters. The rest are numeric constants for messages, notifications, check states, list
 * results and command ids.
 */
#pragma once
// Points, sizes, rectangles, window messages, notification codes and the other
// small values the window classes are written in. No toolkit header here.
#include <algorithm>
#include <cstdint>

#include "platform/Shell.h" // the SW_ show commands
#include "platform/WinTypes.h"

using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;

struct CPoint {
    LONG x = 0;
    LONG y = 0;
    CPoint() = default;
    CPoint(LONG px, LONG py) : x(px), y(py) {}
    bool operator==(const CPoint&) const = default;
};

struct CSize {
    LONG cx = 0;
    LONG cy = 0;
    CSize() = default;
    CSize(LONG w, LONG h) : cx(w), cy(h) {}
    bool operator==(const CSize&) const = default;
};

struct CRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
    // Width and Height are signed: (10,0,4,5) has a width of -6.
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    // Integer division truncates toward zero, so (0,0,5,5) has its centre at (2,2).
    CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // An inverted rectangle also counts as empty.
    BOOL IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    // All four edges must be zero; an empty rectangle elsewhere is not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Half-open: the left and top edges are inside, the right and bottom are not, so (0,0,10,10)
    // holds (9,9) but not (10,10).
    BOOL PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(LONG l, LONG t, LONG r, LONG b) { left = l, top = t, right = r, bottom = b; }
    void OffsetRect(LONG dx, LONG dy) { left += dx, right += dx, top += dy, bottom += dy; }
    // Each side moves by dx or dy, so width shrinks by 2×dx: deflating (0,0,10,10) by 2,1 gives
    // (2,1,8,9).
    void DeflateRect(LONG dx, LONG dy) { left += dx, right -= dx, top += dy, bottom -= dy; }
    void InflateRect(LONG dx, LONG dy) { DeflateRect(-dx, -dy); }
    // Orders the corners so that width and height are not negative.
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    bool operator==(const CRect&) const = default;
};

// LOWORD(0x00050003) is 3 and HIWORD is 5; MAKEWPARAM(3, 5) packs them back into 0x00050003.
constexpr WORD LOWORD(std::uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16);
}

// Window messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_USER = 0x0400;
// System commands (WM_SYSCOMMAND's wParam, low four bits masked off).
constexpr UINT SC_CLOSE = 0xF060;

// Control notifications (the high word of WM_COMMAND's wParam).
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD UDN_DELTAPOS = 0xFD2E; // (UDN_FIRST - 1) kept in 16 bits

// Check states.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;

// List and combo results.
constexpr int CB_ERR = -1;
constexpr int LB_ERR = -1;

// Standard command ids.
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_WINDOW_ARRANGE = 57649;
constexpr UINT ID_WINDOW_CASCADE = 57650;
constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
constexpr UINT ID_WINDOW_TILE_VERT = 57652;
