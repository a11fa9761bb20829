// Every box of the analysis program whose text goes into a run file or the
// tests database: a text the file code page does not keep as typed is refused
// where it is typed, with one message naming its characters, and nothing is
// stored; typing stops where the field is full, counted in bytes of the code
// page; what OK takes is what the box shows.
#include <QMessageBox>
#include <algorithm>
#include <functional>
#include <memory>

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/dialogs/Dlg_ModifTabDB.h"
#include "analysis/dialogs/Dlg_Properties.h"
#include "analysis/dialogs/Dlg_WeatherCondition.h"
#include "analysis/dialogs/tests/DialogTestSupport.h"
#include "platform/Text.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/ScopedProgramLanguage.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ModalUser.h"
#include "tests/support/toolkit/ToolkitKeys.h"

using namespace trelvo;
using namespace dialogtest;

namespace {

using platform::CodePage;

const std::string kEntryKanji = "\xE5\xB1\xB1"; // 山: two bytes of Shift-JIS
const std::string kEntryUmlaut = "\xC3\xBC";    // ü: one byte of Windows-1252

// One box: the dialog it is in, the button that stores what was typed, and
// what its field holds.
struct TypedEntryPoint {
    const char* name;
    std::function<std::unique_ptr<CDialog>(ProgramFolder&)> make;
    int box;
    int confirm;       // OK, or the button that stores the name
    std::size_t limit; // bytes of the code page
    std::function<bool(ProgramFolder&, CDialog&, const std::string&)> stored; // after confirm
};

tagZOZ_RUN EntryRun() {
    tagZOZ_RUN run;
    run.dateTime = 1246622700;
    SetZozText(run.name, "Morning");
    SetZozText(run.weatherNotes, "Dry");
    return run;
}

tagZOZ_TESTINFO EntryTestInfo() {
    tagZOZ_TESTINFO info;
    SetZozText(info.testName, "Morning test");
    SetZozText(info.comment, "Dry");
    return info;
}

// OK took the text when the dialog ended with it in its member.
template <class D>
std::function<bool(ProgramFolder&, CDialog&, const std::string&)> Took(std::string D::*member) {
    return [member](ProgramFolder&, CDialog& d, const std::string& text) {
        return d.IsEnded() && dynamic_cast<D&>(d).*member == text;
    };
}

bool TrackAdded(ProgramFolder& folder, CDialog&, const std::string& text) {
    const std::vector<std::string> names = folder.Names("TAB_PISTE"); // "code:name"
    return std::any_of(names.begin(), names.end(), [&](const std::string& row) {
        return row.size() > text.size() && row.compare(row.size() - text.size(), text.size(), text) == 0 &&
               row[row.size() - text.size() - 1] == ':';
    });
}

const tagZOZ_RUN kEntryRunRecord = EntryRun();
tagZOZ_TESTINFO g_entryInfo; // the Properties dialog writes back into it
const std::string kEntryChampionship = "Cup";

using W = CDlg_WeatherCondition;
using G = CDlg_GeneralInfo;
using P = CDlg_Properties;

const TypedEntryPoint kTypedEntryPoints[] = {
    {"weather comment",
     [](ProgramFolder& f) { return std::make_unique<W>(kEntryRunRecord, 0, nullptr, &f.languages); },
     W::IDC_COMMENTS, IDOK, 149, Took<W>(&W::m_strComments)},
    {"run name",
     [](ProgramFolder& f) { return std::make_unique<G>(kEntryRunRecord, 0, nullptr, &f.languages); },
     G::IDC_RUN_NAME, IDOK, 20, Took<G>(&G::m_strRunName)},
    {"run comment",
     [](ProgramFolder& f) { return std::make_unique<G>(kEntryRunRecord, 0, nullptr, &f.languages); },
     G::IDC_COMMENTS, IDOK, 249, Took<G>(&G::m_strComments)},
    {"test name",
     [](ProgramFolder& f) {
         g_entryInfo = EntryTestInfo();
         return std::make_unique<P>(g_entryInfo, kEntryChampionship, nullptr, &f.tests, &f.languages);
     },
     P::IDC_TEST_NAME, IDOK, 39, Took<P>(&P::m_strTestName)},
    {"test comment",
     [](ProgramFolder& f) {
         g_entryInfo = EntryTestInfo();
         return std::make_unique<P>(g_entryInfo, kEntryChampionship, nullptr, &f.tests, &f.languages);
     },
     P::IDC_COMMENTS, IDOK, 199, Took<P>(&P::m_strComments)},
    {"Database manager name",
     [](ProgramFolder& f) {
         auto dlg = std::make_unique<CDlg_ModifTabDB>(nullptr, &f.languages);
         dlg->SetTable("TAB_PISTE");
         return dlg;
     },
     modif_tab_db::IDC_EDIT_NAME, modif_tab_db::IDC_BUTTON_ADD, 39, TrackAdded},
};

// Types text into the entry point's box and presses its button; gives what
// the box showed then, and whether the text was stored.
struct EntryOutcome {
    std::string shown;
    bool stored = false;
    std::vector<platform::ScriptedMessageBoxes::Box> boxes;
};
EntryOutcome TypeAndConfirm(ProgramFolder& folder, const TypedEntryPoint& entry, const std::string& text) {
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    std::unique_ptr<CDialog> dialog = entry.make(folder);
    EntryOutcome outcome;
    auto* manager = dynamic_cast<CDlg_ModifTabDB*>(dialog.get());
    platform::ui::ScriptedModalDialogs modal;
    modal.Add([&](CDialog& d) {
        d.GetDlgItemAs<CEdit>(entry.box)->TypeText(text);
        outcome.shown = d.GetDlgItemText(entry.box);
        if (manager) manager->UpdateButtons(); // as its timer does
        d.GetDlgItemAs<CButton>(entry.confirm)->Click();
        outcome.stored = entry.stored(folder, d, outcome.shown);
        if (!d.IsEnded()) d.EndDialog(IDCANCEL);
    });
    testsupport::ScopedModalRunner runner(modal);
    if (manager)
        manager->RunModal(&folder.tests);
    else
        dialog->DoModal();
    outcome.boxes = boxes.Boxes();
    return outcome;
}

TEST(TypedTextEntry, EveryEntryPointRefusesWhatItsFilesCannotKeepAndStopsAtItsField) {
    struct Refusal {
        CodePage codePage;
        DWORD language;
        std::string typed;
        std::string named; // the characters the message names
    };
    const Refusal refusals[] = {
        {CodePage::kWestern, kGerman, "Regen in \xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81 \xC5\xBA"}, // Łódź
        {CodePage::kJapanese, kJapanese, "N\xC3\xBCrburgring", "\xC3\xBC"},                          // ü
        {CodePage::kJapanese, kJapanese,
         "\xC2\xA5"
         "100 \xE3\x80\x9C",
         "\xC2\xA5 \xE3\x80\x9C"}, // ¥ 〜
    };
    ProgramFolder folder;
    for (const TypedEntryPoint& entry : kTypedEntryPoints) {
        SCOPED_TRACE(entry.name);
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.typed);
            const testsupport::ScopedFileCodePage codePage(r.codePage);
            folder.languages.SetLanguage(r.language);
            const EntryOutcome refused = TypeAndConfirm(folder, entry, r.typed);
            EXPECT_EQ(refused.shown, r.typed);
            EXPECT_FALSE(refused.stored);
            ASSERT_EQ(refused.boxes.size(), 1u);
            EXPECT_NE(refused.boxes[0].text.find(r.typed), std::string::npos) << refused.boxes[0].text;
            EXPECT_NE(refused.boxes[0].text.find(r.named), std::string::npos) << refused.boxes[0].text;
        }
        // Typing stops where the field is full: a kanji takes two bytes, an
        // umlaut one; what the box shows is what is stored.
        const struct {
            CodePage codePage;
            DWORD language;
            std::string letter;
            std::size_t perLetter;
        } fills[] = {{CodePage::kJapanese, kJapanese, kEntryKanji, 2},
                     {CodePage::kWestern, kGerman, kEntryUmlaut, 1}};
        for (const auto& fill : fills) {
            const testsupport::ScopedFileCodePage codePage(fill.codePage);
            folder.languages.SetLanguage(fill.language);
            const std::size_t fits = entry.limit / fill.perLetter;
            const EntryOutcome full =
                TypeAndConfirm(folder, entry, testsupport::RepeatText(fill.letter, fits + 3));
            EXPECT_EQ(full.shown, testsupport::RepeatText(fill.letter, fits)) << fill.letter;
            EXPECT_TRUE(full.stored) << fill.letter;
            EXPECT_TRUE(full.boxes.empty());
        }
    }
}

