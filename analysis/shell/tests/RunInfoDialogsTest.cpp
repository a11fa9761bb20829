// The document's weather and general-information edits through the real
// dialogs: what the user types reaches the run record and its TAB_RUN row;
// Cancel and a type left unchosen change nothing.
#include "analysis/shell/RunInfoDialogs.h"

#include <gtest/gtest.h>

#include <memory>

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/dialogs/Dlg_WeatherCondition.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "analysis/shell/tests/RunDocFixture.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "platform/File.h"
#include "platform/SimulatedDisk.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/UiTestSupport.h"

namespace {

using namespace trelvo;

// Every test starts from a document with the two-run file DATA/two.zoz loaded into slot 0.
// TwoRunPlan names run 0 "First" and gives it an air temperature of 21.2345.
class RunInfoDialogsTest : public shelltest::RunDocFixture {
protected:
    void SetUp() override {
        // The base SetUp opens the databases and installs the scripted modal runner. A fatal
        // failure there ends this SetUp before a run file is built on a half-made fixture.
        ASSERT_NO_FATAL_FAILURE(RunDocFixture::SetUp());
        m_path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
        Load();
    }
};

TEST_F(RunInfoDialogsTest, WeatherTypedInTheDialogReachesTheRun) {
    using W = CDlg_WeatherCondition;
    // Each scripted step is taken by the next modal dialog the document shows, in the order the
    // steps were added. The humidity field is typed and then left, so its focus-out handling runs
    // before OK is clicked.
    m_modal.Add([](CDialog& d) {
        // The air temperature is shown rounded to one decimal, so the stored 21.2345 appears as
        // "21.2".
        EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "21.2");
        d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->TypeText("55");
        d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->LeaveFocus();
        d.GetDlgItemAs<CButton>(W::IDC_RADIO_RAINY)->Click();
        d.GetDlgItemAs<CEdit>(W::IDC_COMMENTS)->TypeText("Showers");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // The call returns 1 when the dialog ends with OK and the values were written. It returns 2
    // when the dialog is cancelled, as the second call below shows.
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 404), 1);
    EXPECT_EQ(m_modal.Shown(), std::vector<std::string>{"IDD_WEATHER_CONDITIONS"});
    const tagZOZ_RUN& run = m_doc->Slot(0).GetRunData().runs.at(0);
    EXPECT_FLOAT_EQ(run.humidity, 55.0f);
    // Clicking the rainy button stores sky type 3.
    EXPECT_EQ(run.skyType, 3);
    EXPECT_EQ(ZozText(run.weatherNotes), "Showers");
    // The compare is exact on purpose. The field was not edited, so the shown "21.2" is not parsed
    // back, and the stored 21.2345 survives the OK.
    EXPECT_EQ(run.tempAir, 21.2345f); // left as shown: the exact value stays
    EXPECT_EQ(m_views.hints.back(), kHintWeatherChanged);

    m_modal.Add([](CDialog& d) {
        d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->TypeText("70");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    // Here 70 is typed and then Cancel is clicked: the call returns 2 and humidity keeps the 55 of
    // the first edit.
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 404), 2);
    EXPECT_FLOAT_EQ(m_doc->Slot(0).GetRunData().runs.at(0).humidity, 55.0f);
}

