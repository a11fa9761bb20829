/*
 * Keeps two replaceable services, one that runs modal dialogs and one that shows the common
 * dialogs. Each sits behind a global atomic pointer and falls back to a function-local real
 * implementation when unset. The real ones call Qt's dialogs. The scripted ones let tests queue
 * answers: ScriptedModalDialogs records each dialog's name and runs the next queued script on it,
 * and ScriptedCommonDialogs hands out queued folders and colours and sends printing to a PDF file.
 * The setters take no ownership, so an installed object must outlive its use.
 */
#include "platform/ui/Seams.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <atomic>

#include "platform/ui/Dialog.h"
#include "platform/ui/UiInternal.h"

namespace platform::ui {

namespace {

class RealModalRunner : public IModalRunner {
public:
    int RunModal(CDialog& dialog) override {
        dialog.ExecWindow();
        return dialog.GetEndResult();
    }
};

class RealCommonDialogs : public ICommonDialogs {
public:
    std::string BrowseForFolder(CWnd* owner, const std::string& title) override {
        QString dir = QFileDialog::getExistingDirectory(owner ? owner->GetSafeHwnd() : nullptr, ToQ(title));
        return FromQ(dir);
    }
    // The third argument is ignored; a cancelled dialog gives an invalid colour, so chosen keeps
    // its value and FALSE comes back.
    BOOL ChooseColor(CWnd* owner, COLORREF initial, BOOL, COLORREF& chosen) override {
        QColor c = QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)),
                                          owner ? owner->GetSafeHwnd() : nullptr);
        if (!c.isValid()) return FALSE;
        chosen = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
        return TRUE;
    }
    BOOL ChoosePrinter(CWnd* owner, QPrinter& printer) override {
        QPrintDialog dlg(&printer, owner ? owner->GetSafeHwnd() : nullptr);
        return dlg.exec() == QDialog::Accepted;
    }
    void ShowPrintPreview(QPrintPreviewDialog& preview) override { preview.exec(); }
};

// Null means the real implementation; the pointers are not owned.
std::atomic<IModalRunner*> g_modal{nullptr};
std::atomic<ICommonDialogs*> g_common{nullptr};

RealModalRunner& RealModal() {
    // Built on first use and kept until the process ends.
    static RealModalRunner runner;
    return runner;
}

RealCommonDialogs& RealCommon() {
    static RealCommonDialogs dialogs;
    return dialogs;
}

} // namespace

void SetModalRunner(IModalRunner* runner) {
    g_modal = runner;
}

IModalRunner& ModalRunner() {
    IModalRunner* r = g_modal;
    return r ? *r : RealModal();
}

void ScriptedModalDialogs::Add(Script script) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.push_back(std::move(script));
}

std::vector<std::string> ScriptedModalDialogs::Shown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

int ScriptedModalDialogs::RunModal(CDialog& dialog) {
    Script script;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A dialog is recorded by its template name, or by its window text when that name is
        // empty.
        m_shown.push_back(dialog.GetTemplateName().empty() ? dialog.GetWindowText()
                                                           : dialog.GetTemplateName());
        if (!m_scripts.empty()) {
            // Scripts are used one per shown dialog, first in first out; with none left the dialog
            // simply ends as cancelled.
            script = std::move(m_scripts.front());
            m_scripts.pop_front();
        }
    }
    // The script runs outside the lock, so it may queue more scripts or open a nested dialog that
    // enters RunModal again.
    if (script) {
        script(dialog);
        // Lets events posted by the script be handled before the end state is checked.
        ProcessPendingEvents();
    }
    // A dialog the script left open ends with IDCANCEL, so every call returns a result.
    if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
    return dialog.GetEndResult();
}

void SetCommonDialogs(ICommonDialogs* dialogs) {
    g_common = dialogs;
}

ICommonDialogs& CommonDialogs() {
    ICommonDialogs* d = g_common;
    return d ? *d : RealCommon();
}

void ScriptedCommonDialogs::AddFolder(std::string folder) {
    m_folders.push_back(std::move(folder));
}

void ScriptedCommonDialogs::AddColor(BOOL ok, COLORREF color) {
    m_colors.emplace_back(ok, color);
}

std::string ScriptedCommonDialogs::BrowseForFolder(CWnd*, const std::string& title) {
    // Every call records its title; with no queued folder the answer is an empty string.
    m_titles.push_back(title);
    if (m_folders.empty()) return {};
    std::string f = m_folders.front();
    m_folders.pop_front();
    return f;
}

BOOL ScriptedCommonDialogs::ChooseColor(CWnd*, COLORREF, BOOL, COLORREF& chosen) {
    if (m_colors.empty()) return FALSE;
    auto [ok, color] = m_colors.front();
    m_colors.pop_front();
    // On a queued failure, chosen is left untouched.
    if (ok) chosen = color;
    return ok;
}

BOOL ScriptedCommonDialogs::ChoosePrinter(CWnd*, QPrinter& printer) {
    // Without a PDF path the printer dialog counts as cancelled; with one, the printer writes to
    // that file.
    if (m_pdf.empty()) return FALSE;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQ(m_pdf));
    return TRUE;
}

void ScriptedCommonDialogs::ShowPrintPreview(QPrintPreviewDialog& preview) {
    // The preview is really built (its pages drawn), then closed at once.
    ++m_previews;
    preview.open();
    ProcessPendingEvents();
    preview.close();
}

} // namespace platform::ui
