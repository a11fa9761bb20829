// The main dialog's search for a logger that another program holds: one box
// per busy spell, a silent search while the logger stays busy, the download
// dialog as soon as the logger is free, and Cancel at any time. The ticks are
// the dialog's own timer messages, sent by the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "download/foundations/GestioneLingue.h"
#include "download/link/UsbTransport.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/ScarvonDlgTestAccess.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/UiOutput.h"
#include "tests/support/WaitFor.h"
#include "tests/support/toolkit/ToolkitWidgets.h"

using namespace scarvon;

namespace {

constexpr const char* kBusyWaiting =
    "Another program is using the logger. The download starts as soon as the "
    "logger is free; Cancel stops waiting.";

class BusyLoggerSearch : public dlui::DownloadUiTest {
protected:
    // Runs the main dialog; play works it (its timer stopped: the test ticks).
    void RunMainDialog(const std::function<void(CScarvonDlg&)>& play) {
        modals.Add([&](CDialog& d) {
            auto& main = dynamic_cast<CScarvonDlg&>(d);
            main.KillTimer(kDetectTimer);
            play(main);
        });
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        main.DoModal();
    }
    static void Tick(CScarvonDlg& main, int n = 1) {
        for (int i = 0; i < n && !main.IsEnded(); ++i)
            main.SendMessage(WM_TIMER, kDetectTimer, 0);
    }
};

TEST_F(BusyLoggerSearch, OneBoxPerBusySpellThenTheDownloadWhenFree) {
    Attach(320)->Faults().busy = true;
    RunMainDialog([&](CScarvonDlg& main) {
        // Ten seconds of a busy logger: one box, then silence.
        Tick(main, 20);
        EXPECT_EQ(ScarvonDlgTestAccess::SearchCount(main), 20);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kBusyWaiting});
        EXPECT_TRUE(ScarvonDlgTestAccess::InBusySpell(main));
        EXPECT_EQ(main.LastDialogKind(), -1);

        // Unplugged, the spell ends; held again, a new spell is told once more.
        platform::SimulatedUsbBus::DetachAll();
        Tick(main, 2);
        EXPECT_FALSE(ScarvonDlgTestAccess::InBusySpell(main));
        platform::SimulatedUsbBus::Attach(logger);
        Tick(main, 5);
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kBusyWaiting, kBusyWaiting}));

        // Free: the very next search opens the download dialog.
        logger->Faults().busy = false;
        modals.Add([](CDialog& d) { d.EndDialog(IDCANCEL); });
        Tick(main);
        EXPECT_EQ(main.LastDialogKind(), 1);
        Tick(main);
        EXPECT_TRUE(main.IsEnded());
    });
    EXPECT_EQ(modals.Shown().size(), 2u);
    EXPECT_EQ(BoxTexts().size(), 2u);
}

TEST_F(BusyLoggerSearch, CancelEndsTheSearchDuringABusySpell) {
    Attach(320)->Faults().busy = true;
    RunMainDialog([&](CScarvonDlg& main) {
        Tick(main, 3);
        ASSERT_EQ(BoxTexts().size(), 1u);
        main.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        Tick(main);
        EXPECT_TRUE(main.IsEnded());
        EXPECT_EQ(ScarvonDlgTestAccess::SearchCount(main), 3); // the closing tick searches no more
    });
    EXPECT_EQ(modals.Shown().size(), 1u); // no download dialog
    EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(BusyLoggerSearch, TheBoxSpeaksTheProgramsLanguage) {
    CGestioneLingue* language = GetLanguageManager(4);
    ASSERT_NE(language, nullptr);
    const LONG previous = language->m_nLanguageIndex;
    language->m_nLanguageIndex = 3; // German
    Attach(320)->Faults().busy = true;
    RunMainDialog([&](CScarvonDlg& main) {
        Tick(main, 4);
        main.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        Tick(main);
    });
    language->m_nLanguageIndex = previous;
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].rfind("Ein anderes Programm verwendet den Logger. Der Download beginnt", 0), 0u)
        << BoxTexts()[0];
    EXPECT_EQ(BoxTexts()[0].find("ANOTHER PROGRAM"), std::string::npos);
}

