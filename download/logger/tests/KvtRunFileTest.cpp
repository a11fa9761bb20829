// The page loggers' image parser and run-file writer: page files made by the
// image generator become run files that the run-file reader opens
// with the session's laps, runs, channels and samples; records cut at a
// window edge, bad frames, the messages and the image copy; damaged pages.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "SimulatedLink.h"

#include "download/foundations/DbQir.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "download/link/UsbTransport.h"
#include "download/logger/ConfMemLogger.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/KvtConfigPage.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneKVTSL.h"
#include "download/logger/RunBuildingGlobals.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "suite/runfile/RunDataRules.h"
#include "suite/runfile/ZozReader.h"
#include "suite/runfile/ZozWriter.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/QuietMessageBoxes.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"
#include "tools/imagegen/Builders.h"
#include "tools/imagegen/ImageFiles.h"

using namespace scarvon;

namespace {

constexpr std::size_t kPage = 0x10000;

// The default session of a model, with channel names as the page loggers
// keep them: a five-character prefix before the name.
imagegen::SessionDescription PageSession(int model) {
    auto s = imagegen::DefaultSession(model);
    int n = 1;
    for (auto& c : s.channels) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "CH%02d ", n++);
        c.name = prefix + c.name;
    }
    return s;
}

// A program folder whose configuration database is the shipped one with the
// test's own changes; the logger configuration is loaded from it afresh.
class ConfigProgram {
public:
    explicit ConfigProgram(const std::string& extraSql = std::string()) {
        Free();
        EXPECT_TRUE(testsupport::BuildShippedDatabase(m_program.File("DATABASE/Configs_20800QIR.mdb"),
                                                      "DATABASE/Configs_20800QIR.mdb", {extraSql}));
    }
    ~ConfigProgram() { Free(); }
    std::string Folder() const { return m_program.Path(); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return m_program.Write(name, bytes);
    }

private:
    static void Free() {
        ReleaseConfMemFactory();
        FreeLoggerConfigData();
        FreeSlaveConfigData();
        FreeConfigDb();
    }
    testsupport::TempDir m_program;
    testsupport::ScopedEnv m_env{"FENNO_PROGRAM_FOLDER", m_program.Path().c_str()};
};

std::vector<std::uint8_t> PageFileOf(const imagegen::SessionDescription& s) {
    return imagegen::BuildPageFile(imagegen::BuildLoggerMemory(s));
}

// A run file read back whole by the run-file codec, with the opening's checks.
struct Opened {
    trelvo::RunData run;
    LONG error = -1;
    BOOL ok = FALSE;
};

void OpenRun(Opened& o, const std::string& path) {
    o.error = trelvo::ReadZozFile(path, o.run);
    o.ok = o.error == trelvo::kZozOk;
}

int Build(CQirGestioneKVTSLChild& writer, const std::string& image, const std::string& runPath) {
    writer.SetImageFile(image);
    writer.SetTestTexts("Kart 7", "Lonato", "Mario Rossi", "Morning", "dry");
    writer.SetZozPath(runPath);
    return writer.CreateZozFromImage(12);
}

// Pairs of a page logger's stream, written from the layout for the tests.
struct Pairs {
    std::vector<std::uint8_t> bytes;
    std::uint8_t sum = 0;
    void Pair(std::uint8_t b0, std::uint8_t b1) {
        bytes.push_back(b0);
        bytes.push_back(b1);
        sum = static_cast<std::uint8_t>(sum + b0 + b1);
    }
    void Word(std::uint16_t w) { Pair(static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)); }
    void FrameEnd() {
        const std::uint8_t check = sum;
        Pair(check, 0xD0);
        sum = 0;
    }
    void Event(std::uint8_t kind, std::uint16_t w1, std::uint32_t ms, std::uint8_t run) {
        Pair(kind, 0xD2);
        Word(w1);
        Word(static_cast<std::uint16_t>(ms));
        Word(static_cast<std::uint16_t>(ms >> 16));
        Word(0);
        const std::uint8_t check = sum;
        bytes.push_back(check);
        bytes.push_back(run);
        sum = 0;
    }
};

} // namespace

