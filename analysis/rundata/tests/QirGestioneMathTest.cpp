#include "analysis/rundata/QirGestioneMath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/QirMathZozRun.h"
#include "analysis/rundata/tests/QirMathTestSupport.h"
#include "platform/Profile.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/TempDir.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

using namespace trelvo;
using mathtest::Compute;
using mathtest::MakeRun;
using mathtest::Out;

namespace {

// The file's text without carriage returns.
std::string ReadText(const std::string& path) {
    std::string s = testsupport::TempDir::Read(path);
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

bool Exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// A program folder of its own for each test.
struct ProgramFolder {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env{"FENNO_PROGRAM_FOLDER", dir.Path().c_str()};
    std::string Math(const std::string& name) const { return dir.Path() + "/MATHCHANNELS/" + name; }
};

// A math-channel file written by hand, with names and units longer than
// their fields and a gap in the channel sections.
const char* const kHandWrittenFile = "[Main]\r\n"
                                     "File=Qir Math channels file\r\n"
                                     "Version=7\r\n"
                                     "[Math Channel 0]\r\n"
                                     "Name=A name much longer than nineteen\r\n"
                                     "Unit=kilometres per hour\r\n"
                                     "Formula=a * 2\r\n"
                                     "[Math Channel 2]\r\n"
                                     "Name=Not reached\r\n"
                                     "[Math Constant 0]\r\n"
                                     "Type=48\r\n"
                                     "Name=SEVEN\r\n"
                                     "Value=7\r\n"
                                     "[Math Constant 1]\r\n"
                                     "Type=49\r\n"
                                     "Name=HALF_AND_A_NAME_LONGER_THAN_THIRTY_TWO\r\n"
                                     "Value=0.5\r\n"
                                     "[Math Constant 2]\r\n"
                                     "Name=NOTHING\r\n";

// A file in the layout the program writes, with every key.
const char* const kFullFile = "[Main]\n"
                              "File=Qir Math channels file\n"
                              "Version=1\n"
                              "[Math Channel 0]\n"
                              "Name=Sum\n"
                              "Unit=kW\n"
                              "Cat. Sensor=1\n"
                              "Zero=-2.00\n"
                              "Span=2.00\n"
                              "Frequency=2\n"
                              "Filter=3\n"
                              "Formula=(a + b) * K / N\n"
                              "Insert=1\n"
                              "Correct=0\n"
                              "SpdRef=0\n"
                              "Qir=1\n"
                              "[Math Channel 1]\n"
                              "Name=Gear\n"
                              "Formula=gear(a, b, 1, 6) + slip(a, b) + lap_integ(b)\n"
                              "[Math Constant 0]\n"
                              "Type=49\n"
                              "Name=K\n"
                              "Value=1.500000\n"
                              "[Math Constant 1]\n"
                              "Type=48\n"
                              "Name=N\n"
                              "Value=2\n";

// Sets a file's modification time an hour back, as for files written long
// before the program started (the status-change time still moves).
void Age(const std::string& path) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// One opening's preparation of the definitions, as the run opening does it.
void Prepare(CQirGestioneMath& math) {
    math.EnsureDefinitionFiles();
    math.LoadDefinitions();
}

} // namespace

TEST(QirGestioneMath, DefinitionFilesAreReadOncePerChangeInAProcess) {
    ProgramFolder folder;
    const std::string user = folder.Math("Qir_KXMATH_2.QMC");
    const std::string defaults = folder.Math("Qir_KXMATH_DEF.QMC");
    CQirGestioneMath first;
    Prepare(first); // makes both files
    Age(user);
    Age(defaults);
    Prepare(first); // the new stamps: both files read again
    const unsigned long reads = CQirGestioneMath::GetDefinitionFileReads();

    // Later openings, by this object or another one, read nothing.
    CQirGestioneMath second;
    Prepare(first);
    Prepare(second);
    EXPECT_EQ(CQirGestioneMath::GetDefinitionFileReads(), reads);
    ASSERT_EQ(second.GetDefinitions().size(), 12u);
    EXPECT_EQ(second.GetDefinitions()[4].formula, "sqrt((AccLat^2)+(AccLong^2))");
    ASSERT_EQ(second.GetConstants().size(), 19u);
    EXPECT_EQ(second.GetConstants()[18].name, "FTPERSEC");

    // Every change is seen by the next opening: one made outside the program
    // (in place, same size, the old modification time put back), one made
    // through the profile functions, one saved by the program, a damaged
    // default file.
    struct Change {
        const char* what;
        std::function<void()> make;
        const char* firstName;
    };
    const std::vector<Change> changes = {
        {"in place, same size and time",
         [&] {
             std::string text = testsupport::TempDir::Read(user);
             const std::size_t at = text.find("Qir_Max_Speed");
             ASSERT_NE(at, std::string::npos);
             text.replace(at, 13, "Qir_Min_Speed");
             struct stat before {};
             ASSERT_EQ(::stat(user.c_str(), &before), 0);
             std::FILE* f = std::fopen(user.c_str(), "r+b");
             ASSERT_NE(f, nullptr);
             std::fwrite(text.data(), 1, text.size(), f);
             std::fclose(f);
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, user.c_str(), times, 0), 0);
         },
         "Qir_Min_Speed"},
        {"profile write", [&] { ASSERT_TRUE(WritePrivateProfileString("Math Channel 0", "Name", "Mine", user)); },
         "Mine"},
        {"saved by the program",
         [&] {
             first.GetDefinitions()[0].name = "Edited";
             ASSERT_TRUE(first.SaveDefinitions());
         },
         "Edited"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        const unsigned long before = CQirGestioneMath::GetDefinitionFileReads();
        Prepare(second);
        EXPECT_EQ(CQirGestioneMath::GetDefinitionFileReads(), before + 1);
        ASSERT_FALSE(second.GetDefinitions().empty());
        EXPECT_EQ(second.GetDefinitions()[0].name, change.firstName);
        Age(user);
        Prepare(second); // settles the new stamp
    }