TEST_F(RunInfoDialogsTest, GeneralInformationTypedInTheDialogReachesTheRun) {
    using G = CDlg_GeneralInfo;
    // Run type 9 has no radio button. With it in place, an OK without choosing a type has to keep
    // the stored type rather than clear it.
    trelvo::RunDataTestAccess::Edit(m_doc->Slot(0)).runs.at(0).runType = 9; // no button for it
    m_modal.Add([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(G::IDC_RUN_NAME), "First");
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->TypeText("Warm");
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->LeaveFocus();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(m_doc->EditGeneralInfo(0, 0, 3), 1);
    const tagZOZ_RUN& run = m_doc->Slot(0).GetRunData().runs.at(0);
    EXPECT_EQ(ZozText(run.name), "Warm");
    EXPECT_EQ(run.runType, 9); // no type chosen: kept
    EXPECT_EQ(m_views.hints.back(), kHintGeneralInfoChanged);

    m_modal.Add([](CDialog& d) {
        // Clicking the race button stores run type 4.
        d.GetDlgItemAs<CButton>(G::IDC_RADIO_RACE)->Click();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(m_doc->EditGeneralInfo(0, 0, 1), 1);
    EXPECT_EQ(m_doc->Slot(0).GetRunData().runs.at(0).runType, 4);
}

// A write refused (a full disk) after OK in the real dialogs: the user is
// told, the dialog comes back holding what was typed, and OK again once the
// disk has room writes it.
TEST_F(RunInfoDialogsTest, ARefusedWriteBringsTheDialogBackWithWhatWasTyped) {
    using W = CDlg_WeatherCondition;
    using G = CDlg_GeneralInfo;
    // A limit of 0 bytes on the DATA folder refuses every write there, so the run-file write that
    // follows OK fails.
    platform::SimulateFullDisk(m_folder.File("DATA"), 0);
    // This answers the one message box that tells the user the write was refused.
    m_boxes.Answer(IDOK);
    std::string humidityShown;
    // The first step records what the humidity field shows after it loses focus. The re-shown
    // dialog is then compared with that exact formatted text rather than with "55".
    m_modal.Add([&humidityShown](CDialog& d) {
        d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->TypeText("55");
        d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->LeaveFocus();
        humidityShown = d.GetDlgItemText(W::IDC_HUMIDITY);
        d.GetDlgItemAs<CButton>(W::IDC_RADIO_RAINY)->Click();
        d.GetDlgItemAs<CEdit>(W::IDC_COMMENTS)->TypeText("Showers");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // This second step runs when the dialog is shown again after the refusal. It checks that the
    // typed values came back and lifts the full disk before OK, so the second write goes through.
    m_modal.Add([&humidityShown](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(W::IDC_HUMIDITY), humidityShown);
        EXPECT_EQ(d.GetDlgItemText(W::IDC_COMMENTS), "Showers");
        EXPECT_TRUE(d.GetDlgItemAs<CButton>(W::IDC_RADIO_RAINY)->GetCheck());
        EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "21.2");
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_WEATHER_CONDITIONS-after-refused-write").empty());
        // An empty folder name lifts the simulated full disk.
        platform::SimulateFullDisk("", 0);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // The result is 1 even though the first write failed, because the second OK wrote the values.
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 404), 1);
    EXPECT_EQ(m_modal.Shown(),
              (std::vector<std::string>{"IDD_WEATHER_CONDITIONS", "IDD_WEATHER_CONDITIONS"}));
    // Only the refusal produced a box; the successful second write tells the user nothing.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("could not be saved"), std::string::npos);
    const tagZOZ_RUN& run = m_doc->Slot(0).GetRunData().runs.at(0);
    EXPECT_FLOAT_EQ(run.humidity, 55.0f);
    EXPECT_EQ(run.skyType, 3);
    EXPECT_EQ(ZozText(run.weatherNotes), "Showers");
    EXPECT_EQ(run.tempAir, 21.2345f);

    // Cancelled when it comes back: nothing changes.
    platform::SimulateFullDisk(m_folder.File("DATA"), 0);
    m_boxes.Answer(IDOK);
    // The general-information dialog meets the same refusal. This time its re-shown copy is
    // cancelled.
    m_modal.Add([](CDialog& d) {
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->TypeText("Warm");
        d.GetDlgItemAs<CEdit>(G::IDC_COMMENTS)->TypeText("Dry track");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    m_modal.Add([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(G::IDC_RUN_NAME), "Warm");
        EXPECT_EQ(d.GetDlgItemText(G::IDC_COMMENTS), "Dry track");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    // Cancelling the re-shown dialog returns 2. The run keeps the name "First", and the second
    // refusal box brings the count to 2.
    EXPECT_EQ(m_doc->EditGeneralInfo(0, 0, 3), 2);
    platform::SimulateFullDisk("", 0);
    EXPECT_EQ(ZozText(m_doc->Slot(0).GetRunData().runs.at(0).name), "First");
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
}

// A run name or comment the run file's code page cannot hold is refused at OK
// with its characters named; the dialog stays and the run keeps its texts.
TEST_F(RunInfoDialogsTest, TextsTheRunFileCannotHoldAreRefused) {
    using G = CDlg_GeneralInfo;
    // Each of the two refusals below shows one box, and each box is answered with OK.
    m_boxes.Answer(IDOK);
    m_boxes.Answer(IDOK);
    m_modal.Add([](CDialog& d) {
        // The run file's code page cannot hold two of these characters. The refusal text names
        // exactly those two.
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->TypeText("\xC5\x81\xC3\xB3\x64\xC5\xBA"); // Łódź
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        // A refused OK leaves the dialog open, so the same script goes on to retype in it.
        EXPECT_FALSE(d.IsEnded());
        // A plain name clears the first refusal. The comment typed next then carries the second
        // refusal.
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->TypeText("Lodz");
        d.GetDlgItemAs<CEdit>(G::IDC_COMMENTS)->TypeText("\xE7\xB7\xB4\xE7\xBF\x92"); // 練習
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(d.IsEnded());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    // The dialog finally ends with Cancel, so the call returns 2 and nothing typed reaches the
    // run.
    EXPECT_EQ(m_doc->EditGeneralInfo(0, 0, 3), 2);
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("cannot hold \xC5\x81 \xC5\xBA."), std::string::npos)
        << m_boxes.Boxes()[0].text;
    EXPECT_NE(m_boxes.Boxes()[1].text.find("cannot hold \xE7\xB7\xB4 \xE7\xBF\x92."), std::string::npos)
        << m_boxes.Boxes()[1].text;
    EXPECT_EQ(ZozText(m_doc->Slot(0).GetRunData().runs.at(0).name), "First");
}

} // namespace
