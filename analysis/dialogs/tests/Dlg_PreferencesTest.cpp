// The Preferences dialog: the team's name, information and logo in and out.
#include "analysis/dialogs/Dlg_Preferences.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "analysis/dialogs/tests/SettingsDialogsFixture.h"
#include "platform/Profile.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ToolkitKeys.h"

namespace {

using namespace trelvo;
using namespace trelvo::preferences;
using dialogstest::DialogFixture;

// Each test queues a script with Script that runs inside the modal loop, then checks the members
// the dialog left behind; dir, common and BoxTexts come from DialogFixture.
class Preferences : public DialogFixture {
protected:
    // A small logo picture on disk.
    std::string Logo(const std::string& name) {
        // Draws a 180 by 90 blue picture with a 60 by 50 yellow block, so the logo is not one flat
        // colour. It saves the picture under the fixture's dir, and QImage::save picks the format
        // from the suffix, so "team.bmp" and "second.jpg" become real BMP and JPEG files. A failed
        // save is reported, but the path is still returned.
        QImage image(180, 90, QImage::Format_RGB32);
        image.fill(QColor(20, 60, 160));
        QPainter p(&image);
        p.fillRect(60, 20, 60, 50, QColor(250, 200, 0));
        p.end();
        const std::string path = dir.File(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    // The script receives the dialog as a CDialog; this cast reaches Picture() and throws
    // std::bad_cast if the dialog is some other class.
    static CDlg_Preferences& Dlg(CDialog& d) { return dynamic_cast<CDlg_Preferences&>(d); }
};

// Members set before DoModal fill the boxes and the picture. After typing and OK, the boxes' texts
// go back into the members, while the untouched logo path stays as given.
TEST_F(Preferences, ShowsTheMembersAndGivesThemBackAfterOk) {
    const std::string logo = Logo("team.bmp");
    CDlg_Preferences dlg;
    dlg.m_strTeamName = "Scuderia Fenno";
    dlg.m_strTeamInfo = "Line one\nLine two";
    dlg.m_strLogoPath = logo;
    Script([&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_TEAM_NAME), "Scuderia Fenno");
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_TEAM_INFO), "Line one\r\nLine two"); // a text box's line ends
        EXPECT_EQ(Dlg(d).Picture().GetPicturePath(), logo);
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_PREFERENCES_en").empty());
        d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_NAME)->TypeText("Team Qir");
        d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_INFO)->TypeText("Kart\nclass 125\nrookies");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // DoModal runs the script queued above and returns the id of the button that closed the
    // dialog.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strTeamName, "Team Qir");
    EXPECT_EQ(dlg.m_strTeamInfo, "Kart\r\nclass 125\r\nrookies"); // the line breaks stay
    EXPECT_EQ(dlg.m_strLogoPath, logo);
}

