// Number boxes on a loaded run through the real dialogs: a text that reads
// as one number in the language's decimal separator is stored; anything else
// (a comma in a point language, two numbers, two separators, letters, an
// empty box of a ticked split) is refused with a message naming the box, the
// focus back in it, and neither the run file nor its TAB_RUN row changes.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QToolTip>
#include <QWidget>
#include <functional>
#include <memory>

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/dialogs/Dlg_LapSettings.h"
#include "analysis/dialogs/Dlg_WeatherCondition.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"
#include "analysis/shell/tests/RunDocFixture.h"
#include "tests/support/ScopedProgramLanguage.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ToolkitKeys.h"

namespace {

using namespace trelvo;

constexpr long kEnglish = 1;
constexpr long kGerman = 3; // writes a decimal comma

// What refuses a typed number, after the box's name.
std::string NotANumber(const std::string& typed, char separator = '.') {
    return ": \"" + typed + "\" is not a number. Type one number, with \"" + std::string(1, separator) +
           "\" as the decimal separator.";
}

class TypedNumberBoxes : public shelltest::RunDocFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RunDocFixture::SetUp());
        testsupport::RunFilePlan plan = shelltest::TwoRunPlan("Two");
        // Lap 0: marks 10.000 and 21.500 of a 40.250 lap.
        plan.laps[0].lapTime = 40250;
        plan.laps[0].splits[0] = 10000;
        plan.laps[0].splits[1] = 21500;
        m_path = m_folder.BuiltRun("DATA/two.zoz", plan);
        m_test = shelltest::AddTestRows(m_app, m_path, {1, 2}, [](tagRUN_DB& row) { row.HUMIDITY = 40.0f; });
        Load();
    }
    // The box's text refused at OK: one message, the dialog still open with
    // the focus in the box and a text that is no number as typed; then Cancel.
    void ExpectRefusedAtOk(CDialog& d, int id, const std::string& typed, const std::string& message,
                           std::size_t boxesBefore, bool number = false) {
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(d.IsEnded()) << typed;
        const auto boxes = m_boxes.Boxes();
        if (boxes.size() == boxesBefore + 1) {
            EXPECT_EQ(boxes.back().text, message) << typed;
        } else {
            ADD_FAILURE() << "'" << typed << "': " << boxes.size() - boxesBefore << " messages";
        }
        EXPECT_EQ(d.GetSafeHwnd()->focusWidget(), d.GetDlgItem(id)->GetSafeHwnd()) << typed;
        if (!number) EXPECT_EQ(d.GetDlgItemText(id), typed) << "kept as typed";
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    }
};

struct RefusedCase {
    long language;
    int id;
    const char* typed;
    std::string message;
};