    const std::string original = ReadText(defaults);
    folder.dir.Write("MATHCHANNELS/Qir_KXMATH_DEF.QMC", std::string("damaged"));
    Age(defaults);
    Prepare(second);
    EXPECT_EQ(ReadText(defaults), original);

    // A forgotten file is read again, unchanged or not.
    CQirGestioneMath::ForgetDefinitionFiles(user);
    const unsigned long before = CQirGestioneMath::GetDefinitionFileReads();
    Prepare(second);
    EXPECT_GE(CQirGestioneMath::GetDefinitionFileReads(), before + 1);
    EXPECT_EQ(second.GetDefinitions()[0].name, "Edited");
}

TEST(QirGestioneMath, DefinitionFilesAreCreatedOnceAndTheDefaultFileAlwaysRewritten) {
    ProgramFolder folder;
    CQirGestioneMath math;
    EXPECT_EQ(CQirGestioneMath::GetMathChannelPath(), folder.dir.Path() + "/MATHCHANNELS");
    ASSERT_TRUE(math.EnsureDefinitionFiles());
    const std::string user = folder.Math("Qir_KXMATH_2.QMC");
    const std::string defaults = folder.Math("Qir_KXMATH_DEF.QMC");
    ASSERT_TRUE(Exists(user));
    ASSERT_TRUE(Exists(defaults));

    // The layout of one definition and one constant, key by key.
    const std::string text = ReadText(user);
    EXPECT_NE(text.find("[Main]\nFile=Qir Math channels file\nVersion=1\n"), std::string::npos);
    EXPECT_NE(
        text.find("[Math Channel 0]\nName=Qir_Max_Speed\nUnit=\nCat. Sensor=3\nZero=0.00\nSpan=250.00\n"
                  "Frequency=2\nFilter=0\nFormula=max(Speed #1,Speed #2)\nInsert=0\nCorrect=0\nSpdRef=0\n"
                  "Qir=1\n"),
        std::string::npos);
    EXPECT_NE(text.find("[Math Channel 11]\nName=Qir_Time\nUnit=s\n"), std::string::npos);
    EXPECT_NE(text.find("[Math Constant 9]\nType=49\nName=ZEROKELVIN\nValue=-273.160004\n"),
              std::string::npos);
    EXPECT_EQ(text.find("[Math Channel 12]"), std::string::npos);
    EXPECT_EQ(text.find("[Math Constant 19]"), std::string::npos);

    math.LoadDefinitions();
    ASSERT_EQ(math.GetDefinitions().size(), 12u);
    ASSERT_EQ(math.GetConstants().size(), 19u);
    EXPECT_EQ(math.GetDefinitions()[7].formula,
              "Qir_Aeropower + (MASS * (Speed #1 * KMH2MS) * (Linear Acc. * ACCGRAV)) / 1000");
    EXPECT_FLOAT_EQ(math.GetDefinitions()[1].zero, -2.0f);
    EXPECT_EQ(math.GetConstants()[2].name, "KMH2MS");
    EXPECT_FLOAT_EQ(math.GetConstants()[2].Value(), 0.277778f); // "%f" keeps six decimals

    // The user's edits survive; the default file is restored.
    ASSERT_TRUE(WritePrivateProfileString("Math Channel 0", "Name", "Mine", user));
    const std::string original = ReadText(defaults);
    folder.dir.Write("MATHCHANNELS/Qir_KXMATH_DEF.QMC", std::string("damaged"));
    EXPECT_FALSE(math.EnsureDefinitionFiles());
    math.LoadDefinitions();
    ASSERT_EQ(math.GetDefinitions().size(), 12u);
    EXPECT_EQ(math.GetDefinitions()[0].name, "Mine");
    EXPECT_EQ(ReadText(defaults), original);

    // Deleted, it is made again.
    ASSERT_EQ(std::remove(user.c_str()), 0);
    EXPECT_TRUE(math.EnsureDefinitionFiles());
    math.LoadDefinitions();
    EXPECT_EQ(math.GetDefinitions()[0].name, "Qir_Max_Speed");
}

