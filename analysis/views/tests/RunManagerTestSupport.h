#pragma once
// The Run manager's test bench: a program folder with the shipped databases,
// the application core with its databases open, the document's run slots
// whose hints reach the view, a scripted test information dialog, scripted
// message boxes, common dialogs and shell, and the view in a window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/RunManagerInstall.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/frames/WinApp.h"

namespace rmtest {

// The document's hints reach the one view under test; closing the run views
// is counted (the view itself stays, as the test owns it).
class ForwardingViews : public trelvo::ITrelvoDocViews {
public:
    void UpdateAllViews(LPARAM hint) override {
        hints.push_back(hint);
        if (view) view->OnUpdate(nullptr, hint, nullptr);
    }
    bool EnsureRunView(SHORT) override { return false; }
    void CloseRunViews() override { ++closes; }
    CView* view = nullptr;
    std::vector<LPARAM> hints;
    int closes = 0;
};

class ScriptedProperties : public trelvo::ITestPropertiesDialog {
public:
    int DoModal(CWnd*, trelvo::tagTEST_PROPERTIES& p) override {
        shown.push_back(p);
        if (answers.empty()) return IDCANCEL;
        auto answer = std::move(answers.front());
        answers.erase(answers.begin());
        return answer(p);
    }
    std::vector<std::function<int(trelvo::tagTEST_PROPERTIES&)>> answers;
    std::vector<trelvo::tagTEST_PROPERTIES> shown;
};

class RunManagerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A TAB_PROVE row for a run file (no run rows); its CODICE_PROVA.
    LONG AddTest(const std::string& path, const std::string& name, LONG championship = -1, LONG track = -1);
    LONG AddLookup(const char* table, const char* codeColumn, const char* nameColumn,
                   const std::string& name);
    // A run file with two runs; empty run names get defaults on first display.
    std::string TwoRunFile(const std::string& relative, const std::string& testName, bool emptyNames = false);
    // Many tests with two run rows each, written by SQL in one transaction.
    void AddManyTests(int count);
    int CountRows(const std::string& table, LONG test = -1);
    std::vector<std::string> BoxTexts() const;
    // Selects rows of the tests grid as clicks would (the first alone, then with Control).
    void Select(const std::vector<int>& rows);
    int RowOf(const std::string& text) const;
    trelvo::CXSuperGridCtrlProveRun& Tests() { return m_view->m_gridProveRun; }
    trelvo::CXSuperGridCtrlCampCirc& Champs() { return m_view->m_gridCampCirc; }

    shelltest::ProgramFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    platform::ui::ScriptedCommonDialogs m_dialogs;
    platform::RecordingShell m_shell;
    std::unique_ptr<platform::ScopedShell> m_shellGuard;
    ScriptedProperties m_properties;
    std::unique_ptr<trelvo::CTrelvoAppCore> m_app;
    ForwardingViews m_views;
    std::unique_ptr<trelvo::CTrelvoDocSlots> m_doc;
    std::unique_ptr<CWnd> m_parent;
    trelvo::CViewFormPrincipale* m_view = nullptr;
};

} // namespace rmtest
