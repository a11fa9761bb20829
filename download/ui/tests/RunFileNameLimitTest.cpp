// A test name whose run file's name field (39 bytes in the files' code page)
// cannot hold it is refused when the test information dialog's OK is
// pressed, with the command line's message, before anything is copied or
// built: no run file, no image copy, no row, the logger's memory kept; the
// dialog stays open for another name. Under Windows-1252 and under code page
// 932 (Japanese), through the main dialog as the program opens it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <filesystem>

#include "download/foundations/GestioneLingue.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/RunFileNames.h"
#include "download/ui/DlgPargaraNew.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/Text.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/RepeatText.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/WaitFor.h"
#include "tests/support/toolkit/ModalUser.h"
#include "tests/support/toolkit/ToolkitWidgets.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

class RunFileNameLimit : public dlui::DownloadUiTest {
protected:
    std::vector<std::string> DataFiles() { return FilesWith(Program() + "/DATA", ""); }
};

TEST_F(RunFileNameLimit, ALongNameIsRefusedAtOkInBothCodePages) {
    CScarvonApp app;
    const std::string kanji = "\xE6\xBC\xA2"; // 2 bytes in code page 932
    const std::string japanesePrefix = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE5\x90\x8D "; // "テスト名 "
    struct Case {
        LONG language;
        std::string name;
        std::size_t bytes; // of the file name; 0: it fits and is saved
        int model = 320;   // 311: the page-file dialog
        bool taken = false; // the name is taken: refused as taken, with its numbered form
    };
    const Case cases[] = {
        {1, std::string(36, 'a'), 40},
        {1, std::string(39, 'b'), 43},
        {1, testsupport::RepeatText("\xC3\xA9", 36), 40}, // 72 bytes of UTF-8, 36 under 1252
        {1, std::string(35, 'c'), 0},
        {1, std::string(35, 'c'), 43, 320, true}, // now taken: its number would not fit
        {5, testsupport::RepeatText(kanji, 18), 40},
        {5, testsupport::RepeatText(kanji, 17) + "d", 0},
        {1, std::string(37, 'e'), 41, 311},
        {5, testsupport::RepeatText(kanji, 18), 40, 311},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.model));
        const testsupport::ScopedProgramLanguage language(dlui::ProgramLanguage(), c.language);
        platform::SimulatedUsbBus::DetachAll();
        Attach(c.model);
        const std::vector<std::string> filesBefore = DataFiles();
        const std::size_t rowsBefore = Rows().size();
        const std::size_t boxesBefore = BoxTexts().size();
        RunMainDialog([&](CDlg_PargaraNew& dlg) {
            dlui::ServeDownload(dlg);
            dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(c.name);
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            if (c.bytes == 0) {
                EXPECT_TRUE(dlg.IsEnded());
                return;
            }
            EXPECT_FALSE(dlg.IsEnded());
            const std::vector<std::string> texts = BoxTexts();
            ASSERT_EQ(texts.size(), boxesBefore + 1); // no "Error creating zoz file" after it
            const std::string& refusal = texts.back();
            if (c.taken) {
                EXPECT_EQ(refusal, RunNameTakenText(c.name, c.name + "_001"));
            } else {
                EXPECT_EQ(refusal.rfind(c.language == 5 ? japanesePrefix : "The test name ", 0), 0u) << refusal;
                EXPECT_NE(refusal.find(" " + std::to_string(c.bytes) + " "), std::string::npos) << refusal;
            }
            // Nothing was copied or built, nothing recorded, the memory kept.
            EXPECT_EQ(DataFiles(), filesBefore);
            EXPECT_EQ(Rows().size(), rowsBefore);
            EXPECT_EQ(logger->EraseCount(), 0);
            boxes.Answer(IDYES);
            dlg.OnCancel(); // Yes: leave without saving
        });
        if (c.bytes == 0) {
            EXPECT_TRUE(fs::exists(Program() + "/DATA/" + c.name + ".zoz"));
            EXPECT_EQ(Rows().size(), rowsBefore + 1);
        } else {
            EXPECT_EQ(DataFiles(), filesBefore);
        }
    }
}

// The refusal as the user meets it: the real box over the test information
// dialog. Also run under a window manager (see CMakeLists.txt).
class RunFileNameLimitWindows : public RunFileNameLimit {};

TEST_F(RunFileNameLimitWindows, TheRefusalBoxOverTheDialog) {
    CScarvonApp app;
    const testsupport::ScopedProgramLanguage language(dlui::ProgramLanguage(), 5);
    Attach(320);
    boxScope.reset();
    platform::ui::WindowMessageBoxes windowBoxes;
    platform::ScopedMessageBoxHandler scope(windowBoxes);
    const std::string name = testsupport::RepeatText("\xE6\xBC\xA2", 18);
    std::string shownText;
    RunMainDialog([&](CDlg_PargaraNew& dlg) {
        dlg.ShowWindow(SW_SHOW);
        dlui::ServeDownload(dlg);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(name);
        // The user reads the box once it has painted, saves the picture and answers it.
        testsupport::ModalUser user([&](testsupport::ModalUser& u) {
            QMessageBox* box = u.Await<QMessageBox>("the refusal box");
            if (!box || !u.Until("the refusal box to paint", u.Painted(box))) return;
            shownText = box->text().toStdString();
            testsupport::SaveWhatTheUserSees("download_long_name_refused", box, dlg.GetSafeHwnd());
            u.Stop();
            testsupport::ClickLater(box->button(QMessageBox::Ok));
        });
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        user.Stop();
        EXPECT_FALSE(dlg.IsEnded());
        platform::ScriptedMessageBoxes leave;
        platform::ScopedMessageBoxHandler leaveScope(leave);
        leave.Answer(IDYES);
        dlg.OnCancel();
    });
    EXPECT_EQ(shownText, TestNameTooLongText(name));
    EXPECT_TRUE(FilesWith(Program() + "/DATA", "").empty());
}

} // namespace
