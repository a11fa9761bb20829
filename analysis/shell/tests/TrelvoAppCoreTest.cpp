/*
 * Tests the application core. The areas covered are the single-instance lock and the hand-over of
 * run files to a running copy through the instance message, parsing the screenshot size from the
 * command line, opening and closing the three shipped databases, the main settings file, the
 * first-start import list, and the crash report written on a fault. Most tests build a
 * ProgramFolder of their own, which the FENNO_PROGRAM_FOLDER variable points at, and they read
 * what the user was told back from scripted message boxes. Instance tests set the runtime folder
 * and domain name through scoped environment variables, so each test's lock and channel are its
 * own.
 */
#include "analysis/shell/TrelvoAppCore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "platform/Clock.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "platform/db/Database.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace trelvo;
using shelltest::ProgramFolder;
using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(TrelvoAppCore, InstanceNames) {
    // The second argument and the domain and desktop variables decide the name. With a domain, the
    // name begins "prefix-TEAM-" and goes on past it. Arguments 0 and 7 give the bare prefix, and
    // argument 1 with a desktop variable gives "prefix-xfce".
    const std::string prefix = CTrelvoAppCore::kInstancePrefix;
    {
        ScopedEnv domain("USERDOMAIN", "TEAM");
        const std::string name = BuildInstanceName(prefix, 3);
        EXPECT_EQ(name.rfind(prefix + "-TEAM-", 0), 0u) << name;
        EXPECT_GT(name.size(), (prefix + "-TEAM-").size());
    }
    EXPECT_EQ(BuildInstanceName(prefix, 0), prefix);
    EXPECT_EQ(BuildInstanceName(prefix, 7), prefix);
    {
        ScopedEnv desktop("XDG_SESSION_DESKTOP", "xfce");
        EXPECT_EQ(BuildInstanceName(prefix, 1), prefix + "-xfce");
    }
}

TEST(TrelvoAppCore, ScreenshotSizeOnTheCommandLine) {
    struct Case {
        const char* line;
        BOOL ok;
        int width, height;
    };
    // Leading spaces and trailing words are accepted. A missing size, a non-number, a zero width,
    // a width too large for an int, a leading dash and another word are each rejected.
    const Case cases[] = {{"Zerodizozi_1024_768", TRUE, 1024, 768},
                          {"  Zerodizozi_800_600 more", TRUE, 800, 600},
                          {"Zerodizozi", FALSE, -1, -1},
                          {"Zerodizozi_x_1", FALSE, -1, -1},
                          {"Zerodizozi_0_600", FALSE, -1, -1},
                          {"Zerodizozi_99999999999999999999_1", FALSE, -1, -1},
                          {"-Zerodizozi_1_2", FALSE, -1, -1},
                          {"Another_1024_768", FALSE, -1, -1}};
    for (const Case& c : cases) {
        // Both outputs start at -1, so a rejected line is seen to leave them untouched.
        int width = -1, height = -1;
        EXPECT_EQ(ParseScreenshotCommandLine(c.line, &width, &height), c.ok) << c.line;
        EXPECT_EQ(width, c.width) << c.line;
        EXPECT_EQ(height, c.height) << c.line;
    }
}

