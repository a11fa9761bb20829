#pragma once
// The framework's push button drawn by itself: a rounded, bevelled face in a
// colour of the caller's choice, an optional icon on the left and a centred,
// word-wrapped caption. Dialogs attach it to a button of their template, call
// SetOwnerDraw once and set the colours and the public icon members.
#include <string>

#include "platform/ui/windows/Controls.h"

class CDC;

namespace scarvon {

// Edge styles of the plain (not rounded) face.
constexpr UINT EDGE_RAISED = 0x0005;
constexpr UINT EDGE_SUNKEN = 0x000A;
// Draw-item states.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

// System colours the button starts from.
constexpr COLORREF kSysBtnFace = RGB(240, 240, 240);
constexpr COLORREF kSysBtnText = RGB(0, 0, 0);
constexpr COLORREF kSysGrayText = RGB(109, 109, 109);

// A colour with its luminance (0..240 scale) moved by delta, clamped.
COLORREF AdjustLuminance(COLORREF colour, int delta);
// The hue, luminance and saturation (0..240) of a colour.
void ColourToHls(COLORREF colour, int& hue, int& luminance, int& saturation);
COLORREF HlsToColour(int hue, int luminance, int saturation);

class XButton_Zkt : public CButton {
public:
    XButton_Zkt() = default;
    ~XButton_Zkt() override = default;

    void SetOwnerDraw() { m_bOwnerDraw = TRUE; }
    BOOL IsOwnerDraw() const { return m_bOwnerDraw; }
    void SetFaceColor(COLORREF colour) { m_crFaceNormal = colour; }
    void SetTextColors(COLORREF up, COLORREF down) {
        m_crTextNormal = up;
        m_crTextPressed = down;
    }
    // Paints the button into dc within rect for the item state (ODS_ flags).
    virtual void DrawItem(CDC& dc, const CRect& rect, UINT state);

    BOOL WantsPaint() const override { return m_bOwnerDraw; }
    void OnPaint() override;
    void OnFocusChanged(BOOL gained) override;

    COLORREF m_crTextPressed = kSysBtnText;
    COLORREF m_crTextNormal = kSysBtnText;
    COLORREF m_crTextCurrent = kSysBtnText;
    std::string m_strFaceName; // at most 31 characters are used
    BOOL m_bBold = 0;
    std::string m_strCaption;
    UINT m_nEdge = EDGE_RAISED;
    COLORREF m_crFaceCurrent = kSysBtnFace;
    COLORREF m_crFaceNormal = kSysBtnFace;
    COLORREF m_crFacePressed = kSysBtnFace;
    BOOL m_bFontDirty = 1;
    BOOL m_bAutoPressedFace = 1;
    int m_hIcon = 0; // icon resource id; 0 none
    BOOL m_bShowIcon = 0;
    int m_nIconSize = 32;
    BOOL m_bCentreIcon = 0;
    BOOL m_bFocus = 0;
    BOOL m_bFlat = 0;
    BOOL m_bHideOnKillFocus = 0;
    BYTE m_bRounded = 1;
    BOOL m_bCheckStyle = 0;
    const int* m_pnCheckState = nullptr;
    BOOL m_bCheckInverted = 0;
    int m_nRadiusX = 5;
    int m_nRadiusY = 5;
    int m_nBorder = 2;
    int m_nInset = 1;

private:
    void DrawRoundedFace(CDC& dc, const CRect& r, COLORREF face, bool raised);
    void DrawIconGlyph(CDC& dc, int x, int y);
    BOOL m_bOwnerDraw = FALSE;
};

} // namespace scarvon
