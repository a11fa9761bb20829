#pragma once
// CDialog over a Qt Designer template (DialogTemplates.h): DoModal through the
// modal seam (IModalRunner below; its scripted runner in Seams.h), EndDialog, OnInitDialog, UpdateData with the DDX/DDV
// helpers, and OK/Cancel. The controls of the template are found by id
// (GetDlgItem) and notify the dialog (Controls.h).
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Menu.h"
#include "platform/ui/windows/Wnd.h"

class CDialog;

// Thrown by CDataExchange::Fail after the user was told what is wrong; UpdateData catches it.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "user exception"; }
};

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate; // TRUE: controls -> members
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    // The control about to be exchanged (focused when the exchange fails); null when missing.
    CWnd* PrepareCtrl(int id);
    // Gives the focus to the last control and ends the exchange.
    [[noreturn]] void Fail();
};

class CDialog : public CWnd {
public:
    DECLARE_DYNAMIC(CDialog)

    CDialog(); // a dialog without template (controls made in code)
    explicit CDialog(std::string_view templateName, CWnd* parent = nullptr);
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Builds the window, runs OnInitDialog and waits for the answer (through
    // the modal seam); the window is destroyed afterwards, the members stay.
    // -1 when the template cannot be built.
    virtual INT_PTR DoModal();
    // A modeless dialog: built, initialised and shown.
    BOOL Create(CWnd* parent = nullptr);
    virtual BOOL OnInitDialog(); // default: UpdateData(FALSE); TRUE
    virtual void OnOK();         // default: UpdateData(TRUE) and, when valid, EndDialog(IDOK)
    virtual void OnCancel();     // default: EndDialog(IDCANCEL)
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }

    // For the modal seam and tests.
    bool IsEnded() const { return m_bEnded; }
    int GetEndResult() const { return m_nResult; }
    const std::string& GetTemplateName() const { return m_strTemplate; }
    const std::string& GetBuildError() const { return m_strError; }
    // Builds the window from the template without showing it (DoModal and Create do this).
    BOOL BuildWindow();
    // Runs the exec loop of the built window (the default modal seam does this).
    void ExecWindow();

    // The window's system menu (built with the window: "Close", SC_CLOSE). The
    // user opens it with a right click on the dialog or Alt+Space; a chosen item
    // sends WM_SYSCOMMAND with its id. Null before the window exists or with revert.
    CMenu* GetSystemMenu(BOOL revert);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // SC_CLOSE closes the dialog as its close button does.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override { OnCancel(); }

protected:
    CWnd* m_pParentWnd = nullptr;

private:
    std::string m_strTemplate;
    std::string m_strError;
    bool m_bEnded = false;
    bool m_bModal = false;
    int m_nResult = -1;
    std::unique_ptr<CMenu> m_sysMenu;
};

namespace platform::ui {

// The modal-dialog seam: DoModal hands the built and initialised dialog to the
// installed runner, which waits for EndDialog and gives the result.
class IModalRunner {
public:
    virtual ~IModalRunner() = default;
    virtual int RunModal(CDialog& dialog) = 0;
};
// Installs a runner (not owned); nullptr restores the real one (the toolkit's modal loop).
void SetModalRunner(IModalRunner* runner);
IModalRunner& ModalRunner();

} // namespace platform::ui

// --- Data exchange. Values that do not parse (or fall outside the DDV range)
// are reported in a message box, the control gets the focus and UpdateData gives FALSE.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, short& value);
void DDX_Text(CDataExchange* pDX, int id, BYTE& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);  // shown with 6 significant digits
void DDX_Text(CDataExchange* pDX, int id, double& value); // shown with 15 significant digits
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// Loading selects the first item that begins with the text (an editable box shows the text).
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);
// Loading selects the item equal to the text (without regard to case).
void DDX_CBStringExact(CDataExchange* pDX, int id, std::string& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDX_LBString(CDataExchange* pDX, int id, std::string& value);
// Attaches the control object to the dialog's control with this id (once).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minValue, double maxValue);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minValue, float maxValue);
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars);
