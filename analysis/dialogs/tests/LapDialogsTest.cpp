// The lap settings and enable/disable laps dialogs: both columns of split
// marks, the editable column following the mode, the split boxes checking and
// clearing each other, seconds read as milliseconds, what OK stores (and what
// it refuses), and laps switched on and off at once with Apply telling the view.
#include <QLineEdit>

#include "analysis/dialogs/Dlg_EnableDisableLaps.h"
#include "analysis/dialogs/Dlg_LapSettings.h"
#include "analysis/dialogs/tests/DialogTestSupport.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "tests/support/ScopedProgramLanguage.h"

using namespace trelvo;
using namespace dialogtest;

namespace {

using L = CDlg_LapSettings;

// Lap 0: marks 10.000 and 21.500 of a 40.250 lap; lap 1: no marks.
struct LapRun {
    CQirGestioneZOZrunlap run;
    LapRun() { FillRun(run, {{1, 7, 40250, {10000, 21500}}, {1, 8, 41000, {}}}, {1}); }
};

// Reads kSplits controls with consecutive ids from firstId, as every firstId + k in these tests
// assumes.
std::vector<std::string> Column(CDialog& d, int firstId) {
    std::vector<std::string> texts;
    for (int k = 0; k < L::kSplits; ++k)
        texts.push_back(d.GetDlgItemText(firstId + k));
    return texts;
}

// Turns the BOOL into a bool so that EXPECT_EQ can compare it with true and false.
bool Enabled(CDialog& d, int id) {
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// Reads the Qt line edit beneath the control; its read-only flag tells which column is the
// editable one.
bool ReadOnly(CDialog& d, int id) {
    return qobject_cast<QLineEdit*>(Control(d, id))->isReadOnly();
}

TEST(LapSettingsDialog, ShowsTheMarksAsAccumulativeTimesAndDifferences) {
    LapRun f;
    // In these tests the third argument picks the lap and the fourth the mode: 1 opens in
    // accumulative mode, 0 in differences mode.
    L dlg(&f.run, 0, 0, 1);
    RunScripted(dlg, [](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(L::IDC_TITLE), "Test A  -  lap 7  -  00.40.250");
        EXPECT_EQ(Column(d, L::IDC_ACCUMULATIVE1),
                  (std::vector<std::string>{"10.000", "21.500", "0.000", "0.000", "0.000"}));
        EXPECT_EQ(d.GetDlgItemText(L::IDC_LAP_TIME), "40.250");
        EXPECT_EQ(Column(d, L::IDC_DIFFERENCE1), (std::vector<std::string>{"10.000", "11.500", "", "", ""}));
        EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "18.750");
        for (int k = 0; k < L::kSplits; ++k) {
            // Only the two marked splits are ticked. Their boxes in both columns are enabled and
            // the other three rows are disabled.
            const bool set = k < 2;
            EXPECT_EQ(d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1 + k)->GetCheck(), set ? 1 : 0) << k;
            EXPECT_EQ(Enabled(d, L::IDC_ACCUMULATIVE1 + k), set) << k;
            EXPECT_EQ(Enabled(d, L::IDC_DIFFERENCE1 + k), set) << k;
        }
        // Accumulative mode: the left column is editable, the bottom row is the lap time.
        EXPECT_EQ(d.GetDlgItemAs<CButton>(L::IDC_RADIO_ACCUMULATIVE)->GetCheck(), BST_CHECKED);
        EXPECT_FALSE(ReadOnly(d, L::IDC_ACCUMULATIVE1));
        EXPECT_TRUE(ReadOnly(d, L::IDC_DIFFERENCE1));
        EXPECT_EQ(d.GetDlgItemText(L::IDC_BOTTOM_LABEL), "Lap Time");
        EXPECT_EQ(FocusOf(d), Control(d, L::IDC_ACCUMULATIVE1));
        // Differences mode swaps them.
        d.GetDlgItemAs<CButton>(L::IDC_RADIO_DIFFERENCES)->Click();
        EXPECT_TRUE(ReadOnly(d, L::IDC_ACCUMULATIVE1));
        EXPECT_FALSE(ReadOnly(d, L::IDC_DIFFERENCE1));
        EXPECT_EQ(d.GetDlgItemText(L::IDC_BOTTOM_LABEL), "Last split");
    });

    // Lap 1 has no marks, so nothing is ticked and every box is disabled. The focus therefore goes
    // to the first split box, and mode 0 labels the bottom row "Last split".
    L empty(&f.run, 0, 1, 0);
    RunScripted(empty, [](CDialog& d) {
        EXPECT_EQ(Column(d, L::IDC_DIFFERENCE1), (std::vector<std::string>{"", "", "", "", ""}));
        EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "");
        for (int k = 0; k < L::kSplits; ++k)
            EXPECT_FALSE(Enabled(d, L::IDC_ACCUMULATIVE1 + k)) << k;
        EXPECT_EQ(FocusOf(d), Control(d, L::IDC_CHECK_SPLIT1));
        EXPECT_EQ(d.GetDlgItemText(L::IDC_BOTTOM_LABEL), "Last split");
    });
}

