/*
 * Tests CTypedIniFile, which keeps typed values in an ini file in the program folder. The tests
 * cover defaults and range limits when reading, the text form of each type when writing, limits on
 * text length, and the shared instance. The fixture points FENNO_PROGRAM_FOLDER at a temporary
 * folder so the file lands there. Each case rewrites the file before reading it, and a single
 * object is reused across cases. Its reads therefore have to follow the file's current content
 * rather than anything left from an earlier read.
 */
#include "analysis/foundations/TypedIniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/support/TempDir.h"

using trelvo::CTypedIniFile;

namespace {

class TypedIniFileTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv env{"FENNO_PROGRAM_FOLDER", dir.Path().c_str()};

    // This is the path that GetFileName of a default-built object is expected to return.
    std::string Ini() const { return dir.File(CTypedIniFile::kLapTimeAnalysisFile); }
};

struct ReadCase {
    const char* what;
    const char* value; // nullptr: key missing
    // Each typed reader is widened to long long, so a single table covers every type, up to the
    // unsigned 32-bit top.
    std::function<long long(const CTypedIniFile&)> read;
    long long expected;
};

} // namespace

TEST_F(TypedIniFileTest, ReadsWithDefaultsAndRanges) {
    // Reading works like strtol: leading blanks and a sign are accepted, the number stops at the
    // first non-digit, and no digits at all means the default. The default is limited too. When
    // the minimum exceeds the maximum, the maximum wins, as the 100/10 case shows.
    const ReadCase cases[] = {
        {"missing key gives the default", nullptr,
         [](const CTypedIniFile& f) { return f.ReadU16("S", "k", 30, 4, 200); }, 30},
        {"a default outside the range comes back limited", nullptr,
         [](const CTypedIniFile& f) { return f.ReadU16("S", "k", 500, 4, 200); }, 200},
        {"below the minimum", "2", [](const CTypedIniFile& f) { return f.ReadU16("S", "k", 30, 4, 200); }, 4},
        {"above the maximum", "500", [](const CTypedIniFile& f) { return f.ReadU16("S", "k", 30, 4, 200); },
         200},
        {"inside the range", "77", [](const CTypedIniFile& f) { return f.ReadU16("S", "k", 30, 4, 200); },
         77},
        {"minimum above maximum gives the maximum", "50",
         [](const CTypedIniFile& f) { return f.ReadU16("S", "k", 30, 100, 10); }, 10},
        {"letters give the default", "abc",
         [](const CTypedIniFile& f) { return f.ReadI32("S", "k", 7, -9, 99); }, 7},
        {"number then letters gives the number", "12abc",
         [](const CTypedIniFile& f) { return f.ReadI32("S", "k", 7, -99, 99); }, 12},
        {"blanks and a sign", "  -5", [](const CTypedIniFile& f) { return f.ReadI32("S", "k", 7, -99, 99); },
         -5},
        // Out of the type's range: held at its limit, not cut to its width.
        {"16-bit 70000", "70000", [](const CTypedIniFile& f) { return f.ReadU16("S", "k", 1, 0, 65535); },
         65535},
        {"unsigned -1", "-1", [](const CTypedIniFile& f) { return f.ReadU16("S", "k", 9, 0, 65535); }, 0},
        {"8-bit 300", "300", [](const CTypedIniFile& f) { return f.ReadU8("S", "k", 1, 0, 255); }, 255},
        {"signed 8-bit -200", "-200", [](const CTypedIniFile& f) { return f.ReadI8("S", "k", 0, -128, 127); },
         -128},
        {"signed 16-bit 40000", "40000",
         [](const CTypedIniFile& f) { return f.ReadI16("S", "k", 0, -32768, 32767); }, 32767},
        {"32-bit beyond range", "99999999999",
         [](const CTypedIniFile& f) { return f.ReadI32("S", "k", 0, -2147483647, 2147483647); }, 2147483647},
        {"unsigned 32-bit top", "4294967295",
         [](const CTypedIniFile& f) { return f.ReadU32("S", "k", 0, 0, 4294967295u); }, 4294967295LL},
        {"number beyond 64 bits", "999999999999999999999999",
         [](const CTypedIniFile& f) { return f.ReadU32("S", "k", 3, 0, 4294967295u); }, 4294967295LL},
    };
    CTypedIniFile ini;
    for (const auto& c : cases) {
        // A section without the key stands for a missing key.
        if (c.value)
            dir.Write(CTypedIniFile::kLapTimeAnalysisFile, std::string("[S]\nk=") + c.value + "\n");
        else
            dir.Write(CTypedIniFile::kLapTimeAnalysisFile, "[Other]\nk=1\n");
        EXPECT_EQ(c.read(ini), c.expected) << c.what;
    }
}