TEST(KvtConfigPage, OneRuleChoosesTheVariant) {
    BYTE general[200] = {};
    EXPECT_FALSE(KvtConfigHasExpansion(general));
    general[146] = 1;
    EXPECT_TRUE(KvtConfigHasExpansion(general));
    general[174] = 5;
    EXPECT_FALSE(KvtConfigHasExpansion(general));
    general[146] = 2;
    EXPECT_TRUE(KvtConfigHasExpansion(general));

    // The expansion variant's second-page records sit at 0x4000; its general block stays.
    std::vector<BYTE> page(kPage, 0);
    page[146] = 2;
    page[0] = 7;
    page[0x4000] = 'X';
    KvtConfiguration config;
    LoadKvtConfiguration(page.data(), page.size(), config);
    EXPECT_TRUE(config.expansion);
    EXPECT_EQ(config.general[0], 7);
    EXPECT_EQ(config.ExpansionSlots(), 222u);
    ASSERT_NE(config.ExpansionRecord(0), nullptr);
    EXPECT_EQ(config.ExpansionRecord(0)[0], 'X');
}

TEST(KvtRunFile, PageFilesOfEveryModelOpenInTheReader) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram config;
    InitRunBuildingGlobals();
    for (int model : {311, 312, 313, 315, 398, 399}) {
        SCOPED_TRACE(model);
        testsupport::TempDir dir;
        const auto session = PageSession(model);
        const std::string image = dir.Write("OFFXJ3.DAT", PageFileOf(session));
        const std::string runPath = dir.File("Morning.zoz");
        CQirGestioneKVTSLChild writer;
        ASSERT_EQ(Build(writer, image, runPath), 1) << writer.GetLastMessage();
        EXPECT_EQ(writer.GetLapCount(), 5);
        EXPECT_EQ(writer.GetRunCount(), 2);
        EXPECT_EQ(trelvo::ZozText(g_lastTestInfo.testName), "Morning");

        Opened o;
        OpenRun(o, runPath);
        ASSERT_TRUE(o.ok) << "error " << o.error;
        const auto& run = o.run;
        EXPECT_EQ(run.header.loggerModel, 12);
        EXPECT_EQ(trelvo::ZozText(run.header.fileName), "Morning.zoz");
        ASSERT_EQ(run.header.measureCount, 4);
        const char* names[4] = {"RPM", "SPEED", "TEMP", "THROTTLE"};
        std::uint32_t frames = 0;
        for (const auto& r : session.runs)
            for (const auto& lap : r.laps)
                frames += (lap.timeMs + 500) / 1000;
        for (int m = 0; m < 4; ++m) {
            EXPECT_EQ(trelvo::ZozText(run.measures[static_cast<std::size_t>(m)].name), names[m]);
            EXPECT_EQ(run.measures[static_cast<std::size_t>(m)].sampleCount, frames * 10);
        }
        ASSERT_EQ(run.header.lapCount, 5);
        ASSERT_EQ(run.runs.size(), 2u);
        EXPECT_EQ(run.runs[0].runId, 1);
        EXPECT_EQ(run.runs[1].runId, 2);
        EXPECT_GT(run.runs[0].dateTime, 0) << "the run records carry the time of their writing";
        std::size_t i = 0;
        for (const auto& r : session.runs)
            for (const auto& lap : r.laps) {
                SCOPED_TRACE(i);
                EXPECT_EQ(run.laps[i].lapTime, lap.timeMs);
                EXPECT_EQ(run.laps[i].duration, (lap.timeMs + 500) / 1000 * 1000);
                EXPECT_EQ(run.laps[i].runId, r.runId);
                EXPECT_EQ(run.laps[i].number, static_cast<SHORT>(i + 1));
                EXPECT_EQ(run.laps[i].splitMarks[0], lap.splitsMs[0]);
                EXPECT_EQ(run.laps[i].count41, 0) << "no bad frame";
                ++i;
            }
        // Samples: each channel's stretch holds the generator's values in order.
        const WORD* rpm = trelvo::ZozRawWordsOf(run, 0);
        ASSERT_NE(rpm, nullptr);
        EXPECT_EQ(rpm[0], imagegen::SampleAt(session.channels[0], 0));
        EXPECT_EQ(rpm[1], imagegen::SampleAt(session.channels[0], 100));
        const WORD* throttle = trelvo::ZozRawWordsOf(run, 3);
        ASSERT_NE(throttle, nullptr);
        EXPECT_EQ(throttle[5], imagegen::SampleAt(session.channels[3], 500));
        EXPECT_EQ(platform::FileSize(runPath), static_cast<std::int64_t>(run.header.fileLength));
        // The image copy onto the image itself leaves it whole.
        EXPECT_EQ(platform::FileSize(image), static_cast<std::int64_t>(PageFileOf(session).size()));
    }
}

