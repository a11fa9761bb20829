#pragma once
// The question "Clear logger memory" (template 196): IDOK for "Clear logger
// memory" only; the default button "DO NOT clear logger memory", Return, Esc
// and the close box answer IDCANCEL. The caller clears the memory itself.
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/drawing/Gdi.h"

namespace scarvon {

constexpr int IDD_DLG_CLEAR_MEM = 196;
constexpr int IDC_STATIC_CHOICE = 1375;

class CDlg_ClearMemoryReq : public CDialog {
public:
    explicit CDlg_ClearMemoryReq(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

private:
    CFont m_font; // the Japanese interface font, for language 5
};

} // namespace scarvon
