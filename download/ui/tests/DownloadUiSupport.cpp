/*
 * Sets up, once per test process, an offscreen window session with the download templates and the
 * program's globals, and frees them after the last test. Gives the download window tests helpers
 * to save screenshots, read the tests database rows, list a folder's files and drive an info-run
 * dialog's timers by hand. ProgramFolderTest points FENNO_PROGRAM_FOLDER at a temporary folder and
 * builds the language texts there. For each test's lifetime it routes message boxes and modal
 * dialogs to scripted handlers.
 */
#include "tests/support/UiOutput.h"
#include "download/ui/tests/DownloadUiSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/ui/Dlg_InfoRun.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Wnd.h"
#include "tests/support/ShippedSql.h"

void RegisterDownloadUiTemplatesEmbedded();

namespace {

class DownloadUiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The arguments are static so they stay valid for as long as the session built from them
        // lives.
        static int argc = 1;
        static char arg0[] = "fenno_download_ui_tests";
        static char* argv[] = {arg0, nullptr};
        m_session = std::make_unique<platform::ui::UiSession>(argc, argv);
        RegisterDownloadUiTemplatesEmbedded();
        scarvon::InitScarvonGlobals();
        scarvon::InitDownloadEngineGlobals();
    }
    // Frees in reverse of SetUp: engine globals, then language managers, and the window session
    // last.
    void TearDown() override {
        scarvon::FreeDownloadEngineGlobals();
        scarvon::FreeLanguageManagers();
        m_session.reset();
    }

private:
    std::unique_ptr<platform::ui::UiSession> m_session;
};

// Registered during static initialisation, so gtest runs SetUp before the first test and TearDown
// after the last; gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new DownloadUiEnvironment);

} // namespace

namespace dluitest {

std::string OutputFolder() {
    return testsupport::UiOutputFolder();
}

std::string Screenshot(CWnd& wnd, const std::string& name) {
    std::string path = OutputFolder() + "/" + name + ".png";
    wnd.SavePicture(path);
    return path;
}

// If the database fails to open, this records a non-fatal failure and returns no rows. Otherwise
// it reads with kFirst, then kNext, while ReadTest returns 1.
std::vector<scarvon::tagPROVA_DB> ReadTestRows(const std::string& databaseFolder) {
    scarvon::CQirGestioneDBProveFenno db;
    std::string error;
    std::vector<scarvon::tagPROVA_DB> rows;
    if (!db.OpenDb(databaseFolder, error)) {
        ADD_FAILURE() << error;
        return rows;
    }
    scarvon::tagPROVA_DB row;
    for (int r = db.ReadTest(&row, scarvon::read_mode::kFirst, -1); r == 1;
         r = db.ReadTest(&row, scarvon::read_mode::kNext, -1))
        rows.push_back(row);
    db.Close();
    return rows;
}

std::vector<std::string> BoxTexts(const platform::ScriptedMessageBoxes& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes())
        texts.push_back(box.text);
    return texts;
}

// A missing folder gives an empty list. The extension is compared with path().extension(), so it
// must include the dot, as in ".png". Names are sorted so tests can compare fixed orders.
std::vector<std::string> FilesIn(const std::string& dir, const std::string& extension) {
    std::vector<std::string> out;
    if (std::filesystem::exists(dir))
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (extension.empty() || entry.path().extension() == extension)
                out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

void DriveInfoRunDownload(scarvon::CDlg_InfoRun& dlg) {
    // One first-tick, then up to 300 polls 20 ms apart (about 6 s), stopping once the dialog has
    // ended or OK is enabled.
    dlg.OnTimer(scarvon::kFirstTickTimer);
    for (int i = 0; i < 300 && !dlg.IsEnded() && !dlg.GetDlgItem(IDOK)->IsWindowEnabled(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        dlg.OnTimer(scarvon::kPollTimer);
    }
}

// env is declared after program, so program is constructed first and Path() is already valid here.
ProgramFolderTest::ProgramFolderTest() : env("FENNO_PROGRAM_FOLDER", program.Path().c_str()) {
    // The shipped download language texts, looked up once first.
    EXPECT_TRUE(testsupport::BuildShippedDatabase(Folder() + "LANGUAGES/LanguageDownloaderFenno.mdb",
                                                  "LANGUAGES/LanguageDownloaderFenno.mdb"));
    {
        // The first language lookup gets its own scripted boxes, so any box it shows stays out of
        // the test's boxes.
        platform::ScriptedMessageBoxes quiet;
        platform::ScopedMessageBoxHandler scope(quiet);
        scarvon::GetLanguageManager(4)->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_380_IN_PROGRESS");
    }
    m_boxScope = std::make_unique<platform::ScopedMessageBoxHandler>(boxes);
    platform::ui::SetModalRunner(&dialogs);
}

ProgramFolderTest::~ProgramFolderTest() {
    // Undoes the constructor in reverse: the modal runner first, then the message box handler.
    platform::ui::SetModalRunner(nullptr);
    m_boxScope.reset();
}

void ProgramFolderTest::MakeTestsDb() {
    const std::string db = Folder() + "DATABASE/ZozTest_DB_fenno.mdb";
    // On failure ASSERT_TRUE returns from this function, so the data source file is not copied.
    ASSERT_TRUE(testsupport::BuildShippedDatabase(db, "DATABASE/ZozTest_DB_fenno.mdb"));
    std::filesystem::copy_file(
        testsupport::SourceFolder() + "/resources/program/DATABASE/ZozTest_DB_fenno.dsn",
        Folder() + "DATABASE/ZozTest_DB_fenno.dsn", std::filesystem::copy_options::overwrite_existing);
}

} // namespace dluitest
