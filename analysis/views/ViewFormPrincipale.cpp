/*
 * Runs the Run manager view: it registers itself with the application core, routes the seven test
 * commands to their handlers and enables each of them through IsCommandEnabled, and lays out the
 * championships grid on the left and the tests/runs grid on the right. Application and document
 * access goes through Services(), which is either the injected set or is rebuilt from the
 * application and the current document on every call, and is pushed into both grids on create,
 * size, initial update and every update. Commands read the tests grid's selection info, fetch the
 * test's TAB_PROVE row with ReadTest and ask the document's FindLoadedRun whether its file is
 * loaded. Property edits loop on the dialog until the run file and the row are written together or
 * the user cancels.
 */
#include "analysis/views/ViewFormPrincipale.h"

#include <algorithm>

#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/windows/Menu.h"

namespace trelvo {

// Lets the document template create this view from its runtime class.
IMPLEMENT_DYNCREATE(CViewFormPrincipale, CFormView)

CViewFormPrincipale::CViewFormPrincipale() : CFormView("IDD_VIEW_FORM_PRINCIPALE") {
    // The application knows its Run manager.
    if (CTrelvoApp* app = GetTrelvoApp()) app->Core().m_pRunManagerView = this;
    // Each command id is bound to its handler; the handlers check the selection again themselves,
    // so they stay consistent when called directly.
    OnCommandId(ID_DATA_LOAD, [this] { OnLoad(); });
    OnCommandId(ID_DATA_UNLOAD, [this] { OnUnload(); });
    OnCommandId(ID_TEST_PROPERTIES, [this] { OnProperties(); });
    OnCommandId(ID_TEST_IMPORT, [this] { OnImport(); });
    OnCommandId(ID_TEST_EXPORT, [this] { OnExport(); });
    OnCommandId(ID_TEST_REMOVE, [this] { OnRemove(); });
    OnCommandId(ID_TEST_SEND_MAIL, [this] { OnSendByEmail(); });
    // All seven commands share one update handler that asks IsCommandEnabled, so toolbar and menu
    // states follow the same rules as the right-click menu.
    for (UINT id : {ID_DATA_LOAD, ID_DATA_UNLOAD, ID_TEST_PROPERTIES, ID_TEST_IMPORT, ID_TEST_EXPORT,
                    ID_TEST_REMOVE, ID_TEST_SEND_MAIL})
        OnUpdateCommandId(id, [this, id](CCmdUI* ui) { ui->Enable(IsCommandEnabled(id)); });
    // The notification's result is whatever OnNotify returns, which is always 0.
    OnMessageId(WM_NOTIFY, [this](WPARAM id, LPARAM header) { return OnNotify(id, header); });
    // The registered championship/track message only refills the tests grid; the championships
    // grid itself is not touched here.
    OnMessageId(RegisterWindowMessageA(kMsgCampCircChanged), [this](WPARAM, LPARAM) {
        m_gridProveRun.FillTestsAndRuns();
        return LRESULT(0);
    });
}

// The pointer is cleared only while it still names this view, so a view that registered itself
// later stays registered.
CViewFormPrincipale::~CViewFormPrincipale() {
    if (CTrelvoApp* app = GetTrelvoApp())
        if (app->Core().m_pRunManagerView == this) app->Core().m_pRunManagerView = nullptr;
}

// Once injected, Services() never looks at the application or the document again; the grids get
// the injected set at once rather than on the next resize or update.
void CViewFormPrincipale::SetServices(const tagRUN_MANAGER_SERVICES& services) {
    m_injected = services;
    m_bInjected = true;
    RefreshGridServices();
}

// Built fresh on each call, so App() and Doc() always reflect the current application and
// document. A field whose source is missing, or a document that is not a CTrelvoDoc, stays as the
// default-constructed value.
tagRUN_MANAGER_SERVICES CViewFormPrincipale::Services() {
    if (m_bInjected) return m_injected;
    tagRUN_MANAGER_SERVICES services;
    if (CTrelvoApp* app = GetTrelvoApp()) services.app = &app->Core();
    if (auto* doc = dynamic_cast<CTrelvoDoc*>(GetDocument())) services.doc = doc->GetSlots();
    return services;
}

// Both grids receive the same set, so they never work against different documents.
void CViewFormPrincipale::RefreshGridServices() {
    const tagRUN_MANAGER_SERVICES services = Services();
    m_gridCampCirc.SetServices(services);
    m_gridProveRun.SetServices(services);
}

// Services reach the grids and the charset is set before the grids' windows are created. If either
// grid fails to create, the view's creation fails.
BOOL CViewFormPrincipale::Create(CWnd* parent, UINT id, CCreateContext* context) {
    if (!CFormView::Create(parent, id, context)) return FALSE;
    RefreshGridServices();
    // The grids' fonts in the program's character set (Japanese or ANSI).
    if (CTrelvoAppCore* app = App()) {
        m_gridProveRun.SetCharset(app->m_nFontCharset);
        m_gridCampCirc.SetCharset(app->m_nFontCharset);
    }
    if (!m_gridProveRun.Create(0, CRect(), this, IDC_TESTS_GRID)) return FALSE;
    if (!m_gridCampCirc.Create(LVS_NOCOLUMNHEADER, CRect(), this, IDC_CHAMPIONSHIPS_GRID)) return FALSE;
    m_gridCampCirc.FillChampionshipsAndTracks();
    return TRUE;
}

// OnSize can arrive before Create has made the grids, so layout waits for the championships grid's
// window. For an 800x600 client, the left grid goes to (1,1) at 200x597 and the right grid to
// (206,1) at 593x597, leaving a 5-pixel gap. std::max keeps sizes at 0 when the client is smaller
// than the margins, for example a 2-pixel-high client gives height 0 instead of -1.
void CViewFormPrincipale::Layout() {
    if (!m_gridCampCirc.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    m_gridCampCirc.MoveWindow(client.left + 1, client.top + 1, 200,
                              std::max(LONG(0), client.bottom - client.top - 3));
    m_gridProveRun.MoveWindow(client.left + 206, client.top + 1,
                              std::max(LONG(0), client.right - client.left - 207),
                              std::max(LONG(0), client.bottom - client.top - 3));
    m_gridCampCirc.Invalidate();
    m_gridProveRun.Invalidate();
}

// Services are refreshed before layout so a document change seen at resize reaches the grids.
void CViewFormPrincipale::OnSize(UINT type, int cx, int cy) {
    CFormView::OnSize(type, cx, cy);
    RefreshGridServices();
    Layout();
}

// The title comes from the language table when an application exists, otherwise the English text
// is used. Columns must exist before FillTestsAndRuns adds rows.
void CViewFormPrincipale::OnInitialUpdate() {
    if (CDocument* doc = GetDocument())
        doc->SetTitle(
            App() ? App()->m_languages.LookupText("Run Manager", "APPLICATION_WISE", "MSG_RUN_MANAGER")
                  : "Run Manager");
    RefreshGridServices();
    Layout();
    m_gridProveRun.InitColumns();
    UpdateData(FALSE);
    m_gridProveRun.FillTestsAndRuns();
    // The Run manager's frame always opens maximized.
    if (CWnd* frame = GetParentFrame()) frame->ShowWindow(SW_SHOWMAXIMIZED);
}

// The Run manager toolbar is shown while this view is active and hidden when it is deactivated.
void CViewFormPrincipale::OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) {
    if (CTrelvoApp* app = GetTrelvoApp())
        if (CMainFrame* frame = app->MainFrame()) frame->ShowRunManagerToolBar(activate);
    CFormView::OnActivateView(activate, activateView, deactivateView);
}

// Services are refreshed first, so a closing document's empty slots reach the grids before
// anything is redrawn.
void CViewFormPrincipale::OnUpdate(CView*, LPARAM hint, CObject*) {
    // A document that is closing has no slots left to show.
    RefreshGridServices();
    // Without a document, only the bring-to-front hint is acted on.
    if (!Doc() && hint != kHintRunManagerFront) return;
    switch (hint) {
    case kHintRunManagerFront:
        // Activating the parent frame puts the Run manager in front of the other child windows.
        if (CWnd* frame = GetParentFrame()) frame->SendMessage(WM_CHILDACTIVATE);
        break;
    // The files that failed to open, as returned by OpenHandOffList, are not used here.
    case kHintDatabaseChanged:
        m_gridProveRun.FillTestsAndRuns();
        OpenHandOffList();
        break;
    case kHintRunsLoaded:
    case kHintRunsUnloaded:
        m_gridProveRun.FillTestsAndRuns();
        Invalidate();
        break;
    // Hint 66 gets the same refill as the weather and general-information hints.
    case 66:
    case kHintWeatherChanged:
    case kHintGeneralInfoChanged:
        m_gridProveRun.FillTestsAndRuns();
        break;
    default:
        break;
    }
}

// Needs both the application and a document. The list's paths are built on demand when none is
// set, and nothing happens if the list file does not exist. For entries 1, 2 and 3 where entry 2
// is empty, two normalized paths are loaded in one LoadNamedFiles call. The list is deleted
// afterwards whatever failed, and the failures are returned.
std::vector<std::string> CViewFormPrincipale::OpenHandOffList() {
    CTrelvoAppCore* app = App();
    CTrelvoDocSlots* doc = Doc();
    if (!app || !doc) return {};
    CQirFileListKjs& lists = app->m_kjsFiles;
    if (lists.GetOpenListPath().empty()) lists.BuildPaths();
    if (!platform::PathIsFile(lists.GetOpenListPath())) return {};
    std::vector<std::string> paths;
    for (int i : lists.GetOpenListEntryNumbers()) {
        std::string path;
        if (!lists.GetOpenListEntry(i, path) || path.empty()) continue; // an empty entry names nothing
        paths.push_back(platform::NormalizeSeparators(path));
    }
    const std::vector<std::string> failed = doc->LoadNamedFiles(paths);
    // Every entry was handled: the list goes.
    lists.DeleteOpenList();
    return failed;
}

// The row is cleared and only CODICE_PROVA is set as the lookup key. The result is TRUE only when
// FindRecord returns 1. A closed database leaves the caller's row untouched, and a thrown
// exception counts as not found.
BOOL CViewFormPrincipale::ReadTest(LONG code, tagPROVA_DB& test) {
    CTrelvoAppCore* app = App();
    if (!app || !app->m_testDatabase.IsOpened() || !app->m_testDatabase.m_pDbProve) return FALSE;
    test = tagPROVA_DB();
    test.CODICE_PROVA = code;
    try {
        return app->m_testDatabase.m_pDbProve->FindRecord(&test, -11, nullptr) == 1;
    } catch (const std::exception&) {
        return FALSE;
    }
}

// The slot found is discarded; only whether the test's folder and name match a loaded run matters.
BOOL CViewFormPrincipale::IsTestFileLoaded(const tagPROVA_DB& test) {
    int slot = -1;
    return Doc() && Doc()->FindLoadedRun(test.PATH_FILE, test.NOME_FILE, &slot, -1);
}

// A run row counts as its parent test. Duplicates are dropped keeping first-seen order, so
// selecting test A and two of its runs gives just {A}.
std::vector<LONG> CViewFormPrincipale::SelectedTests() {
    std::vector<LONG> tests;
    for (int row = m_gridProveRun.GetNextSelected(-1); row >= 0; row = m_gridProveRun.GetNextSelected(row)) {
        auto* item = m_gridProveRun.GetTreeItem(row);
        if (!item) continue;
        auto* owner = m_gridProveRun.IsRootItem(item) ? item : item->m_pParent;
        if (!owner || !owner->m_lpNodeInfo) continue;
        const LONG code = owner->m_lpNodeInfo->m_nKind;
        if (std::find(tests.begin(), tests.end(), code) == tests.end()) tests.push_back(code);
    }
    return tests;
}

// Selection info is recomputed on every call, so the answer follows the current selection even
// between menu openings.
BOOL CViewFormPrincipale::IsCommandEnabled(UINT id) {
    CXSuperGridCtrlProveRun& g = m_gridProveRun;
    g.UpdateSelectionInfo();
    const bool one = g.m_nSelectedRows == 1;
    const bool hasTest = g.m_nSelectedTest != -1;
    switch (id) {
    case ID_DATA_LOAD:
    // Load and send-by-mail both need exactly one row of a test whose file is not loaded.
    case ID_TEST_SEND_MAIL:
        return one && hasTest && !g.m_bSelectedLoaded;
    case ID_DATA_UNLOAD:
        return one && hasTest && g.m_bSelectedLoaded;
    case ID_TEST_PROPERTIES:
        // Properties apply only to a test row; on a run row m_nSelectedRun is not -1.
        return one && hasTest && g.m_nSelectedRun == -1;
    case ID_TEST_IMPORT:
        return TRUE;
    case ID_TEST_EXPORT:
    // Export and remove need one row and a file that is not loaded.
    case ID_TEST_REMOVE: {
        if (!one || g.m_bSelectedLoaded) return FALSE;
        // A run row of a loaded file whose run is hidden: the file is still loaded.
        tagPROVA_DB test;
        // The database check catches a run row whose grid flag is clear while the test's file is
        // loaded. When the row has no test, the check is skipped and the command stays enabled.
        return !(hasTest && ReadTest(g.m_nSelectedTest, test) && IsTestFileLoaded(test));
    }
    default:
        return FALSE;
    }
}

// The selection is refreshed before its test and run are read. A missing test row or a missing
// document ends the command without a message.
void CViewFormPrincipale::OnLoad() {
    m_gridProveRun.UpdateSelectionInfo();
    const LONG testCode = m_gridProveRun.m_nSelectedTest;
    const LONG runId = m_gridProveRun.m_nSelectedRun;
    tagPROVA_DB test;
    if (testCode == -1 || !ReadTest(testCode, test) || !Doc()) return;
    const std::string path = TestFilePath(test.PATH_FILE, test.NOME_FILE);
    CTrelvoAppCore* app = App();
    // A test row loads the whole file (run -1), but only when the file exists and is not already
    // loaded.
    if (runId == -1) {
        int slot = -1;
        if (!platform::PathIsFile(path))
            RmMessage(
                RmText(app, "Unable to open file (file path or name do not exist).", "MSG_NO_OPEN_FILE"));
        else if (Doc()->FindLoadedRun(test.PATH_FILE, test.NOME_FILE, &slot, -1))
            RmMessage(RmText(app, "Unable to open file (file is already loaded).", "MSG_NO_FILE"));
        else
            Doc()->LoadRun(path, -1);
        return;
    }
    // A run row loads only that run; no already-loaded check is made for it.
    if (!platform::PathIsFile(path))
        RmMessage(RmText(app, "Unable to open run (Run file path or name do not exist).", "MSG_NO_RUN"));
    else
        Doc()->LoadRun(path, runId);
}

// The selected run id is passed through, so a test row passes -1. Nothing happens when the file is
// not loaded.
void CViewFormPrincipale::OnUnload() {
    m_gridProveRun.UpdateSelectionInfo();
    const LONG runId = m_gridProveRun.m_nSelectedRun;
    tagPROVA_DB test;
    if (m_gridProveRun.m_nSelectedTest == -1 || !ReadTest(m_gridProveRun.m_nSelectedTest, test) || !Doc())
        return;
    int slot = -1;
    if (Doc()->FindLoadedRun(test.PATH_FILE, test.NOME_FILE, &slot, -1))
        Doc()->UnloadRun(static_cast<UINT>(slot), runId);
}

// The row image decides which node holds the test: a test image uses the row's own node, and a run
// image uses its parent's node. Any other image leaves the code at -1 and nothing opens.
void CViewFormPrincipale::OnProperties() {
    if (m_gridProveRun.GetSelectedCount() != 1) return;
    auto* item = m_gridProveRun.GetTreeItem(m_gridProveRun.GetNextSelected(-1));
    if (!item || !item->m_lpNodeInfo) return;
    const int image = m_gridProveRun.GetRowImage(item);
    LONG code = -1;
    if (image == kImageTestLoaded || image == kImageTest)
        code = item->m_lpNodeInfo->m_nKind;
    else if ((image == kImageRun || image == kImageRunShown) && item->m_pParent &&
             item->m_pParent->m_lpNodeInfo)
        code = item->m_pParent->m_lpNodeInfo->m_nKind;
    tagPROVA_DB test;
    if (code == -1 || !ReadTest(code, test)) return;
    int slot = -1;
    // A loaded file is edited through its document slot so the run in memory stays in step;
    // otherwise the file is loaded on its own.
    if (Doc() && Doc()->FindLoadedRun(test.PATH_FILE, test.NOME_FILE, &slot, -1))
        PropertiesOfLoadedFile(slot, test);
    else
        PropertiesOfFile(test);
}

namespace {
// The dialog's choice written into a TAB_PROVE row: the texts and codes it
// shows; the row's other fields keep their values.
void ApplyProperties(tagPROVA_DB& row, const tagTEST_PROPERTIES& p) {
    row.NOME_PROVA = p.testName;
    row.COMMENTO = p.comments;
    row.CODICE_VEICOLO = p.CODICE_VEICOLO;
    row.CODICE_PILOTA = p.CODICE_PILOTA;
    row.CODICE_CAMPIONATO = p.CODICE_CAMPIONATO;
    row.CODICE_PISTA = p.CODICE_PISTA;
}

// Inside the write of the run file: the test's row takes the dialog's choice.
ERunRowsFailure UpdateTestRow(CTrelvoAppCore* app, tagPROVA_DB row, const tagTEST_PROPERTIES& p,
                              std::string* text) {
    // row is a copy, so every retry starts from the caller's unchanged row.
    ApplyProperties(row, p);
    CKXDbProve& prove = *app->m_testDatabase.m_pDbProve;
    // Only a result of 1 counts as updated. The database's error text is added only for a result
    // of 0 with non-empty text, and the text is written only when the caller asked for it.
    const int updated = prove.UpdateRecord(row, TRUE);
    if (updated == 1) return ERunRowsFailure::kNone;
    if (text)
        *text = RmText(app, "The test could not be updated in the database.", "MSG_TEST_NOT_UPDATED") +
                (updated == 0 && !prove.GetLastErrorText().empty() ? "\n" + prove.GetLastErrorText() : "");
    return ERunRowsFailure::kDatabase;
}

// The run file's test information as it was, to put back after a refused write.
struct STestInfoBefore {
    // The snapshot includes the changed flag, so putting it back also restores whether the run
    // counted as modified.
    explicit STestInfoBefore(const CQirGestioneZOZrunlap& run)
        : info(run.GetRunData().testInfo), ext(run.GetRunData().testInfoExt), changed(run.GetChanged()) {}
    void PutBack(CQirGestioneZOZrunlap& run) const {
        run.SetTestInfo(info, ext);
        run.SetChanged(changed);
    }
    tagZOZ_TESTINFO info;
    tagZOZ_TESTINFO_EXT ext;
    LONG changed;
};

// After a refused write the dialog comes back with what was typed, the
// championship chosen preset.
void KeepTyped(tagTEST_PROPERTIES& properties) {
    // -1 means no championship was chosen, and the earlier preset stays.
    if (properties.CODICE_CAMPIONATO != -1) properties.presetChampionship = properties.CODICE_CAMPIONATO;
}
} // namespace

// Returns when the slot no longer holds a run.
void CViewFormPrincipale::PropertiesOfLoadedFile(int slot, const tagPROVA_DB& row) {
    CTrelvoDocSlots* doc = Doc();
    CTrelvoAppCore* app = App();
    if (!doc || !app || !doc->HasRun(slot)) return;
    CQirGestioneZOZrunlap& run = doc->Slot(slot);
    tagTEST_PROPERTIES properties = ReadTestProperties(run);
    // The test chosen is the row to change: the run was found by its file,
    // which it may have been loaded through by another spelling of its folder.
    const bool haveRow = app->m_testDatabase.IsOpened() && app->m_testDatabase.m_pDbProve;
    properties.presetChampionship = row.CODICE_CAMPIONATO;
    ITestPropertiesDialog* dialog = GetTestPropertiesDialog();
    // The run file and the test's row take the choice together, or neither
    // does: then the run in memory keeps what its file holds, the user is
    // told, and the dialog comes back with what was typed.
    while (dialog && dialog->DoModal(this, properties) == IDOK) {
        // The snapshot is taken before WriteTestProperties, so PutBack restores the pre-edit
        // information.
        const STestInfoBefore before(run);
        WriteTestProperties(run, properties);
        CTrelvoDocSlots::RowsWrite testRow;
        // properties is captured by reference, so each retry writes the values of that attempt.
        if (haveRow) testRow = [&](std::string* text) { return UpdateTestRow(app, row, properties, text); };
        const tagRUN_ROWS_WRITE written = doc->WriteRunAndRows(slot, testRow);
        if (written.Ok()) {
            m_gridProveRun.FillTestsAndRuns();
            break;
        }
        // If the file was written but the row was not, the in-memory run keeps the new information
        // that is now on disk.
        if (!written.fileWritten) before.PutBack(run);
        RmMessage(doc->SaveFailedText(slot, written, ERowsAhead::kTestRow));
        KeepTyped(properties);
    }
    // The championships grid is refreshed whether the dialog was confirmed, refused or cancelled.
    m_gridCampCirc.Refresh();
}

// A missing file offers removal of the test's database row; the file on disk is never touched.
void CViewFormPrincipale::PropertiesOfFile(tagPROVA_DB test) {
    CTrelvoAppCore* app = App();
    if (!app) return;
    const std::string path = TestFilePath(test.PATH_FILE, test.NOME_FILE);
    if (!platform::PathIsFile(path)) {
        if (RmMessage(
                RmText(app,
                       "Unable to open test (Test file path or name do not exist), delete this test from "
                       "database ?",
                       "MSG_UNABLE_FILENOTEXIST"),
                MB_YESNO) == IDYES)
            RemoveTests({test.CODICE_PROVA});
        return;
    }
    // A local run object with the application's configuration attached holds the file while it is
    // edited.
    CQirGestioneZOZrunlap run;
    AttachConfig(app, run);
    LONG error = 0;
    if (!run.LoadRun(path, 0, 0, 0, &error, app->GetUnitSettings())) {
        ShowRunFileError(app, error);
        return;
    }
    tagTEST_PROPERTIES properties = ReadTestProperties(run);
    properties.presetChampionship = test.CODICE_CAMPIONATO;
    ITestPropertiesDialog* dialog = GetTestPropertiesDialog();
    // The run file and the test's row take the choice together, or neither
    // does; a refusal is told and brings the dialog back with what was typed.
    while (dialog && dialog->DoModal(this, properties) == IDOK) {
        const STestInfoBefore before(run);
        WriteTestProperties(run, properties);
        tagRUN_ROWS_WRITE written;
        {
            // The wait cursor is scoped to the write only, not to the dialog.
            CWaitCursor wait; // a tests database another program holds is waited for
            written = WriteRunFileAndRows(app->m_testDatabase, &run, [&](std::string* text) {
                return UpdateTestRow(app, test, properties, text);
            });
        }
        if (written.Ok()) {
            m_gridProveRun.FillTestsAndRuns();
            break;
        }
        // The same rule as for a loaded file applies: restore only when the file itself was not
        // written.
        if (!written.fileWritten) before.PutBack(run);
        RmMessage(RunWriteFailedText(app->m_languages, run, written, ERowsAhead::kTestRow));
        KeepTyped(properties);
    }
    m_gridCampCirc.Refresh();
    Invalidate();
}

void CViewFormPrincipale::OnRemove() {
    // With no selection nothing happens; SelectedTests could be empty in any case.
    if (m_gridProveRun.GetSelectedCount() == 0) return;
    RemoveTests(SelectedTests());
}

// The first pass refuses the whole removal if any test's file is loaded, naming the first such
// file and removing nothing.
void CViewFormPrincipale::RemoveTests(const std::vector<LONG>& tests) {
    CTrelvoAppCore* app = App();
    if (!app || tests.empty()) return;
    // A test whose file is loaded (any of its runs, shown or hidden) stays.
    for (LONG code : tests) {
        tagPROVA_DB test;
        if (ReadTest(code, test) && IsTestFileLoaded(test)) {
            RmMessage(
                RmText(app, "The file of a selected test is loaded: unload it first.", "MSG_TEST_LOADED") +
                "\n" + TestFilePath(test.PATH_FILE, test.NOME_FILE));
            return;
        }
    }
    // Only the database rows go; the message tells the user that files on disk stay.
    if (RmMessage(RmText(app, "Test will be removed from database but not from hard disk. Continue?",
                         "MSG_TEST_REMOVED"),
                  MB_OKCANCEL) != IDOK)
        return;
    CQirGestioneDBProveTrelvo& db = app->m_testDatabase;
    for (LONG code : tests) {
        tagPROVA_DB test;
        // A code whose row can no longer be read is skipped.
        if (!ReadTest(code, test)) continue; // met twice, or gone meanwhile
        try {
            CWaitCursor wait; // a tests database another program holds is waited for
            // The test and its runs go together.
            const BOOL own = db.BeginTrans();
            db.ExecuteSQL("DELETE FROM TAB_RUN WHERE CODICE_PROVA = ?",
                          {CDBVariant(static_cast<std::int64_t>(code))});
            db.m_pDbProve->DeleteRecord(test);
            if (own) db.CommitTrans();
        } catch (const std::exception& e) {
            // A failure rolls back, is shown, and the loop goes on with the next test.
            if (db.InTransaction()) db.Rollback();
            RmMessage(e.what());
        }
    }
    try {
        // A failed requery is ignored; the grid is refilled anyway.
        db.m_pDbRun->Requery();
    } catch (const std::exception&) {
    }
    m_gridProveRun.FillTestsAndRuns();
}

LRESULT CViewFormPrincipale::OnNotify(WPARAM id, LPARAM lparam) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    if (!header) return 0;
    // Header notifications with id 0, when a column drag ends, repaint the view.
    if (header->code == HDN_ENDTRACK && id == 0) {
        Invalidate();
        return 0;
    }
    // Only the tests grid's right clicks and keys are handled.
    if (id != IDC_TESTS_GRID) return 0;
    switch (header->code) {
    case NM_RCLICK: {
        const auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
        ShowRightClickMenu(nm->ptAction);
        return 0;
    }
    case LVN_KEYDOWN: {
        // Keys act only on a single selection. Insert loads whatever the row's image is; Delete
        // unloads a loaded test row or removes an unloaded one, and does nothing on other rows.
        if (m_gridProveRun.GetSelectedCount() != 1) return 0;
        const auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
        auto* item = m_gridProveRun.GetTreeItem(m_gridProveRun.GetNextSelected(-1));
        if (!item) return 0;
        const int image = m_gridProveRun.GetRowImage(item);
        if (key->wVKey == VK_INSERT)
            OnLoad();
        else if (key->wVKey == VK_DELETE && image == kImageTestLoaded)
            OnUnload();
        else if (key->wVKey == VK_DELETE && image == kImageTest)
            OnRemove();
        return 0;
    }
    default:
        return 0; // LVN_COLUMNCLICK: the columns are not sorted
    }
}