TEST(TrelvoAppCore, SecondStartBringsTheFirstForward) {
    TempDir runtime;
    // A temporary runtime folder and a domain name of its own keep this test's lock and channel
    // apart from any other copy.
    ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.Path().c_str());
    ScopedEnv domain("USERDOMAIN", "SHELLTEST");

    // The running copy: its lock and its answer to the instance message.
    CTrelvoAppCore first;
    ASSERT_TRUE(first.AcquireSingleInstance());
    shelltest::CallCounter broughtForward;
    platform::InstanceListener listener;
    // The first copy answers the instance message only by counting it.
    ASSERT_TRUE(listener.Start(
        CTrelvoGlobals::kMsgAltraIstanza, CTrelvoGlobals::WM_ALTRA_ISTANZA, [&] { broughtForward(); },
        CTrelvoAppCore::InstanceChannelScope()));

    CTrelvoAppCore second;
    // The second start cannot take the lock and sends the message instead. Having no files to
    // send, it counts as handed over.
    EXPECT_FALSE(second.AcquireSingleInstance());
    EXPECT_EQ(broughtForward.WaitFor(1), 1);
    EXPECT_TRUE(second.HandedToRunningCopy()); // nothing to hand over

    // Run files travel with the message, every name whole; nothing is
    // written into any list.
    ProgramFolder folder;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler guard(boxes);
    std::mutex mutex;
    std::vector<std::string> handed;
    // The listener is restarted in its item-taking form, so the files the third start sends are
    // collected.
    listener.Stop();
    ASSERT_TRUE(listener.StartTakingItems(
        CTrelvoGlobals::kMsgAltraIstanza, CTrelvoGlobals::WM_ALTRA_ISTANZA,
        [&](std::vector<std::string> files) {
            std::lock_guard<std::mutex> lock(mutex);
            handed.insert(handed.end(), files.begin(), files.end());
            broughtForward();
        },
        CTrelvoAppCore::InstanceChannelScope()));
    // The names carry leading and trailing spaces, quotes, an equals sign, a hash and a semicolon.
    // Each has to arrive whole and in order.
    const std::vector<std::string> files = {"/data/ lead.zoz", "/data/trail .zoz ", "/data/\"q\"=#;.zoz"};
    CTrelvoAppCore third;
    EXPECT_FALSE(third.AcquireSingleInstance(files));
    EXPECT_EQ(broughtForward.WaitFor(2), 2);
    EXPECT_TRUE(third.HandedToRunningCopy());
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(handed, files);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(folder.File("FileToOpen.kjs")));

    // A running copy that takes no files (or none in time): the start fails,
    // naming every file to the user.
    listener.Stop();
    // The plain listener takes no items, so the fourth start's hand-over fails. Its single box
    // then lists each file quoted, one per line.
    ASSERT_TRUE(listener.Start(
        CTrelvoGlobals::kMsgAltraIstanza, CTrelvoGlobals::WM_ALTRA_ISTANZA, [&] { broughtForward(); },
        CTrelvoAppCore::InstanceChannelScope()));
    CTrelvoAppCore fourth;
    EXPECT_FALSE(fourth.AcquireSingleInstance({"/data/run 1.zoz", "/data/b/run2.zoz"}));
    EXPECT_FALSE(fourth.HandedToRunningCopy());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("'/data/run 1.zoz'\n'/data/b/run2.zoz'"), std::string::npos)
        << boxes.Boxes()[0].text;
    EXPECT_FALSE(std::filesystem::exists(folder.File("FileToOpen.kjs")));

    // Another user (another domain-user name) runs a copy of its own.
    ScopedEnv otherDomain("USERDOMAIN", "OTHER");
    CTrelvoAppCore other;
    EXPECT_TRUE(other.AcquireSingleInstance());
    listener.Stop();
}

