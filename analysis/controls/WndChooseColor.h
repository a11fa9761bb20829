#pragma once
// A colour swatch: fills its client area with its colour and carries a small
// "..." push button (id 1500) over its right half. The button, or a
// double-click on the swatch, opens the colour dialog (fully opened, on the
// current colour); after OK the swatch takes the colour, redraws and sends
// "WM_WNDCHOOSECOLOR_COLORCHANGED-{…}" to its parent (wParam the colour,
// lParam the swatch's control id). Cancel changes nothing.
#include "platform/ui/windows/Controls.h"

namespace trelvo {

class CWndChooseColor : public CWnd {
public:
    static constexpr UINT kButtonId = 1500;

    CWndChooseColor() = default;

    // Stores the colour and the id and takes over the dialog's control with
    // that id: non-zero on success.
    BOOL SubclassDlgItem(UINT id, COLORREF color, CWnd* parent);
    COLORREF GetColor() const { return m_color; }
    // Stores the colour and redraws at once when the swatch has a window; 1.
    BOOL SetColor(COLORREF color);
    // The colour dialog as the button and the double-click open it; TRUE when
    // a colour was chosen.
    BOOL ChooseColor();

    CButton& Button() { return m_button; }
    UINT GetControlId() const { return m_nId; }

    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void PlaceButton();

    COLORREF m_color = 255; // pure red until told otherwise
    CButton m_button;
    UINT m_nId = 0;
};

} // namespace trelvo