// Six commands are listed; sending by mail is not in this menu. Each text comes from the language
// table by command id and falls back to the English text when the lookup is empty.
UINT CViewFormPrincipale::ShowRightClickMenu(CPoint client) {
    CMenu menu;
    menu.CreatePopupMenu();
    CTrelvoAppCore* app = App();
    const struct {
        UINT id;
        const char* text;
    } items[] = {{ID_DATA_LOAD, "Load"},
                 {ID_DATA_UNLOAD, "Close"},
                 {ID_TEST_PROPERTIES, "Test file properties"},
                 {ID_TEST_IMPORT, "Import test file"},
                 {ID_TEST_EXPORT, "Export test file"},
                 {ID_TEST_REMOVE, "Remove test file"}};
    for (const auto& item : items) {
        std::string text = item.text;
        if (app) {
            const std::string translated = app->m_languages.LookupTextById("MENU_RCLICK_TEST_DB", item.id);
            if (!translated.empty()) text = translated;
        }
        menu.AppendMenu(MF_STRING, item.id, text);
        if (!IsCommandEnabled(item.id)) menu.EnableMenuItem(item.id, MF_BYCOMMAND | MF_GRAYED);
    }
    const UINT chosen = TrackPopupMenuAt(menu, &m_gridProveRun, client);
    // The chosen command is checked again before it is dispatched through command routing, like a
    // menu command. A result of 0 dispatches nothing, but the choice is returned either way.
    if (chosen && IsCommandEnabled(chosen)) OnCmdMsg(chosen, CN_COMMAND, nullptr);
    return chosen;
}

// Both addresses come from the [Support] section of the main settings file and fall back to a
// built-in default when the key is absent.
std::string CViewFormPrincipale::ProductSupportAddress() {
    return ::GetPrivateProfileString("Support", "ProductSupport", "product.support@fenno-dwen.example",
                                     GetMainIniPath());
}

std::string CViewFormPrincipale::SoftwareSupportAddress() {
    return ::GetPrivateProfileString("Support", "SoftwareSupport", "software.support@fenno-dwen.example",
                                     GetMainIniPath());
}

} // namespace trelvo
