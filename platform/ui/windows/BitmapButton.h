#pragma once
// CBitmapButton: an owner-drawn push button that shows pictures for its normal
// and pressed states (picture resources of type "BITMAP", or picture bytes)
// and can size itself to them. A derived button may paint itself instead
// (WantsPaint/OnPaint); pressing it notifies BN_CLICKED like any button.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Input.h"

constexpr DWORD BS_OWNERDRAW = 0x0000000B;

class CBitmapButton : public CButton {
public:
    DECLARE_DYNAMIC(CBitmapButton)
    // A child button of the parent at the rectangle.
    BOOL Create(const std::string& text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
    // The pictures of the "BITMAP" resources with these ids (0: none); FALSE without the normal one.
    BOOL LoadBitmaps(UINT normalId, UINT selectedId = 0);
    BOOL LoadBitmaps(const std::vector<std::uint8_t>& normal, const std::vector<std::uint8_t>& selected = {});
    // Gives the button the size of its normal picture.
    void SizeToContent();
    CSize GetBitmapSize() const { return m_size; }
    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;

protected:
    std::vector<std::uint8_t> m_normal;
    std::vector<std::uint8_t> m_selected;
    CSize m_size;
};