// A copy that holds the one-copy rule but does not listen yet is still
// starting: a second start waits for it within its time and hands its run
// files over once it listens; when the copy ends, or never listens in that
// time, the files are named to the user. The pauses between the looks run
// on a clock of the test, which plays the copy at each pause.
TEST(TrelvoAppCore, ASecondStartWaitsForACopyThatIsStillStarting) {
    TempDir runtime;
    ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.Path().c_str());
    ScopedEnv domain("USERDOMAIN", "SHELLSTARTING");
    ProgramFolder folder;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler guard(boxes);
    // This ManualClock counts each SleepMs and runs atPause before advancing time. That lets the
    // test act at the third pause of the second start's wait.
    class PlayingClock : public platform::ManualClock {
    public:
        std::function<void()> atPause;
        int pauses = 0;
        void SleepMs(std::uint32_t ms) override {
            ++pauses;
            if (atPause) atPause();
            ManualClock::SleepMs(ms);
        }
    };
    enum class Copy { Listens, Ends, NeverListens };
    for (const Copy copy : {Copy::Listens, Copy::Ends, Copy::NeverListens}) {
        SCOPED_TRACE(static_cast<int>(copy));
        auto first = std::make_unique<CTrelvoAppCore>();
        ASSERT_TRUE(first->AcquireSingleInstance());
        std::mutex mutex;
        std::vector<std::string> handed;
        platform::InstanceListener listener;
        PlayingClock clock;
        const std::uint64_t start = clock.TickMs();
        clock.atPause = [&] {
            // At the third pause, the copy starts listening, or ends and drops its lock, or does
            // nothing at all.
            if (clock.pauses != 3) return; // the copy is still starting at the first looks
            if (copy == Copy::Listens)
                ASSERT_TRUE(listener.StartTakingItems(
                    CTrelvoGlobals::kMsgAltraIstanza, CTrelvoGlobals::WM_ALTRA_ISTANZA,
                    [&](std::vector<std::string> files) {
                        std::lock_guard<std::mutex> lock(mutex);
                        handed.insert(handed.end(), files.begin(), files.end());
                    },
                    CTrelvoAppCore::InstanceChannelScope()));
            if (copy == Copy::Ends) first.reset();
        };
        const std::size_t boxesBefore = boxes.Boxes().size();
        CTrelvoAppCore second;
        {
            // The scoped clock replaces the real one only inside this block, so only the second
            // start's waiting runs on it.
            platform::ScopedClock scoped(clock);
            EXPECT_FALSE(second.AcquireSingleInstance({"/data/run 1.zoz"}));
        }
        EXPECT_EQ(second.HandedToRunningCopy(), copy == Copy::Listens);
        if (copy == Copy::Listens) {
            // The hand-over has to follow the third pause with no further pause. The files arrive
            // on the listener's thread, so the test waits for them.
            EXPECT_EQ(clock.pauses, 3);
            ASSERT_TRUE(testsupport::WaitFor("the files handed over", [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return !handed.empty();
            }));
            EXPECT_EQ(handed, std::vector<std::string>{"/data/run 1.zoz"});
            EXPECT_EQ(boxes.Boxes().size(), boxesBefore);
        } else {
            ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 1);
            EXPECT_NE(boxes.Boxes().back().text.find("'/data/run 1.zoz'"), std::string::npos);
            // When the copy ends, the start notices at once and makes no fourth pause.
            if (copy == Copy::Ends) EXPECT_EQ(clock.pauses, 3);
            if (copy == Copy::NeverListens)
                EXPECT_GE(clock.TickMs() - start, CTrelvoAppCore::kHandOverTimeoutMs);
        }
        listener.Stop();
    }
}

TEST(TrelvoAppCore, StartAndExitWithTheShippedDatabases) {
    ProgramFolder folder;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler guard(boxes);
    CTrelvoAppCore app;
    // A new program folder has no settings file, so this start counts as the first.
    app.NoteFirstStart();
    EXPECT_TRUE(app.IsFirstStart());
    ASSERT_TRUE(app.OpenDatabases());
    EXPECT_TRUE(app.m_languages.IsOpen());
    EXPECT_TRUE(app.m_testDatabase.IsOpened());
    EXPECT_TRUE(app.m_configDatabase.IsOpen());
    // With the shipped databases, the font charset and all three unit settings are 0.
    EXPECT_EQ(app.m_nFontCharset, 0);
    EXPECT_EQ(app.GetUnitSettings()[0] + app.GetUnitSettings()[1] + app.GetUnitSettings()[2], 0);
    app.ExitInstance();
    EXPECT_FALSE(app.m_languages.IsOpen());
    EXPECT_FALSE(app.m_testDatabase.IsOpened());
    EXPECT_FALSE(app.m_configDatabase.IsOpen());
    EXPECT_TRUE(boxes.Boxes().empty());

    // A settings file means a later start; a folder of that name does not.
    WriteTeamName("Team");
    CTrelvoAppCore later;
    later.NoteFirstStart();
    EXPECT_FALSE(later.IsFirstStart());
    std::filesystem::remove(folder.File("FennoTrelvoMain.ini"));
    // A directory under the settings file's name does not count as the file, so the start is a
    // first one again.
    std::filesystem::create_directory(folder.File("FennoTrelvoMain.ini"));
    later.NoteFirstStart();
    EXPECT_TRUE(later.IsFirstStart());
}

TEST(TrelvoAppCore, MissingDatabaseEndsTheStartWithItsText) {
    ProgramFolder folder;
    // A directory put in place of the configuration database cannot be opened. The start fails
    // with one box naming that database.
    std::filesystem::remove(folder.File("DATABASE/Configs_20800QIR.mdb"));
    std::filesystem::create_directory(folder.File("DATABASE/Configs_20800QIR.mdb"));
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler guard(boxes);
    CTrelvoAppCore app;
    EXPECT_FALSE(app.OpenDatabases());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("Configuration Database"), std::string::npos)
        << boxes.Boxes()[0].text;
}

