#include "platform/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/ScopedProgramLanguage.h"

using namespace platform;

TEST(Text, FormatHandlesShortAndLongResults) {
    EXPECT_EQ(Format("%02ld.%02ld.%03ld", 1L, 2L, 3L), "01.02.003");
    EXPECT_EQ(Format("%s|%5.2f|%-3d|", "ab", 3.14159, 7), "ab| 3.14|7  |");
    EXPECT_EQ(Format("%s", ""), "");
    // Longer than the internal first-try buffer.
    std::string longText(1000, 'x');
    EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(Text, CaseInsensitiveComparison) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"DATA", "data", 0},
        {"abc", "ABD", -1},
        {"abd", "ABC", 1},
        {"ab", "ABC", -1},
        {"abc", "AB", 1},
        {"", "", 0},
        // Letters fold to lower case, so '_' and '[' sort before every letter.
        {"_", "A", -1},
        {"[", "a", -1},
    };
    for (const Case& c : cases) {
        int r = CompareNoCase(c.a, c.b);
        int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
    }
    // Bytes past ASCII are compared as they are.
    EXPECT_FALSE(EqualsNoCase("\xC3\xA9", "\xC3\x89"));
    EXPECT_TRUE(StartsWithNoCase("-LINGUA 3", "-lingua"));
    EXPECT_FALSE(StartsWithNoCase("-LI", "-lingua"));
    EXPECT_EQ(ToUpperAscii("run.zoz \xC3\xA9"), "RUN.ZOZ \xC3\xA9");
    EXPECT_EQ(ToLowerAscii("RUN.QMC"), "run.qmc");
}

TEST(Text, TruncationNeverSplitsASequence) {
    // "a" + é (2 bytes) + € (3 bytes) + 𝄞 (4 bytes) + "z": bytes 0 | 1-2 | 3-5 | 6-9 | 10.
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9Ez";
    struct Case {
        std::size_t limit;
        std::size_t kept;
    };
    const Case cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 3},   {4, 3},   {5, 3},   {6, 6},
        {7, 6}, {8, 6}, {9, 6}, {10, 10}, {11, 11}, {50, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateUtf8(s, c.limit), s.substr(0, c.kept)) << "limit " << c.limit;
}

TEST(Text, TruncationOfMalformedTextStaysWithinTheLimit) {
    // Stray continuation bytes and a lone lead byte: no sequence to protect,
    // the cut still never goes past the limit.
    const std::string stray = "ab\x80\x80\x80\x80\x80";
    EXPECT_EQ(TruncateUtf8(stray, 4), stray.substr(0, 4));
    const std::string lone = "ab\xE2z";
    EXPECT_EQ(TruncateUtf8(lone, 3), "ab\xE2");
}

TEST(Text, Cp1252RoundTrip) {
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {"\x80", "\xE2\x82\xAC"}, // €
        {"\xE9", "\xC3\xA9"},     // é
        {"\x99", "\xE2\x84\xA2"}, // ™
        {"\x9F", "\xC5\xB8"},     // Ÿ
        {"\x8A", "\xC5\xA0"},     // Š
        {"\xA0", "\xC2\xA0"},     // no-break space
        {"\xFF", "\xC3\xBF"},     // ÿ
        {"\x81", "\xC2\x81"},     // undefined: kept as the C1 control
        {"\x8D\x8F\x90\x9D", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"Pista 1", "Pista 1"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageToUtf8(c.cp1252, CodePage::kWestern), c.utf8);
        EXPECT_EQ(Utf8ToCodePage(c.utf8, CodePage::kWestern), c.cp1252);
    }
    // Every byte value survives the round trip.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(all, CodePage::kWestern), CodePage::kWestern), all);
}

