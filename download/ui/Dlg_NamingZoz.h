#pragma once
// The naming dialog ("Naming ZOZ File", dialog 141): the user builds the
// ordered list of name items from the six items; the preview follows every
// change. The caller copies its composer in and, on OK, back out.
#include <functional>
#include <string>

#include "download/ui/XButton_Zkt.h"
#include "download/ui/ZozNameComposer.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"

namespace scarvon {

constexpr UINT IDD_DLG_NAMING_ZOZ = 141;
constexpr int IDC_NZ_CHOOSE_FOLDER = 1000;
constexpr int IDC_NZ_FOLDER = 1016;
constexpr int IDC_NZ_PREVIEW = 1018;
constexpr int IDC_NZ_ITEMS = 1019;
constexpr int IDC_NZ_CHOSEN = 1021;
constexpr int IDC_NZ_ADD = 1023;
constexpr int IDC_NZ_UP = 1024;
constexpr int IDC_NZ_DOWN = 1025;
constexpr int IDC_NZ_CLEAR = 1026;
constexpr int IDC_NZ_REMOVE = 1027;

class CDlg_NamingZoz : public CDialog {
public:
    explicit CDlg_NamingZoz(CWnd* parent = nullptr);
    void SetComposer(const ZozNameComposer& composer) { m_composer.Assign(composer); }
    void GetComposer(ZozNameComposer& composer) const { composer.Assign(m_composer); }
    const ZozNameComposer& Composer() const { return m_composer; }
    BOOL OnInitDialog() override;
    // OK keeps the dialog open, with the check's message, while the check
    // refuses the list (the names it gives do not fit their run files).
    void OnOK() override;
    using NameCheck = std::function<std::string(const ZozNameComposer&)>;
    void SetNameCheck(NameCheck check) { m_nameCheck = std::move(check); }

    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnClear();
    void OnChooseFolder();

private:
    void FillChosen();
    void FollowList();
    void ShowPreview();
    CListBox* Items() { return GetDlgItemAs<CListBox>(IDC_NZ_ITEMS); }
    CListBox* Chosen() { return GetDlgItemAs<CListBox>(IDC_NZ_CHOSEN); }
    void Enable(int id, BOOL on);

    ZozNameComposer m_composer;
    NameCheck m_nameCheck;
    CFont m_font;
    XButton_Zkt m_btnOk, m_btnCancel, m_btnFolder, m_btnAdd, m_btnUp, m_btnDown, m_btnRemove, m_btnClear;
};

} // namespace scarvon
