// The main frame's commands that open the dialogs: what they read from and
// write to the main settings file and Language.ini, and the dialogs they open.
#include "analysis/shell/MainFrameCommands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "analysis/dialogs/Dlg_Preferences.h"
#include "analysis/dialogs/Dlg_SelLanguage.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "platform/File.h"
#include "platform/FileChangeLock.h"
#include "platform/Profile.h"
#include "platform/SimulatedDisk.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ModalUser.h"
#include "tests/support/toolkit/ToolkitKeys.h"

namespace {

using namespace trelvo;

const std::string kNamePlaceholder = "To insert your name here use menu File->preferences.";
const std::string kInfoPlaceholder = "To insert information here use menu File->preferences.";

class MainFrameCommands : public shelltest::DialogSessionSuite<::testing::Test> {
protected:
    void SetUp() override {
        platform::ui::SetModalRunner(&modal);
        platform::ui::SetCommonDialogs(&common);
    }
    void TearDown() override {
        platform::ui::SetModalRunner(nullptr);
        platform::ui::SetCommonDialogs(nullptr);
        languages.CloseLanguageDatabase();
    }
    void OpenLanguages() {
        std::string error;
        ASSERT_EQ(languages.OpenLanguageDatabase(folder.File("LANGUAGES/"), error, "LanguageFenno.dsn",
                                                 "LanguageFenno.mdb", FALSE),
                  1)
            << error;
    }
    std::string Ini(const char* section, const char* key) {
        return GetPrivateProfileString(section, key, "<missing>", GetMainIniPath());
    }

