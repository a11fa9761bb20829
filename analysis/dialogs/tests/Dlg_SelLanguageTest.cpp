// The language selection: each click makes its language current and shows
// the dialog in it; OK announces a restart when the language changed.
#include "analysis/dialogs/Dlg_SelLanguage.h"

#include <gtest/gtest.h>

#include "analysis/dialogs/tests/SettingsDialogsFixture.h"
#include "platform/ui/windows/MouseMessages.h"
#include "tests/support/UiTestSupport.h"

namespace {

using namespace trelvo;
using namespace trelvo::sel_language;
using dialogstest::DialogFixture;

// SetUp makes language 0 current before each test. The first test shows that this language has no
// dialog texts of its own, so the dialog falls back to English.
class SelLanguage : public DialogFixture {
protected:
    void SetUp() override { OpenLanguages(0); } // Italian
    static CDlg_SelLanguage& Dlg(CDialog& d) { return dynamic_cast<CDlg_SelLanguage&>(d); }
    // kRadioIds maps a row to the id of its radio button.
    static void ClickRadio(CDialog& d, int row) { d.GetDlgItemAs<CButton>(kRadioIds[row])->Click(); }
    // These are row numbers, not language numbers: English, Italian and German sit in rows 0, 1
    // and 2.
    static constexpr int kEnglishRow = 0, kItalianRow = 1, kGermanRow = 2;
};

// A click changes the manager's language before OK. GetStartLanguage stays 0, the language at
// opening, and because the current language differs from it, OK shows the restart notice in the
// new language.
TEST_F(SelLanguage, ClickingGermanShowsGermanAtOnceAndOkAnnouncesTheRestartInGerman) {
    CDlg_SelLanguage dlg;
    Script([&](CDialog& d) {
        EXPECT_EQ(Dlg(d).GetCheckedRow(), kItalianRow);
        EXPECT_EQ(d.GetWindowText(), "Language selection"); // no Italian texts: English
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_SELLINGUA_en").empty());
        ClickRadio(d, kGermanRow);
        EXPECT_EQ(languages.GetLanguage(), dialogstest::kGerman);
        EXPECT_EQ(Dlg(d).GetCheckedRow(), kGermanRow);
        EXPECT_EQ(d.GetWindowText(), "Auswahl der Sprache des Programms");
        EXPECT_EQ(d.GetDlgItemText(kRadioIds[6]), "Portugiesisch (Brasilien und Portugal)");
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_SELLINGUA_de").empty());
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.RunModal(&languages), IDOK);
    EXPECT_EQ(dlg.GetStartLanguage(), 0u);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Bitte starten Sie das Programm neu, um die neue Sprache zu sehen."});
}

// Clicking back to the starting language before OK leaves nothing to announce, so no box is shown.
TEST_F(SelLanguage, BackToTheStartingLanguageShowsNoNotice) {
    CDlg_SelLanguage dlg;
    Script([&](CDialog& d) {
        ClickRadio(d, kEnglishRow);
        ClickRadio(d, kItalianRow);
        ClickRadio(d, kItalianRow); // a second click on the set button keeps it set
        EXPECT_EQ(Dlg(d).GetCheckedRow(), kItalianRow);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.RunModal(&languages), IDOK);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SelLanguage, EveryFlagSelectsItsLanguage) {
    CDlg_SelLanguage dlg;
    Script([&](CDialog& d) {
        // Rows run from last to first, so the final click is on row 0. Each flag click makes its
        // language current and checks its row's button.
        for (int row = kRows - 1; row >= 0; --row) {
            platform::ui::SimulateClick(Dlg(d).Flag(row), CPoint(4, 4));
            EXPECT_EQ(languages.GetLanguage(), kLanguages[row]) << row;
            EXPECT_EQ(Dlg(d).GetCheckedRow(), row);
        }
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(dlg.RunModal(&languages), IDCANCEL);
    EXPECT_EQ(languages.GetLanguage(), 1u); // Cancel leaves the last click; the caller restores
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SelLanguage, StartingLanguageSetsItsButton) {
    // Each pair is a starting language and the row expected to be checked; -1 means no row is
    // checked for that language.
    const std::pair<DWORD, int> cases[] = {{6, -1}, {5, 4}, {9, 6}, {1, kEnglishRow}};
    for (auto [language, row] : cases) {
        languages.SetLanguage(language);
        CDlg_SelLanguage dlg;
        // -2 differs from every row and from -1, so a script that never ran fails the check.
        int checked = -2;
        Script([&](CDialog& d) { checked = Dlg(d).GetCheckedRow(); });
        dlg.RunModal(&languages);
        EXPECT_EQ(checked, row) << language;
    }
}

TEST_F(SelLanguage, WithoutAManagerNothingIsShown) {
    CDlg_SelLanguage dlg;
    // With no manager, RunModal returns 0 and opens no dialog, so modal.Shown stays empty.
    EXPECT_EQ(dlg.RunModal(nullptr), 0);
    EXPECT_TRUE(modal.Shown().empty());
}

} // namespace