// Ctrl+V in every box from a clipboard owner that answers one request (a
// clipboard tool that serves once): the box reads the data once, shows what
// fits of it, and OK (or Add) stores what it shows.
TEST(TypedTextEntry, EveryEntryPointPastesFromAnOwnerThatAnswersOnce) {
    ProgramFolder folder;
    const testsupport::ScopedFileCodePage western(CodePage::kWestern);
    folder.languages.SetLanguage(kGerman);
    for (const TypedEntryPoint& entry : kTypedEntryPoints) {
        SCOPED_TRACE(entry.name);
        for (const std::string& pasted :
             {std::string("Nasse Piste"), testsupport::RepeatText("x", entry.limit + 5)}) {
            platform::ScriptedMessageBoxes boxes;
            platform::ScopedMessageBoxHandler handler(boxes);
            std::unique_ptr<CDialog> dialog = entry.make(folder);
            auto* manager = dynamic_cast<CDlg_ModifTabDB*>(dialog.get());
            bool stored = false;
            platform::ui::ScriptedModalDialogs modal;
            modal.Add([&](CDialog& d) {
                CEdit& box = *d.GetDlgItemAs<CEdit>(entry.box);
                box.SetWindowText("");
                EXPECT_EQ(testsupport::PasteFromOwnerAnsweringOnce(box, pasted), 1);
                const std::string shown = box.GetWindowText();
                EXPECT_EQ(shown, pasted.substr(0, entry.limit));
                if (manager) manager->UpdateButtons(); // as its timer does
                d.GetDlgItemAs<CButton>(entry.confirm)->Click();
                stored = entry.stored(folder, d, shown);
                if (!d.IsEnded()) d.EndDialog(IDCANCEL);
            });
            testsupport::ScopedModalRunner runner(modal);
            if (manager)
                manager->RunModal(&folder.tests);
            else
                dialog->DoModal();
            EXPECT_TRUE(stored);
            EXPECT_TRUE(boxes.Boxes().empty());
        }
    }
}