TEST(TrelvoMainSettings, ErrorNumberIsHeldToItsRange) {
    ProgramFolder folder;
    const std::string ini = GetMainIniPath();
    EXPECT_EQ(ini, folder.File("FennoTrelvoMain.ini"));
    struct Case {
        const char* stored;
        int read;
    };
    // Stored values are clamped on read: -5 reads as 0, 20000 reads as 10000, and values inside
    // the range read unchanged.
    for (const Case& c : {Case{"10000", 10000}, Case{"-5", 0}, Case{"20000", 10000}, Case{"7", 7}}) {
        WritePrivateProfileString("Bug_Trace", "ErrorNumber", c.stored, ini);
        int n = -1;
        EXPECT_TRUE(ReadErrorNumber(n));
        EXPECT_EQ(n, c.read) << c.stored;
    }
    // A write above the range stores 0, while 10000 is stored as it is.
    WriteErrorNumber(10001);
    EXPECT_EQ(GetPrivateProfileString("Bug_Trace", "ErrorNumber", "", ini), "0");
    WriteErrorNumber(10000);
    EXPECT_EQ(GetPrivateProfileString("Bug_Trace", "ErrorNumber", "", ini), "10000");

    std::string text;
    EXPECT_TRUE(GetTeamInfo(text, nullptr));
    EXPECT_EQ(text, "To insert information here use menu File->preferences.");
    // A track folder that does not exist is refused on read and yields empty text.
    WriteDefaultTrackFolder(folder.File("missing/"));
    EXPECT_FALSE(ReadDefaultTrackFolder(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(GetProgramName() + GetReleaseText(), "FennoTrelvo  -  Release 1.01.07 of September 09, 2010");
}

// --- The first-start import list.

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_app.OpenDatabases()); }

    // The list has a GENERAL section with NFILES, then PATH_nnnn and NAME_nnnn keys numbered from
    // 1, with CRLF line ends. For example, the second entry is written as PATH_0002 and NAME_0002.
    void WriteList(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string text = "[GENERAL]\r\nNFILES=" + std::to_string(entries.size()) + "\r\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            char n[8];
            // Four digits and the terminating NUL fit in the 8-byte buffer.
            std::snprintf(n, sizeof(n), "%04zu", i + 1);
            text += std::string("PATH_") + n + "=" + entries[i].first + "\r\nNAME_" + n + "=" +
                    entries[i].second + "\r\n";
        }
        m_folder.dir.Write("FileToAdd.kjs", text);
    }
    std::vector<tagPROVA_DB> Tests() {
        std::vector<tagPROVA_DB> out;
        tagPROVA_DB row;
        // The loop walks TAB_PROVE from kFirst through kNext until FindRecord stops returning 1.
        for (int r = m_app.m_testDatabase.m_pDbProve->FindRecord(&row, find_code::kFirst, nullptr); r == 1;
             r = m_app.m_testDatabase.m_pDbProve->FindRecord(&row, find_code::kNext, nullptr))
            out.push_back(row);
        return out;
    }
    template <class Table, class Row, std::string Row::*Name, LONG Row::*Code>
    std::string NameOf(Table* table, LONG code) {
        Row row;
        row.*Code = code;
        if (table->FindRecord(&row, -6, nullptr) != 1) return "<none>";
        return row.*Name;
    }

    ProgramFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    CTrelvoAppCore m_app;
};