// Whether a model's page file is read is the configuration's answer: a
// LOGGERS row of type 12 gives the model its configuration object, whatever
// the model's number. The parser finds the page file in the program folder.
TEST(KvtRunFile, ModelsWithAConfigurationObjectAreRead) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram config(
        "UPDATE LOGGERS SET MODELLO_LOGGER = 8 WHERE CODE_LOGGER = 398;"
        "DELETE FROM LOGGERS WHERE CODE_LOGGER = 399;"
        "INSERT INTO LOGGERS (ORDINAM_VISU_TAB, GROUP_LOGGER, CODE_LOGGER, ETICHETTA_LOGGER, MODELLO_LOGGER,"
        " FREQ_LOGGER, FREQ_CANALE, TOT_MEMORIA, CANALI_ANA_LOGGER, CANALI_ACQ, SET_ECU, ID_SET_DISPLAY,"
        " ID_SET_ESPANSIONI) VALUES (10, 3, 401, 'LOGGER_401', 12, 5000, 1000, 8, 16, 24, 1, 1, 1);");
    struct Case {
        DWORD model;
        int result;
    };
    for (const Case c : {Case{311, 1}, Case{398, 0}, Case{399, 0}, Case{401, 1}}) {
        SCOPED_TRACE(c.model);
        auto bytes = PageFileOf(PageSession(311));
        platform::le::PutU32(bytes.data(), 0x8000 + 4, c.model);
        testsupport::TempDir dir;
        config.Write("OFFXJ3.DAT", bytes);
        CQirGestioneKVTSLChild writer;
        EXPECT_EQ(writer.GetImageFile(), config.Folder() + "/OFFXJ3.DAT");
        writer.SetZozPath(dir.File("run.zoz"));
        ASSERT_EQ(writer.CreateZozFromImage(12), c.result) << writer.GetLastMessage();
        EXPECT_EQ(platform::PathIsFile(dir.File("run.zoz")), c.result == 1);
        if (c.result != 1) continue;
        EXPECT_EQ(writer.GetLapCount(), 5);
        Opened o;
        OpenRun(o, dir.File("run.zoz"));
        EXPECT_TRUE(o.ok) << o.error;
    }
}

// A data area that opens with its end (no sample) gives one lap and four
// measures without a sample: the reader would refuse that run file, so it is
// not written and the user is told why.
TEST(KvtRunFile, PageFileWithoutSamplesWritesNothing) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram config;
    testsupport::TempDir dir;
    auto bytes = PageFileOf(PageSession(311));
    std::fill(bytes.begin() + kPage, bytes.end(), 0xFF);
    CQirGestioneKVTSLChild writer;
    EXPECT_EQ(Build(writer, dir.Write("OFFXJ3.DAT", bytes), dir.File("run.zoz")), 0);
    EXPECT_EQ(writer.GetLapCount(), 1);
    EXPECT_EQ(writer.GetTotalSamples(), 0u);
    EXPECT_FALSE(platform::PathIsFile(dir.File("run.zoz")));
    EXPECT_FALSE(platform::PathIsFile(dir.File("run.zoz.part")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, RunFileRefusalText(trelvo::kZozNoLaps));
    EXPECT_EQ(writer.GetLastMessage(), boxes.Boxes()[0].text);
}

