// The split view settings: the numbers that enable OK, Default, the colour
// swatches, and the results after OK and Cancel.
#include "analysis/dialogs/Dlg_ImpostaIstotempi.h"

#include <gtest/gtest.h>

#include "analysis/dialogs/tests/SettingsDialogsFixture.h"
#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "tests/support/UiTestSupport.h"

namespace {

using namespace trelvo;
using namespace trelvo::imposta_istotempi;
using dialogstest::DialogFixture;
using S = CLapTimeAnalysisSettings;

class SplitSettings : public DialogFixture {
protected:
    // Releasing the settings singleton keeps values set in one test, such as rows per page 77, out
    // of the next.
    void TearDown() override { S::ReleaseInstance(); }
    std::unique_ptr<CDlg_ImpostaIstotempi> Make(CQirGestioneLingue* langs = nullptr) {
        // The first test reads these back as rows 40, columns 12, the accumulative radio for 1,
        // font height 28, and the two bold boxes for 0 and 1. Eight colours and the language
        // pointer follow.
        return std::make_unique<CDlg_ImpostaIstotempi>(
            40, 12, 1, 28, 0, 1, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 200, 200), RGB(0, 128, 0),
            RGB(207, 207, 207), RGB(255, 174, 64), RGB(200, 0, 0), RGB(0, 200, 0), nullptr, langs);
    }
    // The script receives the base class; the cast reaches the swatch accessors.
    static CDlg_ImpostaIstotempi& Dlg(CDialog& d) { return dynamic_cast<CDlg_ImpostaIstotempi&>(d); }
    // Sends the timer message directly, so the enable check runs at once instead of after
    // kTimerMs.
    static void Tick(CDialog& d) { d.SendMessage(WM_TIMER, imposta_istotempi::kTimer, 0); }
    static bool OkEnabled(CDialog& d) { return d.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; }
    static void Type(CDialog& d, int id, const std::string& text) {
        d.GetDlgItemAs<CEdit>(id)->TypeText(text);
    }
};

TEST_F(SplitSettings, OpensWithTheGivenValuesAndGivesThemBackAfterOk) {
    auto dlg = Make();
    Script([&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_ROWS), "40");
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_COLS), "12");
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_FONT_HEIGHT), "28");
        EXPECT_EQ(d.GetDlgItemAs<CButton>(IDC_RADIO_ACCUMULATIVE)->GetCheck(), BST_CHECKED);
        EXPECT_EQ(d.GetDlgItemAs<CButton>(IDC_CHECK_BESTLAP_BOLD)->GetCheck(), BST_UNCHECKED);
        EXPECT_EQ(d.GetDlgItemAs<CButton>(IDC_CHECK_BESTSPLIT_BOLD)->GetCheck(), BST_CHECKED);
        // The swatches in their order; the histogram statistics colour is the
        // constructor's sixth colour, the foregrounds its seventh and eighth.
        const COLORREF shown[] = {RGB(255, 0, 0),     RGB(0, 0, 255), RGB(0, 200, 200), RGB(0, 128, 0),
                                  RGB(207, 207, 207), RGB(200, 0, 0), RGB(0, 200, 0),   RGB(255, 174, 64)};
        // Swatch i must show shown[i] and carry the id SwatchId gives. shown lists the
        // constructor's colours with its sixth moved to the end.
        for (int i = 0; i < CDlg_ImpostaIstotempi::kSwatchCount; ++i) {
            auto which = static_cast<CDlg_ImpostaIstotempi::Swatch>(i);
            EXPECT_EQ(Dlg(d).SwatchAt(which).GetColor(), shown[i]) << i;
            EXPECT_EQ(Dlg(d).SwatchAt(which).GetDlgCtrlID(), CDlg_ImpostaIstotempi::SwatchId(which));
        }
        // The enable timer runs at kTimerMs from the start.
        EXPECT_EQ(d.GetTimerElapse(imposta_istotempi::kTimer), imposta_istotempi::kTimerMs);
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_DIALOG_IMPOSTA_LAPTIMES_en").empty());

        // Rows becomes 60, logic flips to differences, best-lap bold turns on and the histogram
        // statistics swatch takes the queued colour. Columns and font height stay, as the checks
        // after OK show.
        Type(d, IDC_EDIT_ROWS, "60");
        d.GetDlgItemAs<CButton>(IDC_RADIO_DIFFERENCES)->Click();
        d.GetDlgItemAs<CButton>(IDC_CHECK_BESTLAP_BOLD)->Click();
        // The queued answer for the colour dialog: accepted, with this colour.
        common.AddColor(TRUE, RGB(90, 0, 90));
        Dlg(d).SwatchAt(CDlg_ImpostaIstotempi::kHistoStatistics).Button().Click();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    ASSERT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(dlg->m_nRowsPerPage, 60);
    EXPECT_EQ(dlg->m_nColsPerPage, 12);
    EXPECT_EQ(dlg->m_nFontHeight, 28);
    EXPECT_EQ(dlg->m_nLogic, 0);
    EXPECT_EQ(dlg->m_bResBestLapBold, 1);
    EXPECT_EQ(dlg->m_bResBestSplitBold, 1);
    EXPECT_EQ(dlg->m_colHistoStatistics, RGB(90, 0, 90));
    // The histogram foreground keeps its constructor value, the seventh colour.
    EXPECT_EQ(dlg->m_colHistoForeground, RGB(200, 0, 0));
}

