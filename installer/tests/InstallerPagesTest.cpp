// The mode dialogs and the disconnect question, driven as a user would.
#include <gtest/gtest.h>

#include "installer/InstallerPages.h"
#include "installer/tests/InstallerFixture.h"

using namespace drevix;
using installertest::InstallerFixture;
using installertest::RecordingView;

namespace {
// OpenLoggerAnyDriver returns the scripted answers in order and 0 once they run out. opened counts
// every call. Example: with {1, 0} the calls return 1, then 0, then 0.
struct ScriptedLogger : ILoggerPresence {
    std::vector<int> answers; // successive answers of the test
    int opened = 0, closed = 0;
    int OpenLoggerAnyDriver() override {
        const int a =
            opened < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(opened)] : 0;
        ++opened;
        return a;
    }
    void CloseLoggerDevices() override { ++closed; }
    void SetNewDriverFlag(unsigned char) override {}
};
} // namespace

TEST(InstallerPages, ExpertToolOnWindows98OffersOnlyTheOldPackagesAndClear) {
    InstallerFixture f;
    CDriverInstallApp app;
    // The flow test passes the OS type straight in, without going through the registry.
    app.m_nOsType = 3;
    RecordingView view;
    CDlg_SelectDriverUSB dlg(app, view);
    dlg.OnInitDialog();
    for (int id : {1009, 1020, 1036})
        EXPECT_TRUE(dlg.IsVisible(id)) << id;
    for (int id : {1021, 1034, 1035})
        EXPECT_FALSE(dlg.IsVisible(id)) << id;
    // Start with nothing checked shows exactly one box and leaves the dialog open.
    dlg.OnStart();
    ASSERT_EQ(f.boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.boxes.Boxes()[0].text, "NO SELECTION!\nMAKE A SELECTION OR PUSH -EXIT-");
    EXPECT_TRUE(view.ended.empty());
    // Checking 1020 unchecks 1009, so the choices exclude each other. A second click on 1020 does
    // not toggle it off.
    dlg.OnChoice(1009);
    dlg.OnChoice(1020);
    dlg.OnChoice(1020); // a checked box stays checked
    EXPECT_FALSE(dlg.IsChecked(1009));
    EXPECT_TRUE(dlg.IsChecked(1020));
    // With 1020 checked, Start sets m_bInst522_0471 and ends the dialog with IDOK.
    dlg.OnStart();
    EXPECT_TRUE(app.m_bInst522_0471);
    EXPECT_FALSE(app.m_bInst522_11CC);
    EXPECT_EQ(view.ended, std::vector<int>{IDOK});

    // A fresh dialog on the same app: Exit sets quit and done and leaves m_bWork cleared.
    CDlg_SelectDriverUSB exitDlg(app, view);
    exitDlg.OnExit();
    EXPECT_TRUE(app.m_bQuit && app.m_bDone);
    EXPECT_FALSE(app.m_bWork);
}

TEST(InstallerPages, DisconnectWaitsUntilTheLoggerIsGone) {
    InstallerFixture f;
    CDriverInstallApp app;
    RecordingView view;
    ScriptedLogger logger;
    // First OK: the logger is still found, so a box is shown, the devices are closed once and the
    // dialog stays open. Second OK: the logger is no longer found, so the dialog ends with IDOK
    // without quitting.
    logger.answers = {1, 0};
    CDlgDisconn dlg(app, view, logger);
    dlg.OnInitDialog();
    dlg.OnOK();
    EXPECT_TRUE(view.ended.empty());
    EXPECT_EQ(f.boxes.Boxes().back().text, "Please Disconnect USB cable");
    EXPECT_EQ(logger.closed, 1);
    dlg.OnOK();
    EXPECT_EQ(view.ended, std::vector<int>{IDOK});
    EXPECT_FALSE(app.m_bQuit);
    // Choice 1034 clears m_bDisconnect, and the next OK sets m_bQuit.
    dlg.OnChoice(1034);
    EXPECT_FALSE(dlg.m_bDisconnect);
    dlg.OnOK();
    EXPECT_TRUE(app.m_bQuit);
}