TEST_F(ImportTest, ImportsRelativeAndAbsoluteEntriesOnce) {
    testsupport::RunFilePlan plan = shelltest::TwoRunPlan("Imported");
    plan.vehicle = "";
    plan.driver = std::string(45, 'd');
    plan.championship = std::string("\xCC") + "junk";
    m_folder.BuiltRun("DATA/one.zoz", plan);
    std::filesystem::create_directory(m_folder.File("elsewhere"));
    const std::string absolute = m_folder.GeneratedRun("elsewhere/abs.zoz", "Absolute");
    m_folder.GeneratedRun("outside.zoz", "Outside");
    m_folder.dir.Write("DATA/broken.zoz", std::string("broken"));
    // The entries are one relative to DATA, one absolute, two that climb out of DATA, one missing
    // file, one broken file and a repeat of the first.
    WriteList({{"", "one.zoz"},
               {m_folder.File("elsewhere/"), "abs.zoz"},
               {"../", "outside.zoz"},
               {"sub/../../", "outside.zoz"},
               {"", "missing.zoz"},
               {"", "broken.zoz"},
               {"", "one.zoz"}});
    m_app.ImportAddList();

    const std::vector<tagPROVA_DB> tests = Tests();
    // Only one.zoz and abs.zoz become tests. The outside, missing and broken entries add nothing,
    // and the repeated entry is not imported twice.
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].NOME_PROVA, "Imported");
    EXPECT_EQ(tests[0].NOME_FILE, "one.zoz");
    // An empty path resolves to the DATA folder, stored with a trailing slash.
    EXPECT_EQ(tests[0].PATH_FILE, m_folder.File("DATA") + "/");
    EXPECT_EQ(tests[0].IS_IMPORTATO, 1);
    EXPECT_EQ(tests[0].CODICE_TIPOPROVA, 0);
    EXPECT_EQ(tests[0].NUMERO_GIRI_PROVA, 3);
    EXPECT_EQ(tests[1].NOME_PROVA, "Absolute");
    EXPECT_EQ(tests[1].PATH_FILE, m_folder.File("elsewhere") + "/");

    auto& db = m_app.m_testDatabase;
    // The empty vehicle and the championship both point at the "None" row. The 45-byte driver name
    // is cut to 39 bytes.
    EXPECT_EQ(
        (NameOf<CKXDbVeicoli, tagVEICOLO_DB, &tagVEICOLO_DB::NOME_VEICOLO, &tagVEICOLO_DB::CODICE_VEICOLO>(
            db.m_pDbVeicoli.get(), tests[0].CODICE_VEICOLO)),
        "None");
    EXPECT_EQ((NameOf<CKXDbPiloti, tagPILOTA_DB, &tagPILOTA_DB::NOME_PILOTA, &tagPILOTA_DB::CODICE_PILOTA>(
                  db.m_pDbPiloti.get(), tests[0].CODICE_PILOTA)),
              std::string(39, 'd'));
    EXPECT_EQ(
        (NameOf<CKXDbCampionati, tagCAMPIONATO_DB, &tagCAMPIONATO_DB::NOME_CAMPIONATO,
                &tagCAMPIONATO_DB::CODICE_CAMPIONATO>(db.m_pDbCampionati.get(), tests[0].CODICE_CAMPIONATO)),
        "None");
    EXPECT_EQ((NameOf<CKXDbPiste, tagPISTA_DB, &tagPISTA_DB::NOME_PISTA, &tagPISTA_DB::CODICE_PISTA>(
                  db.m_pDbPiste.get(), tests[1].CODICE_PISTA)),
              "Lonato");
    // The broken file was reported; the list is gone.
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("FileToAdd.kjs")));

    // A second import of the same files adds nothing, and "None" is found again.
    WriteList({{"", "one.zoz"}, {m_folder.File("elsewhere/"), "abs.zoz"}});
    m_app.ImportAddList();
    // A repeat import finds the existing tests, so the count stays 2.
    EXPECT_EQ(Tests().size(), 2u);
    (void)absolute;
}

