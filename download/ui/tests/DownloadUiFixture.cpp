#include "tests/support/UiOutput.h"
#include "download/ui/tests/DownloadUiFixture.h"
#include "download/ui/tests/DownloadUiSupport.h"

#include <cstdlib>
#include <filesystem>

#include "download/foundations/GestioneLingue.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/RunBuildingGlobals.h"
#include "download/logger/SampleRateLookup.h"
#include "download/logger/UsbTransport.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tools/imagegen/LoggerMemory.h"
#include "tools/imagegen/Session.h"

void RegisterDownloadUiTemplatesEmbedded();

namespace fs = std::filesystem;

namespace {

class DownloadUiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char arg0[] = "fenno_download_ui_tests";
        static char* argv[] = {arg0, nullptr};
        m_session = std::make_unique<platform::ui::UiSession>(argc, argv);
        RegisterDownloadUiTemplatesEmbedded();
        scarvon::InstallSampleRateLookup();
        scarvon::InitRunBuildingGlobals();
        scarvon::InitDownloadEngineGlobals();
    }
    void TearDown() override {
        scarvon::WaitForDownloadWorker(30000);
        scarvon::FreeLanguageManagers();
        scarvon::FreeDownloadEngineGlobals();
        m_session.reset();
    }

private:
    std::unique_ptr<platform::ui::UiSession> m_session;
};

[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new DownloadUiEnvironment);

} // namespace

namespace dlui {

std::string Screenshot(CWnd& wnd, const std::string& name) {
    const std::string dir = testsupport::UiOutputFolder();
    const std::string path = dir + "/" + name + ".png";
    EXPECT_TRUE(wnd.SavePicture(path)) << path;
    return path;
}

void DownloadUiTest::SetUp() {
    const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
    ASSERT_NE(built, nullptr);
    folder = temp.File("program");
    fs::create_directories(folder);
    // The program folder's data: databases (without their logs), texts, pictures.
    for (const char* sub : {"DATABASE", "LANGUAGES"}) {
        fs::create_directories(fs::path(folder) / sub);
        for (const auto& entry : fs::directory_iterator(fs::path(built) / sub)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
                fs::copy_file(entry.path(), fs::path(folder) / sub / name);
        }
    }
    ASSERT_TRUE(fs::exists(fs::path(folder) / "DATABASE" / "ZozTest_DB_fenno.mdb"));
    programEnv = std::make_unique<testsupport::ScopedEnv>("FENNO_PROGRAM_FOLDER", folder.c_str());
    boxScope = std::make_unique<platform::ScopedMessageBoxHandler>(boxes);
    platform::ui::SetModalRunner(&modals);
    platform::ui::SetCommonDialogs(&common);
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
    logger = std::make_shared<simlogger::SimulatedLogger>(
        imagegen::BuildLoggerMemory(imagegen::DefaultSession(model)));
    platform::SimulatedUsbBus::Attach(logger);
    return logger;
}

std::vector<scarvon::tagPROVA_DB> DownloadUiTest::Rows() {
    return dluitest::ReadTestRows(folder + "/DATABASE");
}

std::vector<std::string> DownloadUiTest::FilesWith(const std::string& dir, const std::string& extension) {
    return dluitest::FilesIn(dir, extension);
}

std::vector<std::string> DownloadUiTest::BoxTexts() const {
    return dluitest::BoxTexts(boxes);
}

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