TEST(InstallerPages, MaintenanceRowsByFamilyAndFindings) {
    struct Case {
        int os;
        unsigned char family;
        bool has0471, has11CC, has522;
        bool start, restoreErase;
        const char* explanationStart;
        const char* prompt;
    } cases[] = {
        {8, 2, true, true, false, false, true,
         "   It appears to be installed correctly:\r\n\r\n    Qir  USB Driver ver. 10.01  VID = 0471",
         " If there are  TROUBLES  push a  Button\r\n then repeat KESTROM Installation"},
        {8, 2, true, false, false, true, false,
         "   It appears to be installed correctly:\r\n\r\n    Qir USB  Driver   ver. 10.01  VID = 0471  only",
         "   PUSH  \"START\"  TO  PROCEED"},
        {8, 2, false, false, true, true, false, "    Old  USB Driver 5.22 version is  installed!",
         "  DISCONNECT  ANY USB  CABLE\r\n  PUSH  \"START\"  TO  PROCEED"},
        {8, 2, false, false, false, true, false, "    NO Qir USB Driver installed!",
         "   PUSH  \"START\"  TO  PROCEED"},
        {3, 1, false, false, false, true, false, "    NO USB Driver installed!",
         "   PUSH  \"START\"  TO  PROCEED"},
        {6, 0, true, true, false, false, true, "   It appears to be installed correctly:", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.explanationStart);
        InstallerFixture f;
        CDriverInstallApp app;
        app.m_nOsType = c.os;
        app.m_nOsFamily = c.family;
        // For family 1 the findings go into the 5.22 fields; otherwise they go into the 10.01
        // fields plus has522.
        if (c.family == 1) {
            app.m_bHas522_0471 = c.has0471;
            app.m_bHas522_11CC = c.has11CC;
        } else {
            app.m_bHas1001_0471 = c.has0471;
            app.m_bHas1001_11CC = c.has11CC;
            app.m_bHas522_0471 = c.has522;
        }
        // Set beforehand so the cases with Restore and Erase can show that OnInitDialog clears it.
        app.m_bWork = 1;
        RecordingView view;
        ScriptedLogger logger;
        CDlgMaintenance dlg(app, view, logger);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.m_bStartVisible, c.start);
        EXPECT_EQ(dlg.m_bRestoreVisible, c.restoreErase);
        EXPECT_EQ(dlg.m_bEraseVisible, c.restoreErase);
        EXPECT_EQ(dlg.m_strExplanation.rfind(c.explanationStart, 0), 0u) << dlg.m_strExplanation;
        if (c.prompt) {
            EXPECT_EQ(dlg.m_prompt.text, c.prompt);
        }
        // Erase sets m_bClear and m_bWork again. One timer tick runs a single logger check (the
        // scripted logger has no answers, so it returns 0), after which the dialog closes with
        // IDOK.
        if (c.restoreErase) {
            EXPECT_FALSE(app.m_bWork);
            dlg.OnErase();
            EXPECT_TRUE(app.m_bClear && app.m_bWork);
            dlg.OnTimer(); // phase 128: the logger test, then the dialog closes
            EXPECT_EQ(logger.opened, 1);
            EXPECT_EQ(view.ended, std::vector<int>{IDOK});
        }
    }
    // The same dialog is initialised twice, showing that OnInitDialog recomputes its OS line,
    // buttons and prompt on every call.
    InstallerFixture f;
    CDriverInstallApp app;
    app.m_nOsType = 6;
    RecordingView view;
    ScriptedLogger logger;
    CDlgMaintenance dlg(app, view, logger);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_strOsLine, "  OPERATING SYSTEM:     Windows 2000 - XP");
    app.m_nOsType = 1;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_strOsLine, "  OPERATING SYSTEM:     Unknwown Operating System");
    EXPECT_FALSE(dlg.m_bStartVisible || dlg.m_bRestoreVisible || dlg.m_bEraseVisible);
    EXPECT_EQ(dlg.m_prompt.text, "UNKNOWN  OPERATING  SYSTEM");
    // For the unknown system, Cancel quits at once and shows no question box.
    dlg.OnCancel();
    EXPECT_TRUE(app.m_bQuit);
    EXPECT_TRUE(f.boxes.Boxes().empty()) << "no question";
}

TEST(InstallerPages, FirstInstallationNoticeExplainsAndAsksBeforeLeaving) {
    InstallerFixture f;
    CDriverInstallApp app;
    app.m_bNoDriver = 1;
    RecordingView view;
    CDlgInstallType dlg(app, view);
    dlg.OnInitDialog();
    EXPECT_NE(dlg.m_strExplanation.find("THIS IS  THE  FIRST INSTALLATION"), std::string::npos);
    // A second OnInitDialog reads the registry again. The new enum key turns the
    // first-installation text into the unknown-driver text.
    f.CreateKey("SYSTEM\\ControlSet002\\Enum\\USB\\Vid_0471&PID_0222");
    dlg.OnInitDialog();
    EXPECT_NE(dlg.m_strExplanation.find("UNKNOWN  USB Driver installed with VID=0471!"), std::string::npos);
    // One timer tick is enough for the prompt's shown text to reach its full text.
    dlg.OnTimer();
    EXPECT_EQ(dlg.m_prompt.shown, dlg.m_prompt.text);
    // Each Answer sets the reply to the next box. IDNO keeps the dialog open without quitting;
    // IDYES quits and ends it with IDCANCEL, so ended holds only that one result.
    f.boxes.Answer(IDNO);
    dlg.OnCancel();
    EXPECT_FALSE(app.m_bQuit);
    EXPECT_EQ(f.boxes.Boxes().back().text, NoDriverExitQuestion());
    f.boxes.Answer(IDYES);
    dlg.OnCancel();
    EXPECT_TRUE(app.m_bQuit);
    EXPECT_EQ(view.ended, std::vector<int>{IDCANCEL});
}