    shelltest::ProgramFolder folder;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard{boxes};
    platform::RecordingShell shell;
    platform::ScopedShell shellGuard{shell};
    platform::ui::ScriptedModalDialogs modal;
    platform::ui::ScriptedCommonDialogs common;
    CQirGestioneLingue languages;
};

TEST_F(MainFrameCommands, PreferencesStoreTheTeamButNeverThePlaceholders) {
    OpenLanguages();
    const std::string logo = folder.dir.Write("logo.bmp", "BM");
    common.AddOpenFiles({logo});
    modal.Add([&](CDialog& d) {
        // A first start: the placeholders are shown.
        EXPECT_EQ(d.GetDlgItemText(preferences::IDC_EDIT_TEAM_NAME), kNamePlaceholder);
        EXPECT_EQ(d.GetDlgItemText(preferences::IDC_EDIT_TEAM_INFO), kInfoPlaceholder);
        d.GetDlgItemAs<CButton>(preferences::IDC_BUTTON_CHOOSE_PICTURE)->Click();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
    EXPECT_EQ(Ini("TeamName", "Name"), "<missing>");
    EXPECT_EQ(Ini("TeamInfo", "Info"), "<missing>");
    EXPECT_EQ(Ini("TeamLogo", "File"), logo);

    modal.Add([&](CDialog& d) {
        d.GetDlgItemAs<CEdit>(preferences::IDC_EDIT_TEAM_NAME)->TypeText("Scuderia Fenno");
        d.GetDlgItemAs<CEdit>(preferences::IDC_EDIT_TEAM_INFO)->TypeText("Kart 125");
        d.GetDlgItemAs<CButton>(preferences::IDC_BUTTON_NO_PICTURE)->Click();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    RunPreferencesCommand(nullptr, &languages);
    EXPECT_EQ(Ini("TeamName", "Name"), "Scuderia Fenno");
    EXPECT_EQ(Ini("TeamInfo", "Info"), "Kart 125");
    EXPECT_EQ(Ini("TeamLogo", "File"), "");

    // Typing the placeholder back removes the stored name; Cancel writes nothing.
    modal.Add([&](CDialog& d) {
        d.GetDlgItemAs<CEdit>(preferences::IDC_EDIT_TEAM_NAME)->TypeText(kNamePlaceholder);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    RunPreferencesCommand(nullptr, &languages);
    EXPECT_EQ(Ini("TeamName", "Name"), "<missing>");
    EXPECT_EQ(Ini("TeamInfo", "Info"), "Kart 125");
    modal.Add([&](CDialog& d) {
        d.GetDlgItemAs<CEdit>(preferences::IDC_EDIT_TEAM_INFO)->TypeText("changed");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(RunPreferencesCommand(nullptr, &languages), IDCANCEL);
    EXPECT_EQ(Ini("TeamInfo", "Info"), "Kart 125");
}

// Two copies of the program on one program folder: while this copy's
// Preferences is open, the other saves the team information through its
// own; this one then saves a new team name. Both are in the file: OK writes
// only the values changed in its dialog, so the information this dialog
// still shows from before does not undo the other copy's. The same with a
// logo chosen meanwhile against a name saved by the other.
TEST_F(MainFrameCommands, PreferencesOfTwoCopiesKeepEachOthersChanges) {
    OpenLanguages();
    using namespace preferences;
    folder.dir.Write(GetMainIniName(), "[TeamInfo]\r\nInfo=Old info\r\n[TeamName]\r\nName=Old name\r\n"
                                       "[TeamLogo]\r\nFile=/old.bmp\r\n");
    const auto retype = [](CDialog& d, int box, const std::string& text) {
        CEdit& edit = *d.GetDlgItemAs<CEdit>(box);
        edit.SetWindowText("");
        testsupport::TypeKeys(edit, text);
    };
    modal.Add([&](CDialog& mine) {
        modal.Add([&](CDialog& other) {
            retype(other, IDC_EDIT_TEAM_INFO, "Other's info");
            other.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK); // the other copy
        ASSERT_EQ(Ini("TeamInfo", "Info"), "Other's info");
        EXPECT_EQ(mine.GetDlgItemText(IDC_EDIT_TEAM_INFO), "Old info") << "shown from before";
        retype(mine, IDC_EDIT_TEAM_NAME, "My name");
        mine.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
    EXPECT_EQ(Ini("TeamInfo", "Info"), "Other's info");
    EXPECT_EQ(Ini("TeamName", "Name"), "My name");
    EXPECT_EQ(Ini("TeamLogo", "File"), "/old.bmp");

    const std::string logo = folder.dir.Write("logo.bmp", "BM");
    modal.Add([&](CDialog& mine) {
        modal.Add([&](CDialog& other) {
            retype(other, IDC_EDIT_TEAM_NAME, "Other's name");
            other.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
        common.AddOpenFiles({logo});
        mine.GetDlgItemAs<CButton>(IDC_BUTTON_CHOOSE_PICTURE)->Click();
        mine.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
    EXPECT_EQ(Ini("TeamInfo", "Info"), "Other's info");
    EXPECT_EQ(Ini("TeamName", "Name"), "Other's name");
    EXPECT_EQ(Ini("TeamLogo", "File"), logo);

    // OK with nothing changed leaves the file byte for byte as it was.
    const std::string before = folder.dir.Read(GetMainIniPath());
    modal.Add([&](CDialog& d) { d.GetDlgItemAs<CButton>(IDOK)->Click(); });
    ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
    EXPECT_EQ(folder.dir.Read(GetMainIniPath()), before);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The team information takes only what the settings file gives back, and
// comes back whole at the next opening: 600 characters typed with line
// breaks stop at the file's 511 bytes (a break counts two, and so does a
// backslash); blanks at the ends and backslashes stay; a text the file
// cannot keep (a NUL) is refused at OK.
TEST_F(MainFrameCommands, TeamInformationComesBackWholeAtTheNextOpening) {
    OpenLanguages();
    using preferences::IDC_EDIT_TEAM_INFO;
    std::string typed; // 600 characters, a line break in every 40
    for (int i = 0; typed.size() < 600; ++i)
        typed += (i % 40 == 39) ? '\n' : static_cast<char>('a' + i % 26);
    // What fits the file: line breaks handed over as "\r\n".
    std::string fits;
    for (char c : typed) {
        const std::string add = c == '\n' ? "\r\n" : std::string(1, c);
        if (fits.size() + add.size() > preferences::kTeamTextBytes) break;
        fits += add;
    }
    ASSERT_LT(fits.size(), 600u);
    struct Case {
        const char* name;
        std::function<void(CEdit&)> enter;
        std::string kept;
    };
    const Case cases[] = {
        {"typed", [&](CEdit& box) { testsupport::TypeKeys(box, typed); }, fits},
        {"pasted", [&](CEdit& box) { testsupport::PasteText(box, typed); }, fits},
        {"blanks and backslashes",
         [](CEdit& box) { testsupport::TypeKeys(box, "  C:\\kart\\new\n\"125\"  "); },
         "  C:\\kart\\new\r\n\"125\"  "},
        {"backslashes in several lines",
         [](CEdit& box) {
             testsupport::PasteText(box, "a\n" + std::string(preferences::kTeamTextBytes, '\\'));
         },
         "a\r\n" + std::string((preferences::kTeamTextBytes - 3) / 2, '\\')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown;
        modal.Add([&](CDialog& d) {
            CEdit& box = *d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_INFO);
            box.SetWindowText("");
            c.enter(box);
            shown = box.GetWindowText();
            d.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
        EXPECT_EQ(shown, c.kept);
        modal.Add([&](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_TEAM_INFO), c.kept) << "the next opening";
            d.GetDlgItemAs<CButton>(IDOK)->Click(); // OK again keeps it whole
        });
        ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
        std::string info;
        GetTeamInfo(info, &languages);
        EXPECT_EQ(info, c.kept) << "what the printouts read";
    }
    EXPECT_TRUE(boxes.Boxes().empty());

    // A NUL the file cannot keep: refused, naming the box, and nothing is written.
    const std::string before = folder.dir.Read(GetMainIniPath());
    modal.Add([&](CDialog& d) {
        CEdit& box = *d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_INFO);
        box.SetWindowText("");
        testsupport::PasteText(box, std::string("Kart\0Team", 9));
        EXPECT_EQ(box.GetWindowText(), std::string("Kart\0Team", 9));
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(d.GetSafeHwnd()->focusWidget(), box.GetSafeHwnd());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(RunPreferencesCommand(nullptr, &languages), IDCANCEL);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Information: the text holds a null character, which cannot be kept; remove it.");
    EXPECT_EQ(folder.dir.Read(GetMainIniPath()), before);
}

// Team names typed or pasted one after another, each read back as the box
// showed it at OK: a changed name is always written, whatever the quotes of
// the one before; the box stops where the file keeps the name whole.
TEST_F(MainFrameCommands, EveryTeamNameIsWrittenAsTheBoxShowsIt) {
    OpenLanguages();
    using preferences::IDC_EDIT_TEAM_NAME;
    std::string pasted; // 600 characters with backslashes
    for (int i = 0; pasted.size() < 600; ++i)
        pasted += i % 20 == 3 ? '\\' : static_cast<char>('a' + i % 26);
    struct Case {
        const char* name;
        std::string entered;
        bool paste;
        std::size_t shownBytes; // 0: all that was entered
    };
    const Case cases[] = {
        {"quotes around a blank", "\" a\"", false, 0},
        {"a blank at the start", " a", false, 0},
        {"quotes again", "\" a\"", true, 0},
        {"a path as older files hold it", "Results in C:\\new\\runs \\\\server\\share", true, 0},
        {"600 characters with backslashes", pasted, true, preferences::kTeamTextBytes},
        {"blanks at the ends", "  Team Fenno  ", false, 0},
        {"600 plain characters", std::string(600, 'n'), true, preferences::kTeamTextBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown;
        modal.Add([&](CDialog& d) {
            CEdit& box = *d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_NAME);
            box.SetWindowText("");
            c.paste ? testsupport::PasteText(box, c.entered) : testsupport::TypeKeys(box, c.entered);
            shown = box.GetWindowText();
            d.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
        EXPECT_EQ(shown, c.shownBytes ? c.entered.substr(0, c.shownBytes) : c.entered);
        std::string name;
        GetTeamName(name, &languages);
        EXPECT_EQ(name, shown) << "what the printouts read";
    }
    EXPECT_TRUE(boxes.Boxes().empty());

    // Line breaks pasted into the one-line box show as blanks: refused at
    // OK, naming the box, and nothing is written.
    const std::string before = folder.dir.Read(GetMainIniPath());
    modal.Add([&](CDialog& d) {
        CEdit& box = *d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_NAME);
        testsupport::PasteText(box, "Scuderia\nFenno");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(d.IsEnded());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(RunPreferencesCommand(nullptr, &languages), IDCANCEL);
    EXPECT_EQ(boxes.Boxes().back().text,
              "Name: the text holds line breaks (shown as blanks), which this box cannot keep; remove them.");
    EXPECT_EQ(folder.dir.Read(GetMainIniPath()), before);

    // A file written before texts were escaped reads as it always did.
    folder.dir.Write(GetMainIniName(), "[TeamInfo]\r\nInfo=Results in C:\\new\\runs \\\\server\\share\r\n");
    std::string info;
    GetTeamInfo(info, &languages);
    EXPECT_EQ(info, "Results in C:\\new\\runs \\\\server\\share");
    modal.Add([&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(preferences::IDC_EDIT_TEAM_INFO), info);
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(RunPreferencesCommand(nullptr, &languages), IDCANCEL);
}

// OK in Preferences on a disk with no room for the settings file: told
// once, naming the file; the dialog comes back with what was typed and the
// logo chosen; nothing of that OK is written, not even the values before the
// one the disk refused; Cancel leaves the file byte for byte as it was, and
// OK once there is room writes all three.
TEST_F(MainFrameCommands, ARefusedPreferencesWriteIsToldAndTheDialogComesBackWithWhatWasTyped) {
    OpenLanguages();
    using namespace preferences;
    folder.dir.Write(GetMainIniName(), "[TeamInfo]\r\nInfo=Old info\r\n[TeamName]\r\nName=Old\r\n"
                                       "[TeamLogo]\r\nFile=\r\n[General]\r\nDefault Track Folder=/runs/\r\n");
    const std::string before = folder.dir.Read(GetMainIniPath());
    const std::string logo = folder.dir.Write("logo.bmp", "BM");
    const std::string name = "Scuderia Fenno Corse", info = "Kart 125\r\nrookies and C:\\runs";
    const auto typeAndOk = [&](CDialog& d) {
        CEdit& nameBox = *d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_NAME);
        nameBox.SetWindowText("");
        testsupport::TypeKeys(nameBox, name);
        CEdit& infoBox = *d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_INFO);
        infoBox.SetWindowText("");
        testsupport::TypeKeys(infoBox, "Kart 125\nrookies and C:\\runs");
        common.AddOpenFiles({logo});
        d.GetDlgItemAs<CButton>(IDC_BUTTON_CHOOSE_PICTURE)->Click();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    };
    // What the file holds once the three are written.
    modal.Add(typeAndOk);
    ASSERT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
    const std::string written = folder.dir.Read(GetMainIniPath());
    folder.dir.Write(GetMainIniName(), before);

    // Room for a rewrite holding the information alone, not for all three.
    platform::SimulateFullDisk(folder.Path(), written.size() - 1);
    const auto comesBack = [&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_TEAM_NAME), name);
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_TEAM_INFO), info);
        auto* preferences = dynamic_cast<CDlg_Preferences*>(&d);
        ASSERT_NE(preferences, nullptr);
        EXPECT_EQ(preferences->Picture().GetPicturePath(), logo);
        EXPECT_EQ(folder.dir.Read(GetMainIniPath()), before) << "written while the dialog is back";
    };
    modal.Add(typeAndOk);
    modal.Add([&](CDialog& d) {
        comesBack(d);
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_PREFERENCES-after-refused-write").empty());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(RunPreferencesCommand(nullptr, &languages), IDCANCEL);
    platform::SimulateFullDisk("", 0);
    EXPECT_EQ(folder.dir.Read(GetMainIniPath()), before);
    const std::string told = "The settings could not be saved in file '" + GetMainIniPath() + "'.";
    EXPECT_EQ(testsupport::BoxTexts(boxes), std::vector<std::string>{told});
    EXPECT_EQ(modal.Shown(), std::vector<std::string>(3, "IDD_PREFERENCES"));

    // Refused again, then OK once the disk has room: the values typed the first time are written.
    platform::SimulateFullDisk(folder.Path(), 0);
    modal.Add(typeAndOk);
    modal.Add([&](CDialog& d) {
        comesBack(d);
        platform::SimulateFullDisk("", 0);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(RunPreferencesCommand(nullptr, &languages), IDOK);
    EXPECT_EQ(folder.dir.Read(GetMainIniPath()), written);
    EXPECT_EQ(testsupport::BoxTexts(boxes), std::vector<std::string>(2, told));

    // The message as the window layer shows it.
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        if (auto* box = u.Await<QMessageBox>("the settings message")) {
            EXPECT_TRUE(box->grab().save(
                QString::fromStdString(testsupport::UiOutputFolder() + "/settings-not-saved-box.png")));
            box->button(QMessageBox::Ok)->click();
        }
    });
    platform::MessageBoxRequest shown;
    shown.text = boxes.Boxes()[0].text;
    shown.caption = boxes.Boxes()[0].caption;
    shown.type = boxes.Boxes()[0].type;
    EXPECT_EQ(shown.type & MB_ICONMASK, MB_ICONEXCLAMATION);
    platform::ui::WindowMessageBoxes windowBoxes;
    EXPECT_EQ(windowBoxes.Show(shown), IDOK);
}

// OK in the language selection when Language.ini cannot be written: told
// once, naming the file, before any word of a restart; the dialog stays with
// the language chosen, and Cancel leaves the file as it was.
// Something else than a file at the settings lock's name (a FIFO another
// user made): OK in Preferences is refused at once, never waited on, and
// the box names the settings file and what stands at the lock's name.
TEST_F(MainFrameCommands, APreferencesWriteWithAFifoAtTheLockNameIsToldAtOnce) {
    OpenLanguages();
    folder.dir.Write(GetMainIniName(), "[TeamName]\r\nName=Old\r\n");
    const std::string before = folder.dir.Read(GetMainIniPath());
    const std::string lock = platform::FileChangeLock::LockPathFor(GetMainIniPath());
    ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
    modal.Add([&](CDialog& d) {
        CEdit& nameBox = *d.GetDlgItemAs<CEdit>(preferences::IDC_EDIT_TEAM_NAME);
        nameBox.SetWindowText("");
        testsupport::TypeKeys(nameBox, "New");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    modal.Add([&](CDialog& d) { d.GetDlgItemAs<CButton>(IDCANCEL)->Click(); });
    EXPECT_EQ(RunPreferencesCommand(nullptr, &languages), IDCANCEL);
    EXPECT_EQ(folder.dir.Read(GetMainIniPath()), before);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string told = boxes.Boxes()[0].text;
    EXPECT_EQ(told.rfind("The settings could not be saved in file '" + GetMainIniPath() + "'.\n", 0), 0u) << told;
    EXPECT_NE(told.find(lock), std::string::npos) << told;
    EXPECT_NE(told.find("FIFO"), std::string::npos) << told;
}

TEST_F(MainFrameCommands, ARefusedLanguageWriteIsToldAndTheDialogStays) {
    OpenLanguages();
    const std::string ini = languages.GetLanguageIniPath();
    folder.dir.Write("Language.ini", "[General]\r\nLanguage=1\r\n");
    ASSERT_EQ(folder.File("Language.ini"), ini);
    platform::SimulateFullDisk(folder.Path(), 0);
    modal.Add([&](CDialog& d) {
        d.GetDlgItemAs<CButton>(sel_language::kRadioIds[2])->Click(); // German
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(d.GetDlgItemAs<CButton>(sel_language::kRadioIds[2])->GetCheck(), BST_CHECKED);
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(RunLanguageCommand(nullptr, languages), IDCANCEL);
    platform::SimulateFullDisk("", 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Die Einstellungen konnten nicht in der Datei '" + ini + "' gespeichert werden.");
    EXPECT_EQ(folder.dir.Read(ini), "[General]\r\nLanguage=1\r\n");
    EXPECT_EQ(languages.GetLanguage(), 1u);
}

TEST_F(MainFrameCommands, LanguageIsWrittenAfterOkAndTheRunningLanguageStays) {
    EXPECT_EQ(RunLanguageCommand(nullptr, languages), 0); // no database
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "It is not possible to change the language.");

    OpenLanguages();
    languages.SetLanguage(1);
    const auto clickGerman = [](CDialog& d) { d.GetDlgItemAs<CButton>(sel_language::kRadioIds[2])->Click(); };
    modal.Add([&](CDialog& d) {
        clickGerman(d);
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(RunLanguageCommand(nullptr, languages), IDCANCEL);
    EXPECT_EQ(languages.GetLanguage(), 1u);
    DWORD stored = 99;
    languages.ReadLanguageIni(stored);
    EXPECT_NE(stored, 3u);

    modal.Add([&](CDialog& d) {
        clickGerman(d);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(RunLanguageCommand(nullptr, languages), IDOK);
    EXPECT_EQ(languages.GetLanguage(), 1u); // the running program keeps its language
    languages.ReadLanguageIni(stored);
    EXPECT_EQ(stored, 3u);
}

TEST_F(MainFrameCommands, MissingManualOffersFindManualsAndAboutShowsTheProgram) {
    OpenLanguages();
    boxes.Answer(IDNO);
    EXPECT_EQ(RunManualsCommand(nullptr, &languages), 3);
    EXPECT_TRUE(modal.Shown().empty());
    boxes.Answer(IDYES);
    modal.Add([](CDialog& d) { d.GetDlgItemAs<CButton>(IDOK)->Click(); });
    EXPECT_EQ(RunManualsCommand(nullptr, &languages), 3);
    EXPECT_EQ(modal.Shown(), std::vector<std::string>{"IDD_DIALOG_FIND_MANUALS"});
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text,
              "No Qir help files are installed, would you kile to install manuals now?");
    EXPECT_EQ(boxes.Boxes()[1].type & MB_TYPEMASK, MB_YESNO);

    std::string title;
    modal.Add([&](CDialog& d) { title = d.GetWindowText(); });
    RunAboutCommand(nullptr, &languages);
    EXPECT_EQ(title, GetProgramName());
}

TEST_F(MainFrameCommands, ProductsHelpOpensTheLoggerManualOrSaysWhyNot) {
    OpenLanguages();
    const std::string pdfTexts = "Microsoft Windows is unable to find Acrobat PDF Reader.\n"
                                 "Please be sure Acrobat Reader is installed.\n"
                                 "If not, do you want to install it now?";
    const std::string failedTexts = "Acrobat PDF Reader is unable to open help file.\n"
                                    "Do you want to check the release of Acrobat Reader?";
    // No manual of the products yet.
    EXPECT_EQ(RunProductsCommand(nullptr, &languages), 3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No Qir Products help files are installed.\n"
                                     "Such files are usually installed by the CD-ROM installation\n"
                                     "and not by the web downloaded installation.");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, MB_OK);
    EXPECT_TRUE(shell.Calls().empty());

    std::filesystem::create_directories(folder.File("HELP"));
    const std::string manual = folder.dir.Write("HELP/LoggerManual_3_eng.pdf", "%PDF-1.4");
    folder.dir.Write("HELP/LoggerManual_9_ita.pdf", "%PDF-1.4"); // another language is not the products' help
    struct Case {
        int findCode, openCode;
        int answer;
        int result;
        std::string text;      // empty: no box
        bool findManualsShown; // Yes offers the Find manuals dialog
    } cases[] = {
        {2, 42, IDNO, 1, pdfTexts, false},
        {42, 2, IDYES, 2, failedTexts, true},
        {42, 42, IDNO, 0, "", false},
    };
    for (const Case& c : cases) {
        const std::size_t before = boxes.Boxes().size();
        const std::size_t shown = modal.Shown().size();
        const std::size_t calls = shell.Calls().size();
        shell.QueueAnswer(c.findCode, c.findCode > 32 ? "/usr/bin/pdf-reader" : "");
        if (c.findCode > 32) shell.QueueAnswer(c.openCode); // started only when found
        boxes.Answer(c.answer);
        if (c.findManualsShown) modal.Add([](CDialog& d) { d.EndDialog(IDCANCEL); });
        EXPECT_EQ(RunProductsCommand(nullptr, &languages), c.result) << c.result;
        if (c.text.empty()) {
            EXPECT_EQ(boxes.Boxes().size(), before);
            ASSERT_EQ(shell.Calls().size(), calls + 2);
            EXPECT_EQ(shell.Calls().back().args.at(2), manual); // the newest English manual
        } else {
            ASSERT_EQ(boxes.Boxes().size(), before + 1) << c.result;
            EXPECT_EQ(boxes.Boxes().back().text, c.text);
            EXPECT_EQ(boxes.Boxes().back().type & MB_TYPEMASK, MB_YESNO);
        }
        EXPECT_EQ(modal.Shown().size(), shown + (c.findManualsShown ? 1 : 0)) << c.result;
    }
}

TEST_F(MainFrameCommands, ContactUsOpensTheContactPageOrNamesIt) {
    OpenLanguages();
    const std::string page = folder.File("CONTACT_US/contact_us.htm");
    // The page missing: the user is told so, with its path, and no browser is asked.
    EXPECT_NE(RunContactUsCommand(nullptr, &languages), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes().back().text, "The contact page is missing from the program folder:\n'" + page + "'");
    EXPECT_TRUE(shell.Calls().empty());
    // The build's program folder ships one.
    const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
    ASSERT_NE(built, nullptr);
    const std::string shipped = std::string(built) + "/CONTACT_US/contact_us.htm";
    ASSERT_TRUE(std::filesystem::is_regular_file(shipped));
    std::filesystem::copy_file(shipped, page);
    struct Case {
        int findCode, openCode;
        int result;
        std::string firstLine; // empty: no box
    } cases[] = {
        {2, 42, 1, "Microsoft Windows is unable to locate your default internet browser."},
        {42, 2, 2, "Your default internet browser is unable to open the 'contact us' file provided."},
        {42, 42, 0, ""},
    };
    for (const Case& c : cases) {
        const std::size_t before = boxes.Boxes().size();
        shell.QueueAnswer(c.findCode, c.findCode > 32 ? "/usr/bin/browser" : "");
        if (c.findCode > 32) shell.QueueAnswer(c.openCode);
        EXPECT_EQ(RunContactUsCommand(nullptr, &languages), c.result);
        if (c.firstLine.empty()) {
            EXPECT_EQ(boxes.Boxes().size(), before);
            EXPECT_EQ(shell.Calls().back().function, "ShellExecute");
            EXPECT_EQ(shell.Calls().back().args.at(2), page);
        } else {
            ASSERT_EQ(boxes.Boxes().size(), before + 1);
            EXPECT_EQ(boxes.Boxes().back().text, c.firstLine + "\nPlease open file '" + page + "'");
            EXPECT_EQ(boxes.Boxes().back().type & MB_TYPEMASK, MB_OK);
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("CONTACT_US"))); // made for the page
}

} // namespace
