/*
 * Builds dialog windows from registered Qt templates, runs them modally or modelessly, and moves
 * values between dialog controls and members. BuildWindow loads the template, puts a top widget
 * that is not a QDialog inside a new QDialog, attaches it and wraps the child controls; DoModal
 * and Create then send WM_INITDIALOG, whose default handler loads the members into the controls
 * with UpdateData(FALSE). EndDialog, ExecWindow and DoModal share m_bEnded and m_nResult, so a
 * dialog ended during OnInitDialog never enters the modal loop. A data-exchange helper that fails
 * shows a message box, focuses the last prepared control and throws CUserException, which
 * UpdateData turns into FALSE. DoModal reaches the modal loop through a runner that SetModalRunner
 * can replace.
 */
#include "platform/ui/windows/Dialog.h"

#include <QDialog>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Text.h"
#include "platform/ui/windows/DialogTemplates.h"
#include "platform/ui/drawing/ImageBytes.h"
#include "platform/ui/windows/UiInternal.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "platform/ui/windows/WinThread.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

using namespace platform::ui;

// The id is recorded even when there is no dialog or no such control, because the DDV checks that
// follow a DDX call find their control through m_idLastControl.
CWnd* CDataExchange::PrepareCtrl(int id) {
    m_idLastControl = id;
    return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
}

// Throws in every case, with or without a control to focus; an edit box gets its whole text
// selected so the user can type over the bad value. UpdateData is the catcher.
void CDataExchange::Fail() {
    if (m_pDlgWnd)
        if (CWnd* c = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            c->SetFocus();
            if (auto* e = dynamic_cast<CEdit*>(c)) e->SetSel(0, -1);
        }
    throw CUserException();
}

CDialog::CDialog() = default;

CDialog::CDialog(std::string_view templateName, CWnd* parent)
    : m_pParentWnd(parent), m_strTemplate(templateName) {}

// An id with no registered template leaves the name empty and records an error, so BuildWindow
// refuses later instead of building an empty dialog.
CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_pParentWnd(parent), m_strTemplate(DialogTemplateName(templateId)) {
    if (m_strTemplate.empty()) m_strError = platform::Format("no dialog template with id %u", templateId);
}

BOOL CDialog::BuildWindow() {
    // Building twice is harmless: an existing window is kept.
    if (GetSafeHwnd()) return TRUE;
    // Only the id constructor's failure stops here; the default constructor has neither name nor
    // error and goes on to build an empty QDialog.
    if (!m_strError.empty() && m_strTemplate.empty()) return FALSE;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    QWidget* parentWidget = parent ? parent->GetSafeHwnd() : nullptr;
    QWidget* loaded = nullptr;
    if (!m_strTemplate.empty()) {
        // Loaded without a parent; the parent is set at the end with Qt::Dialog kept in the flags,
        // so the dialog stays its own window rather than becoming a child widget.
        loaded = LoadDialogTemplate(m_strTemplate, nullptr, &m_strError);
        if (!loaded) return FALSE;
    }
    auto* dlg = qobject_cast<QDialog*>(loaded);
    if (!dlg) {
        // A template whose top widget is a plain form goes inside a dialog.
        dlg = new QDialog();
        if (loaded) {
            auto* layout = new QVBoxLayout(dlg);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(loaded);
            dlg->setWindowTitle(loaded->windowTitle());
            // The wrapper takes over the template's control id, so id lookups see the dialog as
            // the template's top widget.
            dlg->setProperty(kControlIdProperty, loaded->property(kControlIdProperty));
        }
    }
    if (parentWidget) dlg->setParent(parentWidget, dlg->windowFlags() | Qt::Dialog);
    AttachOwned(dlg);
    PrepareTemplateLabels(dlg);
    WrapChildControls();
    return TRUE;
}

namespace {

// A dialog window is made wide enough for its whole title before it shows:
// the window manager cuts a title that is wider than the window.
void WidenForTitle(QWidget* window) {
    // Only top-level windows are widened, and only in width. A title needing 300 pixels on a
    // 250-pixel window resizes it to 300; a 350-pixel window is left alone.
    if (!window || !window->isWindow()) return;
    const int needed = platform::ui::TitleBarWidth(FromQ(window->windowTitle()));
    if (window->width() < needed) window->resize(needed, window->height());
}

} // namespace