TEST(KvtRunFile, FailuresAndMessages) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram config;
    testsupport::TempDir dir;
    // No enabled channel: the warning, with its line break, and no run file.
    auto session = PageSession(311);
    auto bytes = PageFileOf(session);
    for (int i = 0; i < 24; ++i)
        bytes[static_cast<std::size_t>(i)] = 0;
    CQirGestioneKVTSLChild none;
    EXPECT_EQ(Build(none, dir.Write("none.DAT", bytes), dir.File("none.zoz")), 0);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_NE(boxes.Boxes().back().text.find("no enabled channels.\nCheck"), std::string::npos);
    EXPECT_FALSE(platform::PathIsFile(dir.File("none.zoz")));

    // Not a page logger, or no image.
    auto other = PageFileOf(session);
    platform::le::PutU32(other.data(), 0x8000 + 4, 320);
    CQirGestioneKVTSLChild wrongModel;
    EXPECT_EQ(Build(wrongModel, dir.Write("m320.DAT", other), dir.File("m.zoz")), 0);
    CQirGestioneKVTSLChild missing;
    EXPECT_EQ(Build(missing, dir.File("missing.DAT"), dir.File("m.zoz")), 0);
    // A configuration page alone: no data page.
    CQirGestioneKVTSLChild noData;
    other = PageFileOf(session);
    other.resize(kPage);
    EXPECT_EQ(Build(noData, dir.Write("short.DAT", other), dir.File("m.zoz")), 0);
    EXPECT_FALSE(platform::PathIsFile(dir.File("m.zoz")));

    // A run file that cannot be created: the error box, no file, no leftover.
    CQirGestioneKVTSLChild noFolder;
    const std::string image = dir.Write("OFFXJ3.DAT", PageFileOf(session));
    EXPECT_EQ(Build(noFolder, image, dir.File("nowhere/run.zoz")), 0);
    EXPECT_EQ(boxes.Boxes().back().text, "Error opening file");

    // A file made at the run file's name while it is written (once its
    // ".part" is there, told first): kept byte for byte, and named.
    CQirGestioneKVTSLChild raced;
    platform::FileIdentity told;
    raced.SetRunFileMadeObserver([&](const platform::FileIdentity& identity) {
        told = identity;
        dir.Write("raced.zoz", "made meanwhile");
        return true;
    });
    EXPECT_EQ(Build(raced, image, dir.File("raced.zoz")), 0);
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("raced.zoz")), "made meanwhile");
    EXPECT_FALSE(platform::PathIsFile(dir.File("raced.zoz.part")));
    EXPECT_NE(told.inode, 0u);
    EXPECT_EQ(boxes.Boxes().back().text, NameInTheWayText(dir.File("raced.zoz")));

    // Refused by whoever records it (no space for the record): nothing written, the full disk told.
    CQirGestioneKVTSLChild unrecorded;
    unrecorded.SetRunFileMadeObserver([](const platform::FileIdentity&) {
        errno = ENOSPC;
        return false;
    });
    EXPECT_EQ(Build(unrecorded, image, dir.File("unrecorded.zoz")), 0);
    EXPECT_TRUE(unrecorded.FoundDiskFull());
    EXPECT_FALSE(platform::PathIsFile(dir.File("unrecorded.zoz")) ||
                 platform::PathIsFile(dir.File("unrecorded.zoz.part")));
    EXPECT_NE(boxes.Boxes().back().text.find("No space left"), std::string::npos) << boxes.Boxes().back().text;
}

// A page file the parser gives up on is never refused in silence: one box
// names the file and says what it lacks, and no run file is written.
TEST(KvtRunFile, RefusedPageFilesSayWhy) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram config;
    testsupport::TempDir dir;
    const auto bytes = PageFileOf(PageSession(311));
    auto model320 = bytes;
    platform::le::PutU32(model320.data(), 0x8000 + 4, 320);
    auto unknownModel = bytes;
    platform::le::PutU32(unknownModel.data(), 0x8000 + 4, 77777);
    const std::vector<std::uint8_t> configOnly(bytes.begin(), bytes.begin() + kPage);
    const std::vector<std::uint8_t> cutConfig(bytes.begin(), bytes.begin() + kPage / 2);
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* image; // null: no file at all
        const char* why;
    } cases[] = {
        {"m320.DAT", &model320, "logger model 320"},
        {"m77777.DAT", &unknownModel, "logger model 77777"},
        {"missing.DAT", nullptr, "could not be opened"},
        {"cut.DAT", &cutConfig, "no whole configuration page"},
        {"config.DAT", &configOnly, "no logger data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = boxes.Boxes().size();
        const std::string image = c.image ? dir.Write(c.name, *c.image) : dir.File(c.name);
        CQirGestioneKVTSLChild writer;
        EXPECT_EQ(Build(writer, image, dir.File("m.zoz")), 0);
        EXPECT_FALSE(platform::PathIsFile(dir.File("m.zoz")));
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        const std::string text = boxes.Boxes().back().text;
        EXPECT_NE(text.find(image), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_EQ(writer.GetLastMessage(), text);
    }
}

// A configuration database one of whose pages is lost (a table the
// channels are described from): no run file is built from half of it. The
// database's opening tells it once, with the error icon, naming the file and
// the damage; a second build tells it again, as its own refusal.
TEST(KvtRunFile, AConfigurationWithAPageLostBuildsNoRunFile) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram config;
    const std::string database = config.Folder() + "/DATABASE/Configs_20800QIR.mdb";
    std::string why;
    ASSERT_TRUE(testsupport::ZeroTableRootPage(database, "FW_SENSORI", &why)) << why;
    testsupport::TempDir dir;
    const std::string image = dir.Write("OFFXJ3.DAT", PageFileOf(PageSession(311)));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::size_t before = boxes.Boxes().size();
        CQirGestioneKVTSLChild writer;
        EXPECT_EQ(Build(writer, image, dir.File("run.zoz")), 0);
        EXPECT_FALSE(platform::PathIsFile(dir.File("run.zoz")));
        EXPECT_EQ(writer.GetRefusal(), PageFileRefusal::ConfigurationUnreadable);
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(
            shown.back().text.rfind("The configuration database " + database + " is missing or damaged", 0),
            0u)
            << shown.back().text;
        EXPECT_NE(shown.back().text.find("The file is damaged: "), std::string::npos) << shown.back().text;
        EXPECT_EQ(writer.GetLastMessage(), shown.back().text);
    }
}

