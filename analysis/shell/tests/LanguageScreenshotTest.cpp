// The program started in German and in Japanese (when its text file is
// there) from a copy of the build's program folder, whose language database
// the build filled from the text sources: the menu, the toolbar, dialogs
// (Preferences, Find manuals with the paragraphs it puts together) and the
// buttons of a question box speak the language, no dialog text is cut off,
// and the pictures are saved to be looked at.
#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <iostream>

#include "analysis/dialogs/Dlg_FindManuals.h"
#include "analysis/dialogs/Dlg_Preferences.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/Menu.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/TextFit.h"
#include "platform/ui/windows/ToolkitLanguage.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ModalUser.h"
#include "tests/support/toolkit/ToolkitDialogLook.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using namespace trelvo;

// number is written as Language.ini's Language key, and the language database must then report it.
// name picks the .tsv text source, the picture file names and the test name.
struct Language {
    int number;
    const char* name; // as in the text file's name and the picture names
};
// The test names show the language.
[[maybe_unused]] void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

// A language whose .tsv is absent from the text sources is skipped in SetUp rather than failed.
constexpr Language kLanguages[] = {{3, "german"}, {5, "japanese"}};

// Every text of the dialog fits its control.
void ExpectTextsFit(CDialog& dlg) {
    // MeasureControlTexts gives one entry per control text, with the size the text needs and the
    // size the control has. Each text that does not fit is reported with both sizes.
    for (const auto& fit : platform::ui::MeasureControlTexts(dlg))
        EXPECT_TRUE(fit.Fits()) << fit.name << " '" << fit.text << "' needs " << fit.needed.cx << "x"
                                << fit.needed.cy << ", has " << fit.has.cx << "x" << fit.has.cy;
}

// Each test starts the whole application from a private copy of the built program folder, with the
// parameter's language written into Language.ini.
class LanguageScreenshotTest : public shelltest::SessionSuite<::testing::TestWithParam<Language>> {
protected:
    void SetUp() override {
        // The skip comes before the copy, so no folder is copied for a language that cannot be
        // tested.
        if (!fs::exists(testsupport::ShippedTextsFolder() + "/" + GetParam().name + ".tsv"))
            GTEST_SKIP() << "no " << GetParam().name << ".tsv in the text sources yet";
        // Without the built program folder nothing can be started, so this fails instead of
        // skipping.
        const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
        ASSERT_NE(built, nullptr);
        fs::copy(built, m_program, fs::copy_options::recursive);
        // Removing the main settings file and both FileToAdd.kjs files makes the start independent
        // of whatever copies of them the build folder holds.
        fs::remove(m_program + "/" + GetMainIniName());
        fs::remove(m_program + "/DATA/FileToAdd.kjs");
        fs::remove(m_program + "/FileToAdd.kjs");
        // Written after the copy, so this parameter's language replaces any Language.ini that came
        // from the build folder. The temporary stream is flushed and closed at the end of the
        // statement.
        std::ofstream(m_program + "/Language.ini") << "[General]\nLanguage=" << GetParam().number << "\n";
        // From here on, modal dialogs go to m_modal's scripted handlers instead of waiting for a
        // user. TearDown clears the runner first.
        platform::ui::SetModalRunner(&m_modal);
    }
    void TearDown() override {
        // The main window is closed and its pending events are run before ExitInstance. If
        // InitInstance failed, there is no main window and only ExitInstance runs.
        platform::ui::SetModalRunner(nullptr);
        if (m_app.m_pMainWnd) m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        m_app.ExitInstance();
    }
    std::string Picture(const std::string& what) const {
        // For example, Picture("preferences") with German gives <output
        // folder>/FennoTrelvo-preferences-german.png.
        return testsupport::UiOutputFolder() + "/FennoTrelvo-" + what + "-" + GetParam().name + ".png";
    }

    testsupport::TempDir m_dir;
    testsupport::TempDir m_runtime;
    // Declared after m_dir, so that folder exists when this path inside it is formed. The copy in
    // SetUp creates the folder, and m_folder points FENNO_PROGRAM_FOLDER at this path.
    std::string m_program = m_dir.File("program");
    ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.c_str()};
    ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    // A fixed USERDOMAIN makes the value the program reads the same on every machine the test runs
    // on.
    ScopedEnv m_domain{"USERDOMAIN", "LANGTEST"};
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxHandler{m_boxes};
    platform::ui::ScriptedModalDialogs m_modal;
    // Declared last, so it is destroyed first, while the environment and the box handler it
    // started with are still in place.
    CTrelvoApp m_app;
};