// "1e999" overflows to infinity and is held at 1000. "nan" comes back as the minimum, -1000. "x"
// has no number and gives the default 2. "7abc" stops at the letters and gives 7.
TEST_F(TypedIniFileTest, ReadsFloats) {
    CTypedIniFile ini;
    struct {
        const char* value;
        float expected;
    } cases[] = {{"1.5e2", 150.0f}, {"-3.25", -3.25f}, {"1e999", 1000.0f}, {"-1e999", -1000.0f},
                 {"x", 2.0f},       {"nan", -1000.0f}, {"7abc", 7.0f}};
    for (const auto& c : cases) {
        dir.Write(CTypedIniFile::kLapTimeAnalysisFile, std::string("[S]\nf=") + c.value + "\n");
        EXPECT_EQ(ini.ReadFloat("S", "f", 2.0f, -1000.0f, 1000.0f), c.expected) << c.value;
    }
}

TEST_F(TypedIniFileTest, WritesInTheTypesFormatsAndReadsBack) {
    CTypedIniFile ini;
    EXPECT_EQ(ini.GetFileName(), Ini());
    EXPECT_TRUE(ini.WriteI32("A", "i32", -5));
    EXPECT_TRUE(ini.WriteU16("A", "u16", 65535));
    EXPECT_TRUE(ini.WriteU8("A", "u8", 255));
    EXPECT_TRUE(ini.WriteI8("A", "i8", -128));
    EXPECT_TRUE(ini.WriteI16("A", "i16", -32768));
    EXPECT_TRUE(ini.WriteU32("A", "u32", 4294967295u));
    EXPECT_TRUE(ini.WriteFloat("A", "f", 1.5f));
    // Keys are appended in writing order within one section, and a float is written in exponent
    // form with six decimals.
    EXPECT_EQ(testsupport::TempDir::ReadWithoutCr(Ini()),
              "[A]\ni32=-5\nu16=65535\nu8=255\ni8=-128\ni16=-32768\nu32=4294967295\nf=1.500000e+00\n");

    EXPECT_EQ(ini.ReadI32("a", "I32", 0, -100, 100), -5); // sections and keys without regard to case
    EXPECT_EQ(ini.ReadU16("A", "u16", 0, 0, 65535), 65535);
    EXPECT_EQ(ini.ReadU8("A", "u8", 0, 0, 255), 255);
    EXPECT_EQ(ini.ReadI8("A", "i8", 0, -128, 127), -128);
    EXPECT_EQ(ini.ReadI16("A", "i16", 0, -32768, 32767), -32768);
    EXPECT_EQ(ini.ReadU32("A", "u32", 0, 0, 4294967295u), 4294967295u);
    EXPECT_EQ(ini.ReadFloat("A", "f", 0.0f, -10.0f, 10.0f), 1.5f);

    // Rewriting a key keeps its place.
    EXPECT_TRUE(ini.WriteI32("A", "i32", 12));
    EXPECT_EQ(ini.ReadI32("A", "i32", 0, -100, 100), 12);
}

TEST_F(TypedIniFileTest, TextValuesAreLimited) {
    CTypedIniFile ini;
    EXPECT_EQ(ini.ReadString("T", "missing", "fallback"), "fallback");

    const std::string longText(300, 'x');
    EXPECT_TRUE(ini.WriteString("T", "long", longText));
    EXPECT_EQ(testsupport::TempDir::ReadWithoutCr(Ini()), "[T]\nlong=" + std::string(255, 'x') + "\n");
    // The write keeps 255 bytes, but a read returns at most 254, so the value read back is one
    // byte shorter than what the file holds.
    EXPECT_EQ(ini.ReadString("T", "long", ""), std::string(254, 'x'));

    // A cut never splits a character: 253 ASCII bytes then a two-byte letter.
    const std::string accented = std::string(253, 'a') + "\xC3\xA8" + "b";
    EXPECT_TRUE(ini.WriteString("T", "utf8", accented));
    // The value is 256 bytes long. The read limit of 254 falls inside the two-byte letter at bytes
    // 254 and 255, so the whole letter is dropped and 253 bytes remain.
    EXPECT_EQ(ini.ReadString("T", "utf8", ""), std::string(253, 'a'));
}

TEST_F(TypedIniFileTest, SharedAccessorUsesItsOwnFile) {
    // The release comes first so that an instance left by another test cannot answer for this one.
    CTypedIniFile::ReleaseInstance();
    EXPECT_FALSE(CTypedIniFile::HasInstance());
    CTypedIniFile& shared = CTypedIniFile::Instance();
    EXPECT_EQ(&shared, &CTypedIniFile::Instance());
    // The shared instance uses Filename.ini in the program folder, not the lap time analysis file.
    EXPECT_EQ(shared.GetFileName(), dir.File("Filename.ini"));
    EXPECT_TRUE(CTypedIniFile::HasInstance());
    // Releasing again keeps later tests from receiving an instance tied to this test's temporary
    // folder.
    CTypedIniFile::ReleaseInstance();
    EXPECT_FALSE(CTypedIniFile::HasInstance());
}
