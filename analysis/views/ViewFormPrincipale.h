#pragma once
// CViewFormPrincipale: the Run manager, the analysis program's browser of the
// tests database. The championships/tracks grid on the left chooses the
// filter of the tests/runs grid on the right; the view loads and unloads
// tests and runs, edits a test's information, removes tests from the
// database, and imports, exports and mails run files. It refills its grids
// when runs are loaded or unloaded, run data changed, or the program became
// active (then it also opens the run files handed over in FileToOpen.kjs).
#include <string>
#include <vector>

#include "analysis/views/XSuperGridCtrlCampCirc.h"
#include "analysis/views/XSuperGridCtrlProveRun.h"
#include "platform/ui/frames/DocView.h"

namespace trelvo {

// Control ids of the view and its commands.
inline constexpr UINT IDD_VIEW_FORM_PRINCIPALE = 340;
inline constexpr UINT IDC_TESTS_GRID = 1451;
inline constexpr UINT IDC_CHAMPIONSHIPS_GRID = 1595;
inline constexpr UINT ID_TEST_PROPERTIES = 32842;
inline constexpr UINT ID_TEST_IMPORT = 32843;
inline constexpr UINT ID_TEST_EXPORT = 32844;
inline constexpr UINT ID_TEST_REMOVE = 32845;
inline constexpr UINT ID_TEST_SEND_MAIL = 32862;
inline constexpr UINT IDR_RCLICK_MENU = 251;

class CViewFormPrincipale : public CFormView {
public:
    DECLARE_DYNCREATE(CViewFormPrincipale)
    CViewFormPrincipale();
    ~CViewFormPrincipale() override;

    // The view's window with its two grids (the championships grid filled).
    BOOL Create(CWnd* parent, UINT id, CCreateContext* context) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) override;
    void OnSize(UINT type, int cx, int cy) override;

    // For a view without the program around it (tests): the services to use
    // instead of the application's and the document's.
    void SetServices(const tagRUN_MANAGER_SERVICES& services);

    // The commands.
    void OnLoad();
    void OnUnload();
    void OnProperties();
    void OnImport();
    void OnExport();
    void OnRemove();
    void OnSendByEmail();
    // Whether a command is enabled for the current selection.
    BOOL IsCommandEnabled(UINT id);
    // Loads the files of FileToOpen.kjs; the files that could not be opened
    // and that no box of their own named.
    std::vector<std::string> OpenHandOffList();
    void Layout();
    // The right-click menu with its states; the command chosen (run too).
    UINT ShowRightClickMenu(CPoint client);

    CXSuperGridCtrlProveRun m_gridProveRun;
    CXSuperGridCtrlCampCirc m_gridCampCirc;
    // The support addresses of the e-mail command (main settings, [Support]).
    static std::string ProductSupportAddress();
    static std::string SoftwareSupportAddress();

private:
    tagRUN_MANAGER_SERVICES Services();
    CTrelvoAppCore* App() { return Services().app; }
    CTrelvoDocSlots* Doc() { return Services().doc; }
    // The TAB_PROVE row of a test; FALSE when it has gone.
    BOOL ReadTest(LONG code, tagPROVA_DB& test);
    // The tests of the selected rows, once each, in list order.
    std::vector<LONG> SelectedTests();
    // TRUE when the test's file is loaded in the document (hidden runs included).
    BOOL IsTestFileLoaded(const tagPROVA_DB& test);
    void PropertiesOfLoadedFile(int slot, const tagPROVA_DB& row);
    void PropertiesOfFile(tagPROVA_DB test);
    void RemoveTests(const std::vector<LONG>& tests);
    // Import of one chosen file; the copy counter goes on across the files.
    void ImportFile(const std::string& chosen, CQirGestioneZOZrunlap& run, LONG& copyCounter);
    void RefreshGridServices();
    LRESULT OnNotify(WPARAM id, LPARAM header);

    tagRUN_MANAGER_SERVICES m_injected;
    bool m_bInjected = false;
};

} // namespace trelvo
