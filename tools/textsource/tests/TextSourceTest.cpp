/*
 * Unit tests of the text-source library, fed in-memory strings with a file name so that messages
 * can be matched. PrintfConversions is checked against a table of texts and the conversions
 * expected in each. The ParseTextSource tests cover row parsing and unescaping, the "file:line: "
 * prefix of each refusal, and the checks for duplicate keys and sort order. The CheckTexts tests
 * combine english with other languages by number and check completeness, absent files, extra keys
 * and the order of conversions, and how the problems of each language are added to set.errors.
 */
#include "tools/textsource/TextSource.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using textsource::CheckTexts;
using textsource::ParseTextSource;
using textsource::PrintfConversions;

// Matches a substring, so each test pins only the part of a message it cares about.
bool AnyContains(const std::vector<std::string>& messages, const std::string& part) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

TEST(PrintfConversions, ListsEveryConversionAsWritten) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // "%%" counts as a conversion, and so does "% d" with its space flag, but a '%' followed by a
    // space and then no conversion letter, a trailing '%', and "%k" give nothing.
    const Case cases[] = {
        {"Run %d", {"%d"}},
        {"Test %s already exists.%s Click YES", {"%s", "%s"}},
        {"%5.2f%% of %-10s", {"%5.2f", "%%", "%-10s"}},
        {"%+d %#x %ld %lld %hhu %zu %I64d %.*f %*d %c %p %Lf", {"%+d", "%#x", "%ld", "%lld", "%hhu", "%zu", "%I64d", "%.*f", "%*d", "%c", "%p", "%Lf"}},
        {"% d", {"% d"}},
        {"0 %", {}},
        {"100 %, done", {}},
        {"50%", {}},
        {"no conversion at all", {}},
        {"%k is not one", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintfConversions(c.text), c.expected) << c.text;
}

TEST(ParseTextSource, ReadsRowsAndUnescapes) {
    // The input begins with a UTF-8 byte order mark and holds a CRLF line and a blank line; three
    // rows are expected, so all three are skipped or stripped.
    const auto parsed = ParseTextSource(
        "\xEF\xBB\xBF"
        "A.mdb\tSEC\tIDOK\t1\tOK\n"
        "A.mdb\tSEC\tMSG\t0\tone\\ntwo\\tthree \\\\ four\r\n"
        "\n"
        "A.mdb\tSEC\tNEG\t-5\t日本語\n",
        "x.tsv");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    ASSERT_EQ(parsed.rows.size(), 3u);
    EXPECT_EQ(parsed.rows[0].key.ToString(), "A.mdb\tSEC\tIDOK\t1");
    EXPECT_EQ(parsed.rows[1].text, "one\ntwo\tthree \\ four");
    EXPECT_EQ(parsed.rows[1].line, 2);
    EXPECT_EQ(parsed.rows[2].key.id, -5);
    EXPECT_EQ(parsed.rows[2].text, "日本語");
    // Escape turns the parsed text back into the escaped form of the source.
    EXPECT_EQ(textsource::Escape(parsed.rows[1].text), "one\\ntwo\\tthree \\\\ four");
}