TEST(QirGestioneMath, UserFileIsFoundWhateverItsCase) {
    ProgramFolder folder;
    folder.dir.Write("MATHCHANNELS/qir_kxmath_2.qmc", std::string(kFullFile));
    CQirGestioneMath math;
    EXPECT_FALSE(math.EnsureDefinitionFiles());
    math.LoadDefinitions();
    ASSERT_EQ(math.GetDefinitions().size(), 2u);
    EXPECT_EQ(math.GetDefinitions()[0].name, "Sum");
}

TEST(QirGestioneMath, ReaderKeepsFieldSizesDefaultsAndStopsAtTheFirstGap) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("hand.QMC", std::string(kHandWrittenFile));
    CQirGestioneMath math;
    LONG version = 0;
    ASSERT_TRUE(math.LoadDefinitionsFromFile(path, &version));
    EXPECT_EQ(version, 7);

    ASSERT_EQ(math.GetDefinitions().size(), 1u); // [Math Channel 1] is missing
    const tagMATH_CHANNEL& c = math.GetDefinitions()[0];
    EXPECT_EQ(c.name, "A name much longer "); // 19 bytes
    EXPECT_EQ(c.unit, "kilometre");           // 9 bytes
    EXPECT_EQ(c.formula, "a * 2");
    EXPECT_EQ(c.sensorCategory, 0);
    EXPECT_FLOAT_EQ(c.zero, 0.0f);
    EXPECT_FLOAT_EQ(c.span, 100.0f);
    EXPECT_EQ(c.frequency, 1);
    EXPECT_EQ(c.filter, 0);
    EXPECT_EQ(c.insert, 0);
    EXPECT_EQ(c.makerFlag, 0);

    ASSERT_EQ(math.GetConstants().size(), 3u);
    EXPECT_EQ(math.GetConstants()[0].type, '0');
    EXPECT_EQ(math.GetConstants()[0].integer, 7);
    EXPECT_EQ(math.GetConstants()[1].type, '1');
    EXPECT_FLOAT_EQ(math.GetConstants()[1].real, 0.5f);
    EXPECT_EQ(math.GetConstants()[1].name, "HALF_AND_A_NAME_LONGER_THAN_THIR"); // 32 bytes
    EXPECT_EQ(math.GetConstants()[2].type, '\0'); // no Type: the value is read as a real
    EXPECT_FLOAT_EQ(math.GetConstants()[2].Value(), 0.0f);

    // Names count the bytes of the file code page the run files hold them in
    // (É one byte of Windows-1252, 山 two of Shift-JIS): what fits is kept,
    // the rest is cut at a whole character.
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string e = "\xC3\x89", yama = "\xE5\xB1\xB1";
    const struct {
        platform::CodePage codePage;
        std::string name, kept;
    } names[] = {
        {platform::CodePage::kWestern, times(e, 19), times(e, 19)},
        {platform::CodePage::kWestern, times(e, 25), times(e, 19)},
        {platform::CodePage::kJapanese, times(yama, 9), times(yama, 9)},
        {platform::CodePage::kJapanese, "a" + times(yama, 10), "a" + times(yama, 9)},
    };
    for (const auto& n : names) {
        const testsupport::ScopedFileCodePage codePage(n.codePage);
        const std::string accented = dir.Write("accented.QMC", "[Math Channel 0]\nName=" + n.name + "\n");
        ASSERT_TRUE(math.LoadDefinitionsFromFile(accented));
        EXPECT_EQ(math.GetDefinitions()[0].name, n.kept);
    }

    // A missing file reads as empty lists.
    EXPECT_FALSE(math.LoadDefinitionsFromFile(dir.File("missing.QMC")));
    EXPECT_TRUE(math.GetDefinitions().empty());
    EXPECT_TRUE(math.GetConstants().empty());
}