// A lookup name is cut to the 39 bytes its fields hold in the run's code
// page, at a whole character: a name that fits is kept whole.
TEST_F(ImportTest, LookupNamesCountTheRunsCodePage) {
    // The field holds 39 bytes. Thirty single-byte characters fit whole, and so do 19 two-byte
    // characters, which take 38 bytes. Each row therefore holds its whole name in UTF-8.
    std::string westernBytes(30, '\xE9'), westernText, japaneseBytes, japaneseText;
    for (int i = 0; i < 30; ++i)
        westernText += "\xC3\xA9"; // é
    for (int i = 0; i < 19; ++i) {
        japaneseBytes += "\x8E\x52"; // 山
        japaneseText += "\xE5\xB1\xB1";
    }
    const struct {
        platform::CodePage codePage;
        std::string vehicleBytes; // in the run file
        std::string vehicle;      // the lookup row's name
    } cases[] = {
        {platform::CodePage::kWestern, westernBytes, westernText},
        {platform::CodePage::kJapanese, japaneseBytes, japaneseText},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePage));
        // Within this iteration, run files are read in the case's code page.
        const testsupport::ScopedFileCodePage codePage(c.codePage);
        testsupport::RunFilePlan plan = shelltest::TwoRunPlan("Imported");
        plan.vehicle = c.vehicleBytes;
        // Each case gets a file name of its own, so its import makes a new test row.
        const std::string name = "cp" + std::to_string(++n) + ".zoz";
        m_folder.BuiltRun("DATA/" + name, plan);
        WriteList({{"", name}});
        m_app.ImportAddList();
        tagPROVA_DB test;
        test.NOME_FILE = name;
        test.PATH_FILE = m_folder.File("DATA") + "/";
        ASSERT_EQ(m_app.m_testDatabase.m_pDbProve->FindRecord(&test, -5, nullptr), 1);
        EXPECT_EQ(
            (NameOf<CKXDbVeicoli, tagVEICOLO_DB, &tagVEICOLO_DB::NOME_VEICOLO, &tagVEICOLO_DB::CODICE_VEICOLO>(
                m_app.m_testDatabase.m_pDbVeicoli.get(), test.CODICE_VEICOLO)),
            c.vehicle);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ImportTest, LaterStartDeletesTheListUnread) {
    m_folder.GeneratedRun("DATA/one.zoz");
    WriteList({{"", "one.zoz"}});
    // An existing settings file makes this a later start, so HandleAddList deletes the list
    // without importing it.
    m_folder.dir.Write("FennoTrelvoMain.ini", "[General]\r\n");
    m_app.NoteFirstStart();
    m_app.HandleAddList();
    EXPECT_TRUE(Tests().empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("FileToAdd.kjs")));
}

TEST_F(ImportTest, TheSampleSessionIsImportedAtTheFirstStartAndLoads) {
    // The times taken around writing the sample data bound the date the test row must carry.
    const std::int64_t before = std::time(nullptr);
    ASSERT_TRUE(rungen::WriteSampleProgramData(m_folder.Path()));
    const std::int64_t after = std::time(nullptr);
    m_app.NoteFirstStart();
    ASSERT_TRUE(m_app.IsFirstStart());
    m_app.HandleAddList();
    const std::vector<tagPROVA_DB> tests = Tests();
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].NOME_PROVA, "Sample session");
    EXPECT_EQ(tests[0].NOME_FILE, rungen::kSampleFileName);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // Dated when it was written, in the test row and in the run itself.
    EXPECT_GE(tests[0].DATAORA_PROVA, before);
    EXPECT_LE(tests[0].DATAORA_PROVA, after);
    EXPECT_EQ(tests[0].DATAORA_FILE, tests[0].DATAORA_PROVA);

    // Loading the imported sample file through a document checks that the run's date equals the
    // test row's date.
    CTrelvoDocSlots doc(m_app, nullptr);
    EXPECT_TRUE(doc.LoadRun(tests[0].PATH_FILE + tests[0].NOME_FILE, -1));
    EXPECT_GT(doc.Slot(0).GetRunData().laps.size(), 3u);
    ASSERT_EQ(doc.Slot(0).GetRunData().runs.size(), 1u);
    EXPECT_EQ(doc.Slot(0).GetRunData().runs[0].dateTime, tests[0].DATAORA_PROVA);
}