TEST(LapSettingsDialog, TheOtherColumnFollowsTheBoxLeft) {
    LapRun f;
    L dlg(&f.run, 0, 0, 0);
    RunScripted(dlg, [](CDialog& d) {
        // A difference of 12 for split 2 gives the accumulative mark 10.000 + 12.000 = 22.000, and
        // the last sector becomes 40.250 - 22.000 = 18.250.
        TypeAndLeave(d, L::IDC_DIFFERENCE1 + 1, "12");
        EXPECT_EQ(d.GetDlgItemText(L::IDC_ACCUMULATIVE1 + 1), "22.000");
        EXPECT_EQ(d.GetDlgItemText(L::IDC_DIFFERENCE1 + 1), "12.000");
        EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "18.250");
        // A mark typed before its predecessor shows a negative difference, not a wrapped one.
        d.GetDlgItemAs<CButton>(L::IDC_RADIO_ACCUMULATIVE)->Click();
        // An accumulative mark of 8 before split 1's 10 gives 8.000 - 10.000 = -2.000, and the
        // last sector becomes 40.250 - 8.000 = 32.250.
        TypeAndLeave(d, L::IDC_ACCUMULATIVE1 + 1, "8");
        EXPECT_EQ(d.GetDlgItemText(L::IDC_DIFFERENCE1 + 1), "-2.000");
        EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "32.250");
        // Restore brings back the lap record.
        d.GetDlgItemAs<CButton>(L::IDC_RESTORE)->Click();
        EXPECT_EQ(d.GetDlgItemText(L::IDC_ACCUMULATIVE1 + 1), "21.500");
        EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "18.750");
    });
    EXPECT_EQ(f.run.GetRunData().laps[0].splitMarks[1], 21500u); // nothing stored without OK
}

// Ticking split 4 also ticks splits 1 to 3 and enables their boxes. Unticking split 2 unticks
// splits 2 to 5 but leaves their texts in place.
TEST(LapSettingsDialog, SplitBoxesCheckTheirPredecessorsAndClearTheirSuccessors) {
    LapRun f;
    L dlg(&f.run, 0, 0, 1);
    RunScripted(dlg, [](CDialog& d) {
        auto checks = [&] {
            std::vector<int> v;
            for (int k = 0; k < L::kSplits; ++k)
                v.push_back(d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1 + k)->GetCheck());
            return v;
        };
        d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1 + 3)->Click();
        EXPECT_EQ(checks(), (std::vector<int>{1, 1, 1, 1, 0}));
        EXPECT_TRUE(Enabled(d, L::IDC_ACCUMULATIVE1 + 2));
        EXPECT_TRUE(Enabled(d, L::IDC_DIFFERENCE1 + 3));
        d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1 + 1)->Click();
        EXPECT_EQ(checks(), (std::vector<int>{1, 0, 0, 0, 0}));
        EXPECT_FALSE(Enabled(d, L::IDC_ACCUMULATIVE1 + 1));
        EXPECT_EQ(d.GetDlgItemText(L::IDC_ACCUMULATIVE1 + 1), "21.500"); // texts stay
    });
}

