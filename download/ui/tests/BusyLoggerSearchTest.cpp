// The main dialog's search for a logger that another program holds: one box
// per busy spell, a silent search while the logger stays busy, the download
// dialog as soon as the logger is free, and Cancel at any time. The ticks are
// the dialog's own timer messages, sent by the test.
#include <gtest/gtest.h>

#include "download/foundations/GestioneLingue.h"
#include "download/link/UsbTransport.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/usb/SimulatedUsbBus.h"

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
        EXPECT_EQ(main.SearchCount(), 20);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kBusyWaiting});
        EXPECT_TRUE(main.InBusySpell());
        EXPECT_EQ(main.LastDialogKind(), -1);

        // Unplugged, the spell ends; held again, a new spell is told once more.
        platform::SimulatedUsbBus::DetachAll();
        Tick(main, 2);
        EXPECT_FALSE(main.InBusySpell());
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
        EXPECT_EQ(main.SearchCount(), 3); // the closing tick searches no more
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

} // namespace