TEST(KvtRunFile, RecoveryKeepsTheImageItWasBuiltFrom) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram config;
    testsupport::TempDir dir;
    const auto recovered = PageFileOf(PageSession(311));
    auto other = PageSession(311);
    other.runs.pop_back();
    const std::string programImage = dir.Write("OFFXJ3.DAT", PageFileOf(other));
    const std::string recovery = dir.Write("recover.dat", recovered);
    CQirGestioneKVTSLChild writer;
    writer.SetRecoveryImage(recovery);
    writer.SetImagePath(dir.File("test.dat"));
    ASSERT_EQ(Build(writer, programImage, dir.File("run.zoz")), 1) << writer.GetLastMessage();
    EXPECT_EQ(writer.GetLapCount(), 5);
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("test.dat")),
              std::string(recovered.begin(), recovered.end()));
}

// Records cut by the edge of a 1 MiB window are completed from the next
// window; a frame whose checksum fails is listed and its samples become zeros.
TEST(KvtRunFile, RecordsCutAtTheWindowEdgeAndBadFrames) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram program;
    const auto session = PageSession(311);
    const auto reference = PageFileOf(session);
    // One channel sampled once a frame (slot 0 only): frames of one sample.
    std::vector<std::uint8_t> config(reference.begin(), reference.begin() + kPage);
    std::fill(config.begin() + 200, config.begin() + 2200, 0xFF);
    config[200] = 0;
    for (int i = 1; i < 24; ++i)
        config[static_cast<std::size_t>(i)] = 0;

    for (std::size_t cut : {2u, 6u, 10u}) {
        SCOPED_TRACE(cut);
        Pairs p;
        // Frames (one sample and its frame end) up to the event, which starts
        // 12 - cut bytes before the window edge: `cut` of its bytes lie in
        // the next window.
        const std::size_t edge = 1048576;
        const std::size_t eventAt = edge - 12 + cut;
        while (p.bytes.size() + 4 <= eventAt) {
            p.Word(static_cast<std::uint16_t>(p.bytes.size() / 4 % 1000));
            p.FrameEnd();
        }
        while (p.bytes.size() < eventAt)
            p.Pair(0, 0xD4);
        p.Event(1, 0x0001, 123456, 3);
        // One more lap: frames, a frame with a wrong checksum, the closing event.
        for (int i = 0; i < 50; ++i) {
            p.Word(5);
            p.FrameEnd();
        }
        p.Word(77);
        p.Pair(static_cast<std::uint8_t>(p.sum + 1), 0xD0);
        p.sum = 0;
        p.Event(1, 0x0002, 51000, 3);
        std::vector<std::uint8_t> stream = p.bytes;
        stream.resize((stream.size() / kPage + 2) * kPage, 0xFF);

        std::vector<std::uint8_t> file = config;
        file.insert(file.end(), stream.begin(), stream.end());
        testsupport::TempDir dir;
        CQirGestioneKVTSLChild writer;
        ASSERT_EQ(Build(writer, dir.Write("OFFXJ3.DAT", file), dir.File("run.zoz")), 1)
            << writer.GetLastMessage();
        ASSERT_EQ(writer.GetLapCount(), 2);
        EXPECT_EQ(writer.GetLap(0).lapTime, 123456u);
        EXPECT_EQ(writer.GetLap(0).number, 1);
        EXPECT_EQ(writer.GetLap(0).runId, 3);
        EXPECT_EQ(writer.GetLap(1).lapTime, 51000u);
        EXPECT_EQ(writer.GetLap(1).count41, 1) << "one bad frame in the second lap";
        EXPECT_EQ(writer.GetBadFrameCount(), 1u);
        EXPECT_EQ(writer.GetRunCount(), 1);
        Opened o;
        OpenRun(o, dir.File("run.zoz"));
        ASSERT_TRUE(o.ok) << o.error;
        const std::size_t samples = o.run.measures[0].sampleCount;
        ASSERT_GT(samples, 51u);
        const WORD* raw = trelvo::ZozRawWordsOf(o.run, 0);
        EXPECT_EQ(raw[samples - 1], 0) << "the bad frame's sample is written as zero";
        EXPECT_EQ(raw[samples - 2], 5);
    }
}