INT_PTR CDialog::DoModal() {
    // The state is reset so that the same object can run DoModal again.
    m_bEnded = false;
    m_nResult = -1;
    if (!BuildWindow()) return -1;
    m_bModal = true;
    auto* dlg = qobject_cast<QDialog*>(GetSafeHwnd());
    // Application-modal: the other windows of the program take no input while it runs.
    if (dlg) dlg->setWindowModality(Qt::ApplicationModal);
    SendMessage(WM_INITDIALOG);
    // If OnInitDialog already called EndDialog, the runner is skipped and its result is returned.
    int result = m_bEnded ? m_nResult : ModalRunner().RunModal(*this);
    // A runner that returns without EndDialog still leaves its value as the end result.
    if (!m_bEnded) {
        m_bEnded = true;
        m_nResult = result;
    }
    m_bModal = false;
    // The window goes, but m_nResult and the members set by UpdateData stay readable.
    DestroyWindow();
    return result;
}

// A modeless dialog: m_bModal stays false, so EndDialog hides the window instead of leaving an
// exec loop.
BOOL CDialog::Create(CWnd* parent) {
    if (parent) m_pParentWnd = parent;
    m_bEnded = false;
    if (!BuildWindow()) return FALSE;
    SendMessage(WM_INITDIALOG);
    // A dialog that OnInitDialog already ended is never shown.
    if (GetSafeHwnd() && !m_bEnded) {
        WidenForTitle(GetSafeHwnd());
        GetSafeHwnd()->show();
    }
    return TRUE;
}

