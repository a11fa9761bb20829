// The main dialog's search for a logger that another program holds: one box
// per busy spell, a silent search while the logger stays busy, the download
// dialog as soon as the logger is free, and Cancel at any time. The ticks are
// the dialog's own timer messages, sent by the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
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
#include "tests/support/toolkit/ModalUser.h"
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
    {
        const testsupport::ScopedProgramLanguage german(dlui::ProgramLanguage(), 3);
        Attach(320)->Faults().busy = true;
        RunMainDialog([&](CScarvonDlg& main) {
            Tick(main, 4);
            main.GetDlgItemAs<CButton>(IDCANCEL)->Click();
            Tick(main);
        });
    }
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
    QPointer<QMessageBox> answered;
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        const auto unanswered = [&](QMessageBox* box) { return box != answered; };
        int shown = 0;
        for (QMessageBox* box : testsupport::VisibleBoxes())
            shown += unanswered(box) ? 1 : 0;
        boxesAtOnce = std::max(boxesAtOnce, shown);
        QWidget* dialog = u.Find<QWidget>([](QWidget* w) { return w->objectName() == "IDD_SCARVON_DIALOG"; });
        switch (step) {
        case Step::WaitBox: {
            QMessageBox* box = u.Await<QMessageBox>("the busy box", unanswered);
            if (!box || !u.Until("the main dialog behind the busy box", dialog != nullptr)) return;
            // The picture once the box has painted itself (a window manager frames it first).
            if (!u.Until("the busy box to paint", u.Painted(box))) return;
            testsupport::SaveWhatTheUserSees("download_busy_logger", box, dialog);
            answered = box;
            testsupport::ClickLater(box->button(QMessageBox::Ok));
            searchesAfterBox = ScarvonDlgTestAccess::SearchCount(main);
            step = Step::WatchSearches;
            return;
        }
        case Step::WatchSearches:
            EXPECT_EQ(shown, 0) << "a second box in the same busy spell";
            if (!u.Until("20 searches after the box (10 s)", ScarvonDlgTestAccess::SearchCount(main) >= searchesAfterBox + 20))
                return;
            EXPECT_TRUE(ScarvonDlgTestAccess::InBusySpell(main));
            testsupport::SaveWhatTheUserSees("download_busy_logger_after_10s", nullptr, dialog);
            ASSERT_NE(dialog, nullptr);
            testsupport::ClickLater(testsupport::ButtonWithId(dialog, IDCANCEL));
            step = Step::WaitEnd;
            return;
        case Step::WaitEnd:
            u.Until("the main dialog to close after Cancel", false);
            return;
        }
    });
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    user.Stop();
    EXPECT_EQ(step, Step::WaitEnd);
    EXPECT_EQ(recording.texts, std::vector<std::string>{kBusyWaiting});
    EXPECT_EQ(boxesAtOnce, 1);
    EXPECT_EQ(main.LastDialogKind(), -1); // nothing was downloaded
}

} // namespace
