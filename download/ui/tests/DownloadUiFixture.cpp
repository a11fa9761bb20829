/*
 * Test scaffolding for the download dialogs. A window session registers the dialog templates and
 * initialises the program's globals once, then waits for the download worker before freeing them.
 * DownloadUiTest::SetUp copies the built program's DATABASE and LANGUAGES folders into a temporary
 * folder and points FENNO_PROGRAM_FOLDER at it. It also installs scripted message boxes, modal
 * runner and common dialogs, and TearDown removes these in reverse order once the worker has
 * stopped. Tests attach a simulated logger built from a generated memory image, pump dialog timers
 * with DriveInfoRunDownload or ServeDownload, and then inspect database rows, files and message
 * box texts.
 */
#include "download/ui/tests/DownloadUiFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/RunBuildingGlobals.h"
#include "download/logger/SampleRateLookup.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/logger/UsbTransport.h"
#include "download/ui/Dlg_InfoRun.h"
#include "platform/ui/windows/Wnd.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/UiTestSupport.h"
#include "tools/imagegen/LoggerMemory.h"
#include "tools/imagegen/Session.h"

void RegisterDownloadUiTemplatesEmbedded();

namespace fs = std::filesystem;

namespace {

// The window session of this test program, with the download templates and
// the program's globals.
[[maybe_unused]] ::testing::Environment* const g_env = testsupport::AddUiSession(
    "fenno_download_ui_tests",
    [] {
        RegisterDownloadUiTemplatesEmbedded();
        scarvon::InstallSampleRateLookup();
        scarvon::InitRunBuildingGlobals();
        scarvon::InitScarvonGlobals();
        scarvon::InitDownloadEngineGlobals();
    },
    [] {
        // Waits up to 30000 ms for the download worker before the language managers and engine
        // globals are freed.
        scarvon::WaitForDownloadWorker(30000);
        scarvon::FreeLanguageManagers();
        scarvon::FreeDownloadEngineGlobals();
    });

} // namespace

