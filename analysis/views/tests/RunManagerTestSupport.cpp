/*
 * Fixture helpers for the Run manager tests. SetUp builds the application core with its databases
 * open, the document slots whose hints go through m_views, and the main form view inside a parent
 * window. TearDown takes these down in the reverse order. The other helpers seed the tests
 * database, either through the record layer (AddTest) or by plain SQL (AddLookup, AddManyTests).
 * They also build run files in the program folder and drive or read the tests grid as a user
 * would.
 */
#include "analysis/views/tests/RunManagerTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "platform/Folders.h"
#include "tests/support/UiTestSupport.h"

namespace rmtest {

namespace {

// The window session of this test program, with the Run manager view installed.
[[maybe_unused]] ::testing::Environment* const g_env =
    testsupport::AddUiSession("fenno_analysis_views_tests", [] { trelvo::InstallRunManagerView(); });

} // namespace

void RunManagerTest::SetUp() {
    // The scripted dialogs, shell and properties dialog are installed before the core and the view
    // are made. TearDown removes them only after both are gone.
    platform::ui::SetCommonDialogs(&m_dialogs);
    m_shellGuard = std::make_unique<platform::ScopedShell>(m_shell);
    trelvo::SetTestPropertiesDialog(&m_properties);
    m_app = std::make_unique<trelvo::CTrelvoAppCore>();
    ASSERT_TRUE(m_app->OpenDatabases());
    m_app->m_kjsFiles.BuildPaths();
    m_doc = std::make_unique<trelvo::CTrelvoDocSlots>(*m_app, &m_views);
    m_parent = std::make_unique<CWnd>();
    ASSERT_TRUE(m_parent->CreateChild(nullptr, CRect(0, 0, 1100, 560), 0));
    // The fixture keeps only a raw pointer: with m_bAutoDelete the view belongs to its window and
    // goes when m_parent's window is destroyed.
    m_view = new trelvo::CViewFormPrincipale;
    m_view->m_bAutoDelete = TRUE;
    m_view->SetServices({m_app.get(), m_doc.get()});
    ASSERT_TRUE(m_view->Create(m_parent.get(), 1, nullptr));
    m_view->ShowWindow(SW_SHOW);
    m_view->MoveWindow(0, 0, 1100, 560);
    // The document's hints are forwarded only once the view's window exists. OnInitialUpdate comes
    // last, after both windows are shown and sized.
    m_views.view = m_view;
    m_parent->ShowWindow(SW_SHOW);
    m_view->OnInitialUpdate();
}

void RunManagerTest::TearDown() {
    // The pointer is cleared before the document and the window go, so no hint reaches a view that
    // is being destroyed.
    m_views.view = nullptr;
    m_doc.reset();
    m_parent.reset(); // destroys the view's window, and the view with it
    // Pending events run while the application core still exists.
    platform::ui::ProcessPendingEvents();
    m_app.reset();
    trelvo::SetTestPropertiesDialog(nullptr);
    platform::ui::SetCommonDialogs(nullptr);
    m_shellGuard.reset();
}

LONG RunManagerTest::AddTest(const std::string& path, const std::string& name, LONG championship,
                             LONG track) {
    const platform::PathParts parts = platform::SplitPath(path);
    trelvo::tagPROVA_DB test;
    test.NOME_PROVA = name;
    test.NOME_FILE = parts.fname + parts.ext;
    test.PATH_FILE = parts.dir;
    test.CODICE_CAMPIONATO = championship;
    test.CODICE_PISTA = track;
    // These fixed values are never shown in the properties dialog; a test checks that a properties
    // write keeps them.
    test.CODICE_TIPOPROVA = 7;
    test.NOME_MAPPA = "map-7";
    EXPECT_EQ(m_app->m_testDatabase.m_pDbProve->AddRecord(test), 1);
    // The lookup fills in the record, including the CODICE_PROVA that the database assigned, which
    // is what this returns.
    EXPECT_EQ(m_app->m_testDatabase.m_pDbProve->FindRecord(&test, -5, nullptr), 1);
    return test.CODICE_PROVA;
}

LONG RunManagerTest::AddLookup(const char* table, const char* codeColumn, const char* nameColumn,
                               const std::string& name) {
    CDatabase& db = m_app->m_testDatabase;
    // The next code is the largest so far plus one. On an empty table COALESCE gives 0, so the
    // first code is 1; with codes 1 and 2 present the next is 3.
    const auto rows = db.Query(std::string("SELECT COALESCE(MAX(") + codeColumn + "), 0) + 1 FROM " + table);
    const LONG code = static_cast<LONG>(rows.at(0).at(0).GetInt64());
    db.ExecuteSQL(std::string("INSERT INTO ") + table + " (" + codeColumn + ", " + nameColumn +
                      ") VALUES (?, ?)",
                  {CDBVariant(static_cast<std::int64_t>(code)), CDBVariant(name)});
    return code;
}

std::string RunManagerTest::TwoRunFile(const std::string& relative, const std::string& testName,
                                       bool emptyNames) {
    testsupport::RunFilePlan plan = shelltest::TwoRunPlan(testName);
    plan.runs[0].dateTime = 1268663400; // Monday 15 March 2010, 15:30 in Rome
    plan.runs[1].dateTime = 946684800;  // 2000: before 2003, no date shown
    if (emptyNames) {
        plan.runs[0].name.clear();
        plan.runs[1].name.clear();
    }
    return m_folder.BuiltRun(relative, plan);
}

// Test i gets CODICE_PROVA 1000+i and runs i*10+1 and i*10+2, dated i hours after the base time.
// For example, i=3 gives test 1003 with runs 31 and 32. One transaction keeps hundreds of inserts
// fast.
void RunManagerTest::AddManyTests(int count) {
    CDatabase& db = m_app->m_testDatabase;
    ASSERT_TRUE(db.BeginTrans());
    for (int i = 1; i <= count; ++i) {
        db.ExecuteSQL(
            "INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_CAMPIONATO, "
            "CODICE_PISTA) VALUES (?, ?, ?, ?, -1, -1)",
            {CDBVariant(std::int64_t{i} + 1000), CDBVariant("Test " + std::to_string(i)),
             CDBVariant("run" + std::to_string(i) + ".zoz"), CDBVariant(std::string("/data/tests/"))});
        for (int r = 1; r <= 2; ++r)
            db.ExecuteSQL("INSERT INTO TAB_RUN (CODICE_RUN, CODICE_PROVA, NUMERO_RUN, NOME_RUN, NOTE_RUN, "
                          "CODICE_TIPO_RUN, DATE_TIME) VALUES (?, ?, ?, ?, ?, ?, ?)",
                          {CDBVariant(std::int64_t{i} * 10 + r), CDBVariant(std::int64_t{i} + 1000),
                           CDBVariant(std::int64_t{r}), CDBVariant("Run " + std::to_string(r)),
                           CDBVariant(std::string("Notes of run ") + std::to_string(r)),
                           CDBVariant(std::int64_t{r}), CDBVariant(std::int64_t{1268663400} + i * 3600)});
    }
    ASSERT_TRUE(db.CommitTrans());
}

// A negative test code counts the whole table; otherwise only the rows of that CODICE_PROVA are
// counted.
int RunManagerTest::CountRows(const std::string& table, LONG test) {
    const auto rows =
        test < 0 ? m_app->m_testDatabase.Query("SELECT COUNT(*) FROM " + table)
                 : m_app->m_testDatabase.Query("SELECT COUNT(*) FROM " + table + " WHERE CODICE_PROVA = ?",
                                               {CDBVariant(static_cast<std::int64_t>(test))});
    return static_cast<int>(rows.at(0).at(0).GetInt64());
}

std::vector<std::string> RunManagerTest::BoxTexts() const {
    return testsupport::BoxTexts(m_boxes);
}

void RunManagerTest::Select(const std::vector<int>& rows) {
    bool first = true;
    for (int row : rows) {
        CRect r;
        // The click lands just inside column 2 of the row. Only the first click is without
        // Control, so it replaces the selection, and each later click adds to it.
        Tests().GetSubItemRect(row, 2, LVIR_BOUNDS, &r);
        Tests().UserMouse(WM_LBUTTONDOWN, MK_LBUTTON | (first ? 0 : MK_CONTROL),
                          CPoint(r.left + 4, r.top + 2));
        Tests().UserMouse(WM_LBUTTONUP, 0, CPoint(r.left + 4, r.top + 2));
        first = false;
    }
}

int RunManagerTest::RowOf(const std::string& text) const {
    // Matches the column 0 text exactly and returns the first matching row, or -1 when there is
    // none.
    for (int r = 0; r < m_view->m_gridProveRun.GetItemCount(); ++r)
        if (m_view->m_gridProveRun.GetItemText(r, 0) == text) return r;
    return -1;
}

} // namespace rmtest