// A first start with a list naming a run to add, and a tests database that
// is not whole: lacking a table, a column, every table, or with a damaged
// page. It is told once, naming the file and what it lacks or its damage;
// nothing is written into it, the list stays, and the import is noted for
// the next start, which (the database still not whole) tells it again and
// goes on waiting.
TEST(TrelvoAppCoreImport, ATestsDatabaseNotWholeTakesNothingAndTheListWaits) {
    // Each make function opens the database, runs its statements and switches the journal back to
    // DELETE mode. That folds the changes into the main file before the byte snapshot below is
    // taken.
    const auto sql = [](std::vector<std::string> statements) {
        return [statements](const std::string& db) {
            CDatabase changed;
            changed.OpenFile(db, CDatabase::openWalOnFirstWrite);
            for (const std::string& statement : statements)
                changed.ExecuteSQL(statement);
            changed.Query("PRAGMA journal_mode = DELETE");
            changed.Close();
        };
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string told; // the first line's end
    };
    const Case cases[] = {
        {"TAB_RUN lacking", sql({"DROP TABLE TAB_RUN"}), " lacks these tables and columns: TAB_RUN."},
        {"a column lacking", sql({"ALTER TABLE TAB_PROVE DROP COLUMN NOME_MAPPA"}),
         " lacks these tables and columns: TAB_PROVE.NOME_MAPPA."},
        {"no table at all",
         sql({"DROP TABLE TAB_RUN", "DROP TABLE TAB_PROVE", "DROP TABLE TAB_PILOTI", "DROP TABLE TAB_PISTE",
              "DROP TABLE TAB_VEICOLI", "DROP TABLE TAB_CAMPIONATI"}),
         " holds none of the tests database's tables: it is not a tests database."},
        {"a damaged page",
         [](const std::string& db) {
             // The first bytes of TAB_PROVE's root page overwritten.
             std::int64_t root = 0, pageSize = 0;
             {
                 // The root page number and the page size are read from a read-only connection.
                 CDatabase look;
                 look.OpenFile(db, CDatabase::openReadOnly);
                 root = look.Query("SELECT rootpage FROM sqlite_master WHERE name = 'TAB_PROVE'")
                            .at(0)
                            .at(0)
                            .GetInt64();
                 pageSize = look.Query("PRAGMA page_size").at(0).at(0).GetInt64();
                 look.Close();
             }
             std::string bytes = TempDir::Read(db);
             // SQLite numbers pages from 1, so root page r starts at byte (r-1)*pageSize. For
             // example, root 3 with 4096-byte pages starts at byte 8192.
             const std::size_t at = static_cast<std::size_t>((root - 1) * pageSize);
             // A root above 1 keeps the header page untouched, and the next check makes sure the
             // 64 bytes lie inside the file.
             ASSERT_GT(root, 1);
             ASSERT_LE(at + 64, bytes.size());
             bytes.replace(at, 64, std::string(64, '\xFF'));
             std::FILE* out = std::fopen(db.c_str(), "wb");
             ASSERT_NE(out, nullptr);
             std::fwrite(bytes.data(), 1, bytes.size(), out);
             std::fclose(out);
         },
         " cannot be read whole: "},
    };
    // Every message has to end with this text.
    const std::string waits = "\nThe run files installed with the program were not added to it; they will be "
                              "at a later start, once "
                              "it is whole.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        ASSERT_TRUE(rungen::WriteSampleProgramData(folder.Path()));
        const std::string db = folder.File("DATABASE/ZozTest_DB_fenno.mdb");
        const std::string list = folder.File("FileToAdd.kjs");
        c.make(db);
        // This snapshot is taken after the damage. The database has to stay byte-equal to it
        // across both starts.
        const std::string bytes = TempDir::Read(db);
        platform::ScriptedMessageBoxes boxes;
        platform::ScopedMessageBoxHandler guard(boxes);
        // The first start is a first start because there is no settings file. The second is a
        // later start, but the import is still pending, so it tells the user again.
        for (bool first : {true, false}) {
            SCOPED_TRACE(first ? "first start" : "later start");
            CTrelvoAppCore app;
            app.NoteFirstStart();
            EXPECT_EQ(app.IsFirstStart(), first);
            ASSERT_TRUE(app.OpenDatabases());
            app.HandleAddList();
            app.ExitInstance();
            // Each start adds exactly one box.
            ASSERT_EQ(boxes.Boxes().size(), first ? 1u : 2u);
            const std::string told = boxes.Boxes().back().text;
            EXPECT_NE(told.find(db + c.told), std::string::npos) << told;
            EXPECT_EQ(told.substr(told.size() - std::min(told.size(), waits.size())), waits) << told;
            EXPECT_EQ(TempDir::Read(db), bytes) << "nothing written into the database";
            EXPECT_TRUE(std::filesystem::exists(list));
            // The pending import stays noted for the next start.
            EXPECT_TRUE(ReadAddListPending());
        }
    }
}

} // namespace

