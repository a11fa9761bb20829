// Find manuals: the explanations, the web pages, installing manual files into
// the help folder and the reader's installer on a CD-ROM.
#include "analysis/dialogs/Dlg_FindManuals.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/dialogs/tests/SettingsDialogsFixture.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "platform/Drives.h"
#include "tests/support/UiTestSupport.h"

namespace {

using namespace trelvo;
using namespace trelvo::find_manuals;
using dialogstest::DialogFixture;

// The expected text keeps the two sentences joined with no space between them, exactly as the
// dialog shows them.
const std::string kInstalled =
    "FennoTrelvo help correctly installed."
    "Close the 'Find manuals' dialog window and click again on FennoTrelvo help menu.";

// A manual file of the program: prefix, version, "_", language code, ".pdf".
std::string ManualName(int version, const std::string& code) {
    // Example: version 102 and code "eng" give the utility's prefix followed by "102_eng.pdf".
    return CQirGestioneUtility::GetManualPrefix(kProgramManualKind) + std::to_string(version) + "_" + code +
           ".pdf";
}

// Expected text of the message for a chosen file whose name is not a manual's. The missing spaces
// around the quoted name are part of the expected text.
std::string Invalid(const std::string& name) {
    return "The file'" + name + "'is not a valid FennoTrelvo help file";
}

class FindManuals : public DialogFixture {
protected:
    // Runs the dialog, clicks one button and closes it.
    void RunClicking(int button, CQirGestioneLingue* langs = nullptr) {
        // Each call builds a fresh dialog, so anything kept between calls lives only in the
        // fixture's fakes (shell, boxes, common dialogs).
        CDlg_FindManuals dlg(nullptr, langs);
        Script([&](CDialog& d) {
            d.GetDlgItemAs<CButton>(button)->Click();
            d.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    std::string Download(const std::string& name, const std::string& content) {
        // Writes a file under Downloads in the temporary folder and returns its full path, which
        // is what the faked open-file dialog hands back.
        return dir.Write("Downloads/" + name, content);
    }
    std::vector<std::string> Opened() {
        // Keeps only ShellExecute calls and joins their second and third arguments with "|". A
        // browser launch reads "browser|page"; a program run with no parameter ends in "|".
        std::vector<std::string> out;
        for (const auto& call : shell.Calls())
            if (call.function == "ShellExecute") out.push_back(call.args.at(1) + "|" + call.args.at(2));
        return out;
    }
};

// Two dialogs run in one test, each with its own script. The first checks the English explanations
// with no language database; the second checks the German title and the start of the German web
// explanation.
TEST_F(FindManuals, ComposesTheExplanationsAndShowsThemInTheCurrentLanguage) {
    CDlg_FindManuals dlg;
    Script([&](CDialog& d) {
        EXPECT_EQ(
            d.GetDlgItemText(IDC_STATIC_EXPLAIN_WEB),
            "Click the 'Qir manuals webpage' button down here to download the latest version available of "
            "Trelvo manual and Qir products information sheets");
        EXPECT_EQ(
            d.GetDlgItemText(IDC_STATIC_EXPLAIN_READER),
            "Acrobat Reader (TM) is supplied with Qir CD_ROM and is freely downloadable from Adobe (TM) "
            "website. On Qir CD-ROM you can find the latest Acrobat Reader at the moment of Trelvo release, "
            "on Adobe website you may find the latest available.");
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_DIALOG_FIND_MANUALS_en").empty());
    });
    dlg.DoModal();

    OpenLanguages(dialogstest::kGerman);
    CDlg_FindManuals german(nullptr, &languages);
    Script([&](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Handbücher suchen und installieren...");
        EXPECT_EQ(d.GetDlgItemText(IDC_STATIC_EXPLAIN_WEB).rfind("Klicken Sie unten", 0), 0u);
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_DIALOG_FIND_MANUALS_de").empty());
    });
    german.DoModal();
}

TEST_F(FindManuals, WebButtonsOpenTheirPagesInTheBrowser) {
    // Every shell call answers with this browser path. The expectations then show the dialog
    // starting that browser with each page as its argument.
    shell.SetDefaultAnswer(42, "/usr/bin/browser");
    RunClicking(IDC_BUTTON_WEBPAGE);
    RunClicking(IDC_BUTTON_READER_WEB);
    EXPECT_EQ(Opened(), (std::vector<std::string>{std::string("/usr/bin/browser|") + kMakerWebSite,
                                                  std::string("/usr/bin/browser|") + kReaderDownloadPage}));
    EXPECT_TRUE(BoxTexts().empty()); // results are not reported
}

// Of three chosen files only the one named like a manual is copied, over the older file of that
// name in HELP. The others each get one message, in the order chosen, before the single success
// message.
TEST_F(FindManuals, ValidManualsAreCopiedReplacingOldOnesAndTheOthersAnnounced) {
    const std::string manual = ManualName(102, "eng");
    dir.Write("HELP/" + manual, "old manual");
    common.AddOpenFiles(
        {Download("notes.pdf", "x"), Download(manual, "new manual"), Download("Other.pdf", "y")});
    RunClicking(IDC_BUTTON_INSTALL_MANUALS);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Invalid("notes.pdf"), Invalid("Other.pdf"), kInstalled}));
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("HELP/" + manual)), "new manual");
    EXPECT_FALSE(std::filesystem::exists(dir.File("HELP/notes.pdf")));
    // The open-file dialog was shown once, with the manual filter.
    EXPECT_EQ(common.Filters(), std::vector<std::string>{kManualFilter});
}