TEST_F(TypedNumberBoxes, WeatherNumbersAreOneNumberInTheLanguagesSeparatorOrRefused) {
    using W = CDlg_WeatherCondition;
    // The texts stay English; the program's language decides the separator.
    {
        testsupport::ScopedProgramLanguage german(kGerman);
        m_modal.Add([](CDialog& d) {
            d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->TypeText("12,5");
            d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->LeaveFocus();
            EXPECT_EQ(d.GetDlgItemText(W::IDC_HUMIDITY), "12,50");
            d.GetDlgItemAs<CEdit>(W::IDC_BAROMETER)->TypeText(" 1013,25 "); // OK without leaving the box
            d.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 404), 1);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_FLOAT_EQ(RunRow(1).HUMIDITY, 12.5f);
    EXPECT_FLOAT_EQ(RunRow(1).PRESSURE, 1013.25f);
    m_doc->UnloadRun(0, -1);
    {
        CQirGestioneZOZrunlap run;
        LONG error = 0;
        const BYTE units[3] = {0, 0, 0};
        ASSERT_TRUE(run.LoadRun(m_path, TRUE, FALSE, FALSE, &error, units));
        EXPECT_FLOAT_EQ(run.GetRunData().runs.at(0).humidity, 12.5f);
        EXPECT_FLOAT_EQ(run.GetRunData().runs.at(0).pressure, 1013.25f);
    }
    Load();

    const RefusedCase cases[] = {
        {kEnglish, W::IDC_HUMIDITY, "12,5", "Humidity" + NotANumber("12,5")},
        {kEnglish, W::IDC_BAROMETER, "1,013", "Barometer" + NotANumber("1,013")},
        {kGerman, W::IDC_HUMIDITY, "1,2,5", "Humidity" + NotANumber("1,2,5", ',')},
        {kGerman, W::IDC_BAROMETER, "1.013", "Barometer" + NotANumber("1.013", ',')},
        {kEnglish, W::IDC_HUMIDITY, "1..2", "Humidity" + NotANumber("1..2")},
        {kEnglish, W::IDC_TEMPERATURE, "abc", "Temperature" + NotANumber("abc")},
        {kEnglish, W::IDC_TEMPERATURE, "", "Temperature" + NotANumber("")},
        // The weather boxes take 8 characters.
        {kEnglish, W::IDC_DEW_POINT, "2.5 13.5", "Dew Point" + NotANumber("2.5 13.5")},
        {kEnglish, W::IDC_WIND_SPEED, "2.5-13.5", "Wind speed" + NotANumber("2.5-13.5")},
        {kEnglish, W::IDC_CORRECTED_AIR, "1.5e,3", "Corrected Air Factor" + NotANumber("1.5e,3")},
        {kGerman, W::IDC_DENSITY_ALTITUDE, "1 234,5", "Density Altitude" + NotANumber("1 234,5", ',')},
        {kEnglish, W::IDC_WIND_DIRECTION, "12.5", "Wind direction: \"12.5\" is not a whole number."},
        {kEnglish, W::IDC_WIND_DIRECTION, "400", "Wind direction: 400 is not between -360 and 360."},
        {kEnglish, W::IDC_TEMPERATURE, "-460", "Temperature: -460 is not between -459.688 and 4000."},
    };
    for (const RefusedCase& c : cases) {
        const Stored before = Snapshot();
        testsupport::ScopedProgramLanguage language(c.language);
        const std::size_t boxes = m_boxes.Boxes().size();
        m_modal.Add([&](CDialog& d) {
            // Leaving the box keeps what was typed: never the old value.
            d.GetDlgItemAs<CEdit>(c.id)->TypeText(c.typed);
            d.GetDlgItemAs<CEdit>(c.id)->LeaveFocus();
            EXPECT_EQ(m_boxes.Boxes().size(), boxes) << "no message before OK";
            ExpectRefusedAtOk(d, c.id, c.typed, c.message, boxes);
        });
        EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 404), 2) << c.typed;
        ExpectUnchanged(before, c.typed);
    }
}

TEST_F(TypedNumberBoxes, ATypedEventDateIsADateOrRefused) {
    using G = CDlg_GeneralInfo;
    for (const char* typed : {"Mon 13 32 2009", "abc", "", "12.5"}) {
        const Stored before = Snapshot();
        const std::size_t boxes = m_boxes.Boxes().size();
        m_modal.Add([&](CDialog& d) {
            d.GetDlgItemAs<CEdit>(G::IDC_EVENT_DATE)->TypeText(typed);
            d.GetDlgItemAs<CEdit>(G::IDC_EVENT_DATE)->LeaveFocus();
            ExpectRefusedAtOk(d, G::IDC_EVENT_DATE, typed,
                              "Event date: \"" + std::string(typed) + "\" is not a date.", boxes);
        });
        EXPECT_EQ(m_doc->EditGeneralInfo(0, 0, 1), 2) << typed;
        ExpectUnchanged(before, typed);
    }
}