TEST(ParseTextSource, RefusesEachMalformedLine) {
    struct Case {
        std::string line;
        const char* message;
    };
    // Each case is one line whose message is matched as a substring; every one must give exactly
    // one error and no row.
    const Case cases[] = {
        {"A.mdb\tSEC\tKEY\t0", "expected 5 tab-separated fields, found 4"},
        {"A.mdb\tSEC\tKEY\t0\ttext\textra", "found 6"},
        {"A.mdb\t\tKEY\t0\ttext", "empty database, table or key"},
        {"A.mdb\tSEC\tKEY\tx1\ttext", "is not a 32-bit decimal"},
        {"A.mdb\tSEC\tKEY\t4294967296\ttext", "is not a 32-bit decimal"},
        {"A.mdb\tSEC\tKEY\t0\tquote \\\" here", "unknown escape"},
        {"A.mdb\tSEC\tKEY\t0\ttrailing \\", "unknown escape"},
        {"A.mdb\tSEC\tKEY\t0\tbad \xC3\x28 byte", "not valid UTF-8"},
        {"A.mdb\tSEC\tKEY\t0\toverlong \xC0\xAF", "not valid UTF-8"},
        {"A.mdb\tSEC\tKEY\t0\t", "the text is empty"},
        {"A.mdb\tSEC\tKEY\t0\t" + std::string(256, 'x'), "256 characters"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseTextSource(c.line + "\n", "x.tsv");
        EXPECT_TRUE(parsed.rows.empty()) << c.line;
        ASSERT_EQ(parsed.errors.size(), 1u) << c.line;
        EXPECT_NE(parsed.errors[0].find("x.tsv:1: "), std::string::npos) << parsed.errors[0];
        EXPECT_NE(parsed.errors[0].find(c.message), std::string::npos) << parsed.errors[0];
    }
    // 255 characters of three bytes each fit: the limit counts characters.
    std::string wide;
    for (int i = 0; i < 255; ++i)
        wide += "語";
    EXPECT_TRUE(ParseTextSource("A.mdb\tSEC\tKEY\t0\t" + wide + "\n", "x.tsv").errors.empty());
}

TEST(ParseTextSource, RefusesDuplicatesAndDisorder) {
    const auto parsed = ParseTextSource("A.mdb\tSEC\tB\t0\tb\n"
                                        "A.mdb\tSEC\tB\t0\tagain\n"
                                        "A.mdb\tSEC\tA\t0\ta\n"
                                        "A.mdb\tSEC\tC\t10\tc\n"
                                        "A.mdb\tSEC\tC\t9\tc\n",
                                        "x.tsv");
    EXPECT_TRUE(AnyContains(parsed.errors, "x.tsv:2: the key A.mdb\tSEC\tB\t0 is given twice"));
    EXPECT_TRUE(AnyContains(parsed.errors, "x.tsv:3: out of order"));
    EXPECT_TRUE(AnyContains(parsed.errors, "x.tsv:5: out of order")); // ids compare as numbers
    EXPECT_EQ(parsed.errors.size(), 3u);
}

class CheckTextsTest : public ::testing::Test {
protected:
    // These are language numbers as textsource counts them; the "german.tsv" in messages comes
    // from number 3.
    static constexpr int kItalian = 0;
    static constexpr int kGerman = 3;
    // Two keys in A.mdb and one in B.mdb, in sorted order; FILE_OPENED carries %s and then %d.
    const std::string m_english = "A.mdb\tMSG\tFILE_OPENED\t0\tFile %s was opened %d times.\n"
                                  "A.mdb\tMSG\tSAVE\t0\tSave\n"
                                  "B.mdb\tDLG\tIDOK\t1\tOK\n";
};

TEST_F(CheckTextsTest, CompleteLanguagesAndAbsentOnes) {
    // Italian is left out, so it is neither present nor complete and its column holds empty
    // strings.
    const auto set = CheckTexts({{textsource::kEnglish, m_english},
                                 {kGerman, "A.mdb\tMSG\tFILE_OPENED\t0\tDatei %s wurde %d-mal geöffnet.\n"
                                           "A.mdb\tMSG\tSAVE\t0\tSpeichern\n"
                                           "B.mdb\tDLG\tIDOK\t1\tOK\n"}});
    EXPECT_TRUE(set.Ok());
    EXPECT_TRUE(set.languages[textsource::kEnglish].complete);
    EXPECT_TRUE(set.languages[kGerman].complete);
    EXPECT_FALSE(set.languages[kItalian].present);
    EXPECT_FALSE(set.languages[kItalian].complete);
    ASSERT_EQ(set.rows.size(), 3u);
    const auto& save = set.rows.at({"A.mdb", "MSG", "SAVE", 0});
    EXPECT_EQ(save[textsource::kEnglish], "Save");
    EXPECT_EQ(save[kGerman], "Speichern");
    EXPECT_EQ(save[kItalian], "");
}

TEST_F(CheckTextsTest, AnIncompleteOrWrongLanguageFileFails) {
    // German swaps the two conversions, adds a key english lacks and leaves out B.mdb's IDOK;
    // Italian drops the %d.
    const auto set = CheckTexts({{textsource::kEnglish, m_english},
                                 {kGerman, "A.mdb\tMSG\tFILE_OPENED\t0\tDatei %d-mal geöffnet: %s\n"
                                           "A.mdb\tMSG\tSAVE\t0\tSpeichern\n"
                                           "A.mdb\tMSG\tZZZ_EXTRA\t0\tZu viel\n"},
                                 {kItalian, "A.mdb\tMSG\tFILE_OPENED\t0\tIl file %s è stato aperto\n"
                                            "A.mdb\tMSG\tSAVE\t0\tSalva\n"
                                            "B.mdb\tDLG\tIDOK\t1\tOK\n"}});
    EXPECT_FALSE(set.Ok());
    EXPECT_TRUE(set.languages[textsource::kEnglish].complete);
    const auto& german = set.languages[kGerman].problems;
    EXPECT_FALSE(set.languages[kGerman].complete);
    EXPECT_TRUE(AnyContains(german, "german.tsv:1: printf conversions %d %s differ from English %s %d"));
    EXPECT_TRUE(AnyContains(german, "german.tsv:3: the key A.mdb\tMSG\tZZZ_EXTRA\t0 is not in english.tsv"));
    EXPECT_TRUE(AnyContains(german, "german.tsv: no text for B.mdb\tDLG\tIDOK\t1"));
    EXPECT_EQ(german.size(), 3u);
    const auto& italian = set.languages[kItalian].problems;
    ASSERT_EQ(italian.size(), 1u);
    // Conversions are compared as an ordered list, so a dropped %d fails the same way as a swap.
    EXPECT_NE(italian[0].find("printf conversions %s differ from English %s %d"), std::string::npos);
    // The four errors are the three German problems plus the one Italian problem.
    EXPECT_EQ(set.errors.size(), 4u);
}

TEST_F(CheckTextsTest, AnEmptyTextInALanguageFileIsAMissingText) {
    const auto set = CheckTexts({{textsource::kEnglish, m_english},
                                 {kGerman, "A.mdb\tMSG\tFILE_OPENED\t0\tDatei %s %d\n"
                                           "A.mdb\tMSG\tSAVE\t0\t\n"
                                           "B.mdb\tDLG\tIDOK\t1\tOK\n"}});
    // An empty text is reported twice: as a parse error at its line and as a missing text for its
    // key.
    EXPECT_TRUE(AnyContains(set.languages[kGerman].problems, "german.tsv:2: the text is empty"));
    EXPECT_TRUE(AnyContains(set.languages[kGerman].problems, "no text for A.mdb\tMSG\tSAVE\t0"));
    EXPECT_FALSE(set.languages[kGerman].complete);
}

TEST_F(CheckTextsTest, WithoutEnglishNothingIsChecked) {
    // With no english.tsv there is nothing to compare against, so only the one error is reported
    // and no row is kept.
    const auto set = CheckTexts({{kGerman, "A.mdb\tMSG\tSAVE\t0\tSpeichern\n"}});
    ASSERT_EQ(set.errors.size(), 1u);
    EXPECT_NE(set.errors[0].find("english.tsv: missing"), std::string::npos);
    EXPECT_TRUE(set.rows.empty());
}

} // namespace