// Structure-aware damage of page files: frame contents with their checksums
// re-sealed, event words, kinds and run ids, sequence table and enable bytes,
// fill runs. The build gives a clean result; a written file reopens and saves.
TEST(KvtRunFile, DamagedPageFilesGiveCleanResults) {
    testsupport::QuietMessageBoxes boxes;
    ConfigProgram config;
    std::mt19937 rng(1214);
    const auto clean = PageFileOf(PageSession(312));
    testsupport::TempDir dir;
    int opened = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        auto f = clean;
        BYTE* data = f.data() + kPage;
        const std::size_t dataSize = f.size() - kPage;
        auto any = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        const int hits = 1 + static_cast<int>(rng() % 5);
        for (int h = 0; h < hits; ++h) {
            const int what = static_cast<int>(rng() % 7);
            if (what == 0) {
                // A pair's tag changed, and the frame's checksum re-sealed.
                std::size_t at = 2 * any(4000);
                data[at + 1] = static_cast<BYTE>(0x90 + any(0x50));
                std::size_t end = at;
                while (end + 2 < dataSize && data[end + 1] != 0xD0)
                    end += 2;
                std::size_t start = at;
                while (start >= 2 && data[start - 1] != 0xD0)
                    start -= 2;
                BYTE sum = 0;
                for (std::size_t i = start; i < end; ++i)
                    sum = static_cast<BYTE>(sum + data[i]);
                if (end + 2 < dataSize) data[end] = sum;
            } else if (what == 1) {
                data[2 * any(4000)] = static_cast<BYTE>(rng()); // a sample or a word
            } else if (what == 2) {
                f[200 + any(2000)] = static_cast<BYTE>(rng()); // the sequence table
            } else if (what == 3) {
                f[any(200)] = static_cast<BYTE>(rng()); // general block
            } else if (what == 4) {
                const std::size_t at = 2 * any(4000);
                std::memset(data + at, 0xFF,
                            std::min<std::size_t>(2 * any(700), dataSize - at)); // a fill run
            } else if (what == 5) {
                f[6144 + any(1440)] = static_cast<BYTE>(rng()); // channel records
            } else {
                f.resize(kPage + 2 * any(dataSize / 2)); // a cut image
            }
        }
        const std::string runPath = dir.File("d.zoz");
        platform::DeleteFile(runPath);
        CQirGestioneKVTSLChild writer;
        const int result = Build(writer, dir.Write("d.DAT", f), runPath);
        EXPECT_FALSE(platform::PathIsFile(runPath + ".part"));
        if (result != 1) {
            EXPECT_FALSE(platform::PathIsFile(runPath));
            continue;
        }
        EXPECT_LE(writer.GetLapCount(), 1023);
        Opened o;
        OpenRun(o, runPath);
        if (!o.ok) {
            EXPECT_GT(o.error, 0);
            continue;
        }
        ++opened;
        EXPECT_EQ(platform::FileSize(runPath), static_cast<std::int64_t>(o.run.header.fileLength));
        LONG error = 0;
        ASSERT_EQ(error = trelvo::WriteZozFile(o.run, 600, runPath), trelvo::kZozOk) << error;
        Opened again;
        OpenRun(again, runPath);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(again.run.header.lapCount, o.run.header.lapCount);
    }
    // The damage reaches the passes and the writer, not only the checks in front.
    EXPECT_GT(opened, 15);
}

// The configuration page the parser writes back is the one the download
// wrote from the logger's configuration memory, byte for byte, over the
// first page of a file (the rest stays) or as a new file; without a
// configuration object nothing is written.
class KvtConfigurationPage : public SimulatedLinkTest {};