TEST(QirGestioneMath, SaveReplacesTheWholeFile) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("set.QMC", std::string(kFullFile) + "[Math Channel 2]\nName=Old\n");
    CQirGestioneMath math;
    ASSERT_TRUE(math.LoadDefinitionsFromFile(path));
    ASSERT_EQ(math.GetDefinitions().size(), 3u);
    math.GetDefinitions().pop_back();
    math.GetDefinitions()[1].correct = -4;
    math.GetConstants()[1].integer = -3;
    ASSERT_TRUE(math.SaveDefinitions(path));

    CQirGestioneMath again;
    ASSERT_TRUE(again.LoadDefinitionsFromFile(path));
    ASSERT_EQ(again.GetDefinitions().size(), 2u); // the old third section is gone
    const tagMATH_CHANNEL& sum = again.GetDefinitions()[0];
    EXPECT_EQ(sum.unit, "kW");
    EXPECT_EQ(sum.filter, 3);
    EXPECT_EQ(sum.insert, 1);
    EXPECT_FLOAT_EQ(sum.zero, -2.0f);
    EXPECT_EQ(again.GetDefinitions()[1].correct, -4);
    EXPECT_EQ(again.GetConstants()[1].integer, -3);
    EXPECT_NE(ReadText(path).find("Type=48\nName=N\nValue=-3\n"), std::string::npos);

    int position = -1;
    tagMATH_CHANNEL found;
    ASSERT_TRUE(again.FindFirstInserted(&found, &position));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(found.name, "Sum");
    EXPECT_FALSE(again.FindNextInserted(0, &found, &position));

    // A folder that does not exist: nothing is written, the call says so.
    EXPECT_FALSE(math.SaveDefinitions(dir.File("no/such/folder/set.QMC")));
}