namespace dlui {

// Opens the test database in databaseFolder and reads rows from first to last; ReadTest gives 1
// while a row was read, so any other value ends the loop. If opening fails, it records a non-fatal
// test failure with the error text and returns an empty vector.
std::vector<scarvon::tagPROVA_DB> ReadTestRows(const std::string& databaseFolder) {
    scarvon::CQirGestioneDBProveFenno db;
    std::string error;
    std::vector<scarvon::tagPROVA_DB> rows;
    if (!db.OpenDb(databaseFolder, error)) {
        ADD_FAILURE() << error;
        return rows;
    }
    // One buffer is reused for every read, and push_back stores a copy of it each time.
    scarvon::tagPROVA_DB row;
    for (int r = db.ReadTest(&row, scarvon::read_mode::kFirst, -1); r == 1;
         r = db.ReadTest(&row, scarvon::read_mode::kNext, -1))
        rows.push_back(row);
    db.Close();
    return rows;
}

// Returns bare file names, sorted, for entries whose extension matches including its dot, as
// path::extension gives it (for example ".csv"). An empty extension takes every entry, and a
// missing dir gives an empty list.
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
    // The first-tick timer fires once. Polling then runs every 20 ms for at most 300 rounds, about
    // 6 seconds, stopping early when the dialog ends or its OK button becomes enabled.
    dlg.OnTimer(scarvon::kFirstTickTimer);
    for (int i = 0; i < 300 && !dlg.IsEnded() && !dlg.GetDlgItem(IDOK)->IsWindowEnabled(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        dlg.OnTimer(scarvon::kPollTimer);
    }
}

// env is built from program.Path(), so program has to be constructed first, which means it must be
// declared before env.
ProgramFolderTest::ProgramFolderTest() : env("FENNO_PROGRAM_FOLDER", program.Path().c_str()) {
    // The shipped download language texts, looked up once first.
    EXPECT_TRUE(testsupport::BuildShippedDatabase(Folder() + "LANGUAGES/LanguageDownloaderFenno.mdb",
                                                  "LANGUAGES/LanguageDownloaderFenno.mdb"));
    {
        // The quiet handler is active only for this first lookup, so any box it raises never
        // reaches boxes, which sees only boxes from the test itself.
        platform::ScriptedMessageBoxes quiet;
        platform::ScopedMessageBoxHandler scope(quiet);
        scarvon::GetLanguageManager(4)->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_380_IN_PROGRESS");
    }
    m_boxScope = std::make_unique<platform::ScopedMessageBoxHandler>(boxes);
    platform::ui::SetModalRunner(&dialogs);
}

ProgramFolderTest::~ProgramFolderTest() {
    // Undoes the constructor in reverse: the modal runner is removed first, then the box handler.
    platform::ui::SetModalRunner(nullptr);
    m_boxScope.reset();
}

void ProgramFolderTest::MakeTestsDb() {
    const std::string db = Folder() + "DATABASE/ZozTest_DB_fenno.mdb";
    // A fatal assertion returns at once, so the dsn is copied only when the database was built.
    ASSERT_TRUE(testsupport::BuildShippedDatabase(db, "DATABASE/ZozTest_DB_fenno.mdb"));
    std::filesystem::copy_file(
        testsupport::SourceFolder() + "/resources/program/DATABASE/ZozTest_DB_fenno.dsn",
        Folder() + "DATABASE/ZozTest_DB_fenno.dsn", std::filesystem::copy_options::overwrite_existing);
}

void DownloadUiTest::SetUp() {
    const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
    // A fatal failure here ends SetUp, so the test body does not run without a built program
    // folder.
    ASSERT_NE(built, nullptr);
    folder = temp.File("program");
    fs::create_directories(folder);
    // The program folder's data: databases (without their logs), texts, pictures.
    for (const char* sub : {"DATABASE", "LANGUAGES"}) {
        fs::create_directories(fs::path(folder) / sub);
        for (const auto& entry : fs::directory_iterator(fs::path(built) / sub)) {
            const std::string name = entry.path().filename().string();
            // Side files whose name contains -wal, -shm or -journal are left behind.
            if (entry.is_regular_file() && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
                fs::copy_file(entry.path(), fs::path(folder) / sub / name);
        }
    }
    ASSERT_TRUE(fs::exists(fs::path(folder) / "DATABASE" / "ZozTest_DB_fenno.mdb"));
    // Set only after the copy is complete, so the program sees a finished folder.
    programEnv = std::make_unique<testsupport::ScopedEnv>("FENNO_PROGRAM_FOLDER", folder.c_str());
    boxScope = std::make_unique<platform::ScopedMessageBoxHandler>(boxes);
    platform::ui::SetModalRunner(&modals);
    platform::ui::SetCommonDialogs(&common);
    // Each test starts with no logger attached and no device open from an earlier test.
    platform::SimulatedUsbBus::DetachAll();
    scarvon::CloseLoggerDevice();
}

void DownloadUiTest::TearDown() {
    // No worker of this test outlives it.
    EXPECT_TRUE(scarvon::WaitForDownloadWorker(30000));
    scarvon::CloseLoggerDevice();
    platform::SimulatedUsbBus::DetachAll();
    platform::ui::SetCommonDialogs(nullptr);
    platform::ui::SetModalRunner(nullptr);
    boxScope.reset();
    programEnv.reset();
}

std::shared_ptr<simlogger::SimulatedLogger> DownloadUiTest::Attach(int model) {
    // Builds a memory image from the default session for model, keeps the logger in the fixture
    // and attaches it to the simulated bus.
    logger = std::make_shared<simlogger::SimulatedLogger>(
        imagegen::BuildLoggerMemory(imagegen::DefaultSession(model)));
    platform::SimulatedUsbBus::Attach(logger);
    return logger;
}

std::vector<scarvon::tagPROVA_DB> DownloadUiTest::Rows() {
    return ReadTestRows(folder + "/DATABASE");
}

std::vector<std::string> DownloadUiTest::FilesWith(const std::string& dir, const std::string& extension) {
    return FilesIn(dir, extension);
}

std::vector<std::string> DownloadUiTest::BoxTexts() const {
    return testsupport::BoxTexts(boxes);
}

// Each round waits up to workerWaitMs for the worker, then sends WM_TIMER for whichever timer the
// dialog has, preferring the first-tick timer. The loop stops on maxTicks, an ended dialog, or no
// timer at all; the return value counts messages sent, so if the timers vanish after the third
// message it returns 3.
int ServeDownload(scarvon::CDlg_PargaraNew& dlg, unsigned workerWaitMs, int maxTicks) {
    int ticks = 0;
    for (; ticks < maxTicks && !dlg.IsEnded(); ++ticks) {
        const UINT id = dlg.HasTimer(scarvon::kFirstTickTimer) ? scarvon::kFirstTickTimer
                        : dlg.HasTimer(scarvon::kPollTimer)    ? scarvon::kPollTimer
                                                               : 0;
        if (id == 0) break; // the final code was sent
        scarvon::WaitForDownloadWorker(workerWaitMs);
        dlg.SendMessage(WM_TIMER, id, 0);
    }
    return ticks;
}

} // namespace dlui