// A picture taken from the file dialog is shown at once but is stored only on OK, so Cancel leaves
// m_strLogoPath at first.
TEST_F(Preferences, PictureChosenThenCancelledIsForgotten) {
    const std::string first = Logo("first.bmp");
    const std::string second = Logo("second.jpg");
    CDlg_Preferences dlg;
    dlg.m_strLogoPath = first;
    // The queued list is the file dialog's answer; here it picks second.
    common.AddOpenFiles({second});
    Script([&](CDialog& d) {
        d.GetDlgItemAs<CButton>(IDC_BUTTON_CHOOSE_PICTURE)->Click();
        EXPECT_EQ(Dlg(d).Picture().GetPicturePath(), second);
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strLogoPath, first);
    // Filters records the filter of each file dialog call, so a single entry means Choose opened
    // exactly one dialog, with kPictureFilter.
    EXPECT_EQ(common.Filters(), std::vector<std::string>{kPictureFilter});
}

// An empty answer cancels the file dialog and the old logo stays shown; No picture then clears it,
// and OK stores the empty path.
TEST_F(Preferences, ChooseKeepsTheLogoWhenCancelledAndNoPictureEmptiesIt) {
    const std::string logo = Logo("team.jpg");
    CDlg_Preferences dlg;
    dlg.m_strLogoPath = logo;
    common.AddOpenFiles({}); // the file dialog is cancelled
    Script([&](CDialog& d) {
        d.GetDlgItemAs<CButton>(IDC_BUTTON_CHOOSE_PICTURE)->Click();
        EXPECT_EQ(Dlg(d).Picture().GetPicturePath(), logo);
        d.GetDlgItemAs<CButton>(IDC_BUTTON_NO_PICTURE)->Click();
        EXPECT_EQ(Dlg(d).Picture().GetPicturePath(), "");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strLogoPath, "");
}

// Ctrl+V into the name and the information box from a clipboard owner that
// answers once: the text goes in, read once, and OK takes it.
TEST_F(Preferences, APasteFromAnOwnerThatAnswersOnceGoesIn) {
    CDlg_Preferences dlg;
    Script([&](CDialog& d) {
        for (const auto& [id, text] : {std::pair<int, std::string>{IDC_EDIT_TEAM_NAME, "Scuderia Fenno"},
                                       {IDC_EDIT_TEAM_INFO, "Kart 125\nrookies"}}) {
            CEdit& box = *d.GetDlgItemAs<CEdit>(id);
            box.SetWindowText("");
            // The helper returns how many times the clipboard owner was asked, so 1 means the
            // paste read it exactly once. Each box is cleared first so that the pasted text is its
            // whole text.
            EXPECT_EQ(testsupport::PasteFromOwnerAnsweringOnce(box, text), 1) << id;
        }
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strTeamName, "Scuderia Fenno");
    EXPECT_EQ(dlg.m_strTeamInfo, "Kart 125\r\nrookies");
}

// OK refuses, naming the box, what would not be kept as shown: a NUL pasted
// into the name, line breaks pasted into the one-line name box (shown as
// blanks), an information text given longer than the file keeps (its
// backslashes take two bytes once it has several lines).
TEST_F(Preferences, OkRefusesWhatTheFileWouldNotKeepWhole) {
    // The ASSERT states the premise: if ProfileTextBytes ever stops putting this text over
    // kTeamTextBytes, the test stops instead of passing for the wrong reason.
    const std::string longInfo = "two\r\nlines " + std::string(300, '\\');
    ASSERT_GT(platform::ProfileTextBytes(longInfo), kTeamTextBytes);
    CDlg_Preferences dlg;
    dlg.m_strTeamInfo = longInfo;
    Script([&](CDialog& d) {
        CEdit& name = *d.GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_NAME);
        // The length 10 keeps the NUL and the "Fenno" after it in the string; the plain literal
        // would end at the NUL.
        for (const std::string& pasted : {std::string("Team\0Fenno", 10), std::string("Team\r\nFenno")}) {
            name.SetWindowText("");
            testsupport::PasteText(name, pasted);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            // Each refused OK leaves the dialog open, and the box is cleared again before the next
            // paste.
            EXPECT_FALSE(d.IsEnded());
        }
        // With a valid name, OK is still refused, now because of the information text given before
        // DoModal.
        name.SetWindowText("Team Fenno");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_TEAM_INFO), longInfo) << "the program's own text is shown whole";
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Three refused OKs give three messages, in the order of the clicks, each naming its box.
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<std::string>{
            "Name: the text holds a null character, which cannot be kept; remove it.",
            "Name: the text holds line breaks (shown as blanks), which this box cannot keep; remove them.",
            "Information: the text is too long to be kept; shorten it."}));
}

// The first dialog lives in its own block, so it is destroyed before the language switches to
// Japanese.
TEST_F(Preferences, GermanTextsAndTheJapaneseFont) {
    OpenLanguages(dialogstest::kGerman);
    {
        CDlg_Preferences dlg(nullptr, &languages);
        dlg.m_strTeamName = "Rennstall Fenno";
        dlg.m_strLogoPath = Logo("logo.bmp");
        Script([&](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), "Persönliche Einstellungen des Rennteams");
            EXPECT_EQ(d.GetDlgItemText(IDC_BUTTON_CHOOSE_PICTURE), "Bild aus einer Datei auswählen...");
            // In German the name box has no font of its own; in Japanese both boxes get a
            // Shift-JIS font, as checked below.
            EXPECT_EQ(d.GetDlgItem(IDC_EDIT_TEAM_NAME)->GetFont(), nullptr);
            EXPECT_FALSE(testsupport::Screenshot(d, "IDD_PREFERENCES_de").empty());
        });
        dlg.DoModal();
    }
    languages.SetLanguage(dialogstest::kJapanese);
    CDlg_Preferences dlg(nullptr, &languages);
    Script([&](CDialog& d) {
        for (int id : {IDC_EDIT_TEAM_NAME, IDC_EDIT_TEAM_INFO}) {
            // ASSERT_NE stops the loop before ->Log() would be called on a null font.
            ASSERT_NE(d.GetDlgItem(id)->GetFont(), nullptr);
            EXPECT_EQ(d.GetDlgItem(id)->GetFont()->Log().lfCharSet, SHIFTJIS_CHARSET);
        }
    });
    dlg.DoModal();
}

} // namespace