// Texts are kept as written through a save and a reload, also where the
// profile reader would take something off: blanks at either end, enclosing
// quotes, a name of blanks only (which would end the list early).
TEST(QirGestioneMath, TextsKeepTheirBlanksAndQuotesThroughSaveAndReload) {
    testsupport::TempDir dir;
    const std::string path = dir.File("texts.QMC");
    const char* const names[] = {"Speed ", " Lead", "Tab\t", "  ", "\"Quoted\"", "\"", "\"\"", "Plain"};
    CQirGestioneMath math;
    for (const char* name : names) {
        tagMATH_CHANNEL c;
        c.name = name;
        c.unit = std::string(" ") + "kW ";
        c.formula = "a * 2 ";
        math.GetDefinitions().push_back(c);
    }
    math.GetConstants() = {mathtest::RealConstant("K ", 0.5f), mathtest::IntegerConstant("\"N\"", 3)};
    ASSERT_TRUE(math.SaveDefinitions(path));

    CQirGestioneMath again;
    ASSERT_TRUE(again.LoadDefinitionsFromFile(path));
    ASSERT_EQ(again.GetDefinitions().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(again.GetDefinitions()[i].name, names[i]);
        EXPECT_EQ(again.GetDefinitions()[i].unit, " kW ");
        EXPECT_EQ(again.GetDefinitions()[i].formula, "a * 2 ");
    }
    ASSERT_EQ(again.GetConstants().size(), 2u);
    EXPECT_EQ(again.GetConstants()[0].name, "K ");
    EXPECT_EQ(again.GetConstants()[1].name, "\"N\"");
    EXPECT_EQ(again.GetConstants()[1].integer, 3);
}

