/*
 * Tests CDialog built from registered templates (IDD_UI_SAMPLE, id 9100): controls are found by
 * id, DoDataExchange runs both ways, refused values bring message boxes, an edit's notifications
 * come in a set order, numbers follow the language's decimal separator, and timers, controls and
 * title width behave as checked. Modal runs use ScriptedModalDialogs: each script added with
 * modal.Add stands in for the user once DoModal shows a dialog, and a dialog with no script left
 * is cancelled. Message boxes go to ScriptedMessageBoxes, which records them. The common-dialog
 * tests cover how SplitFileFilter turns filter strings into toolkit name filters, the scripted
 * answers, and the toolkit save dialog refusing names that hold a double quote.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QWidget>

#include "platform/MessageBox.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/DialogTemplates.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "tests/support/ScopedProgramLanguage.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ToolkitFileDialog.h"

// Handed to the session below so the test templates, IDD_UI_SAMPLE among them, are registered
// before any dialog is built from them.
void RegisterUiTestTemplates();

namespace {

// The window session of this test program, with the test templates.
[[maybe_unused]] ::testing::Environment* const g_env =
    testsupport::AddUiSession("fenno_platform_ui_tests", [] { RegisterUiTestTemplates(); });

using platform::ScopedMessageBoxHandler;
using platform::ScriptedMessageBoxes;
using platform::ui::ScriptedModalDialogs;

// Ids of the sample template's controls, through which GetDlgItem finds them. IDOK and IDCANCEL
// come from the platform headers.
constexpr int IDC_NAME = 1001, IDC_LAPS = 1002, IDC_WHEEL = 1003, IDC_SHOWN = 1004, IDC_UNIT = 1005,
              IDC_TRACK = 1006, IDC_RUNS = 1007, IDC_PROGRESS = 1008, IDC_GEAR = 1009, IDC_STATUS = 1010;

using testsupport::ScopedModalRunner;

// The sample dialog: every kind of exchange, notification counters, and a
// timer that enables OK only while a name is entered.
class CSampleDlg : public CDialog {
public:
    // The handlers are registered by notification code and control id in the constructor, before
    // any window exists, and they apply once the dialog is built.
    CSampleDlg() : CDialog("IDD_UI_SAMPLE") {
        // The name refuses slashes: taken out on EN_UPDATE, before EN_CHANGE sees the text.
        OnNotification(EN_UPDATE, IDC_NAME, [this] {
            // nameEvents keeps the order of notifications, 'U' for each update and 'C' for each
            // change, so the tests can check for the pairs "UC".
            nameEvents += 'U';
            std::string text = GetDlgItemText(IDC_NAME);
            std::erase(text, '/');
            // The text is set again only when a slash was removed. Program text changes send no
            // notifications (ProgramChangesSendNoNotifications), so this set adds no extra U or C.
            if (text != GetDlgItemText(IDC_NAME)) GetDlgItemAs<CEdit>(IDC_NAME)->SetWindowText(text);
        });
        OnNotification(EN_CHANGE, IDC_NAME, [this] {
            ++nameChanges;
            nameEvents += 'C';
            nameAtChange = GetDlgItemText(IDC_NAME);
        });
        OnNotification(EN_KILLFOCUS, IDC_LAPS, [this] { ++lapsLeft; });
        OnNotification(CBN_SELCHANGE, IDC_UNIT, [this] { ++unitChanges; });
        OnNotification(BN_CLICKED, IDC_SHOWN, [this] { ++shownClicks; });
        OnNotification(LBN_SELCHANGE, IDC_RUNS, [this] { ++runChanges; });
        OnNotification(UDN_DELTAPOS, IDC_GEAR, [this] { ++gearSteps; });
    }
    // The list is filled before SetCurSel(runIndex), so selection 1 holds an item when the
    // scripted run checks it.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* runs = GetDlgItemAs<CListBox>(IDC_RUNS);
        for (const char* r : {"Run 1", "Run 2", "Run 3"})
            runs->AddString(r);
        runs->SetCurSel(runIndex);
        // Range 0 to 6, start at 3; the user's step of 2 later gives 5.
        m_gear.SetRange32(0, 6);
        m_gear.SetPos(3);
        // Timer 1 ticks every 100 ms; each tick sets OK enabled only while the name box holds
        // text.
        SetTimer(1, 100);
        return TRUE;
    }
    // Members are exchanged in this order. Because laps is written and checked before wheel, a
    // wheel that fails leaves the new laps already saved. The DDV right after laps checks the
    // value just read, so 1000 brings the message with the range 0 to 999.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NAME, name);
        DDX_Text(pDX, IDC_LAPS, laps);
        DDV_MinMaxInt(pDX, laps, 0, 999);
        DDX_Text(pDX, IDC_WHEEL, wheel);
        DDX_Check(pDX, IDC_SHOWN, shown);
        DDX_CBIndex(pDX, IDC_UNIT, unit);
        DDX_CBString(pDX, IDC_TRACK, track);
        DDX_LBIndex(pDX, IDC_RUNS, runIndex);
        // DDX_Control attaches m_gear to the IDC_GEAR control. After the window is gone, m_gear
        // holds no window.
        DDX_Control(pDX, IDC_GEAR, m_gear);
    }
    void OnTimer(UINT_PTR id) override {
        if (id != 1) return;
        ++ticks;
        // GetDlgItem can give null, so OK is touched only when it exists.
        if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!GetDlgItemText(IDC_NAME).empty());
    }
    // These values go into the controls on entry: for example, wheel 1.8 shows as "1.8", or as
    // "1,8" in a comma language.
    std::string name = "Morning";
    int laps = 12;
    double wheel = 1.8;
    int shown = BST_CHECKED;
    int unit = 1;
    std::string track = "Lonato";
    int runIndex = 1;
    CSpinButtonCtrl m_gear;
    std::string nameEvents, nameAtChange;
    int nameChanges = 0, lapsLeft = 0, unitChanges = 0, shownClicks = 0, runChanges = 0, gearSteps = 0,
        ticks = 0;
};

// An unknown id gives an empty name. An unknown template name gives null and an error text that
// names it.
TEST(DialogTemplates, EmbeddedTemplatesAreRegisteredWithTheirIds) {
    EXPECT_EQ(platform::ui::DialogTemplateId("IDD_UI_SAMPLE"), 9100u);
    EXPECT_EQ(platform::ui::DialogTemplateName(9100), "IDD_UI_SAMPLE");
    EXPECT_EQ(platform::ui::DialogTemplateName(4242), "");
    std::string error;
    EXPECT_EQ(platform::ui::LoadDialogTemplate("IDD_NOT_THERE", nullptr, &error), nullptr);
    EXPECT_NE(error.find("IDD_NOT_THERE"), std::string::npos);
}

TEST(Dialog, BuiltFromItsTemplateWithControlsFoundById) {
    CSampleDlg dlg;
    // BuildWindow makes the window from the template without a modal run.
    ASSERT_TRUE(dlg.BuildWindow());
    EXPECT_EQ(dlg.GetWindowText(), "Sample dialog");
    EXPECT_NE(dlg.GetDlgItemAs<CEdit>(IDC_NAME), nullptr);
    EXPECT_NE(dlg.GetDlgItemAs<CComboBox>(IDC_UNIT), nullptr);
    EXPECT_NE(dlg.GetDlgItemAs<CListBox>(IDC_RUNS), nullptr);
    EXPECT_NE(dlg.GetDlgItemAs<CButton>(IDC_SHOWN), nullptr);
    EXPECT_NE(dlg.GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS), nullptr);
    EXPECT_NE(dlg.GetDlgItemAs<CSpinButtonCtrl>(IDC_GEAR), nullptr);
    EXPECT_NE(dlg.GetDlgItemAs<CStatic>(IDC_STATUS), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
    EXPECT_EQ(dlg.GetDlgItemAs<CComboBox>(IDC_UNIT)->GetCount(), 3);
    // The template nests the controls in layout boxes, yet each control's parent is the dialog
    // itself.
    EXPECT_EQ(dlg.GetDlgItem(IDC_NAME)->GetParent(), &dlg); // layout boxes are skipped
    // The template's size is the least the dialog takes.
    EXPECT_GE(dlg.GetSafeHwnd()->minimumWidth(), 360);
}

TEST(Dialog, DataExchangeBothWaysThroughScriptedModalRun) {
    ScriptedModalDialogs modal;
    ScopedModalRunner scoped(modal);
    CSampleDlg dlg;
    // The script runs once the dialog is up with the members loaded into its controls, and it ends
    // the run by clicking OK.
    modal.Add([](CDialog& d) {
        // Members went into the controls.
        EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "Morning");
        EXPECT_EQ(d.GetDlgItemText(IDC_LAPS), "12");
        EXPECT_EQ(d.GetDlgItemText(IDC_WHEEL), "1.8");
        EXPECT_EQ(d.GetDlgItemAs<CButton>(IDC_SHOWN)->GetCheck(), BST_CHECKED);
        EXPECT_EQ(d.GetDlgItemAs<CComboBox>(IDC_UNIT)->GetCurSel(), 1);
        EXPECT_EQ(d.GetDlgItemText(IDC_TRACK), "Lonato");
        EXPECT_EQ(d.GetDlgItemAs<CListBox>(IDC_RUNS)->GetCurSel(), 1);
        // The user changes them.
        d.GetDlgItemAs<CEdit>(IDC_NAME)->TypeText("Afternoon");
        // The blanks around 27 are tolerated: laps becomes 27.
        d.GetDlgItemAs<CEdit>(IDC_LAPS)->TypeText(" 27 ");
        d.GetDlgItemAs<CEdit>(IDC_WHEEL)->TypeText("1.95");
        d.GetDlgItemAs<CButton>(IDC_SHOWN)->Click();
        d.GetDlgItemAs<CComboBox>(IDC_UNIT)->UserSelect(2);
        d.GetDlgItemAs<CComboBox>(IDC_TRACK)->SetWindowText("Vallelunga");
        d.GetDlgItemAs<CListBox>(IDC_RUNS)->UserSelect(2);
        // One user step of 2 takes 3 to 5 and sends UDN_DELTAPOS once, hence gearSteps is 1.
        d.GetDlgItemAs<CSpinButtonCtrl>(IDC_GEAR)->UserStep(2);
        EXPECT_EQ(d.GetDlgItemAs<CSpinButtonCtrl>(IDC_GEAR)->GetPos(), 5);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Shown lists the template names of the dialogs run, one per DoModal.
    EXPECT_EQ(modal.Shown(), std::vector<std::string>{"IDD_UI_SAMPLE"});
    EXPECT_EQ(dlg.name, "Afternoon");
    EXPECT_EQ(dlg.laps, 27);
    EXPECT_DOUBLE_EQ(dlg.wheel, 1.95);
    EXPECT_EQ(dlg.shown, BST_UNCHECKED);
    EXPECT_EQ(dlg.unit, 2);
    EXPECT_EQ(dlg.track, "Vallelunga");
    EXPECT_EQ(dlg.runIndex, 2);
    // Typing a whole string with TypeText counts as a single change.
    EXPECT_EQ(dlg.nameChanges, 1);
    EXPECT_EQ(dlg.unitChanges, 1);
    EXPECT_EQ(dlg.shownClicks, 1);
    EXPECT_EQ(dlg.runChanges, 1);
    EXPECT_EQ(dlg.gearSteps, 1);
    // The window is gone, the members stay; the attached control let go of it.
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_FALSE(dlg.m_gear.IsWindow());
}

// Each change the user makes to an edit sends EN_UPDATE, whose handler may
// still correct the text, then EN_CHANGE with the corrected text: keys
// pressed in the widget and text typed through the layer alike.
TEST(Dialog, TypingSendsUpdateThenChange) {
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* edit = dlg.GetDlgItemAs<CEdit>(IDC_NAME);
    // Clearing by the program sends nothing, so nameEvents starts empty.
    dlg.SetDlgItemText(IDC_NAME, "");
    QWidget* widget = edit->GetSafeHwnd();
    // Two key presses, "a" then "/". Each gives one U and one C. The slash is removed during
    // EN_UPDATE, so the text and EN_CHANGE both see "a".
    for (auto [key, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_Slash, "/"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(widget, &press);
    }
    EXPECT_EQ(dlg.nameEvents, "UCUC");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NAME), "a");
    EXPECT_EQ(dlg.nameAtChange, "a");
    dlg.nameEvents.clear();
    // TypeText replaces the text as one change: "b/c/" becomes "bc" in EN_UPDATE before EN_CHANGE
    // reads it.
    edit->TypeText("b/c/");
    EXPECT_EQ(dlg.nameEvents, "UC");
    EXPECT_EQ(dlg.nameAtChange, "bc");
    // Three changes: two key presses and one TypeText.
    EXPECT_EQ(dlg.nameChanges, 3);
    dlg.DestroyWindow();
}

TEST(Dialog, ProgramChangesSendNoNotifications) {
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(IDC_NAME, "typed by the program");
    dlg.GetDlgItemAs<CComboBox>(IDC_UNIT)->SetCurSel(0);
    dlg.GetDlgItemAs<CButton>(IDC_SHOWN)->SetCheck(BST_UNCHECKED);
    dlg.GetDlgItemAs<CListBox>(IDC_RUNS)->SetCurSel(0);
    dlg.m_gear.SetPos(5);
    // Pending events are processed so that any queued notification would have arrived before the
    // count.
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(dlg.nameChanges + dlg.unitChanges + dlg.shownClicks + dlg.runChanges + dlg.gearSteps, 0);
    // Focus leaving the laps box is its kill-focus notification.
    dlg.GetDlgItemAs<CEdit>(IDC_LAPS)->LeaveFocus();
    EXPECT_EQ(dlg.lapsLeft, 1);
    dlg.DestroyWindow();
}

TEST(Dialog, RefusedValueKeepsTheDialogOpenAndSaysWhy) {
    ScriptedModalDialogs modal;
    ScopedModalRunner scopedModal(modal);
    ScriptedMessageBoxes boxes;
    ScopedMessageBoxHandler scopedBoxes(boxes);
    CSampleDlg dlg;
    bool stayedOpen = false;
    modal.Add([&](CDialog& d) {
        const struct {
            const char* laps;
            const char* message;
        } refused[] = {{"twelve", "Please enter an integer."},
                       {"12x", "Please enter an integer."},
                       {"", "Please enter an integer."},
                       {"99999999999", "Please enter an integer."},
                       {"1000", "Please enter an integer between 0 and 999."}};
        // Each refused value keeps the dialog open and adds a box. "99999999999" does not fit an
        // int and is refused like text; an empty box is refused too.
        for (const auto& r : refused) {
            d.GetDlgItemAs<CEdit>(IDC_LAPS)->TypeText(r.laps);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(d.IsEnded()) << r.laps;
            ASSERT_FALSE(boxes.Boxes().empty());
            EXPECT_EQ(boxes.Boxes().back().text, r.message) << r.laps;
        }
        stayedOpen = true;
        // "-0" is accepted as 0, so laps is saved before the bad wheel "abc" stops the exchange.
        d.GetDlgItemAs<CEdit>(IDC_LAPS)->TypeText("-0");
        d.GetDlgItemAs<CEdit>(IDC_WHEEL)->TypeText("abc");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(boxes.Boxes().back().text, "Please enter a number.");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dlg.laps, 0); // saved before the wheel failed; Cancel does not undo a partial exchange
    // The name box was never changed, so it still held Morning.
    EXPECT_EQ(dlg.name, "Morning");
}

// Where the program's language writes a decimal comma a number is shown with
// it and read as meant; a point or more separators make no number. In a point
// language a comma is none.
TEST(Dialog, NumbersWithADecimalComma) {
    {
        // In the point language, "2,05" is no number: one box, the dialog stays open, and Cancel
        // ends it.
        const testsupport::ScopedProgramLanguage english(1);
        ScriptedModalDialogs modal;
        ScopedModalRunner scopedModal(modal);
        ScriptedMessageBoxes boxes;
        ScopedMessageBoxHandler scopedBoxes(boxes);
        CSampleDlg dlg;
        modal.Add([&](CDialog& d) {
            d.GetDlgItemAs<CEdit>(IDC_WHEEL)->TypeText("2,05");
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(d.IsEnded());
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Please enter a number.");
    }
    const testsupport::ScopedProgramLanguage german(3);
    ScriptedModalDialogs modal;
    ScopedModalRunner scopedModal(modal);
    ScriptedMessageBoxes boxes;
    ScopedMessageBoxHandler scopedBoxes(boxes);
    CSampleDlg dlg;
    modal.Add([&](CDialog& d) {
        // Shown with the comma, and taken back as it is.
        EXPECT_EQ(d.GetDlgItemText(IDC_WHEEL), "1,8");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(dlg.wheel, 1.8);
    modal.Add([&](CDialog& d) {
        // Refused in the comma language: two commas, a point with a comma, a trailing comma, and a
        // point alone.
        for (const char* refused : {"1,2,5", "1.2,5", "1,", "2.05"}) {
            d.GetDlgItemAs<CEdit>(IDC_WHEEL)->TypeText(refused);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(d.IsEnded()) << refused;
            ASSERT_FALSE(boxes.Boxes().empty());
            EXPECT_EQ(boxes.Boxes().back().text, "Please enter a number.");
        }
        // "2,05" is read as 2.05.
        d.GetDlgItemAs<CEdit>(IDC_WHEEL)->TypeText("2,05");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(dlg.wheel, 2.05);
}

TEST(Dialog, EscapeCancelsAndAnUnscriptedDialogIsCancelled) {
    ScriptedModalDialogs modal;
    ScopedModalRunner scoped(modal);
    modal.Add([](CDialog& d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The Escape key goes to the dialog's widget and ends the run with IDCANCEL.
        QApplication::sendEvent(d.GetSafeHwnd(), &esc);
    });
    CSampleDlg a;
    EXPECT_EQ(a.DoModal(), IDCANCEL);
    CSampleDlg b; // no script left
    b.name = "kept";
    EXPECT_EQ(b.DoModal(), IDCANCEL);
    // A cancelled run writes nothing back to the members.
    EXPECT_EQ(b.name, "kept");
    CDialog missing("IDD_NOT_THERE");
    // A template that cannot be found makes DoModal give -1.
    EXPECT_EQ(missing.DoModal(), -1);
    // A dialog made from a numeric id knows its template by name through the registry.
    CDialog byId(9100u);
    EXPECT_EQ(byId.GetTemplateName(), "IDD_UI_SAMPLE");
}

// The real modal loop (no script): the dialog's own timer presses OK inside it.
class CSelfClosingDlg : public CSampleDlg {
public:
    // The first tick of timer 1 types a name, and the second clicks OK. The base counts the ticks,
    // so this runs inside the real modal loop about 200 ms in.
    void OnTimer(UINT_PTR id) override {
        CSampleDlg::OnTimer(id);
        if (id == 1 && ticks == 1) GetDlgItemAs<CEdit>(IDC_NAME)->TypeText("from the loop");
        if (id == 1 && ticks == 2) GetDlgItemAs<CButton>(IDOK)->Click();
    }
};

TEST(Dialog, RealModalLoopEndsWithTheDialogsOwnButton) {
    CSelfClosingDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.name, "from the loop");
    // The TypeText on the first tick is the only change.
    EXPECT_EQ(dlg.nameChanges, 1);
}

// A dialog shows wide enough for its whole title, which the window manager
// would cut otherwise; a short title leaves the template's size alone.
TEST(Dialog, ShownWideEnoughForItsWholeTitle) {
    class CTitledDlg : public CSampleDlg {
    public:
        std::string title;
        BOOL OnInitDialog() override {
            CSampleDlg::OnInitDialog();
            SetWindowText(title);
            return TRUE;
        }
    };
    // The title is long enough that its title-bar width exceeds what the template's size would
    // give.
    const std::string longTitle = "Driver maintenance        (November 30.  2004)  " + std::string(60, 'W');
    for (const std::string& title : {std::string("Sample"), longTitle}) {
        SCOPED_TRACE(title);
        CTitledDlg dlg;
        dlg.title = title;
        ASSERT_TRUE(dlg.Create(nullptr));
        const QWidget* window = dlg.GetSafeHwnd();
        EXPECT_EQ(window->windowTitle().toStdString(), title);
        // TitleBarWidth is the least width at which the whole title shows.
        EXPECT_GE(window->width(), platform::ui::TitleBarWidth(title));
        // A long title widens the dialog beyond its size hint; a short one needs less than the
        // template width.
        if (title == longTitle)
            EXPECT_GT(window->width(), window->minimumSizeHint().width());
        else
            EXPECT_LT(platform::ui::TitleBarWidth(title), window->width());
        dlg.DestroyWindow();
    }
}

TEST(Dialog, TimerDrivenByTheTestEnablesOk) {
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.HasTimer(1));
    EXPECT_EQ(dlg.GetTimerElapse(1), 100u);
    dlg.SetDlgItemText(IDC_NAME, "");
    // Sending WM_TIMER calls OnTimer at once, with no wait for the real timer.
    dlg.SendMessage(WM_TIMER, 1);
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    dlg.SetDlgItemText(IDC_NAME, "x");
    dlg.SendMessage(WM_TIMER, 1);
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    // Restarting an id keeps one timer; killing it stops it.
    EXPECT_EQ(dlg.SetTimer(1, 200), 1u);
    EXPECT_EQ(dlg.GetTimerElapse(1), 200u);
    EXPECT_TRUE(dlg.KillTimer(1));
    EXPECT_FALSE(dlg.HasTimer(1));
    // A second kill of the same id gives FALSE.
    EXPECT_FALSE(dlg.KillTimer(1));
    dlg.DestroyWindow();
}

TEST(Dialog, RealTimerReachesOnTimer) {
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // A 5 ms interval: EventsUntil runs the event loop until two ticks have come.
    dlg.SetTimer(1, 5);
    EXPECT_TRUE(testsupport::EventsUntil("two ticks of the dialog's timer", [&] { return dlg.ticks >= 2; }));
    dlg.DestroyWindow();
    // Destroying the window also ends its timers.
    EXPECT_FALSE(dlg.HasTimer(1));
}

TEST(Dialog, ControlsBehaveAsTheirPlatformNamesake) {
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* combo = dlg.GetDlgItemAs<CComboBox>(IDC_UNIT);
    // A start of -1 searches from the first item. The match is exact and whole, so "mp" finds
    // nothing.
    EXPECT_EQ(combo->FindStringExact(-1, "MPH"), 1);
    EXPECT_EQ(combo->FindStringExact(1, "km/h"), 0); // wraps round
    EXPECT_EQ(combo->FindStringExact(-1, "mp"), CB_ERR);
    // An index out of range gives CB_ERR and leaves no selection.
    EXPECT_EQ(combo->SetCurSel(7), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    // Three items were there, so the new one gets index 3.
    EXPECT_EQ(combo->AddString("knots"), 3);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR); // adding selects nothing
    combo->SetItemData(3, 77);
    EXPECT_EQ(combo->GetItemData(3), 77u);
    EXPECT_EQ(combo->GetLBText(3), "knots");
    EXPECT_EQ(combo->DeleteString(9), CB_ERR);
    // DeleteString gives the count left: 4 minus 1 is 3.
    EXPECT_EQ(combo->DeleteString(0), 3);
    auto* progress = dlg.GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS);
    // Range 0 to 50, step 20: two steps give 40. A third would give 60, past 50, and it wraps to
    // 60 minus 50, which is 10.
    progress->SetRange32(0, 50);
    progress->SetStep(20);
    progress->StepIt();
    progress->StepIt();
    EXPECT_EQ(progress->GetPos(), 40);
    progress->StepIt(); // past the end: from the start again
    EXPECT_EQ(progress->GetPos(), 10);
    // SetPos gives back the old position, 10, and the new one is held to the range top, 50.
    EXPECT_EQ(progress->SetPos(500), 10);
    EXPECT_EQ(progress->GetPos(), 50);
    CWnd* ok = dlg.GetDlgItem(IDOK);
    ok->EnableWindow(FALSE);
    int before = dlg.IsEnded();
    static_cast<CButton*>(ok)->Click(); // a disabled button does nothing
    EXPECT_EQ(dlg.IsEnded(), before);
    // -5 passes through UINT and is read back signed, with the success flag set. The text "x"
    // clears the flag.
    dlg.SetDlgItemInt(IDC_LAPS, static_cast<UINT>(-5));
    BOOL ok2 = FALSE;
    EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(IDC_LAPS, &ok2)), -5);
    EXPECT_TRUE(ok2);
    dlg.SetDlgItemText(IDC_LAPS, "x");
    dlg.GetDlgItemInt(IDC_LAPS, &ok2);
    EXPECT_FALSE(ok2);
    // Labels show "&" mnemonics as the platform does but keep the text as set.
    dlg.SetDlgItemText(IDC_STATUS, "Fish && &Chips");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), "Fish && &Chips");
    dlg.DestroyWindow();
}

TEST(Dialog, ScreenshotOfTheSampleDialog) {
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)->SetPos(40);
    dlg.SetDlgItemText(IDC_STATUS, "Laps checked: 27");
    platform::ui::ProcessPendingEvents();
    // The picture is at least the template's 360 by 330.
    std::string path = testsupport::Screenshot(dlg, "sample-dialog");
    QImage shot(QString::fromStdString(path));
    EXPECT_GE(shot.width(), 360);
    EXPECT_GE(shot.height(), 330);
    dlg.DestroyWindow();
}

} // namespace

TEST(CommonDialogs, FileFiltersAndScriptedAnswers) {
    using platform::ui::SplitFileFilter;
    const struct {
        const char* filter;
        std::vector<std::string> shown;
    } cases[] = {
        {"Runs (*.zoz)|*.zoz|All files (*.*)|*.*||", {"Runs (*.zoz)", "All files (*)"}},
        // The shown name tells no patterns, or tells them in another form: the pair's patterns count.
        {"File ZOZ (.zoz )|*.zoz||", {"File ZOZ (*.zoz)"}},
        {"Runs|*.zoz||", {"Runs (*.zoz)"}},
        {"PDF Files (.pdf )|*.pdf|", {"PDF Files (*.pdf)"}},
        {"QIR - Excel file (*.xls)|*.xls|QIR - Text file (*.txt)|*.txt||",
         {"QIR - Excel file (*.xls)", "QIR - Text file (*.txt)"}},
        // Several patterns: separated by blanks, as the file dialog reads them.
        {"Text (*.txt;*.csv)|*.txt;*.csv", {"Text (*.txt *.csv)"}},
        {"Pictures|*.jpg; *.bmp;;*.*|", {"Pictures (*.jpg *.bmp *)"}},
        // Parentheses that are part of the name stay.
        {"Runs (v1.2)|*.zo1||", {"Runs (v1.2) (*.zo1)"}},
        // An empty name or pattern list ends the list; trailing bars change nothing.
        {"Runs|*.zoz||Ignored|*.x||", {"Runs (*.zoz)"}},
        {"Runs|*.zoz|||||", {"Runs (*.zoz)"}},
        {"Runs||Text|*.txt||", {}},
        {"|*.zoz||", {}},
        {"", {}},
        {"|", {}},
        {"||", {}},
        {"Dangling name", {}},
        {"Dangling name|", {}},
    };
    // Each case compares the name filters built from the bar-separated pairs; "*.*" becomes "*".
    for (const auto& c : cases)
        EXPECT_EQ(SplitFileFilter(c.filter), c.shown) << c.filter;

    // Scripted answers are queued and taken in order, one per call.
    platform::ui::ScriptedCommonDialogs dialogs;
    dialogs.AddOpenFiles({"/a.zoz", "/b.zoz"});
    dialogs.AddSaveFile("/out/list");
    dialogs.AddSaveFile("/out/v1.2/sheet.xls");
    // The queued answer holds two files, but without multiple selection only the first comes back.
    EXPECT_EQ(dialogs.GetOpenFileNames(nullptr, "Load", "/", "Runs (*.zoz)|*.zoz||", false),
              std::vector<std::string>{"/a.zoz"});
    // With nothing queued, the call counts as cancelled and gives an empty list.
    EXPECT_TRUE(dialogs.GetOpenFileNames(nullptr, "Load", "/", "", true).empty()); // nothing left: cancelled
    // "list" gets the default extension "txt". "sheet.xls" already has one, and the dot in "v1.2"
    // is in a folder name, so it does not count.
    EXPECT_EQ(dialogs.GetSaveFileName(nullptr, "Save", "", "", "txt"), "/out/list.txt");
    EXPECT_EQ(dialogs.GetSaveFileName(nullptr, "Save", "", "", "txt"), "/out/v1.2/sheet.xls");
    EXPECT_EQ(dialogs.GetSaveFileName(nullptr, "Save", "", "", "txt"), "");
    // Every call records its title: two opens and three saves.
    EXPECT_EQ(dialogs.Titles().size(), 5u);
}

// The toolkit's save dialog reads a typed name holding a double quote as a
// list of names and would save under the first: such a name is refused in
// the dialog with the caller's word naming it (an English one when the
// caller gives none), and the dialog stays open; a name without one comes
// back as typed, the default extension added.
TEST(CommonDialogs, ASaveNameHoldingADoubleQuoteIsRefusedInTheDialog) {
    testsupport::TempDir dir;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    // A null common-dialog handler selects the toolkit's own dialog.
    platform::ui::SetCommonDialogs(nullptr); // the toolkit's own dialog
    const std::vector<std::string> quoted = {"\"q.xls\" \"r.xls\"", "q\".xls", "\"q.xls\"", "Heat \"2\""};
    // Runs once with the caller's refusal format, where %s takes the name, and once with none,
    // which brings the English default.
    for (const std::string refusal : {"Refused: %s.", ""}) {
        SCOPED_TRACE(refusal);
        std::vector<std::string> typed = quoted;
        typed.push_back("Heat 2; wet");
        const std::size_t before = boxes.Boxes().size();
        std::string chosen;
        // Each name is typed into the save dialog, and the result records whether the dialog
        // stayed open after it; only the last, quote-free name closes it.
        const std::vector<bool> stayedOpen = testsupport::TypeNamesIntoSaveDialog(
            [&] {
                chosen = platform::ui::CommonDialogs().GetSaveFileName(nullptr, "Save", dir.Path() + "/",
                                                                       "Sheets|*.xls||", "xls", refusal);
            },
            typed);
        EXPECT_EQ(stayedOpen, (std::vector<bool>{true, true, true, true, false}));
        // The name comes back as typed, semicolon included, with ".xls" added.
        EXPECT_EQ(chosen, dir.Path() + "/Heat 2; wet.xls");
        const auto shown = boxes.Boxes();
        // One box for each quoted name, none for the accepted one.
        ASSERT_EQ(shown.size(), before + quoted.size());
        for (std::size_t i = 0; i < quoted.size(); ++i)
            EXPECT_EQ(shown[before + i].text, refusal.empty()
                                                  ? "The file name " + quoted[i] +
                                                        " holds a double quote (\"), which the file dialog "
                                                        "reads as a list of names. Type the name without it."
                                                  : "Refused: " + quoted[i] + ".");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "the dialog writes nothing itself";
}

TEST(CommonDialogs, FileDialogListsTheFilesOfEachFilter) {
    // The filters as the programs give them, in the toolkit's own file dialog.
    testsupport::TempDir dir;
    // The files differ in extension case, so the cases can check that matching ignores case.
    for (const char* name : {"Heat1.zoz", "Heat2.ZOZ", "Heat2.imd", "notes.txt", "sheet.xls"})
        dir.Write(name, "x");
    const struct {
        const char* filter;
        std::vector<std::string> listed; // of the first filter
    } cases[] = {
        {"File ZOZ (.zoz )|*.zoz||", {"Heat1.zoz", "Heat2.ZOZ"}},
        {"QIR - Trelvo (*.zoz)|*.ZOZ||", {"Heat1.zoz", "Heat2.ZOZ"}},
        {"File IMD (.imd )|*.imd||", {"Heat2.imd"}},
        {"Sheets|*.xls;*.txt|All files (*.*)|*.*||", {"notes.txt", "sheet.xls"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        QFileDialog dlg(nullptr, "Save", QString::fromStdString(dir.Path()));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        QStringList filters;
        for (const std::string& f : platform::ui::SplitFileFilter(c.filter))
            filters.push_back(QString::fromStdString(f));
        dlg.setNameFilters(filters);
        // The dialog's file model and its list view, found as children of the toolkit dialog by
        // type and object name.
        auto* model = dlg.findChild<QFileSystemModel*>();
        auto* view = dlg.findChild<QListView*>("listView");
        ASSERT_TRUE(model && view);
        std::vector<std::string> listed;
        // The dialog reads its folder in the background.
        EXPECT_TRUE(testsupport::EventsUntil("the filtered files listed", [&] {
            listed.clear();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                listed.push_back(view->model()->index(row, 0, root).data().toString().toStdString());
            // The names are sorted so the comparison does not depend on the view's row order.
            std::sort(listed.begin(), listed.end());
            return listed == c.listed;
        }));
        EXPECT_EQ(listed, c.listed);
    }
}