TEST(Text, WesternCodePageReplacesWhatItCannotHold) {
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    const std::vector<Case> cases = {
        {"\xE6\x97\xA5", "?"},         // a CJK character
        {"x\xF0\x9F\x98\x80y", "x?y"}, // one emoji, one '?'
        {"\xC2\x80", "?"},             // U+0080: its byte is taken by €
        {"\xC3", "?"},                 // truncated sequence
        {"\xC0\xAF", "??"},            // overlong '/'
        {"\xED\xA0\x80", "???"},       // surrogate
        {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
        {"\xFF"
         "a",
         "?a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCodePage(c.utf8, CodePage::kWestern), c.cp1252) << c.utf8;
}

// Texts of the language's code page, cut at a character within the byte limit.
TEST(Text, Utf8ToCodePage) {
    struct Case {
        platform::CodePage codePage;
        std::string utf8;
        std::size_t maxBytes;
        std::string bytes;
    };
    const auto jp = platform::CodePage::kJapanese;
    const auto west = platform::CodePage::kWestern;
    const std::vector<Case> cases = {
        {jp, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 255, "\x93\xFA\x96\x7B\x8C\xEA"}, // 日本語
        {jp, "Lap 1 \xEF\xBD\xB1", 255, "Lap 1 \xB1"},             // half-width katakana: one byte
        {jp, "\xE2\x91\xA0\xEF\xBD\x9E", 255, "\x87\x40\x81\x60"}, // ① and ～ of code page 932
        {jp, "Caf\xC3\xA9 \xF0\x9F\x98\x80", 255, "Caf? ?"},       // not in the code page
        {jp, "x\xC3y\xFF", 255, "x?y?"},                           // invalid UTF-8
        {jp, "ab\xE6\x97\xA5\xE6\x9C\xAC", 3, "ab"},               // a character never split
        {jp, "ab\xE6\x97\xA5\xE6\x9C\xAC", 4, "ab\x93\xFA"},
        {jp, std::string(300, 'w'), 255, std::string(255, 'w')},
        {west, "Caf\xC3\xA9 \xE2\x82\xAC", 255, "Caf\xE9 \x80"},
        {west, "\xE6\x97\xA5\xE6\x9C\xAC", 255, "??"},
        {west, "Caf\xC3\xA9", 3, "Caf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Utf8ToCodePage(c.utf8, c.codePage, c.maxBytes), c.bytes) << c.utf8;
}

// Shift-JIS texts read and written back byte for byte, whatever the bytes:
// characters that convert back to the same bytes are read as such, any other
// byte as U+F700 + byte.
TEST(Text, ShiftJisRoundTripKeepsEveryByte) {
    const auto jp = CodePage::kJapanese;
    struct Case {
        std::string bytes;
        std::string utf8; // as read
    };
    const std::vector<Case> cases = {
        {"\x8E\x52\x93\x63\x83\x65\x83\x58\x83\x67",
         "\xE5\xB1\xB1\xE7\x94\xB0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
        {"\xB1", "\xEF\xBD\xB1"},         // half-width katakana
        {"Caf\xE9!", "Caf\xEF\x9F\xA9!"}, // 1252 "Café!": 0xE9 0x21 is no character
        {"\x81", "\xEF\x9E\x81"},         // a lead byte at the end of the field
        {"\x85\x40", "\xEF\x9E\x85@"},    // lead byte of an empty row
        {"\x80\xA0\xFD\xFE\xFF", "\xEF\x9E\x80\xEF\x9E\xA0\xEF\x9F\xBD\xEF\x9F\xBE\xEF\x9F\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageToUtf8(c.bytes, jp), c.utf8) << c.bytes;
        EXPECT_EQ(Utf8ToCodePage(c.utf8, jp), c.bytes) << c.bytes;
    }
    // A character with two codes (NEC and JIS rows of the same sign) keeps
    // the code it was read from.
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8("\x87\x90\x81\xE0", jp), jp), "\x87\x90\x81\xE0");
    // Every byte pair, and the Western sentence of a 1252 file.
    std::string pairs;
    for (int a = 0x80; a < 0x100; ++a)
        for (int b = 1; b < 0x100; ++b)
            pairs += {static_cast<char>(a), static_cast<char>(b), ' '};
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(pairs, jp), jp), pairs);
    const std::string western = "\xC9t\xE9 \x80 \x81\x8D\x8F\x90\x9D \xDF\xE4\xF6\xFC";
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(western, jp), jp), western);
    // A 932 text read under 1252 and written back under 1252 keeps its bytes too.
    const std::string japanese = "\x97\x5C\x91\x49 A \x97\xFB\x8F\x4B\x91\x96\x8D\x73";
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(japanese, CodePage::kWestern), CodePage::kWestern), japanese);
    // The kept-byte characters have no byte under 1252.
    EXPECT_EQ(Utf8ToCodePage("\xEF\x9E\x81", CodePage::kWestern), "?");
}