void CDialog::ExecWindow() {
    auto* dlg = qobject_cast<QDialog*>(GetSafeHwnd());
    if (!dlg || m_bEnded) return;
    WidenForTitle(dlg);
    // Blocks in a nested event loop until done() or the window is closed.
    int r = dlg->exec();
    // EndDialog sets m_bEnded before calling done(), so this branch only catches a close that went
    // around it; an accepted QDialog counts as IDOK, anything else as IDCANCEL.
    if (!m_bEnded) {
        // Closed from outside the dialog's own buttons.
        m_bEnded = true;
        m_nResult = r == QDialog::Accepted ? IDOK : IDCANCEL;
    }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The value OnInitDialog returns becomes the message result.
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The low four bits of a system command id carry other information, so only the masked value
    // is compared with SC_CLOSE; closing goes through OnClose and so OnCancel.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        OnClose();
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

CMenu* CDialog::GetSystemMenu(BOOL revert) {
    QWidget* w = GetSafeHwnd();
    // With revert the cached menu is dropped; with no window there is nothing to attach a menu to.
    if (revert || !w) {
        if (revert) m_sysMenu.reset();
        return nullptr;
    }
    // The cached menu is reused only while its parent is this window; a window rebuilt after
    // DoModal destroyed the old one gets a new menu.
    if (m_sysMenu && m_sysMenu->Widget() && m_sysMenu->Widget()->parent() == w) return m_sysMenu.get();
    m_sysMenu = std::make_unique<CMenu>();
    m_sysMenu->CreatePopupMenu();
    m_sysMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    auto* menu = qobject_cast<QMenu*>(m_sysMenu->Widget());
    if (!menu) return nullptr;
    // Owned by the dialog's window, so that it goes with it.
    menu->setParent(w, menu->windowFlags());
    // Each chosen item comes back as WM_SYSCOMMAND with its command id, so the Close item reaches
    // DefWindowProc above; separators and submenu entries send nothing.
    QObject::connect(menu, &QMenu::triggered, menu, [this](QAction* a) {
        if (!a->isSeparator() && !a->menu())
            SendMessage(WM_SYSCOMMAND, a->property(kCommandIdProperty).toUInt(), 0);
    });
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    // Connected with the menu as context object, so these links end when the menu goes.
    QObject::connect(w, &QWidget::customContextMenuRequested, menu,
                     [w, menu](const QPoint& at) { menu->popup(w->mapToGlobal(at)); });
    // Alt+Space opens the menu at the window's top-left corner.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), w);
    QObject::connect(shortcut, &QShortcut::activated, menu,
                     [w, menu] { menu->popup(w->mapToGlobal(QPoint(0, 0))); });
    return m_sysMenu.get();
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A handler the base class finds comes first; only unclaimed clicks of IDOK and IDCANCEL get
    // the default behaviour.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // Invalid data keeps the dialog open; UpdateData has already told the user and focused the
    // control.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    // Recorded before anything else, so the result holds even with no window yet, as when
    // OnInitDialog ends the dialog.
    m_bEnded = true;
    m_nResult = result;
    if (auto* dlg = qobject_cast<QDialog*>(GetSafeHwnd())) {
        if (m_bModal)
            dlg->done(result);
        else
            dlg->hide();
    }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    // FALSE moves members into controls, TRUE reads and checks controls into members.
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// --- Data exchange.

namespace {

std::string TrimmedText(CDataExchange* pDX, int id) {
    // A missing control reads as empty text, which every numeric parse rejects, so saving into a
    // number with no control fails with a message.
    CWnd* c = pDX->PrepareCtrl(id);
    return c ? platform::TrimSpaces(c->GetWindowText()) : std::string();
}

void SetText(CDataExchange* pDX, int id, const std::string& text) {
    if (CWnd* c = pDX->PrepareCtrl(id)) c->SetWindowText(text);
}

[[noreturn]] void Refuse(CDataExchange* pDX, const std::string& message) {
    // The message box comes first, then Fail focuses the control and throws; nothing after this
    // call runs.
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// A whole number in [lo, hi]; false for anything else (empty, trailing text, out of range).
bool ParseWhole(const std::string& text, long long lo, long long hi, long long& out) {
    long long v = 0;
    // out is only written on success: "300" for a BYTE, with [0, 255], returns false and leaves
    // out as it was.
    if (!platform::ReadTypedWholeNumber(text, v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// One number in the program language's decimal separator ("12,5" is 12.5
// where a decimal comma is written); false for anything else.
bool ParseReal(const std::string& text, double& out) {
    double v = 0;
    // Infinities and NaN are refused along with text that does not parse.
    if (!platform::ReadTypedNumber(text, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

template <class T> void WholeExchange(CDataExchange* pDX, int id, T& value, long long lo, long long hi) {
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        // The range check keeps the cast below from wrapping: "-1" into a UINT is refused instead
        // of becoming 4294967295.
        if (!ParseWhole(TrimmedText(pDX, id), lo, hi, v)) Refuse(pDX, "Please enter an integer.");
        value = static_cast<T>(v);
    } else {
        // Goes through long long so UINT values above INT32_MAX are shown as they are.
        SetText(pDX, id, std::to_string(static_cast<long long>(value)));
    }
}

template <class T> void RealExchange(CDataExchange* pDX, int id, T& value, int digits) {
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        if (!ParseReal(TrimmedText(pDX, id), v)) Refuse(pDX, "Please enter a number.");
        value = static_cast<T>(v);
    } else {
        // Shown in the language's separator, so that it reads back as it is.
        SetText(pDX, id, platform::FormatTypedNumber("%.*g", digits, static_cast<double>(value)));
    }
}

} // namespace

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    // Plain text moves as it is, without the trimming that numbers get.
    CWnd* c = pDX->PrepareCtrl(id);
    if (!c) return;
    if (pDX->m_bSaveAndValidate)
        value = c->GetWindowText();
    else
        c->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    WholeExchange(pDX, id, value, INT32_MIN, INT32_MAX);
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
    WholeExchange(pDX, id, value, 0, UINT32_MAX);
}

void DDX_Text(CDataExchange* pDX, int id, short& value) {
    WholeExchange(pDX, id, value, INT16_MIN, INT16_MAX);
}

void DDX_Text(CDataExchange* pDX, int id, BYTE& value) {
    WholeExchange(pDX, id, value, 0, 255);
}

void DDX_Text(CDataExchange* pDX, int id, float& value) {
    RealExchange(pDX, id, value, FLT_DIG);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    RealExchange(pDX, id, value, DBL_DIG);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    // A control of another class is skipped silently; the value holds BST_ states.
    auto* b = dynamic_cast<CButton*>(pDX->PrepareCtrl(id));
    if (!b) return;
    if (pDX->m_bSaveAndValidate)
        value = b->GetCheck();
    else
        b->SetCheck(value);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    auto* c = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(id));
    if (!c) return;
    // Saving gives CB_ERR when nothing is selected; loading -1 clears the selection.
    if (pDX->m_bSaveAndValidate)
        index = c->GetCurSel();
    else
        c->SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value) {
    auto* c = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(id));
    if (!c) return;
    if (pDX->m_bSaveAndValidate) {
        value = c->GetWindowText();
    } else if (c->SelectString(-1, value) == CB_ERR) {
        // Without a match the selection is cleared first and the text set after it, so the box
        // ends up showing value.
        c->SetCurSel(-1);
        c->SetWindowText(value); // an editable box shows the text as it is
    }
}

void DDX_CBStringExact(CDataExchange* pDX, int id, std::string& value) {
    auto* c = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(id));
    if (!c) return;
    if (pDX->m_bSaveAndValidate) {
        value = c->GetWindowText();
    } else {
        int i = c->FindStringExact(-1, value);
        // CB_ERR from the search clears the selection; the text is then shown as it is.
        c->SetCurSel(i);
        if (i == CB_ERR) c->SetWindowText(value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
    auto* l = dynamic_cast<CListBox*>(pDX->PrepareCtrl(id));
    if (!l) return;
    if (pDX->m_bSaveAndValidate)
        index = l->GetCurSel();
    else
        l->SetCurSel(index);
}

void DDX_LBString(CDataExchange* pDX, int id, std::string& value) {
    auto* l = dynamic_cast<CListBox*>(pDX->PrepareCtrl(id));
    if (!l) return;
    if (pDX->m_bSaveAndValidate) {
        int i = l->GetCurSel();
        // No selection saves an empty string; loading a text that no item equals clears the
        // selection.
        value = i == LB_ERR ? std::string() : l->GetText(i);
    } else {
        l->SetCurSel(l->FindStringExact(-1, value));
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // The id is recorded so that a DDV call after this one focuses this control on failure.
    pDX->m_idLastControl = id;
    // Attached only while the object has no window, so repeated UpdateData calls leave it as it
    // is.
    if (!control.GetSafeHwnd() && pDX->m_pDlgWnd)
        control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue) {
    // Checked only when saving; call it right after the DDX for the same control so a failure
    // focuses that control.
    if (pDX->m_bSaveAndValidate && (value < minValue || value > maxValue))
        Refuse(pDX, platform::Format("Please enter an integer between %d and %d.", minValue, maxValue));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minValue, UINT maxValue) {
    if (pDX->m_bSaveAndValidate && (value < minValue || value > maxValue))
        Refuse(pDX, platform::Format("Please enter an integer between %u and %u.", minValue, maxValue));
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minValue, double maxValue) {
    // Written as a negated range test so that NaN, which compares false both ways, is refused too.
    if (pDX->m_bSaveAndValidate && !(value >= minValue && value <= maxValue))
        Refuse(pDX, platform::Format("Please enter a number between %.*g and %.*g.", DBL_DIG, minValue,
                                     DBL_DIG, maxValue));
}

void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minValue, float maxValue) {
    if (pDX->m_bSaveAndValidate && !(value >= minValue && value <= maxValue))
        Refuse(pDX, platform::Format("Please enter a number between %.*g and %.*g.", FLT_DIG,
                                     static_cast<double>(minValue), FLT_DIG, static_cast<double>(maxValue)));
}

void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars) {
    // Counts bytes of the string, so in UTF-8 a character such as "é" counts two.
    if (pDX->m_bSaveAndValidate && static_cast<int>(value.size()) > maxChars)
        Refuse(pDX, platform::Format("Please enter no more than %d characters.", maxChars));
    // When loading, the limit is set on the last prepared control if it is an edit box.
    if (!pDX->m_bSaveAndValidate)
        if (auto* e = dynamic_cast<CEdit*>(pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)
                                                          : nullptr))
            e->SetLimitText(static_cast<UINT>(maxChars));
}

namespace platform::ui {

namespace {

// The toolkit's modal loop.
class RealModalRunner : public IModalRunner {
public:
    int RunModal(CDialog& dialog) override {
        // The result is whatever EndDialog or ExecWindow recorded.
        dialog.ExecWindow();
        return dialog.GetEndResult();
    }
};

// Not owned; the atomic makes an installation from another thread visible to the next DoModal.
std::atomic<IModalRunner*> g_modal{nullptr};

RealModalRunner& RealModal() {
    static RealModalRunner runner;
    return runner;
}

} // namespace

void SetModalRunner(IModalRunner* runner) {
    g_modal = runner;
}

IModalRunner& ModalRunner() {
    IModalRunner* r = g_modal;
    // With nothing installed, the toolkit's loop; its runner is a function-local static made on
    // first use.
    return r ? *r : RealModal();
}

} // namespace platform::ui