TEST_P(LanguageScreenshotTest, MainFrameAndPreferencesSpeakTheLanguage) {
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CQirGestioneLingue& languages = m_app.Core().m_languages;
    // The database must report the number written into Language.ini, or every text compared below
    // would belong to another language.
    ASSERT_EQ(languages.GetLanguage(), static_cast<DWORD>(GetParam().number));

    // The menu bar and its items, the main toolbar: the language's texts.
    CMenu* menu = frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    // With an empty fallback a missing key yields no English text. The NE check rules out the
    // English label, and the EQ check shows that the menu bar uses the looked-up text.
    const std::string fileMenu = languages.LookupText("", "MENU_UNIDENTIFIED", "MENU0");
    EXPECT_NE(fileMenu, "&File");
    EXPECT_EQ(menu->GetMenuString(0, MF_BYPOSITION), fileMenu);
    const std::string exit = languages.LookupText("", "MENU_IDENTIFIED", "ID_APP_EXIT");
    EXPECT_NE(exit, "E&xit");
    // Top-level entries are found by position, items by command id.
    EXPECT_EQ(menu->GetMenuString(ID_APP_EXIT, MF_BYCOMMAND), exit);
    const std::string download = languages.LookupText("Download", "TOOLBAR", "MSG_DOWNLOAD");
    // Button 4 of the main bar must carry the TOOLBAR section's MSG_DOWNLOAD text.
    EXPECT_EQ(frame->m_mainBar.GetButtonText(4), download);
    // The main frame's first tab must not keep the English Run Manager title.
    EXPECT_NE(frame->GetTabTexts().front(), "Run Manager");

    frame->ShowWindow(SW_SHOWNORMAL);
    // A fixed 1024 x 640 size makes the pictures comparable between runs. The pending events let
    // layout and painting finish before the picture is taken.
    frame->MoveWindow(0, 0, 1024, 640);
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(frame->SavePicture(Picture("main-frame")));
    std::cout << "screenshot: " << Picture("main-frame") << "\n";

    // A dialog of the program, opened by its command: translated, nothing cut.
    m_modal.Add([&](CDialog& dlg) {
        dlg.ShowWindow(SW_SHOW);
        platform::ui::ProcessPendingEvents();
        EXPECT_EQ(dlg.GetWindowText(), languages.LookupText("", "DIALOG_PREFERENCES", "IDD_PREFERENCES"));
        EXPECT_NE(dlg.GetWindowText(), "Preferences");
        EXPECT_NE(dlg.GetDlgItemText(IDCANCEL), "Cancel");
        ExpectTextsFit(dlg);
        EXPECT_TRUE(dlg.SavePicture(Picture("preferences")));
        std::cout << "screenshot: " << Picture("preferences") << "\n";
        dlg.EndDialog(IDCANCEL);
    });
    // If the dialog did not open, Shown() below would stay empty.
    frame->SendMessage(WM_COMMAND, ID_DATA_UNLOAD); // preferences wait for no run loaded
    frame->SendMessage(WM_COMMAND, ID_PREFERENCES);
    // Shown lists the dialogs opened through the modal runner, in order, so exactly one entry
    // means the handler above ran.
    EXPECT_EQ(m_modal.Shown(), std::vector<std::string>{"IDD_PREFERENCES"});
    // No message box may have come up during the start or the two commands.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_P(LanguageScreenshotTest, FindManualsAndQuestionBoxesSpeakTheLanguage) {
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CQirGestioneLingue& languages = m_app.Core().m_languages;
    // The fallback is empty, so no English default can replace a missing key.
    auto text = [&](const char* section, const char* key) { return languages.LookupText("", section, key); };

    // Find manuals: the paragraphs the dialog puts together, in the language and not cut.
    m_modal.Add([&](CDialog& dlg) {
        dlg.ShowWindow(SW_SHOW);
        platform::ui::ProcessPendingEvents();
        const std::string web = dlg.GetDlgItemText(find_manuals::IDC_STATIC_EXPLAIN_WEB);
        // The web paragraph is two texts joined by one blank: "A" and "B" give "A B". The English
        // phrases must not remain in any of the three paragraphs.
        EXPECT_EQ(web, text("DIALOG_FIND_MANUALS", "IDC_STATIC_1_1") + " " +
                           text("DIALOG_FIND_MANUALS", "IDC_STATIC_1_2"));
        EXPECT_EQ(web.find("Click the"), std::string::npos) << web;
        const std::string install = dlg.GetDlgItemText(find_manuals::IDC_STATIC_EXPLAIN_INSTALL);
        EXPECT_EQ(install.find("Click the"), std::string::npos) << install;
        const std::string reader = dlg.GetDlgItemText(find_manuals::IDC_STATIC_EXPLAIN_READER);
        EXPECT_EQ(reader.find("is supplied with"), std::string::npos) << reader;
        ExpectTextsFit(dlg);
        EXPECT_TRUE(dlg.SavePicture(Picture("find-manuals")));
        std::cout << "screenshot: " << Picture("find-manuals") << "\n";
        dlg.EndDialog(IDOK);
    });
    // Opened directly, with the frame as parent and the language database for its texts.
    CDlg_FindManuals findManuals(frame, &languages);
    findManuals.DoModal();
    ASSERT_EQ(m_modal.Shown(), std::vector<std::string>{"IDD_DIALOG_FIND_MANUALS"});

    // A question box as the window layer shows it: Yes, No and Cancel in the language.
    const std::vector<std::string> expected = {text("APPLICATION_WISE", "MSG_BUTTON_YES"),
                                               text("APPLICATION_WISE", "MSG_BUTTON_NO"),
                                               text("APPLICATION_WISE", "MSG_BUTTON_CANCEL")};
    // The labels are taken in Yes, No, Cancel order, the order in which the box's buttons are read
    // below.
    EXPECT_NE(expected[0], "&Yes");
    EXPECT_NE(expected[2], "Cancel");
    std::vector<std::string> seen;
    // ModalUser acts while Show blocks. It waits for the QMessageBox, reads its three labels,
    // saves a picture and clicks Cancel, which makes Show return IDCANCEL.
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        if (auto* box = u.Await<QMessageBox>("the question box")) {
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                if (QAbstractButton* button = box->button(b)) seen.push_back(button->text().toStdString());
            box->grab().save(QString::fromStdString(Picture("question-box")));
            box->button(QMessageBox::Cancel)->click();
        }
    });
    platform::MessageBoxRequest question;
    question.text = text("APPLICATION_WISE", "MSG_PDF") + "\n" + text("APPLICATION_WISE", "MSG_INSTALL");
    question.caption = GetProgramName();
    question.type = MB_YESNOCANCEL | MB_ICONQUESTION;
    // The window layer's own box, not the scripted m_boxes, so the toolkit draws real buttons.
    platform::ui::WindowMessageBoxes windowBoxes;
    EXPECT_EQ(windowBoxes.Show(question), IDCANCEL);
    EXPECT_EQ(seen, expected);
    std::cout << "screenshot: " << Picture("question-box") << "\n";
}