// The last sector follows the ticked splits: unticking split 2 leaves split
// 1 the last mark, ticking it again brings its time back.
TEST(LapSettingsDialog, TickingASplitRecomputesTheLastSector) {
    // This runs in both modes. Unticking split 2 makes split 1 the last mark, so the last sector
    // is 40.250 - 10.000 = 30.250; unticking split 1 clears every split, which leaves no last
    // sector at all.
    for (int mode : {0, 1}) {
        LapRun f;
        L dlg(&f.run, 0, 0, mode);
        RunScripted(dlg, [](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "18.750");
            d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1 + 1)->Click();
            EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "30.250");
            d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1 + 1)->Click();
            EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "18.750");
            d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1)->Click();
            EXPECT_EQ(d.GetDlgItemText(L::IDC_LAST_SECTOR), "");
        });
    }
}

// The box that gets the focus first is the first of the editable column.
TEST(LapSettingsDialog, TheFirstFocusIsInTheEditableColumn) {
    for (int mode : {0, 1}) {
        LapRun f;
        L dlg(&f.run, 0, 0, mode);
        RunScripted(dlg, [mode](CDialog& d) {
            // Mode 1 puts the first focus in the accumulative column and mode 0 in the differences
            // column.
            EXPECT_EQ(FocusOf(d), Control(d, mode == 1 ? L::IDC_ACCUMULATIVE1 : L::IDC_DIFFERENCE1)) << mode;
        });
    }
}

