#include "tests/support/UiOutput.h"
#include "download/ui/tests/DownloadUiSupport.h"

#include <cstdlib>
#include <filesystem>

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"
#include "tests/support/ShippedSql.h"

void RegisterDownloadUiTemplatesEmbedded();

namespace {

class DownloadUiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char arg0[] = "fenno_download_ui_tests";
        static char* argv[] = {arg0, nullptr};
        m_session = std::make_unique<platform::ui::UiSession>(argc, argv);
        RegisterDownloadUiTemplatesEmbedded();
        scarvon::InitScarvonGlobals();
        scarvon::InitDownloadEngineGlobals();
    }
    void TearDown() override {
        scarvon::FreeDownloadEngineGlobals();
        scarvon::FreeLanguageManagers();
        m_session.reset();
    }

private:
    std::unique_ptr<platform::ui::UiSession> m_session;
};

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

ProgramFolderTest::ProgramFolderTest() : env("FENNO_PROGRAM_FOLDER", program.Path().c_str()) {
    // The shipped download language texts, looked up once first.
    EXPECT_TRUE(testsupport::BuildShippedDatabase(Folder() + "LANGUAGES/LanguageDownloaderFenno.mdb",
                                                  "LANGUAGES/LanguageDownloaderFenno.mdb"));
    {
        platform::ScriptedMessageBoxes quiet;
        platform::ScopedMessageBoxHandler scope(quiet);
        scarvon::GetLanguageManager(4)->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_380_IN_PROGRESS");
    }
    m_boxScope = std::make_unique<platform::ScopedMessageBoxHandler>(boxes);
    platform::ui::SetModalRunner(&dialogs);
}

ProgramFolderTest::~ProgramFolderTest() {
    platform::ui::SetModalRunner(nullptr);
    m_boxScope.reset();
}

void ProgramFolderTest::MakeTestsDb() {
    const std::string db = Folder() + "DATABASE/ZozTest_DB_fenno.mdb";
    ASSERT_TRUE(testsupport::BuildShippedDatabase(db, "DATABASE/ZozTest_DB_fenno.mdb"));
    std::filesystem::copy_file(
        testsupport::SourceFolder() + "/resources/program/DATABASE/ZozTest_DB_fenno.dsn",
        Folder() + "DATABASE/ZozTest_DB_fenno.dsn", std::filesystem::copy_options::overwrite_existing);
}

} // namespace dluitest