TEST_F(TypedNumberBoxes, LapSettingsTakeOneNumberPerTickedSplitOrRefuse) {
    using L = CDlg_LapSettings;
    auto runDialog = [&](int mode, std::function<void(CDialog&)> script) {
        L dlg(&m_doc->Slot(0), 0, 0, mode, nullptr, &m_app.m_languages);
        m_modal.Add(std::move(script));
        return dlg.DoModal();
    };
    const std::string accumulative1 = "Split 1 (Accumulative)";
    const std::string differences2 = "Split 2 (Differences)";
    struct LapCase {
        long language;
        int mode;
        int id;
        const char* typed;
        std::string message;
        bool number = false; // shown again as read when its box is left
    };
    const LapCase cases[] = {
        {kEnglish, 1, L::IDC_ACCUMULATIVE1, "12,5", accumulative1 + NotANumber("12,5")},
        {kEnglish, 1, L::IDC_ACCUMULATIVE1, "1,2,5", accumulative1 + NotANumber("1,2,5")},
        {kGerman, 1, L::IDC_ACCUMULATIVE1, "1,2,5", accumulative1 + NotANumber("1,2,5", ',')},
        {kEnglish, 1, L::IDC_ACCUMULATIVE1, "1..2", accumulative1 + NotANumber("1..2")},
        {kEnglish, 1, L::IDC_ACCUMULATIVE1, "abc", accumulative1 + NotANumber("abc")},
        {kEnglish, 1, L::IDC_ACCUMULATIVE1, "12.5 13.5", accumulative1 + NotANumber("12.5 13.5")},
        {kEnglish, 1, L::IDC_ACCUMULATIVE1, "",
         accumulative1 + ": Type the time of the split, or untick the split to remove its mark."},
        {kEnglish, 0, L::IDC_DIFFERENCE1 + 1, "abc", differences2 + NotANumber("abc")},
        {kEnglish, 0, L::IDC_DIFFERENCE1 + 1, " ",
         differences2 + ": Type the time of the split, or untick the split to remove its mark."},
        {kEnglish, 1, L::IDC_ACCUMULATIVE1, "0", "Split 1: The mark lies at or before the lap start.", true},
        {kEnglish, 1, L::IDC_ACCUMULATIVE1, "-3", "Split 1: The mark lies at or before the lap start.", true},
    };
    for (const LapCase& c : cases) {
        const Stored before = Snapshot();
        testsupport::ScopedProgramLanguage language(c.language);
        const std::size_t boxes = m_boxes.Boxes().size();
        EXPECT_EQ(runDialog(c.mode,
                            [&](CDialog& d) {
                                d.GetDlgItemAs<CEdit>(c.id)->TypeText(c.typed);
                                d.GetDlgItemAs<CEdit>(c.id)->LeaveFocus();
                                // Leaving the box never turns the text into 0 or "no split".
                                if (!c.number) EXPECT_EQ(d.GetDlgItemText(c.id), c.typed);
                                d.GetDlgItemAs<CEdit>(c.id)->TypeText(c.typed);
                                ExpectRefusedAtOk(d, c.id, c.typed, c.message, boxes, c.number);
                            }),
                  IDCANCEL)
            << c.typed;
        EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0) << c.typed;
        EXPECT_EQ(m_doc->Slot(0).GetRunData().laps[0].splitMarks[0], 10000u) << c.typed;
        ExpectUnchanged(before, c.typed);
    }

    // "12,5" where a decimal comma is written is 12.5 s; unticking split 2
    // removes its mark. Both reach the run file at unload.
    {
        testsupport::ScopedProgramLanguage german(kGerman);
        EXPECT_EQ(runDialog(1,
                            [](CDialog& d) {
                                d.GetDlgItemAs<CEdit>(L::IDC_ACCUMULATIVE1)->TypeText("12,5");
                                d.GetDlgItemAs<CButton>(L::IDC_CHECK_SPLIT1 + 1)->Click();
                                d.GetDlgItemAs<CButton>(IDOK)->Click();
                            }),
                  IDOK);
    }
    EXPECT_EQ(m_doc->Slot(0).GetRunData().laps[0].splitMarks[0], 12500u);
    EXPECT_EQ(m_doc->Slot(0).GetRunData().laps[0].splitMarks[1], 0u);
    m_doc->UnloadRun(0, -1);
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    const BYTE units[3] = {0, 0, 0};
    ASSERT_TRUE(run.LoadRun(m_path, TRUE, FALSE, FALSE, &error, units));
    EXPECT_EQ(run.GetRunData().laps[0].splitMarks[0], 12500u);
    EXPECT_EQ(run.GetRunData().laps[0].splitMarks[1], 0u);
}