// The generator ends each test name in the language, e.g.
// Languages/LanguageScreenshotTest.MainFrameAndPreferencesSpeakTheLanguage/german.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageScreenshotTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

using testsupport::LookAtToolkitDialog;

// A run view that prints one page, so that the print preview has a page.
class COnePageRunView : public CView {
public:
    // Together with IMPLEMENT_DYNCREATE below, this lets the view be made from RUNTIME_CLASS once
    // SetRunViewClass puts it in place of the Run laps view.
    DECLARE_DYNCREATE(COnePageRunView)
    COnePageRunView() {
        // The preview command reaching this view opens the framework's print preview.
        OnCommandId(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    }
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        // A single page, so the preview has exactly one page to show.
        info->SetMaxPage(1);
        return DoPreparePrinting(info);
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        // The text sits 100 units right of and below the drawing rectangle's top-left corner.
        dc->TextOut(info->m_rectDraw.left + 100, info->m_rectDraw.top + 100, "Lap 1");
    }
};
IMPLEMENT_DYNCREATE(COnePageRunView, CView)

// The toolkit's own dialogs as the program's commands open them.
class ToolkitDialogsTest : public LanguageScreenshotTest {
protected:
    // The Run laps view class is put back before the base TearDown, and the toolkit is set to
    // English after it, so the next test begins from English toolkit dialogs.
    void TearDown() override {
        CTrelvoApp::SetRunViewClass(kViewKindRunLaps, nullptr);
        LanguageScreenshotTest::TearDown();
        platform::ui::UseToolkitLanguage(platform::ui::ToolkitLanguage::kEnglish);
    }
    // The file dialog of Preferences -> Choose picture.
    testsupport::ToolkitDialogLook LookAtFileDialog(CMainFrame& frame, const std::string& picture) {
        // The scripted Preferences dialog presses Choose picture, which opens the file dialog
        // inside the click, and then cancels.
        m_modal.Add([](CDialog& dlg) {
            dlg.ShowWindow(SW_SHOW);
            dlg.GetDlgItemAs<CButton>(preferences::IDC_BUTTON_CHOOSE_PICTURE)->Click();
            dlg.EndDialog(IDCANCEL);
        });
        // LookAtToolkitDialog runs the command and returns what the toolkit dialog showed (title,
        // texts, cut texts), saved under the picture name.
        return LookAtToolkitDialog([&] { frame.SendMessage(WM_COMMAND, ID_PREFERENCES); }, picture);
    }
};