TEST(Text, CharactersOutsideCodePage) {
    struct Case {
        CodePage codePage;
        std::string utf8;
        std::string outside;
    };
    const auto jp = CodePage::kJapanese;
    const auto west = CodePage::kWestern;
    const std::vector<Case> cases = {
        {west, "J\xC3\xB6rg M\xC3\xBCller \xE2\x82\xAC", ""},
        {west, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81 \xC5\xBA"},     // Łódź: Ł and ź
        {west, "\xC5\x81\xC5\x81x\xC5\x81", "\xC5\x81"},                 // each character once
        {west, "\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xB1\xB1 \xE7\x94\xB0"}, // 山田
        {west, "\xC2\x81", ""},                                          // an undefined byte read from a file
        {jp, "\xE5\xB1\xB1\xE7\x94\xB0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 A", ""},
        {jp, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81 \xC3\xB3 \xC5\xBA"},
        {jp, "run \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // emoji
        {jp, "\xEF\x9E\x81", ""},                         // a byte kept from a file
        {jp, "a\xFF", "\xEF\xBF\xBD"},                    // invalid UTF-8
        {west, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharactersOutsideCodePage(c.utf8, c.codePage), c.outside) << c.utf8;
}

// A typed text is taken only when its bytes read back as typed: each case
// gives what its bytes read back as and the characters refused.
TEST(Text, TypedTextIsTakenOnlyWhenItReadsBackAsTyped) {
    struct Case {
        CodePage codePage;
        std::string typed;
        std::string readBack; // its bytes in the code page, read again
        std::string refused;
    };
    const auto jp = CodePage::kJapanese;
    const auto west = CodePage::kWestern;
    const std::vector<Case> cases = {
        // The nine characters Shift-JIS writes as another one.
        {jp, "\xC2\xA5", "\\", "\xC2\xA5"},                   // ¥ -> '\'
        {jp, "\xE2\x80\xBE", "~", "\xE2\x80\xBE"},            // ‾ -> '~'
        {jp, "\xE3\x80\x9C", "\xEF\xBD\x9E", "\xE3\x80\x9C"}, // 〜 -> ～
        {jp, "\xE2\x88\x92", "\xEF\xBC\x8D", "\xE2\x88\x92"}, // − -> －
        {jp, "\xC2\xA2", "\xEF\xBF\xA0", "\xC2\xA2"},         // ¢ -> ￠
        {jp, "\xC2\xA3", "\xEF\xBF\xA1", "\xC2\xA3"},         // £ -> ￡
        {jp, "\xC2\xAC", "\xEF\xBF\xA2", "\xC2\xAC"},         // ¬ -> ￢
        {jp, "\xE2\x80\x96", "\xE2\x88\xA5", "\xE2\x80\x96"}, // ‖ -> ∥
        {jp, "\xE2\x80\x94", "\xE2\x80\x95", "\xE2\x80\x94"}, // U+2014 -> U+2015
        // Their targets are kept.
        {jp, "\\~\xEF\xBD\x9E\xEF\xBC\x8D\xE2\x80\x95", "\\~\xEF\xBD\x9E\xEF\xBC\x8D\xE2\x80\x95", ""},
        // A kept byte (private use) is refused, alone or where it would merge
        // with the next character: 0x81 'A' reads back as the comma 、.
        {jp, "\xEF\x9E\x81", "\xEF\x9E\x81", "\xEF\x9E\x81"},
        {jp,
         "\xEF\x9E\x81"
         "A",
         "\xE3\x80\x81", "\xEF\x9E\x81"},
        {west, "\xEF\x9E\x81", "?", "\xEF\x9E\x81"},
        {west, "x\xEE\x80\x80", "x?", "\xEE\x80\x80"}, // U+E000, any private use
        // What the code page holds, and what it does not.
        {jp, "\xE5\xB1\xB1\xE7\x94\xB0 A1", "\xE5\xB1\xB1\xE7\x94\xB0 A1", ""},
        {west, "J\xC3\xB6rg \xC2\xA5 \xE2\x82\xAC", "J\xC3\xB6rg \xC2\xA5 \xE2\x82\xAC", ""},
        {west, "Regen in \xC5\x81\xC3\xB3\x64\xC5\xBA", "Regen in ?\xC3\xB3\x64?", "\xC5\x81 \xC5\xBA"},
        {jp, "N\xC3\xBCrburgring", "N?rburgring", "\xC3\xBC"},
        {jp, "a\xFF", "a?", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(c.typed, c.codePage), c.codePage), c.readBack);
        const TypedTextCheck check = CheckTypedText(c.typed, c.codePage);
        EXPECT_EQ(check.refused, c.refused);
        EXPECT_EQ(check.Accepted(), c.refused.empty());
        // Taken means it reads back as typed (a lone kept byte reads back too, and is refused all the same).
        if (check.Accepted()) EXPECT_EQ(c.readBack, c.typed);
    }
}

// The field's capacity counts bytes of the code page: a kanji costs two under
// Shift-JIS, an umlaut one under Windows-1252.
TEST(Text, TypedTextCapacityCountsCodePageBytes) {
    std::string kanji;
    for (int i = 0; i < 19; ++i)
        kanji += "\xE5\xB1\xB1"; // 山, three bytes of UTF-8
    const TypedTextCheck fits = CheckTypedText(kanji, CodePage::kJapanese, 39);
    EXPECT_EQ(fits.bytes, 38u);
    EXPECT_TRUE(fits.Accepted());
    const TypedTextCheck over = CheckTypedText(kanji + "\xE5\xB1\xB1", CodePage::kJapanese, 39);
    EXPECT_TRUE(over.tooLong);
    EXPECT_TRUE(over.refused.empty());
    EXPECT_EQ(CheckTypedText("\xC3\xA4\xC3\xB6\xC3\xBC", CodePage::kWestern, 3).bytes, 3u); // äöü
    EXPECT_TRUE(CheckTypedText("\xC3\xA4\xC3\xB6\xC3\xBC", CodePage::kWestern, 2).tooLong);
    // Cut to the field in whole characters.
    EXPECT_EQ(TruncateToCodePageBytes(kanji + "A", CodePage::kJapanese, 39), kanji + "A");
    EXPECT_EQ(TruncateToCodePageBytes(kanji + "\xE5\xB1\xB1", CodePage::kJapanese, 39), kanji);
    EXPECT_EQ(TruncateToCodePageBytes("\xC3\xA4\xC3\xB6\xC3\xBC", CodePage::kWestern, 2), "\xC3\xA4\xC3\xB6");
}

// The refusal names the text and its characters; a '%' in either stays.
TEST(Text, RefusedCharactersMessage) {
    EXPECT_EQ(RefusedCharactersMessage("\"%s\" no: %s.", "100% \xC2\xA5", CodePage::kJapanese),
              "\"100% \xC2\xA5\" no: \xC2\xA5.");
    EXPECT_EQ(RefusedCharactersMessage("\"%s\" no: %s.", "100% \xC2\xA5", CodePage::kWestern), "");
    EXPECT_EQ(FillPlaceholders("%s-%s-%d", {"a", "%s"}), "a-%s-%d");
}

TEST(Text, CodePageOfLanguage) {
    EXPECT_EQ(CodePageOfLanguage(5), CodePage::kJapanese);
    for (long language : {0L, 1L, 2L, 4L, 6L, 9L, -1L})
        EXPECT_EQ(CodePageOfLanguage(language), CodePage::kWestern) << language;
}

// A typed number is one number in the decimal separator of the program's
// language, or none: never its first part, never a number it merely starts
// with. The language also sets the file code page.
TEST(Text, TypedNumbersFollowTheProgramsLanguage) {
    EXPECT_TRUE(LanguageWritesDecimalComma(3));
    EXPECT_TRUE(LanguageWritesDecimalComma(6));
    for (long language : {1L, 5L, -1L, 10L})
        EXPECT_FALSE(LanguageWritesDecimalComma(language)) << language;

    struct Case {
        const char* typed;
        bool inPointLanguage, inCommaLanguage;
        double value;
    };
    const Case cases[] = {
        {"12.5", true, false, 12.5},    {" 12.5\t", true, false, 12.5}, {"12,5", false, true, 12.5},
        {"-3", true, true, -3},         {"+.5", true, false, 0.5},      {"-0,25", false, true, -0.25},
        {"1.5e3", true, false, 1500},   {"2,5E-1", false, true, 0.25},  {"1,013", false, true, 1.013},
        {"1.013", true, false, 1.013},  {"+,5", false, true, 0.5},      {"1,5e3", false, true, 1500},
        {"12.5 13.5", false, false, 0}, {"12.5-13.5", false, false, 0}, {"1.5e,3", false, false, 0},
        {"1 234,5", false, false, 0},   {"1,2,5", false, false, 0},     {"1..2", false, false, 0},
        {"1.2,5", false, false, 0},     {"1,", false, false, 0},        {"1.", false, false, 0},
        {"abc", false, false, 0},       {"", false, false, 0},          {" ", false, false, 0},
        {"-", false, false, 0},         {"1e", false, false, 0},        {"0x10", false, false, 0},
        {"inf", false, false, 0},       {"nan", false, false, 0},       {"--1", false, false, 0},
        {"12.5abc", false, false, 0},   {"1'000", false, false, 0},     {"1.5e3.2", false, false, 0},
    };
    for (long language : {1L, 3L}) {
        testsupport::ScopedProgramLanguage scope(language);
        const bool comma = language == 3;
        EXPECT_EQ(TypedDecimalSeparator(), comma ? ',' : '.');
        EXPECT_EQ(FileCodePage(), CodePage::kWestern);
        for (const Case& c : cases) {
            const bool accepted = comma ? c.inCommaLanguage : c.inPointLanguage;
            double d = -99;
            float f = -99;
            EXPECT_EQ(ReadTypedNumber(c.typed, d), accepted) << c.typed << " in " << language;
            EXPECT_EQ(ReadTypedNumber(c.typed, f), accepted) << c.typed << " in " << language;
            if (accepted) {
                EXPECT_DOUBLE_EQ(d, c.value) << c.typed;
                EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.typed;
            } else {
                EXPECT_EQ(d, -99) << c.typed << ": nothing stored";
            }
        }
    }
    {
        testsupport::ScopedProgramLanguage japanese(5);
        EXPECT_EQ(FileCodePage(), CodePage::kJapanese);
        double d = 0;
        EXPECT_FALSE(ReadTypedNumber("12,5", d));
    }
    // Single precision as typed (1.2345 is the float nearest it), and beyond
    // the type's range an infinity or a zero for the caller's range check.
    float f = 0;
    ASSERT_TRUE(ReadTypedNumber("1.2345", f));
    EXPECT_EQ(f, 1.2345f);
    ASSERT_TRUE(ReadTypedNumber("-1e39", f));
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
    ASSERT_TRUE(ReadTypedNumber("1e-50", f));
    EXPECT_EQ(f, 0.0f);
    double d = 0;
    ASSERT_TRUE(ReadTypedNumber("0.0000123e999999999999", d));
    EXPECT_EQ(d, std::numeric_limits<double>::infinity());
    ASSERT_TRUE(ReadTypedNumber("123e-99999", d));
    EXPECT_EQ(d, 0.0);
}

// What a number box shows reads back: the language's separator in place of
// every point of the formatted numbers.
TEST(Text, TypedNumbersAreShownInTheLanguagesSeparator) {
    for (long language : {1L, 3L, 5L}) {
        testsupport::ScopedProgramLanguage scope(language);
        const std::string point(1, TypedDecimalSeparator());
        EXPECT_EQ(FormatTypedNumber("%.2f", 55.5), "55" + point + "50") << language;
        EXPECT_EQ(FormatTypedNumber("%g and %g", -459.688, 4000.0), "-459" + point + "688 and 4000");
        EXPECT_EQ(FormatTypedNumber("%d", 270), "270");
        for (double v : {-459.688, 0.001, 1013.25, 99999.999}) {
            double back = 0;
            ASSERT_TRUE(ReadTypedNumber(FormatTypedNumber("%.3f", v), back)) << v << " in " << language;
            EXPECT_DOUBLE_EQ(back, v);
        }
    }
}

// Decimal text read exactly in whole units: no binary fraction on the way,
// a half unit going up, every form ReadTypedNumber takes.
TEST(Text, TypedNumbersReadExactlyInUnits) {
    struct Case {
        const char* typed;
        int decimals;
        long long units;
    };
    const Case cases[] = {
        {"1.0005", 3, 1001},
        {"1.00049999999", 3, 1000},
        {"20000.001", 3, 20000001},
        {"86400.000", 3, 86400000},
        {"86399.9995", 3, 86400000},
        {"1.2345", 3, 1235},
        {"0.0004", 3, 0},
        {"0.0005", 3, 1},
        {"-1.0005", 3, -1000},
        {"-1.00051", 3, -1001},
        {"-3", 3, -3000},
        {"12", 0, 12},
        {"1.5e3", 3, 1500000},
        {"15e-4", 3, 2},
        {"1e-999999999999", 3, 0},
        {"000.5", 0, 1},
        {"  7.25 ", 1, 73},
        {"1e30", 3, LLONG_MAX},
        {"-1e30", 3, -LLONG_MAX},
        {"9223372036854775807", 0, LLONG_MAX},
        {"9223372036854775807.5", 0, LLONG_MAX},
        {"922337203685477580.75", 1, LLONG_MAX},
        {"922337203685477580.74", 1, LLONG_MAX},
        {"0.000000000000000000000000000001e30", 3, 1000},
    };
    for (const Case& c : cases) {
        long long v = -99;
        EXPECT_TRUE(ReadTypedFixedPoint(c.typed, c.decimals, v)) << c.typed;
        EXPECT_EQ(v, c.units) << c.typed;
    }
    for (const char* typed : {"", "abc", "1..2", "1,5", "1.5 2", "1e", "inf"}) {
        long long v = -99;
        EXPECT_FALSE(ReadTypedFixedPoint(typed, 3, v)) << typed;
        EXPECT_EQ(v, -99) << typed;
    }
    testsupport::ScopedProgramLanguage german(3);
    long long v = 0;
    EXPECT_TRUE(ReadTypedFixedPoint("12,5", 3, v));
    EXPECT_EQ(v, 12500);
    EXPECT_FALSE(ReadTypedFixedPoint("1.013", 3, v));
}

TEST(Text, TypedWholeNumbers) {
    testsupport::ScopedProgramLanguage german(3);
    const std::pair<const char*, long long> accepted[] = {
        {"12", 12}, {" -360 ", -360}, {"+7", 7}, {"007", 7}, {"99999999999999999999999", LLONG_MAX},
        {"-99999999999999999999999", -LLONG_MAX}};
    for (const auto& [typed, value] : accepted) {
        long long v = 0;
        EXPECT_TRUE(ReadTypedWholeNumber(typed, v)) << typed;
        EXPECT_EQ(v, value) << typed;
    }
    for (const char* typed : {"12.5", "12,5", "1e3", "1 2", "12x", "", "-", "abc", "1,000"}) {
        long long v = -99;
        EXPECT_FALSE(ReadTypedWholeNumber(typed, v)) << typed;
        EXPECT_EQ(v, -99) << typed;
    }
}

using FileCodePageScope = testsupport::ScopedFileCodePage;

TEST(Text, FixedFieldsInJapanese) {
    FileCodePageScope japanese(CodePage::kJapanese);
    unsigned char field[6];
    // 山田テ is six bytes: only two characters and the terminator fit.
    WriteFixedField(field, sizeof field, "\xE5\xB1\xB1\xE7\x94\xB0\xE3\x83\x86");
    const unsigned char expected[6] = {0x8E, 0x52, 0x93, 0x63, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(field), std::end(field), expected));
    EXPECT_EQ(ReadFixedField(field, sizeof field), "\xE5\xB1\xB1\xE7\x94\xB0");
}

TEST(Text, FixedFields) {
    unsigned char field[8];
    std::fill(std::begin(field), std::end(field), 0xAA);
    WriteFixedField(field, sizeof field, "Caf\xC3\xA9");
    const unsigned char expected[8] = {'C', 'a', 'f', 0xE9, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(field), std::end(field), expected));
    EXPECT_EQ(ReadFixedField(field, sizeof field), "Caf\xC3\xA9");

    // Too long: fieldSize-1 bytes of text and the terminator.
    WriteFixedField(field, sizeof field,
                    "\xE2\x82\xAC"
                    "0123456789");
    const unsigned char cut[8] = {0x80, '0', '1', '2', '3', '4', '5', 0};
    EXPECT_TRUE(std::equal(std::begin(field), std::end(field), cut));

    // A field without terminator is read to its end, and not beyond.
    const unsigned char full[4] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(ReadFixedField(full, sizeof full), "ABCD");
    EXPECT_EQ(ReadFixedField(full, 0), "");

    unsigned char one[1] = {'x'};
    WriteFixedField(one, 1, "abc");
    EXPECT_EQ(one[0], 0);
}

TEST(Text, FixedFieldSurvivesArbitraryBytes) {
    // Fields come from files: any bytes must read back as valid text that
    // writes back into the same bytes, in either code page.
    std::mt19937 rng(1234);
    for (int round = 0; round < 1000; ++round) {
        FileCodePageScope scope(round % 2 ? CodePage::kJapanese : CodePage::kWestern);
        unsigned char field[16];
        for (auto& b : field)
            b = static_cast<unsigned char>(rng() % 256);
        if (round % 3 == 0) field[rng() % sizeof field] = 0; // some with a terminator
        std::string text = ReadFixedField(field, sizeof field);
        ASSERT_LE(text.size(), sizeof field * 3);

        // Written back into the field it came from, every byte stays: a full
        // field without terminator, and the bytes behind a terminator.
        unsigned char same[16];
        std::copy(std::begin(field), std::end(field), same);
        WriteFixedField(same, sizeof same, text);
        ASSERT_TRUE(std::equal(std::begin(field), std::end(field), same)) << "round " << round;

        // Written into a fresh field, a field filled to its end loses its last
        // character for the terminator: one byte, or two for a Shift-JIS one.
        unsigned char again[16] = {};
        WriteFixedField(again, sizeof again, text);
        std::size_t len = 0;
        while (len < sizeof field && field[len] != 0)
            ++len;
        const bool japanese = FileCodePage() == CodePage::kJapanese;
        const std::size_t kept = len < sizeof field ? len : sizeof field - (japanese ? 2 : 1);
        ASSERT_TRUE(std::equal(field, field + kept, again)) << "round " << round;
        ASSERT_EQ(again[sizeof again - 1], 0) << "round " << round;
    }
}

TEST(Text, FixedFieldsInAGivenCodePage) {
    // The code-page forms ignore the file code page: a run read under one
    // language is written in its own code page under another.
    FileCodePageScope japanese(CodePage::kJapanese);
    unsigned char field[8] = {'M', 0xFC, 'l', 'l', 'e', 'r', 0, 0};
    EXPECT_EQ(ReadFixedField(field, sizeof field, CodePage::kWestern), "M\xC3\xBCller");
    WriteFixedField(field, sizeof field, "K\xC3\xB6ln", CodePage::kWestern);
    const unsigned char western[8] = {'K', 0xF6, 'l', 'n', 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(field), std::end(field), western));

    // A changed text replaces the field whole; the same text keeps it.
    unsigned char kanji[4] = {0x91, 0x96, 0x8D, 0x73}; // 走行, no terminator
    EXPECT_EQ(ReadFixedField(kanji, sizeof kanji, CodePage::kJapanese), "\xE8\xB5\xB0\xE8\xA1\x8C");
    WriteFixedField(kanji, sizeof kanji, "\xE8\xB5\xB0\xE8\xA1\x8C", CodePage::kJapanese);
    const unsigned char kept[4] = {0x91, 0x96, 0x8D, 0x73};
    EXPECT_TRUE(std::equal(std::begin(kanji), std::end(kanji), kept));
    WriteFixedField(kanji, sizeof kanji, "\xE8\xB5\xB0", CodePage::kJapanese);
    const unsigned char changed[4] = {0x91, 0x96, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(kanji), std::end(kanji), changed));
}

TEST(Text, TrimSpaces) {
    EXPECT_EQ(TrimSpaces(" \t Pista \t"), "Pista");
    EXPECT_EQ(TrimSpaces("a b"), "a b");
    EXPECT_EQ(TrimSpaces(" \t "), "");
    EXPECT_EQ(TrimSpaces("\nx\n"), "\nx\n");
}