// A German user at the keyboard of the real weather and lap dialogs, their
// texts German too: every number box shows a decimal comma and takes one; a
// point is refused ("1.013" hPa is never 1.013); a pasted number too long
// for its box is refused whole; lap seconds are read to the exact
// millisecond; the bound the refusal names is accepted and OK passes.
TEST_F(TypedNumberBoxes, AGermanUserTypesDecimalCommasIntoTheRealBoxes) {
    using W = CDlg_WeatherCondition;
    using L = CDlg_LapSettings;
    const auto typeKeys = [](CDialog& d, int id, const std::string& keys) {
        CEdit& box = *d.GetDlgItemAs<CEdit>(id);
        box.SetFocus();
        testsupport::PressKeys(box, QKeySequence::SelectAll);
        testsupport::TypeKeys(box, keys);
        box.LeaveFocus();
    };
    testsupport::ScopedProgramLanguage german(shelltest::LanguageOf(m_app.m_languages), kGerman);
    m_modal.Add([&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "21,2");
        typeKeys(d, W::IDC_HUMIDITY, "12,5");
        EXPECT_EQ(d.GetDlgItemText(W::IDC_HUMIDITY), "12,50");
        typeKeys(d, W::IDC_TEMPERATURE, "-459,688");
        EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "-459,688") << "the bound stays what it is";
        // Pasted into an 8-character box: refused whole, the user told at the box.
        testsupport::PasteText(*d.GetDlgItemAs<CEdit>(W::IDC_DEW_POINT), "99999,999");
        EXPECT_NE(d.GetDlgItemText(W::IDC_DEW_POINT).find(','), std::string::npos);
        EXPECT_EQ(d.GetDlgItemText(W::IDC_DEW_POINT).find("99999"), std::string::npos);
        EXPECT_EQ(QToolTip::text().toStdString(),
                  "Taupunkt nimmt h\xC3\xB6"
                  "chstens 8 Zeichen auf: der l\xC3\xA4ngere Text wurde nicht "
                  "\xC3\xBC"
                  "bernommen.");
        QToolTip::hideText();
        EXPECT_FALSE(testsupport::Screenshot(d, "TypedNumberBoxes-weather-de").empty());
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 404), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_FLOAT_EQ(RunRow(1).HUMIDITY, 12.5f);
    EXPECT_EQ(RunRow(1).TEMP_AIR, -459.688f);

    // "1.013" where a comma is the decimal separator: refused at OK, naming the box.
    const Stored before = Snapshot();
    m_modal.Add([&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "-459,688");
        typeKeys(d, W::IDC_BAROMETER, "1.013");
        EXPECT_EQ(d.GetDlgItemText(W::IDC_BAROMETER), "1.013");
        ExpectRefusedAtOk(d, W::IDC_BAROMETER, "1.013",
                          "Luftdruck: \"1.013\" ist keine Zahl. Geben Sie eine einzige Zahl mit \",\" als "
                          "Dezimaltrennzeichen ein.",
                          0);
    });
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 404), 2);
    ExpectUnchanged(before, "1.013");

    // Lap seconds to the exact millisecond, the columns in commas.
    RunDataTestAccess::Edit(m_doc->Slot(0)).laps[0].lapTime = 86400000; // a lap of 24 hours
    const auto runLap = [&](std::function<void(CDialog&)> script) {
        L dlg(&m_doc->Slot(0), 0, 0, L::kModeAccumulative, nullptr, &m_app.m_languages);
        m_modal.Add(std::move(script));
        return dlg.DoModal();
    };
    EXPECT_EQ(runLap([&](CDialog& d) {
                  EXPECT_EQ(d.GetDlgItemText(L::IDC_ACCUMULATIVE1 + 1), "21,500");
                  EXPECT_EQ(d.GetDlgItemText(L::IDC_LAP_TIME), "86400,000");
                  typeKeys(d, L::IDC_ACCUMULATIVE1, "1,0005");
                  EXPECT_EQ(d.GetDlgItemText(L::IDC_ACCUMULATIVE1), "1,001");
                  EXPECT_EQ(d.GetDlgItemText(L::IDC_DIFFERENCE1 + 1), "20,499");
                  EXPECT_FALSE(testsupport::Screenshot(d, "TypedNumberBoxes-lap-de").empty());
                  d.GetDlgItemAs<CButton>(IDOK)->Click();
              }),
              IDOK);
    EXPECT_EQ(m_doc->Slot(0).GetRunData().laps[0].splitMarks[0], 1001u);
    EXPECT_EQ(runLap([&](CDialog& d) {
                  typeKeys(d, L::IDC_ACCUMULATIVE1 + 1, "20000,001");
                  d.GetDlgItemAs<CButton>(IDOK)->Click();
              }),
              IDOK);
    EXPECT_EQ(m_doc->Slot(0).GetRunData().laps[0].splitMarks[1], 20000001u);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "only the refusal of 1.013";
}

// The bound a refusal names is a value the box takes, in a point language too.
TEST_F(TypedNumberBoxes, TheBoundTheRefusalNamesIsAccepted) {
    using W = CDlg_WeatherCondition;
    m_modal.Add([](CDialog& d) {
        d.GetDlgItemAs<CEdit>(W::IDC_TEMPERATURE)->TypeText("-459.688");
        d.GetDlgItemAs<CEdit>(W::IDC_TEMPERATURE)->LeaveFocus();
        EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "-459.688");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 403), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(RunRow(1).TEMP_AIR, -459.688f);
    // Shown again as it is, and OK with it untouched passes.
    m_modal.Add([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "-459.688");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 403), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

} // namespace