// A text left as the run file holds it is not checked (it goes back as it
// came): a kept byte read from a file passes OK untouched, and is refused
// once typed.
TEST(TypedTextEntry, TextsLeftAsReadAreNotChecked) {
    const testsupport::ScopedFileCodePage japanese(CodePage::kJapanese);
    tagZOZ_RUN run = EntryRun();
    SetZozText(run.weatherNotes, "Dry \xEF\x9E\x81"); // a lead byte cut off at the end of the field
    ASSERT_EQ(ZozText(run.weatherNotes), "Dry \xEF\x9E\x81");
    for (const char* typed : {static_cast<const char*>(nullptr), "Wet \xEF\x9E\x81"}) {
        platform::ScriptedMessageBoxes boxes;
        platform::ScopedMessageBoxHandler handler(boxes);
        W dlg(run, 0);
        const INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            if (typed) d.GetDlgItemAs<CEdit>(W::IDC_COMMENTS)->TypeText(typed);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            if (!d.IsEnded()) d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(result, typed ? IDCANCEL : IDOK);
        EXPECT_EQ(boxes.Boxes().size(), typed ? 1u : 0u);
    }
    // The test's own texts and the driver on offer from the file, in the properties.
    ProgramFolder folder;
    tagZOZ_TESTINFO info = EntryTestInfo();
    SetZozText(info.testName, "Heat \xEF\x9E\x81");
    SetZozText(info.driver, "Ben \xEF\x9E\x81");
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    P dlg(info, kEntryChampionship, nullptr, &folder.tests, &folder.languages);
    EXPECT_EQ(RunScripted(dlg, [](CDialog& d) { d.GetDlgItemAs<CButton>(IDOK)->Click(); }), IDOK);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The user in front of the real message boxes: each box that comes up while
// Answer runs is read, saved as a picture and closed with OK.
class CMessageBoxUser {
public:
    explicit CMessageBoxUser(std::string picture) : m_picture(std::move(picture)) {}
    // Runs action (which brings up a box) with the user watching.
    void Answer(const std::function<void()>& action) {
        testsupport::ModalUser user([this](testsupport::ModalUser& u) {
            if (auto* box = u.Await<QMessageBox>("the box of " + m_picture)) {
                m_shown = box->text().toStdString();
                box->grab().save(QString::fromStdString(testsupport::UiOutputFolder() + "/" + m_picture + ".png"));
                box->button(QMessageBox::Ok)->click();
            }
        });
        action();
    }
    const std::string& Shown() const { return m_shown; }

private:
    platform::ui::WindowMessageBoxes m_windowBoxes;
    platform::ScopedMessageBoxHandler m_useWindowBoxes{m_windowBoxes};
    std::string m_picture;
    std::string m_shown;
};

// The weather dialog's refusal in German and a ten-kanji run name in
// Japanese, as a user sees them.
TEST(TypedTextEntry, RefusalAndFullRunNameAsShown) {
    ProgramFolder folder;
    {
        const testsupport::ScopedFileCodePage western(CodePage::kWestern);
        folder.languages.SetLanguage(kGerman);
        CMessageBoxUser user("analysis-weather-refusal-de");
        W dlg(kEntryRunRecord, 0, nullptr, &folder.languages);
        RunScripted(dlg, [&](CDialog& d) {
            d.GetDlgItemAs<CEdit>(W::IDC_COMMENTS)->TypeText("Regen in \xC5\x81\xC3\xB3\x64\xC5\xBA");
            DialogScreenshot(d, "analysis-weather-refusal-de-dialog");
            user.Answer([&] { d.GetDlgItemAs<CButton>(IDOK)->Click(); });
            EXPECT_FALSE(d.IsEnded());
            d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(
            user.Shown(),
            "\"Regen in \xC5\x81\xC3\xB3\x64\xC5\xBA\" kann in dieser Sprache nicht gespeichert werden: Die "
            "Dateien k\xC3\xB6nnen \xC5\x81 \xC5\xBA nicht aufnehmen.");
    }
    const testsupport::ScopedFileCodePage japanese(CodePage::kJapanese);
    folder.languages.SetLanguage(kJapanese);
    G dlg(kEntryRunRecord, 0, nullptr, &folder.languages);
    RunScripted(dlg, [&](CDialog& d) {
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->TypeText(testsupport::RepeatText(kEntryKanji, 12));
        EXPECT_EQ(d.GetDlgItemText(G::IDC_RUN_NAME), testsupport::RepeatText(kEntryKanji, 10));
        DialogScreenshot(d, "analysis-general-info-ten-kanji-ja");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.m_strRunName, testsupport::RepeatText(kEntryKanji, 10));
}

// A number refused in German (a comma language) and in Japanese (a point
// language), as a user sees the message: the box named in the language.
TEST(TypedTextEntry, NumberRefusalAsShown) {
    ProgramFolder folder;
    struct Case {
        DWORD language;
        const char* typed;
        const char* file;
        std::string expected;
    };
    const Case cases[] = {
        {kGerman, "1,2,5", "analysis-weather-number-refusal-de",
         "Luftfeuchte: \"1,2,5\" ist keine Zahl. Geben Sie eine einzige Zahl mit \",\" als Dezimaltrennzeichen "
         "ein."},
        {kJapanese, "12,5", "analysis-weather-number-refusal-ja",
         "\xE6\xB9\xBF\xE5\xBA\xA6: \xE3\x80\x8C" "12,5\xE3\x80\x8D\xE3\x81\xAF\xE6\x95\xB0\xE5\x80\xA4"
         "\xE3\x81\xA7\xE3\x81\xAF\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82"},
    };
    for (const Case& c : cases) {
        const testsupport::ScopedProgramLanguage language(static_cast<long>(c.language));
        folder.languages.SetLanguage(c.language);
        CMessageBoxUser user(c.file);
        W dlg(kEntryRunRecord, 0, nullptr, &folder.languages);
        RunScripted(dlg, [&](CDialog& d) {
            d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->TypeText(c.typed);
            user.Answer([&] { d.GetDlgItemAs<CButton>(IDOK)->Click(); });
            EXPECT_FALSE(d.IsEnded());
            EXPECT_EQ(FocusOf(d), Control(d, W::IDC_HUMIDITY));
            DialogScreenshot(d, std::string(c.file) + "-dialog");
            d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(user.Shown().substr(0, c.expected.size()), c.expected);
    }
}

// Where the language writes a decimal comma it is read as meant, when the box
// is left and at OK; a text with more separators is no number, never another
// one, and stays as typed for OK to refuse.
TEST(TypedTextEntry, WeatherNumbersWithADecimalComma) {
    const testsupport::ScopedProgramLanguage german(kGerman);
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    W dlg(kEntryRunRecord, 0);
    RunScripted(dlg, [&](CDialog& d) {
        TypeAndLeave(d, W::IDC_TEMPERATURE, "12,5");
        EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "12,5");
        TypeAndLeave(d, W::IDC_HUMIDITY, "1,2,5");
        EXPECT_EQ(d.GetDlgItemText(W::IDC_HUMIDITY), "1,2,5");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(FocusOf(d), Control(d, W::IDC_HUMIDITY));
        d.GetDlgItemAs<CEdit>(W::IDC_HUMIDITY)->TypeText("55");
        d.GetDlgItemAs<CEdit>(W::IDC_BAROMETER)->TypeText("1013,25"); // OK without leaving the box
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Humidity: \"1,2,5\" is not a number. Type one number, with \",\" as the decimal separator.");
    float value = 0.0f;
    ASSERT_TRUE(CQirGestioneRunInfo::ParseTemperature(dlg.m_strTemperature, value));
    EXPECT_FLOAT_EQ(value, 12.5f);
    ASSERT_TRUE(CQirGestioneRunInfo::ParseBarometer(dlg.m_strBarometer, value));
    EXPECT_FLOAT_EQ(value, 1013.25f);
}

} // namespace

// A run read before a change to Japanese keeps its 1252 texts: its dialogs
// check and limit what is typed against that code page, not the program's.
TEST(TypedTextEntry, ARunsDialogsCountInTheRunsOwnCodePage) {
    const testsupport::ScopedFileCodePage japanese(CodePage::kJapanese);
    const std::string koeln = "K\xC3\xB6ln";
    for (const bool weather : {true, false}) {
        SCOPED_TRACE(weather ? "weather comment" : "run comment");
        const int box = weather ? W::IDC_COMMENTS : G::IDC_COMMENTS;
        const std::size_t limit = weather ? W::kCommentsLimit : G::kCommentsLimit;
        const auto make = [&]() -> std::unique_ptr<CDialog> {
            if (weather) return std::make_unique<W>(kEntryRunRecord, 0, nullptr, nullptr, CodePage::kWestern);
            return std::make_unique<G>(kEntryRunRecord, 0, nullptr, nullptr, CodePage::kWestern);
        };
        // An umlaut takes one byte of the run's field, and is kept.
        {
            platform::ScriptedMessageBoxes boxes;
            platform::ScopedMessageBoxHandler handler(boxes);
            std::unique_ptr<CDialog> dlg = make();
            std::string shown;
            EXPECT_EQ(RunScripted(*dlg,
                                  [&](CDialog& d) {
                                      d.GetDlgItemAs<CEdit>(box)->TypeText(
                                          testsupport::RepeatText(kEntryUmlaut, limit + 5));
                                      shown = d.GetDlgItemText(box);
                                      d.GetDlgItemAs<CButton>(IDOK)->Click();
                                      if (!d.IsEnded()) d.EndDialog(IDCANCEL);
                                  }),
                      IDOK);
            EXPECT_EQ(shown, testsupport::RepeatText(kEntryUmlaut, limit));
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        // A kanji, which the program's code page holds, the run's cannot.
        {
            platform::ScriptedMessageBoxes boxes;
            platform::ScopedMessageBoxHandler handler(boxes);
            std::unique_ptr<CDialog> dlg = make();
            EXPECT_EQ(RunScripted(*dlg,
                                  [&](CDialog& d) {
                                      d.GetDlgItemAs<CEdit>(box)->TypeText(koeln + " " + kEntryKanji);
                                      d.GetDlgItemAs<CButton>(IDOK)->Click();
                                      if (!d.IsEnded()) d.EndDialog(IDCANCEL);
                                  }),
                      IDCANCEL);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_NE(boxes.Boxes()[0].text.find(kEntryKanji), std::string::npos) << boxes.Boxes()[0].text;
        }
    }
}