// The reader ends a list at the first empty name, so a list holding an entry
// without a name would read back shorter: it is never written nor taken in,
// and the file keeps what it held.
TEST(QirGestioneMath, AnEntryWithoutANameIsNeverWrittenNorTakenIn) {
    testsupport::TempDir dir;
    const std::string path = dir.File("set.QMC");
    auto channel = [](const std::string& name) {
        tagMATH_CHANNEL c;
        c.name = name;
        c.formula = "a * 2";
        return c;
    };
    CQirGestioneMath math;
    math.GetDefinitions() = {channel("First"), channel("Second")};
    math.GetConstants() = {mathtest::RealConstant("K", 0.5f), mathtest::RealConstant("L", 2.0f)};
    ASSERT_TRUE(math.SaveDefinitions(path));
    const std::string saved = ReadText(path);

    struct Case {
        const char* what;
        std::vector<tagMATH_CHANNEL> definitions;
        std::vector<tagMATH_CONSTANT> constants;
        int unnamedDefinition;
        int unnamedConstant;
    };
    const Case cases[] = {
        {"empty definition name",
         {channel("First"), channel(""), channel("Third")},
         {mathtest::RealConstant("K", 0.5f)},
         1,
         -1},
        {"definition name starting with NUL",
         {channel("First"), channel(std::string("\0x", 2))},
         {mathtest::RealConstant("K", 0.5f)},
         1,
         -1},
        {"empty constant name",
         {channel("First")},
         {mathtest::RealConstant("K", 0.5f), mathtest::RealConstant("", 1.0f), mathtest::RealConstant("M", 3.0f)},
         -1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQirGestioneMath edited;
        edited.GetDefinitions() = c.definitions;
        edited.GetConstants() = c.constants;
        EXPECT_FALSE(edited.SaveDefinitions(path));
        EXPECT_EQ(ReadText(path), saved);
        CQirGestioneMath again;
        ASSERT_TRUE(again.LoadDefinitionsFromFile(path));
        EXPECT_EQ(again.GetDefinitions().size(), 2u);
        EXPECT_EQ(again.GetConstants().size(), 2u);

        // Copying such a list in is refused and the own list stays.
        CQirGestioneMath target;
        target.GetDefinitions() = {channel("Kept")};
        target.GetConstants() = {mathtest::RealConstant("KEPT", 1.0f)};
        EXPECT_EQ(target.CopyDefinitionsFrom(c.definitions) != FALSE, c.unnamedDefinition < 0);
        EXPECT_EQ(target.CopyConstantsFrom(c.constants) != FALSE, c.unnamedConstant < 0);
        EXPECT_EQ(edited.FindUnnamedDefinition(), c.unnamedDefinition);
        EXPECT_EQ(edited.FindUnnamedConstant(), c.unnamedConstant);
        if (c.unnamedDefinition >= 0) {
            EXPECT_EQ(target.GetDefinitions()[0].name, "Kept");
        }
        if (c.unnamedConstant >= 0) {
            EXPECT_EQ(target.GetConstants()[0].name, "KEPT");
        }
    }

    // Named lists are taken in whole and read back whole.
    CQirGestioneMath copy;
    ASSERT_TRUE(copy.CopyDefinitionsFrom({channel("A"), channel(" "), channel("C")}));
    ASSERT_TRUE(copy.CopyConstantsFrom({mathtest::RealConstant("K", 1.0f)}));
    ASSERT_TRUE(copy.SaveDefinitions(path));
    CQirGestioneMath again;
    ASSERT_TRUE(again.LoadDefinitionsFromFile(path));
    EXPECT_EQ(again.GetDefinitions().size(), 3u);
    EXPECT_EQ(again.GetConstants().size(), 1u);
}

TEST(QirGestioneMath, ComputesChannelsWithTheDefaultSet) {
    ProgramFolder folder;
    CQirGestioneMath math;
    math.EnsureDefinitionFiles();
    math.LoadDefinitions();
    const std::vector<float> s1 = {36, 72, 108, 90}, s2 = {40, 60, 120, 80};
    const std::vector<float> lat = {0.3f, 1.2f, -0.8f, 0}, lon = {0.4f, -0.5f, 0.6f, 1};
    auto run = [&] {
        return MakeRun({"Speed #1", "Speed #2", "AccLat", "AccLong"}, {s1, s2, lat, lon}, 100, 4);
    };
    const std::vector<tagMATH_CHANNEL>& defs = math.GetDefinitions();

    CQirMathRunData r = run();
    ASSERT_EQ(Compute(math, r, defs[0].formula), 1); // max of the two speeds
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Out(r)[i], std::max(s1[i], s2[i]));

    r = run();
    ASSERT_EQ(Compute(math, r, defs[1].formula), 1); // linear acceleration from the speed
    double previous = 0;
    for (int i = 0; i < 4; ++i) {
        const double ms = s1[i] * 0.2777778;
        EXPECT_NEAR(Out(r)[i], (ms - previous) / 0.1 / 9.806, 1e-4);
        previous = ms;
    }

    r = run();
    ASSERT_EQ(Compute(math, r, defs[4].formula), 1); // combined acceleration
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Out(r)[i], std::hypot(lat[i], lon[i]), 1e-6);

    // A formula that names another definition does not compile; the samples stay.
    r = run();
    EXPECT_EQ(Compute(math, r, defs[7].formula), 0);
    LONG position = -1;
    EXPECT_EQ(math.GetLastCompileError(&position), 102);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(Out(r), std::vector<float>(4, -999.0f));
}