namespace {

void StartAndFault() {
    static trelvo::CTrelvoAppCore app; // kept alive in the child until the fault
    app.InstallCrashReport();          // in the start-up order: before the databases
    app.OpenDatabases();
    // Writing to address 16 raises SIGSEGV. The installed crash report catches it and names
    // 0x00000010 as the address written.
    volatile int* bad = reinterpret_cast<volatile int*>(std::uintptr_t{16});
    *bad = 1;
}

TEST(TrelvoAppCoreDeathTest, CrashReportGoesIntoTheProgramFolderWithTheStoredNumber) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps the program folder
    shelltest::ProgramFolder folder;
    // Stored error number 5 names the report files 000005_Error.loe and .dmp, after which the next
    // number is 6.
    WritePrivateProfileString("Bug_Trace", "ErrorNumber", "5", trelvo::GetMainIniPath());
    // The child is killed by SIGSEGV after writing the end message to its error output.
    EXPECT_EXIT(StartAndFault(), ::testing::KilledBySignal(SIGSEGV),
                "An internal error occurred:\nFennoTrelvo will be terminated!");
    const std::string report = TempDir::Read(folder.File("000005_Error.loe"));
    // The report begins with the program name and release line.
    EXPECT_EQ(report.rfind("FennoTrelvo  -  Release 1.01.07 of September 09, 2010\r\n", 0), 0u);
    EXPECT_NE(report.find("trying to write address 0x00000010."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.File("000005_Error.dmp")));
    int next = -1;
    trelvo::ReadErrorNumber(next);
    EXPECT_EQ(next, 6);
}

// The program's own executable shows the end notice with the report's name
// once the faulting program has ended (here a stand-in in the program folder
// that notes its command line).
TEST(TrelvoAppCoreDeathTest, CrashStartsTheNoticeWithTheReportName) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps the program folder
    shelltest::ProgramFolder folder;
    // Error number 8 names the report 000008_Error.loe.
    WritePrivateProfileString("Bug_Trace", "ErrorNumber", "8", trelvo::GetMainIniPath());
    const std::string noted = folder.File("notice.txt");
    const std::string program = folder.dir.Write("FennoTrelvo", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" " + noted + "\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EXPECT_EXIT(StartAndFault(), ::testing::KilledBySignal(SIGSEGV), "");
    std::string notice;
    // The notice runs on after the program has ended.
    EXPECT_TRUE(
        testsupport::WaitFor("the notice's command line", [&] { return std::filesystem::exists(noted); }));
    notice = TempDir::Read(noted);
    // The notice is started with --crash-notice, the program name, the end message and the
    // report's path.
    EXPECT_EQ(notice, "--crash-notice|FennoTrelvo|An internal error occurred:\nFennoTrelvo will be terminated!\n" +
                          folder.File("000008_Error.loe") + "|");
    EXPECT_TRUE(std::filesystem::exists(folder.File("000008_Error.loe")));
}

} // namespace

namespace {

// Damaged lists never import a file outside the folders they may name, and
// are always deleted after reading.
TEST_F(ImportTest, DamagedListsAreReadSafely) {
    m_folder.GeneratedRun("DATA/one.zoz", "One");
    m_folder.GeneratedRun("outside.zoz", "Outside");
    const std::string base = "[GENERAL]\r\nNFILES=2\r\nPATH_0001=\r\nNAME_0001=one.zoz\r\nPATH_0002=../\r\n"
                             "NAME_0002=outside.zoz\r\n";
    // Each edit takes one of these characters; the size minus 1 leaves out the terminating NUL.
    const char kBytes[] = "[]=\r\n./\\9\x01";
    // A fixed seed makes the 150 rounds the same on every run, and each draw uses the top 24 bits
    // of the state.
    std::uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 150; ++round) {
        std::string text = base;
        // Each round makes one to five edits, each inserting or overwriting one character at a
        // random position.
        const int edits = 1 + static_cast<int>(next() % 5);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = next() % (text.size() + 1);
            const char c = kBytes[next() % (sizeof(kBytes) - 1)];
            if (next() % 2 == 0)
                text.insert(at, 1, c);
            else if (at < text.size())
                text[at] = c;
        }
        m_folder.dir.Write("FileToAdd.kjs", text);
        m_app.ImportAddList();
        // The list has to be gone after every round, however damaged it was.
        ASSERT_FALSE(std::filesystem::exists(m_folder.File("FileToAdd.kjs"))) << round;
    }
    // No round imports outside.zoz, and one.zoz yields at most one test across all rounds.
    for (const tagPROVA_DB& test : Tests())
        EXPECT_NE(test.NOME_PROVA, "Outside") << test.PATH_FILE;
    EXPECT_LE(Tests().size(), 1u);
}

} // namespace