// With only non-manual files there is no success message. A second run whose open-file choice is
// empty, as after Cancel, adds no message, so the count stays at two.
TEST_F(FindManuals, OnlyOtherFilesGiveNoInstalledMessageAndCancelNothing) {
    common.AddOpenFiles({Download("a.pdf", "1"), Download("b.pdf", "2")});
    RunClicking(IDC_BUTTON_INSTALL_MANUALS);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Invalid("a.pdf"), Invalid("b.pdf")}));
    common.AddOpenFiles({});
    RunClicking(IDC_BUTTON_INSTALL_MANUALS);
    EXPECT_EQ(BoxTexts().size(), 2u);
}

TEST_F(FindManuals, AFailedCopyIsReportedAndTheHelpFolderIsMadeWhenMissing) {
    // HELP is removed first, so the copy that succeeds must create it. The vanished file ahead of
    // it gives a copy-failure message naming it, and the run still goes on to the valid one.
    std::filesystem::remove_all(dir.File("HELP"));
    const std::string gone = dir.File("Downloads/" + ManualName(100, "ita")); // vanished since it was chosen
    const std::string good = Download(ManualName(100, "eng"), "manual");
    common.AddOpenFiles({gone, good});
    RunClicking(IDC_BUTTON_INSTALL_MANUALS);
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("could not be copied"), std::string::npos);
    EXPECT_NE(texts[0].find(ManualName(100, "ita")), std::string::npos);
    EXPECT_EQ(texts[1], kInstalled);
    EXPECT_TRUE(std::filesystem::exists(dir.File("HELP/" + ManualName(100, "eng"))));
}

TEST_F(FindManuals, ReaderInstallerOnACdRunsOnlyAfterTheUserSaysYes) {
    // No CD-ROM drive at all.
    platform::ScriptedDrives drives({{"/", DRIVE_FIXED}});
    // The scripted drive list is in use while useDrives lives; drives.Set later changes that same
    // list.
    platform::ScopedDrives useDrives(drives);
    RunClicking(IDC_BUTTON_READER_CD);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Qir CD-ROM is not in your CD-ROM drive."});

    // Two drives: the first holds another disc, the second the product CD
    // (its names in capitals, as some discs show them).
    std::filesystem::create_directories(dir.File("cd1/Music"));
    // The first CD-ROM drive holds only music and a removable drive sits between the two CDs. The
    // installer is on the second CD, and the dialog is expected to find it there.
    dir.Write("cd2/ACROBATREADER/ACROBATREADER.EXE", "MZ");
    drives.Set({{"/", DRIVE_FIXED},
                {dir.File("cd1/"), DRIVE_CDROM},
                {dir.File("usb/"), DRIVE_REMOVABLE},
                {dir.File("cd2/"), DRIVE_CDROM}});
    // Answers are queued. The first run gets No and launches nothing; the second gets Yes and runs
    // the installer with an empty parameter.
    boxes.Answer(IDNO);
    RunClicking(IDC_BUTTON_READER_CD);
    EXPECT_TRUE(Opened().empty());
    boxes.Answer(IDYES);
    RunClicking(IDC_BUTTON_READER_CD);
    EXPECT_EQ(Opened(), std::vector<std::string>{dir.File("cd2/ACROBATREADER/ACROBATREADER.EXE") + "|"});
    // Three boxes in all: the no-disc message, then the two questions. The question at index 1 is
    // Yes/No with No as its default button.
    const auto all = boxes.Boxes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(all[1].type & MB_DEFMASK, MB_DEFBUTTON2); // Enter does not start it
    EXPECT_NE(all[1].text.find("cd2/ACROBATREADER/ACROBATREADER.EXE"), std::string::npos);
}

} // namespace