// Switching the editable column takes the column left behind as OK takes
// it: a ticked split whose box is empty or no number is refused with a
// message naming it, the column stays and the text with it; a number typed
// without leaving its box carries over.
TEST(LapSettingsDialog, SwitchingColumnsTakesTheOldColumnAsOkDoes) {
    // mode is the mode the dialog opens in and id is the box typed into. otherId and other are
    // read only when the switch goes through.
    struct Case {
        int mode;
        int id;
        const char* typed;
        const char* message; // nullptr: the switch goes through
        int otherId;
        const char* other; // the other column's box after a switch
    };
    // "abc" and "1,5" are not numbers in English, and a blank for ticked split 1 counts as empty.
    // "30" in the accumulative column gives the difference 30 - 10 = 20.000, and a difference of
    // "12" gives 10 + 12 = 22.000. TypeText does not leave the box, so the switch itself must read
    // it.
    const Case cases[] = {
        {1, L::IDC_ACCUMULATIVE1 + 1, "abc",
         "Split 2 (Accumulative): \"abc\" is not a number. Type one number, with \".\" as the decimal "
         "separator.",
         0, nullptr},
        {1, L::IDC_ACCUMULATIVE1 + 1, "1,5",
         "Split 2 (Accumulative): \"1,5\" is not a number. Type one number, with \".\" as the decimal "
         "separator.",
         0, nullptr},
        {0, L::IDC_DIFFERENCE1, " ",
         "Split 1 (Differences): Type the time of the split, or untick the split to remove its mark.", 0,
         nullptr},
        {1, L::IDC_ACCUMULATIVE1 + 1, "30", nullptr, L::IDC_DIFFERENCE1 + 1, "20.000"},
        {0, L::IDC_DIFFERENCE1 + 1, "12", nullptr, L::IDC_ACCUMULATIVE1 + 1, "22.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LapRun f;
        // The scripted handler records each message box for this iteration's scope instead of
        // showing it, so Boxes() holds only this case's messages.
        platform::ScriptedMessageBoxes boxes;
        platform::ScopedMessageBoxHandler handler(boxes);
        L dlg(&f.run, 0, 0, c.mode);
        RunScripted(dlg, [&](CDialog& d) {
            const int other = c.mode == 1 ? L::IDC_RADIO_DIFFERENCES : L::IDC_RADIO_ACCUMULATIVE;
            const int same = c.mode == 1 ? L::IDC_RADIO_ACCUMULATIVE : L::IDC_RADIO_DIFFERENCES;
            d.GetDlgItemAs<CEdit>(c.id)->TypeText(c.typed);
            // Clicking the other mode's radio button is the switch under test.
            d.GetDlgItemAs<CButton>(other)->Click();
            if (c.message) {
                ASSERT_EQ(boxes.Boxes().size(), 1u);
                EXPECT_EQ(boxes.Boxes()[0].text, c.message);
                EXPECT_EQ(d.GetDlgItemAs<CButton>(same)->GetCheck(), BST_CHECKED);
                EXPECT_EQ(d.GetDlgItemAs<CButton>(other)->GetCheck(), BST_UNCHECKED);
                EXPECT_FALSE(ReadOnly(d, c.id));
                EXPECT_EQ(d.GetDlgItemText(c.id), c.typed);
                EXPECT_EQ(FocusOf(d), Control(d, c.id));
            } else {
                EXPECT_TRUE(boxes.Boxes().empty());
                EXPECT_EQ(d.GetDlgItemAs<CButton>(other)->GetCheck(), BST_CHECKED);
                EXPECT_TRUE(ReadOnly(d, c.id));
                EXPECT_EQ(d.GetDlgItemText(c.otherId), c.other);
            }
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        // Each case ends with Cancel, so the stored mark of split 2 stays at 21.500.
        EXPECT_EQ(f.run.GetRunData().laps[0].splitMarks[1], 21500u);
    }
}

// One number of seconds, a half millisecond going up; anything else is no
// time at all (never 0, which would mean "no split").
TEST(LapSettingsDialog, SecondsAreReadAsWholeMilliseconds) {
    struct Case {
        const char* text;
        bool ok;
        long long ms;
    };
    // Rounding goes half up: 1.0005 s is 1000.5 ms and gives 1001, 1.0004999 gives 1000, and
    // 0.0005 gives 1. A sign and a leading blank are accepted. 1e10 s gives 10^13 ms, while 1e30
    // comes out at 10^15 ms, so large values are capped. A comma in English, two separators, or
    // two numbers all fail.
    const Case cases[] = {{"1.0005", true, 1001},
                          {"20000.001", true, 20000001},
                          {"86400.000", true, 86400000},
                          {"1.0004999", true, 1000},
                          {"1.2345", true, 1235},
                          {"1.2344", true, 1234},
                          {"-3", true, -3000},
                          {"40.25", true, 40250},
                          {" 2", true, 2000},
                          {"0.0005", true, 1},
                          {"1e10", true, 10000000000000LL},
                          {"1e30", true, 1000000000000000LL},
                          {"abc", false, 0},
                          {"", false, 0},
                          {"1,25", false, 0},
                          {"1,2,5", false, 0},
                          {"1.2.5", false, 0},
                          {"12.5 13.5", false, 0}};
    for (const Case& c : cases) {
        // -7 is a sentinel: a failed parse must leave ms untouched.
        long long ms = -7;
        EXPECT_EQ(L::ParseSeconds(c.text, ms), c.ok) << c.text;
        EXPECT_EQ(ms, c.ok ? c.ms : -7) << c.text;
    }
    // While German is current, the comma is the decimal separator: "1,25" gives 1250 and "1,0005"
    // rounds up to 1001.
    const testsupport::ScopedProgramLanguage german(kGerman);
    long long ms = 0;
    ASSERT_TRUE(L::ParseSeconds("1,25", ms));
    EXPECT_EQ(ms, 1250);
    ASSERT_TRUE(L::ParseSeconds("1,0005", ms));
    EXPECT_EQ(ms, 1001);
    EXPECT_FALSE(L::ParseSeconds("1,2,5", ms));
    EXPECT_FALSE(L::ParseSeconds("1.25", ms)); // a thousands point, never a decimal one
}

TEST(LapSettingsDialog, OkStoresTheEditableColumnAsTheLapsMarks) {
    // Accumulative: the left column as typed.
    {
        LapRun f;
        L dlg(&f.run, 0, 0, 1);
        EXPECT_EQ(RunScripted(dlg,
                              [](CDialog& d) {
                                  // Split 3 starts unticked, so it is ticked before typing.
                                  // "30.0004" is below the half millisecond and stores 30000.
                                  d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1 + 2)->Click();
                                  TypeAndLeave(d, L::IDC_ACCUMULATIVE1 + 2, "30.0004");
                                  d.GetDlgItemAs<CButton>(IDOK)->Click();
                              }),
                  IDOK);
        EXPECT_EQ(f.run.GetRunData().laps[0].splitMarks[2], 30000u);
        EXPECT_EQ(f.run.GetChanged(), 1);
        // Split 3's value is 30.000 - 21.500 = 8.5 seconds.
        EXPECT_FLOAT_EQ(f.run.GetLapSplitValue(0, 2, FALSE, FALSE), 8.5f); // the tables were rebuilt
    }
    // Differences: a difference typed and confirmed at once counts as well.
    {
        LapRun f;
        L dlg(&f.run, 0, 0, 0);
        EXPECT_EQ(RunScripted(dlg,
                              [](CDialog& d) {
                                  // OK reads the box even though it was never left: split 2
                                  // becomes 10.000 + 12.000 = 22.000, and split 1 stays at 10.000.
                                  d.GetDlgItemAs<CEdit>(L::IDC_DIFFERENCE1 + 1)->TypeText("12");
                                  d.GetDlgItemAs<CButton>(IDOK)->Click();
                              }),
                  IDOK);
        EXPECT_EQ(f.run.GetRunData().laps[0].splitMarks[0], 10000u);
        EXPECT_EQ(f.run.GetRunData().laps[0].splitMarks[1], 22000u);
    }
    // Cancel leaves the lap as it was.
    {
        LapRun f;
        L dlg(&f.run, 0, 0, 1);
        EXPECT_EQ(RunScripted(dlg,
                              [](CDialog& d) {
                                  TypeAndLeave(d, L::IDC_ACCUMULATIVE1, "5");
                                  d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
                              }),
                  IDCANCEL);
        EXPECT_EQ(f.run.GetRunData().laps[0].splitMarks[0], 10000u);
        // GetChanged stays 0 because only OK stores anything.
        EXPECT_EQ(f.run.GetChanged(), 0);
    }
}

// 9.5 lies before split 1's 10.000 and 41 lies past the 40.250 lap. A difference of 31 gives 10 +
// 31 = 41.000, also past the lap. In every case OK stays open, shows one message and puts the
// focus back in the box.
TEST(LapSettingsDialog, MarksOutOfOrderOrPastTheLapAreRefusedWithAMessage) {
    struct Case {
        int mode;
        int id;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {1, L::IDC_ACCUMULATIVE1 + 1, "9.5", "Split 2: The mark lies before the mark of the previous split."},
        {1, L::IDC_ACCUMULATIVE1 + 1, "41", "Split 2: The mark lies past the lap time."},
        {0, L::IDC_DIFFERENCE1 + 1, "31", "Split 2: The mark lies past the lap time."},
    };
    for (const Case& c : cases) {
        LapRun f;
        platform::ScriptedMessageBoxes boxes;
        platform::ScopedMessageBoxHandler handler(boxes);
        L dlg(&f.run, 0, 0, c.mode);
        bool stayedOpen = false;
        const INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            d.GetDlgItemAs<CEdit>(c.id)->TypeText(c.typed);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            stayedOpen = !d.IsEnded();
            EXPECT_EQ(FocusOf(d), Control(d, c.id)) << c.typed;
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        EXPECT_TRUE(stayedOpen) << c.typed;
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.typed;
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(f.run.GetRunData().laps[0].splitMarks[1], 21500u);
    }
}

// --- Enable / disable laps.

using E = CDlg_EnableDisableLaps;

// The opening view: counts the apply messages.
class CCountingView : public CWnd {
public:
    CCountingView() {
        // Counts each apply message and keeps the last WPARAM and LPARAM. params starts at {99,
        // 99}, so a message sent with zeros shows up as a change.
        OnMessageId(CTrelvoGlobals::WM_DLGENABDISABLAPS_APPLY, [this](WPARAM w, LPARAM l) -> LRESULT {
            ++applied;
            params = {w, l};
            return 1;
        });
        // Creates the view as a window so that the dialog has a target for its messages.
        CreateChild(nullptr, CRect(0, 0, 200, 100), 0, FALSE);
    }
    int applied = 0;
    std::pair<WPARAM, LPARAM> params{99, 99};
};

// Three laps with two marks each; lap index 2 has the lowest first mark, 19.000.
struct LapsRun {
    CQirGestioneZOZrunlap run;
    LapsRun() {
        FillRun(run,
                {{1, 1, 70000, {20000, 43000}}, {1, 2, 66000, {22000, 46000}}, {1, 3, 68000, {19000, 45000}}},
                {1});
    }
};

TEST(EnableDisableLapsDialog, LapsChangeAtOnceAndApplyTellsTheView) {
    LapsRun f;
    CCountingView view;
    E dlg(f.run, 0, FALSE, &view);
    const INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
        // The test drives the dialog's timer by sending WM_TIMER by hand; the Apply button only
        // follows the change state on a tick.
        EXPECT_TRUE(d.HasTimer(E::kApplyTimer));
        EXPECT_EQ(d.GetTimerElapse(E::kApplyTimer), E::kApplyTimerMs);
        EXPECT_EQ(dlg.m_listLaps.GetItemCount(), 3);
        CWnd* apply = d.GetDlgItem(E::IDC_APPLY);
        EXPECT_FALSE(apply->IsWindowEnabled());

        // Clicking the check column switches the lap's enabled flag in the run at once, before any
        // OK.
        dlg.m_listLaps.ClickCell(2, CXListCtrlRunLaps::kCheckColumn);
        EXPECT_EQ(f.run.GetRunData().laps[2].enabled, 0); // at once
        d.SendMessage(WM_TIMER, E::kApplyTimer);
        EXPECT_TRUE(apply->IsWindowEnabled());

        static_cast<CButton*>(apply)->Click();
        EXPECT_EQ(view.applied, 1);
        // The view gets the apply message with both parameters zero.
        EXPECT_EQ(view.params, (std::pair<WPARAM, LPARAM>{0, 0}));
        d.SendMessage(WM_TIMER, E::kApplyTimer);
        EXPECT_FALSE(apply->IsWindowEnabled()); // until the next change
        EXPECT_FALSE(d.IsEnded());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(f.run.GetRunData().laps[2].enabled, 0); // Cancel undoes nothing
    // With lap index 2 disabled, its 19.000 no longer counts, and the best of 20.000 and 22.000 is
    // 20.0.
    EXPECT_FLOAT_EQ(f.run.GetBestSplit(0, 0), 20.0f);
}

TEST(EnableDisableLapsDialog, WithoutAViewApplyDoesNothing) {
    LapsRun f;
    // With TRUE the list shows cumulative cells: row 1, column 5 is lap index 1's second mark,
    // 46.000.
    E dlg(f.run, 0, TRUE, nullptr);
    const INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
        EXPECT_EQ(dlg.m_listLaps.GetItemText(1, 5), "46.000"); // cumulative cells
        dlg.m_listLaps.ClickCell(0, CXListCtrlRunLaps::kCheckColumn);
        d.SendMessage(WM_TIMER, E::kApplyTimer);
        d.GetDlgItemAs<CButton>(E::IDC_APPLY)->Click();
        // Without a view, Apply leaves the change count at 1.
        EXPECT_EQ(dlg.m_listLaps.m_nLapsChanged, 1);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(f.run.GetRunData().laps[0].enabled, 0);
}

// Each row holds a section, a key, a number, the English text and the German text. The German
// expectations in TextsOfTheLanguage match the German column, for example "Runde" in the title.
const std::vector<std::string> kGermanLaps = {
    LanguageRow("DIALOG_LAP_SETTINGS", "IDD_DIALOG_SETLAP", 186, "Lap settings", "Einstellungen der Runde"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDC_RADIO_ACCUMULATIVE", 1735, "Accumulative", "Aufsummierte Zeiten"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDC_RADIO_DIFFERENCES", 1734, "Differences", "Differenzen"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDC_CHECK_SPLIT1", 1006, "Split 1", "Zwischenzeit 1"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDC_CHECK_SPLIT2", 1007, "Split 2", "Zwischenzeit 2"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDC_CHECK_SPLIT3", 1008, "Split 3", "Zwischenzeit 3"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDC_CHECK_SPLIT4", 1009, "Split 4", "Zwischenzeit 4"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDC_CHECK_SPLIT5", 1010, "Split 5", "Zwischenzeit 5"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDC_RESTORE", 1733, "Restore original values",
                "Ursprüngliche Werte wiederherstellen"),
    LanguageRow("DIALOG_LAP_SETTINGS", "MSG_LAP", 0, "lap", "Runde"),
    LanguageRow("DIALOG_LAP_SETTINGS", "MSG_LAP_TIME", 0, "Lap Time", "Rundenzeit"),
    LanguageRow("DIALOG_LAP_SETTINGS", "MSG_LAST_SPLIT", 0, "Last split", "Letzter Abschnitt der Runde"),
    LanguageRow("DIALOG_LAP_SETTINGS", "IDCANCEL", 0, "Cancel", "Abbrechen"),
    LanguageRow("DIALOG_LAP_ENAB_DISAB", "IDD_DIALOG_LAP_ENAB_DISAB", 187, "Enable / Disable Laps",
                "Runden aktivieren oder deaktivieren"),
    LanguageRow("DIALOG_LAP_ENAB_DISAB", "IDC_APPLY", 1746, "Apply", "Anwenden und Ansicht neu zeichnen"),
    LanguageRow("DIALOG_LAP_ENAB_DISAB", "IDCANCEL", 0, "Cancel", "Abbrechen"),
};

TEST(LapDialogs, TextsOfTheLanguage) {
    ProgramFolder folder(kGermanLaps);
    LapRun f;
    LapsRun laps;
    // Each dialog runs once in language 1 and once in German, with a screenshot named by suffix.
    for (DWORD language : {DWORD(1), kGerman}) {
        folder.languages.SetLanguage(language);
        const std::string suffix = language == kGerman ? "de" : "en";
        L dlg(&f.run, 0, 0, 0, nullptr, &folder.languages);
        RunScripted(dlg, [&](CDialog& d) {
            if (language == kGerman) {
                EXPECT_EQ(d.GetWindowText(), "Einstellungen der Runde");
                EXPECT_EQ(d.GetDlgItemText(L::IDC_TITLE), "Test A  -  Runde 7  -  00.40.250");
                EXPECT_EQ(d.GetDlgItemText(L::IDC_BOTTOM_LABEL), "Letzter Abschnitt der Runde");
            }
            DialogScreenshot(d, "analysis-lap-settings-" + suffix);
        });
        CCountingView view;
        E enab(laps.run, 0, FALSE, &view, &folder.languages);
        RunScripted(enab, [&](CDialog& d) {
            enab.m_listLaps.ClickCell(1, CXListCtrlRunLaps::kCheckColumn);
            d.SendMessage(WM_TIMER, E::kApplyTimer);
            DialogScreenshot(d, "analysis-enable-laps-" + suffix);
        });
        // The click on row 1 disabled that lap in the shared laps run. Resetting the count and
        // enabling the lap again lets the next pass start from the same state.
        enab.m_listLaps.m_nLapsChanged = 0;
        laps.run.EnableLap(1, TRUE);
    }
    // Japanese: the twelve boxes get the Japanese font, the labels keep theirs.
    folder.languages.SetLanguage(kJapanese);
    // The twelve boxes are five accumulative, five differences, the lap time and the last sector,
    // and all of them use dlg.m_font; the title keeps no font of its own.
    L dlg(&f.run, 0, 0, 0, nullptr, &folder.languages);
    RunScripted(dlg, [&](CDialog& d) {
        for (int k = 0; k < L::kSplits; ++k) {
            EXPECT_EQ(d.GetDlgItem(L::IDC_ACCUMULATIVE1 + k)->GetFont(), &dlg.m_font) << k;
            EXPECT_EQ(d.GetDlgItem(L::IDC_DIFFERENCE1 + k)->GetFont(), &dlg.m_font) << k;
        }
        EXPECT_EQ(d.GetDlgItem(L::IDC_LAP_TIME)->GetFont(), &dlg.m_font);
        EXPECT_EQ(d.GetDlgItem(L::IDC_LAST_SECTOR)->GetFont(), &dlg.m_font);
        EXPECT_EQ(d.GetDlgItem(L::IDC_TITLE)->GetFont(), nullptr);
    });
}

} // namespace