TEST_F(KvtConfigurationPage, WrittenAsTheDownloadWritesIt) {
    ConfigProgram config;
    testsupport::TempDir dir;
    for (int model : {311, 313, 398}) {
        SCOPED_TRACE(model);
        Attach(PageSession(model));
        tagZOZ_LOGGERINFO record;
        CloseLoggerDevice();
        ASSERT_NE(CheckUsbDriver(), nullptr);
        ASSERT_EQ(ReadLoggerHeader(record), static_cast<DWORD>(model));
        CConfMemHolder holder;
        holder.SetRecord(record);
        ASSERT_NE(holder.CreateConfig(model, FALSE), nullptr);
        ASSERT_EQ(holder.ReadLoggerConfiguration(FALSE), 1);
        CloseLoggerDevice();
        const std::string downloaded = dir.File("downloaded.DAT");
        {
            CQirGestioneIMDConfPage page;
            ASSERT_EQ(page.Open(downloaded, CFile::modeCreate | CFile::modeReadWrite), 1);
            page.SetSource(holder);
            ASSERT_EQ(page.WritePage(), 1);
            page.Close();
        }
        const std::string expected = testsupport::TempDir::Read(downloaded).substr(0, kPage);
        ASSERT_EQ(expected.size(), kPage);

        CQirGestioneKVTSLChild parser;
        parser.SetImageFile(downloaded);
        ASSERT_EQ(parser.PrepareConfiguration(), 1);
        const std::string tail = "the data pages stay";
        const std::string over = dir.Write("over.DAT", std::string(kPage, '\0') + tail);
        const std::string fresh = dir.File("fresh.DAT");
        platform::DeleteFile(fresh);
        for (const std::string& target : {over, fresh}) {
            parser.SetImageFile(target);
            ASSERT_EQ(parser.WriteConfigurationPage(), 1);
            const std::string written = testsupport::TempDir::Read(target);
            ASSERT_GE(written.size(), kPage);
            EXPECT_TRUE(written.compare(0, kPage, expected) == 0) << target;
            EXPECT_EQ(written.substr(kPage), target == over ? tail : std::string());
        }
    }
    CQirGestioneKVTSLChild unprepared;
    unprepared.SetImageFile(dir.File("none.DAT"));
    EXPECT_EQ(unprepared.WriteConfigurationPage(), 0);
    EXPECT_FALSE(platform::PathIsFile(dir.File("none.DAT")));
}

// A logger whose configuration asks for expansion channels gets the
// expansion variant of the model its configuration names (general offset
// 133), not of its own model; a named model without a configuration object
// leaves the first object in place.
TEST_F(KvtConfigurationPage, TheExpansionVariantIsThatOfTheConfiguredModel) {
    ConfigProgram config;
    ASSERT_EQ(GetLoggerConfigData()->FindLogger(398)->MODELLO_LOGGER, 12);
    ASSERT_EQ(GetLoggerConfigData()->FindLogger(320)->MODELLO_LOGGER, 8);
    struct Case {
        WORD expansionModel;
        BYTE byte146;
        LONG slots;
    } cases[] = {{399, 2, 222}, {320, 2, 64}, {77, 2, 64}, {399, 0, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expansionModel << " " << int{c.byte146});
        auto memory = imagegen::BuildLoggerMemory(PageSession(398));
        platform::le::PutU16(memory.configMemory.data(), 133, c.expansionModel);
        memory.configMemory[146] = c.byte146;
        logger = std::make_shared<simlogger::SimulatedLogger>(memory);
        platform::SimulatedUsbBus::DetachAll();
        platform::SimulatedUsbBus::Attach(logger);
        CloseLoggerDevice();
        tagZOZ_LOGGERINFO record;
        ASSERT_NE(CheckUsbDriver(), nullptr);
        ASSERT_EQ(ReadLoggerHeader(record), 398u);
        CConfMemHolder holder;
        holder.SetRecord(record);
        ASSERT_NE(holder.CreateConfig(398, FALSE), nullptr);
        ASSERT_EQ(holder.ReadLoggerConfiguration(FALSE), 1);
        EXPECT_EQ(holder.GetConfig()->GetSlotCount(), c.slots);
        EXPECT_EQ(holder.GetConfig()->GetExpansionModel(), c.expansionModel);
        CloseLoggerDevice();
    }
}