// The same with the real windows: the dialog's own 500 ms timer, real
// message boxes, a user who answers the box and then watches for ten
// seconds of searches before pressing Cancel. Also run under a window
// manager (see CMakeLists.txt).
class BusyLoggerSearchWindows : public dlui::DownloadUiTest {};

TEST_F(BusyLoggerSearchWindows, OneBoxOverTenSecondsThenCancelEndsTheSearch) {
    Attach(320)->Faults().busy = true;
    platform::ui::SetModalRunner(nullptr); // the dialog runs its own loop
    boxScope.reset();
    platform::ui::WindowMessageBoxes windowBoxes;
    struct Recording : platform::IMessageBoxHandler {
        platform::IMessageBoxHandler* real = nullptr;
        std::vector<std::string> texts;
        int Show(const platform::MessageBoxRequest& box) override {
            texts.push_back(box.text);
            return real->Show(box);
        }
    } recording;
    recording.real = &windowBoxes;
    platform::ScopedMessageBoxHandler scope(recording);

    CScarvonDlg main;
    main.SetDriveRoots({temp.File("no-card")});
    enum class Step { WaitBox, WatchSearches, WaitEnd } step = Step::WaitBox;
    int searchesAfterBox = 0, boxesAtOnce = 0;
    std::string waitingFor = "the busy box";
    QPointer<QMessageBox> answered, watched;
    testsupport::PaintCounter paints;
    const testsupport::Deadline deadline;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* dialog = nullptr;
        std::vector<QMessageBox*> shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box != answered)
                shown.push_back(box);
            if (w->objectName() == QLatin1String("IDD_SCARVON_DIALOG") && w->isVisible()) dialog = w;
        }
        boxesAtOnce = std::max(boxesAtOnce, static_cast<int>(shown.size()));
        // A deadline far beyond the searches' own time: a broken run fails, saying what it waited for.
        if (deadline.Passed()) {
            ADD_FAILURE() << "waited " << testsupport::kWaitBound.count() / 1000 << " s for " << waitingFor;
            for (QMessageBox* box : shown)
                box->done(QMessageBox::Ok);
            main.EndDialog(IDCANCEL);
            user.stop();
            return;
        }
        switch (step) {
        case Step::WaitBox:
            if (shown.empty() || !dialog) return;
            // The picture once the box has painted itself (a window manager frames it first).
            if (watched != shown.front()) {
                watched = shown.front();
                watched->installEventFilter(&paints);
                waitingFor = "the busy box to paint";
                return;
            }
            if (paints.paints == 0) return;
            watched->removeEventFilter(&paints);
            testsupport::SaveWhatTheUserSees("download_busy_logger", shown.front(), dialog);
            answered = shown.front();
            testsupport::ClickLater(shown.front()->button(QMessageBox::Ok));
            searchesAfterBox = ScarvonDlgTestAccess::SearchCount(main);
            step = Step::WatchSearches;
            waitingFor = "20 searches after the box (10 s)";
            return;
        case Step::WatchSearches:
            EXPECT_TRUE(shown.empty()) << "a second box in the same busy spell";
            if (ScarvonDlgTestAccess::SearchCount(main) < searchesAfterBox + 20) return;
            EXPECT_TRUE(ScarvonDlgTestAccess::InBusySpell(main));
            testsupport::SaveWhatTheUserSees("download_busy_logger_after_10s", nullptr, dialog);
            ASSERT_NE(dialog, nullptr);
            testsupport::ClickLater(testsupport::ButtonWithId(dialog, IDCANCEL));
            step = Step::WaitEnd;
            waitingFor = "the main dialog to close after Cancel";
            return;
        case Step::WaitEnd:
            return;
        }
    });
    user.start(20);
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    user.stop();
    EXPECT_EQ(step, Step::WaitEnd) << "waited for " << waitingFor;
    EXPECT_EQ(recording.texts, std::vector<std::string>{kBusyWaiting});
    EXPECT_EQ(boxesAtOnce, 1);
    EXPECT_EQ(main.LastDialogKind(), -1); // nothing was downloaded
}

} // namespace
