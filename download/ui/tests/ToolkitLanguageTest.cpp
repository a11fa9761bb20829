// The toolkit's own dialogs of the download program in the language its
// command line names: the program's start-up installs the toolkit's
// catalogue, Milanese takes Italian's and a number outside the ten English.
#include <gtest/gtest.h>

#include <iostream>

#include <functional>
#include <optional>

#include "download/foundations/GestioneLingue.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/ToolkitLanguage.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ToolkitDialogLook.h"

using namespace scarvon;

namespace {

using testsupport::LookAtToolkitDialog;

// The program's start-up sets its language (and the files' code page) from
// the command line: both are put back as they were before the test.
class DownloadToolkitLanguage : public dlui::DownloadUiTest {
protected:
    void SetUp() override {
        dlui::DownloadUiTest::SetUp();
        m_language.emplace(dlui::ProgramLanguage());
    }
    void TearDown() override {
        m_language.reset();
        platform::ui::UseToolkitLanguage(platform::ui::ToolkitLanguage::kEnglish);
        platform::SetMessageBoxButtonTexts({});
        dlui::DownloadUiTest::TearDown();
    }
    std::optional<testsupport::ScopedProgramLanguage> m_language;
};

TEST_F(DownloadToolkitLanguage, TheFileDialogsSpeakTheLanguageOfTheCommandLine) {
    struct Case {
        const char* commandLine;
        const char* picture; // none: no picture
        const char *lookIn, *cancel, *saveTitle;
    } cases[] = {
        {"-verFennoTrelvo 1.01[#]-LINGUA 3", "german", "Suchen in:", "Abbrechen", "Speichern unter"},
        {"-LINGUA 5", "japanese", "アドレス:", "キャンセル", "名前を付けて保存"},
        {"-LINGUA 6", nullptr, "Cerca in:", "Annulla", "Salva come"}, // Italian's catalogue
        {"-LINGUA 12", nullptr, "Look in:", "Cancel", "Save As"},
        {"", nullptr, "Look in:", "Cancel", "Save As"},
    };
    // The real dialogs of the toolkit, not the fixture's scripted ones.
    platform::ui::SetCommonDialogs(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        CScarvonApp app;
        app.m_bSingleInstance = 0;
        app.SetCommandLine(c.commandLine);
        ASSERT_TRUE(app.StartUp());
        const std::string name = c.picture ? c.picture : "other";
        const auto open = LookAtToolkitDialog(
            [&] {
                platform::ui::CommonDialogs().GetOpenFileNames(nullptr, "", temp.Path(),
                                                               "File IMD (.imd )|*.imd||", false);
            },
            "download-open-dialog-" + name);
        EXPECT_TRUE(open.Shows(c.lookIn));
        EXPECT_TRUE(open.Shows(c.cancel));
        const auto save = LookAtToolkitDialog(
            [&] {
                platform::ui::CommonDialogs().GetSaveFileName(nullptr, "", temp.File("run.zoz"),
                                                              "Zoz (*.zoz)|*.zoz||", "zoz");
            },
            "download-save-dialog-" + name);
        EXPECT_EQ(save.title, c.saveTitle);
        for (const auto* look : {&open, &save}) {
            EXPECT_TRUE(look->shown);
            for (const auto& fit : look->cut)
                ADD_FAILURE() << look->title << ": '" << fit.text << "' needs " << fit.needed.cx << "x"
                              << fit.needed.cy << ", has " << fit.has.cx << "x" << fit.has.cy;
        }
        app.ExitInstance();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