// Each case types one box and ticks; the other boxes keep their latest good values, so each row
// tests one box alone. Ranges seen: rows 4 to 200, columns 2 to 50; text that is not a whole
// number disables OK.
TEST_F(SplitSettings, OkIsEnabledOnlyForNumbersInTheirRanges) {
    struct Case {
        int id;
        const char* text;
        bool ok;
    };
    // 65540 is 65536 + 4, so read as a 16-bit value it would become 4, inside the rows range; its
    // false result shows the full number is checked. The " 2 " case shows surrounding blanks are
    // accepted.
    const Case cases[] = {
        {IDC_EDIT_FONT_HEIGHT, "", false},     {IDC_EDIT_FONT_HEIGHT, "12", true},
        {IDC_EDIT_FONT_HEIGHT, "1x", false},   {IDC_EDIT_FONT_HEIGHT, "12", true},
        {IDC_EDIT_ROWS, "3", false},           {IDC_EDIT_ROWS, "4", true},
        {IDC_EDIT_ROWS, "200", true},          {IDC_EDIT_ROWS, "201", false},
        {IDC_EDIT_ROWS, "65540", false}, // not cut to 16 bits (4)
        {IDC_EDIT_ROWS, "99999999999", false}, {IDC_EDIT_ROWS, "30", true},
        {IDC_EDIT_COLS, "1", false},           {IDC_EDIT_COLS, "51", false},
        {IDC_EDIT_COLS, "50", true},           {IDC_EDIT_COLS, "-2", false},
        {IDC_EDIT_COLS, " 2 ", true},
    };
    auto dlg = Make();
    Script([&](CDialog& d) {
        for (const Case& c : cases) {
            Type(d, c.id, c.text);
            Tick(d);
            EXPECT_EQ(OkEnabled(d), c.ok) << c.id << " '" << c.text << "'";
            // After each tick the timer is set again with the same interval.
            EXPECT_EQ(d.GetTimerElapse(imposta_istotempi::kTimer), imposta_istotempi::kTimerMs); // started again
        }
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // The final values are the last good entry of each box: rows 30, columns " 2 " read as 2, font
    // height 12.
    ASSERT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(dlg->m_nRowsPerPage, 30);
    EXPECT_EQ(dlg->m_nColsPerPage, 2);
    EXPECT_EQ(dlg->m_nFontHeight, 12);

    // OK before the timer noticed a bad number: refused with a message naming
    // the box, the focus back in it; never a 0 that has the view keep its value.
    struct Refused {
        int id;
        const char* text;
        const char* message;
    };
    // Each case opens a fresh dialog, types a bad value and sends OK as the command itself, as
    // Enter would, before any tick could disable OK.
    const Refused refused[] = {
        {IDC_EDIT_ROWS, "70000", "Number of rows: 70000 is not between 4 and 200."},
        {IDC_EDIT_COLS, "1,5", "Number of columns: \"1,5\" is not a number. Type one number, with \".\" as "
                               "the decimal separator."},
        {IDC_EDIT_COLS, "12.5", "Number of columns: \"12.5\" is not a whole number."},
        {IDC_EDIT_FONT_HEIGHT, "0", "Font height: 0 is not between 10 and 100."},
        {IDC_EDIT_FONT_HEIGHT, "", "Font height: \"\" is not a number. Type one number, with \".\" as the "
                                   "decimal separator."},
    };
    for (const Refused& r : refused) {
        // Counting boxes first lets the check below see exactly one new message per case, whatever
        // earlier cases left.
        const std::size_t before = boxes.Boxes().size();
        auto bad = Make();
        Script([&](CDialog& d) {
            Type(d, r.id, r.text);
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            EXPECT_FALSE(d.IsEnded()) << r.text;
            // The focus goes back to the box holding the bad value, so the user can correct it
            // there.
            EXPECT_EQ(d.GetSafeHwnd()->focusWidget(), d.GetDlgItem(r.id)->GetSafeHwnd()) << r.text;
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        // The refused OK left the dialog open, so the Cancel click is what ends the run.
        ASSERT_EQ(bad->DoModal(), IDCANCEL);
        ASSERT_EQ(boxes.Boxes().size(), before + 1) << r.text;
        EXPECT_EQ(boxes.Boxes().back().text, r.message);
    }
}

TEST_F(SplitSettings, DefaultShowsTheDefaultsAndCancelLeavesTheSettingsAsTheyWere) {
    // A stored rows value and statistics colour let the test tell the dialog's defaults from
    // stored values, and show that Cancel writes nothing back.
    S::SetRowsPerPage(77);
    S::SetStatisticsColor(0x123456);
    auto dlg = Make();
    Script([&](CDialog& d) {
        // Default fills in 30 rows, 10 columns, font 32, differences and best-lap bold, plus the
        // default colours checked below.
        d.GetDlgItemAs<CButton>(IDC_BUTTON_DEFAULT)->Click();
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_ROWS), "30");
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_COLS), "10");
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_FONT_HEIGHT), "32");
        EXPECT_EQ(d.GetDlgItemAs<CButton>(IDC_RADIO_DIFFERENCES)->GetCheck(), BST_CHECKED);
        EXPECT_EQ(d.GetDlgItemAs<CButton>(IDC_CHECK_BESTLAP_BOLD)->GetCheck(), BST_CHECKED);
        EXPECT_EQ(Dlg(d).SwatchAt(CDlg_ImpostaIstotempi::kStatistics).GetColor(), 0x3962C1u);
        EXPECT_EQ(Dlg(d).SwatchAt(CDlg_ImpostaIstotempi::kHistoStatistics).GetColor(), 0x40AEFFu);
        EXPECT_EQ(S::GetRowsPerPage(), 77); // the settings wait for OK
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    EXPECT_EQ(S::GetRowsPerPage(), 77);
    EXPECT_EQ(S::GetStatisticsColor(), 0x123456);

    // A second dialog accepts the defaults with OK, and its members then hold them for the caller:
    // rows 30, logic 0 and the default colours.
    auto again = Make();
    Script([&](CDialog& d) {
        d.GetDlgItemAs<CButton>(IDC_BUTTON_DEFAULT)->Click();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    ASSERT_EQ(again->DoModal(), IDOK);
    EXPECT_EQ(again->m_nRowsPerPage, 30);
    EXPECT_EQ(again->m_nLogic, 0);
    EXPECT_EQ(again->m_colBestLap, 0x0000FFu);
    EXPECT_EQ(again->m_colHistoForeground, 0x0000C8u);
    EXPECT_EQ(again->m_colHistoForegroundBest, 0x00C800u);
}

TEST_F(SplitSettings, GermanTextsAndTheJapaneseFont) {
    // In German the title and a label found by its numeric id are translated, and the edit boxes
    // get no font of their own. In Japanese each of the three numeric boxes gets a Shift-JIS font.
    OpenLanguages(dialogstest::kGerman);
    auto dlg = Make(&languages);
    Script([&](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Einstellungen der Rundenzeitanalyse");
        EXPECT_EQ(d.GetDlgItemText(1711), "Histogramm: Vordergrund der Bestzeit");
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_DIALOG_IMPOSTA_LAPTIMES_de").empty());
        EXPECT_EQ(d.GetDlgItem(IDC_EDIT_ROWS)->GetFont(), nullptr);
    });
    dlg->DoModal();
    // The language is switched on the open database before the second dialog is made.
    languages.SetLanguage(dialogstest::kJapanese);
    auto japanese = Make(&languages);
    Script([&](CDialog& d) {
        for (int id : {IDC_EDIT_ROWS, IDC_EDIT_COLS, IDC_EDIT_FONT_HEIGHT}) {
            ASSERT_NE(d.GetDlgItem(id)->GetFont(), nullptr) << id;
            EXPECT_EQ(d.GetDlgItem(id)->GetFont()->Log().lfCharSet, SHIFTJIS_CHARSET);
        }
    });
    japanese->DoModal();
}

} // namespace