// Damaged math-channel files: whatever the damage, the lists keep their field
// sizes and every loaded formula either compiles and runs or is refused.
TEST(QirGestioneMath, DamagedFilesNeverBreakTheLists) {
    testsupport::TempDir dir;
    const std::string fixtures[] = {kHandWrittenFile, kFullFile};
    const char damage[] = {'[', ']', '=', '\n', '\r', '\0', ' ', '#', '(', ')', ',', '-', '9', 'a', '\xFF'};
    std::mt19937 rng(612);
    const std::string path = dir.File("damaged.QMC");
    CQirGestioneMath math;
    int computed = 0;
    for (const std::string& fixture : fixtures) {
        for (int round = 0; round < 150; ++round) {
            std::string bytes = fixture;
            const std::size_t hits = 1 + bytes.size() / 100;
            for (std::size_t h = 0; h < hits; ++h) {
                const std::size_t at = rng() % bytes.size();
                bytes[at] = (rng() % 2) ? damage[rng() % sizeof damage] : static_cast<char>(rng() % 256);
            }
            dir.Write("damaged.QMC", bytes);
            math.LoadDefinitionsFromFile(path);
            for (const tagMATH_CHANNEL& c : math.GetDefinitions()) {
                ASSERT_FALSE(c.name.empty());
                // Bytes of the file code page, as the run files hold them.
                auto bytes = [](const std::string& t) { return platform::Utf8ToCodePage(t, platform::FileCodePage()).size(); };
                ASSERT_LE(bytes(c.name), kMathChannelNameMax);
                ASSERT_LE(bytes(c.unit), kMathChannelUnitMax);
                ASSERT_LE(bytes(c.formula), kMathFormulaMax);
                CQirMathRunData run = MakeRun({"a", "b"}, {{1, 2, 3, 4}, {5, 6, 7, 8}}, 10, 4);
                // A refused formula leaves the samples as they were.
                if (Compute(math, run, c.formula) == 1) {
                    ++computed;
                } else {
                    ASSERT_NE(math.GetLastCompileError(), 0) << c.formula;
                    ASSERT_EQ(Out(run), std::vector<float>(4, -999.0f)) << c.formula;
                }
            }
            for (const tagMATH_CONSTANT& k : math.GetConstants()) {
                ASSERT_FALSE(k.name.empty());
                ASSERT_LE(k.name.size(), kMathConstantNameMax);
            }
        }
    }
    EXPECT_GT(computed, 100); // many rounds still hold formulas that run
}

// The run-data object's measures seen through the adapter.
TEST(QirGestioneMath, ComputesAMathChannelOfARunFile) {
    CQirGestioneTestZOZ zoz;
    trelvo::RunDataTestAccess::Edit(zoz).measures.resize(3);
    zoz.GetMeasureTiming().resize(3);
    SetZozText(trelvo::RunDataTestAccess::Edit(zoz).measures[0].name, "RPM");
    SetZozText(trelvo::RunDataTestAccess::Edit(zoz).measures[1].name, "Speed");
    SetZozText(trelvo::RunDataTestAccess::Edit(zoz).measures[2].name, "Ratio");
    SetZozText(trelvo::RunDataTestAccess::Edit(zoz).measures[2].formula, "RPM / Speed");
    const DWORD counts[] = {8, 4, 8};
    const SHORT periods[] = {10, 20, 10};
    std::size_t offset = 0;
    for (int i = 0; i < 3; ++i) {
        trelvo::RunDataTestAccess::Edit(zoz).measures[i].sampleCount = counts[i];
        zoz.GetMeasureTiming()[i].periodMs = periods[i];
        zoz.GetConvertedOffsets().push_back(offset);
        offset += counts[i];
    }
    // The math channel's stored count runs past the buffer: only what is there is written.
    trelvo::RunDataTestAccess::Edit(zoz).measures[2].sampleCount = 50;
    zoz.GetConvertedBuffer() = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 10, 20,
                       40,   80,   0,    0,    0,    0,    0,    0,    0,  0};
    trelvo::RunDataTestAccess::Edit(zoz).laps.resize(1);
    trelvo::RunDataTestAccess::Edit(zoz).laps[0].duration = 80;

    CQirMathZozRun view(zoz);
    EXPECT_EQ(view.GetSampleCount(2), 8u);
    CQirGestioneMath math;
    ASSERT_EQ(math.ComputeChannel(view, 2), 1);
    const float* ratio = zoz.GetConvertedValues(2);
    // Speed, sampled every 20 ms, is interpolated to the 10 ms samples and
    // holds its last value past its end.
    const float speed[] = {10, 15, 20, 30, 40, 60, 80, 80};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(ratio[i], (1000.0f * (i + 1)) / speed[i]) << i;
}