// Each cut text is its own failure, named by the dialog's title.
void ExpectNothingCut(const testsupport::ToolkitDialogLook& look) {
    EXPECT_TRUE(look.shown);
    for (const auto& fit : look.cut)
        ADD_FAILURE() << look.title << ": '" << fit.text << "' needs " << fit.needed.cx << "x"
                      << fit.needed.cy << ", has " << fit.has.cx << "x" << fit.has.cy;
}

TEST_P(ToolkitDialogsTest, FilePrintSetupAndPreviewSpeakTheLanguage) {
    // What the toolkit's catalogue shows for the file dialog's folder label,
    // the print setup's printer box and the preview's title; Milanese has
    // Italian's.
    struct Expected {
        int number;
        platform::ui::ToolkitLanguage toolkit;
        const char *lookIn, *printer, *preview;
    };
    // Rows are keyed by the program's language number; number 6 expects the Italian catalogue.
    static constexpr Expected kExpected[] = {
        {3, platform::ui::ToolkitLanguage::kGerman, "Suchen in:", "Drucker", "Druckvorschau"},
        {5, platform::ui::ToolkitLanguage::kJapanese, "アドレス:", "プリンタ", "印刷のプレビュー"},
        {6, platform::ui::ToolkitLanguage::kItalian, "Cerca in:", "Stampante", "Anteprima di stampa"}};
    const Expected* expected = nullptr;
    // A parameter without a row leaves expected null and stops the test at the ASSERT.
    for (const Expected& e : kExpected)
        if (e.number == GetParam().number) expected = &e;
    ASSERT_NE(expected, nullptr);

    // Set before InitInstance, so the run loaded at start gets a view that prints one page.
    CTrelvoApp::SetRunViewClass(kViewKindRunLaps, RUNTIME_CLASS(COnePageRunView));
    // The sample run given as argument is loaded at start, so a run view exists to preview.
    m_app.SetArguments({m_program + "/DATA/FennoSample.zoz"});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    // At start the toolkit takes the language the program was started in.
    EXPECT_EQ(platform::ui::CurrentToolkitLanguage(), expected->toolkit);

    // Print preview of a run view.
    CView* view = nullptr;
    // The last COnePageRunView among the document's views is taken.
    for (CView* v : frame->GetTrelvoDocument()->Views())
        if (dynamic_cast<COnePageRunView*>(v)) view = v;
    ASSERT_NE(view, nullptr);
    // Activating its frame routes the print preview command to this view.
    frame->MDIActivate(view->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    const auto preview = LookAtToolkitDialog([&] { frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW); },
                                             "FennoTrelvo-print-preview-" + std::string(GetParam().name));
    EXPECT_EQ(preview.title, expected->preview);
    ExpectNothingCut(preview);

    // File -> Printer setup.
    const auto setup = LookAtToolkitDialog([&] { frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP); },
                                           "FennoTrelvo-print-setup-" + std::string(GetParam().name));
    // The printer label must appear among the setup dialog's texts.
    EXPECT_TRUE(setup.Shows(expected->printer));
    ExpectNothingCut(setup);

    // A file dialog of the program's.
    frame->SendMessage(WM_COMMAND, ID_DATA_UNLOAD); // preferences wait for no run loaded
    // Done after preview and setup, which both needed the loaded run.
    const auto file = LookAtFileDialog(*frame, "FennoTrelvo-file-dialog-" + std::string(GetParam().name));
    EXPECT_TRUE(file.Shows(expected->lookIn));
    ExpectNothingCut(file);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_P(ToolkitDialogsTest, ALanguageChosenWhileTheProgramRunsReachesTheToolkit) {
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    // The language is chosen (Language.ini written) and the program becomes
    // active again: English, then back to the first language.
    std::ofstream(m_program + "/Language.ini") << "[General]\nLanguage=1\n";
    // The activation makes the program read Language.ini again and pass the language to the
    // toolkit.
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(platform::ui::CurrentToolkitLanguage(), platform::ui::ToolkitLanguage::kEnglish);
    EXPECT_TRUE(LookAtFileDialog(*frame, "FennoTrelvo-file-dialog-english").Shows("Look in:"));
    std::ofstream(m_program + "/Language.ini") << "[General]\nLanguage=" << GetParam().number << "\n";
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_NE(platform::ui::CurrentToolkitLanguage(), platform::ui::ToolkitLanguage::kEnglish);
    // The English label gone from the file dialog shows that the toolkit followed the language
    // back.
    EXPECT_FALSE(LookAtFileDialog(*frame, "FennoTrelvo-file-dialog-again").Shows("Look in:"));
}

// Number 6 is added here, so all three kExpected rows are used. Each language still needs its
// .tsv, or SetUp skips it.
constexpr Language kToolkitLanguages[] = {{3, "german"}, {5, "japanese"}, {6, "milanese"}};
INSTANTIATE_TEST_SUITE_P(Languages, ToolkitDialogsTest, ::testing::ValuesIn(kToolkitLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
