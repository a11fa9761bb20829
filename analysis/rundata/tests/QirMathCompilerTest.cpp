/*
 * Tests the formula compiler, which builds a symbol table from channel names and definitions,
 * tokenizes a formula against constants, then compiles the tokens into a byte program. Cases check
 * the error code and position, the token list or the exact program bytes. For error 100 the
 * position is a byte offset into the formula; for the later parse errors it is a token index. A
 * fuzz test feeds random and mutated formulas and runs every program that compiles through the
 * evaluator on a small run. Static lookups for keywords, call templates and message texts are
 * checked directly.
 */
#include "analysis/rundata/QirMathCompiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/rundata/QirMathEvaluator.h"
#include "analysis/rundata/tests/QirMathTestSupport.h"

using namespace trelvo;

namespace {

// What the compile steps report; both fields start at zero, so a formula that compiles leaves
// error 0.
struct Outcome {
    LONG error = 0;
    LONG position = 0;
};

// Runs the two compile steps the way the math manager does.
Outcome CompileFormula(CQirMathCompiler& c, const std::string& formula,
                       const std::vector<tagMATH_CONSTANT>& constants = {},
                       const std::vector<std::string>& channels = {"a", "b", "c", "d", "e", "Speed #1"},
                       const std::vector<tagMATH_CHANNEL>& definitions = {}) {
    // The symbol table and formula must be set first, since Tokenize resolves names against them.
    // A tokenize failure returns early, so Compile never sees a failed token list, and the
    // reported length is dropped.
    c.BuildSymbolTable(channels, definitions);
    c.SetFormula(formula);
    Outcome o;
    LONG length = 0;
    if (!c.Tokenize(constants, &o.error, &o.position, &length)) return o;
    c.Compile(&o.error, &o.position);
    return o;
}

// Each int is truncated to a BYTE, so expected programs can be written as plain literal lists.
std::vector<BYTE> Bytes(std::initializer_list<int> v) {
    std::vector<BYTE> out;
    for (int b : v)
        out.push_back(static_cast<BYTE>(b));
    return out;
}

// Real tokens keep a float bit pattern in value; memcpy reads it back without a pointer cast.
float TokenReal(const tagMATH_TOKEN& t) {
    float f;
    std::memcpy(&f, &t.value, sizeof f);
    return f;
}

} // namespace

TEST(QirMathCompiler, ErrorsCarryTheirCodeAndPosition) {
    struct Case {
        const char* formula;
        LONG error;
        LONG position;
    };
    // Worked position for "max(a,b": the tokens are max, (, a, comma and b at indices 0 to 4, so 5
    // is the end token. In "a+Speed#1" the unknown name is the third token, index 2.
    const Case cases[] = {
        {"", 110, 0},
        {"    ", 110, 0},
        {"a\tb", 100, 1}, // a tab is not allowed
        {"a+$", 100, 2},
        {"123456789", 100, 0}, // nine digits
        {"20000000", 100, 0},  // above the integer range
        {".", 100, 0},         // a lone full stop
        {"1+.", 100, 2},
        {"xyz+1", 102, 0},     // unknown identifier: a token index
        {"a+Speed#1", 102, 2}, // "Speed#1" is not "Speed #1"
        {"max(a,b", 103, 5},   // the end token
        {"a)", 104, 1},
        {"max(a)", 105, 0},
        {"time", 105, 0},
        {"a+time", 105, 2},
        {"sqrt 4", 102, 0}, // blanks and digits belong to a name
        {"sqrt+4", 106, 1},
        {"(1 a)", 107, 2},
        {"max(a,1 b)", 107, 5},
        {"a+", 108, 2},
        {"a*-b", 108, 2},            // unary minus only leads an expression
        {"gear(a,1 c,d,e)", 109, 5}, // passes the comma count, fails the parse
        // Nothing may follow a complete expression.
        {"1 2", 108, 1},
        {"2.5.1", 108, 1},
        {"(a)(b)", 108, 3},
    };
    for (const Case& c : cases) {
        // A fresh compiler per case, so no tokens or program carry over between formulas.
        CQirMathCompiler compiler;
        const Outcome o = CompileFormula(compiler, c.formula);
        EXPECT_EQ(o.error, c.error) << c.formula;
        EXPECT_EQ(o.position, c.position) << c.formula;
    }
}

TEST(QirMathCompiler, LongIntegerErrorGivesItsLength) {
    CQirMathCompiler c;
    c.BuildSymbolTable(std::vector<std::string>{}, {});
    c.SetFormula("1+123456789");
    LONG error = 0, position = 0, length = 0;
    // For an over-long integer, Tokenize also gives the span of the bad text: it starts at offset
    // 2 and is nine digits long.
    EXPECT_FALSE(c.Tokenize({}, &error, &position, &length));
    EXPECT_EQ(error, 100);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(length, 9);
}

TEST(QirMathCompiler, ANameOnlyAmongTheDefinitionsIsUnknown) {
    tagMATH_CHANNEL def;
    def.name = "Qir_Aeropower";
    CQirMathCompiler c;
    // The name exists only among the definitions, not the run channels, so it is unknown at token
    // index 2, after "1" and "+".
    const Outcome o = CompileFormula(c, "1 + Qir_Aeropower", {}, {"a"}, {def});
    EXPECT_EQ(o.error, 102);
    EXPECT_EQ(o.position, 2);
    // The same name as a run channel compiles to a read of that channel.
    const Outcome ok = CompileFormula(c, "1 + Qir_Aeropower", {}, {"a", "Qir_Aeropower"}, {def});
    EXPECT_EQ(ok.error, 0);
    EXPECT_EQ(c.GetProgram(), Bytes({4, 0, 1, 0, 0, 0, 7, 1, 1, 0, 9}));
}

TEST(QirMathCompiler, EncodesInstructionsLittleEndian) {
    CQirMathCompiler c;
    // With 300 channels, index 258 does not fit in one byte, so the channel operand needs more
    // than one byte.
    std::vector<std::string> channels(300, "x");
    channels[258] = "far";
    const std::vector<tagMATH_CONSTANT> constants = {mathtest::RealConstant("K", 2.0f),
                                                     mathtest::IntegerConstant("N", 5)};
    const Outcome o = CompileFormula(c, "-far * K ^ 2.5 / N + max(10000000, time())", constants, channels);
    ASSERT_EQ(o.error, 0);
    // On success the position ends up equal to the token count, past the last token.
    EXPECT_EQ(o.position, static_cast<LONG>(c.GetTokens().size()));
    // 10000000 = 0x00989680; 2.5f = 0x40200000; -1.0f = 0xBF800000.
    EXPECT_EQ(c.GetProgram(),
              Bytes({7,  1, 2, 1, 5, 1,    0,    0,  4, 1, 0,    0,    0x20, 0x40, 13, 11, 5,  0, 1, 0,
                     12, 4, 1, 0, 0, 0x80, 0xBF, 11, 4, 0, 0x80, 0x96, 0x98, 0,    38, 0,  30, 2, 9}));
}

TEST(QirMathCompiler, IdentifiersTrimAndLookUpConstantsThenChannelsThenKeywords) {
    CQirMathCompiler c;
    // Blanks, full stops and digits belong to an identifier; the ends are trimmed.
    Outcome o = CompileFormula(c, "  Speed #1 ", {}, {"Lateral acc.", "Speed #1"});
    ASSERT_EQ(o.error, 0);
    ASSERT_EQ(c.GetTokens().size(), 2u);
    EXPECT_EQ(c.GetTokens()[0].code, kMathTokRunChannel);
    EXPECT_EQ(c.GetTokens()[0].index, 1);
    EXPECT_EQ(c.GetTokens()[0].first, 2);
    EXPECT_EQ(c.GetTokens()[0].last, 9);

    // A constant hides a channel of the same name; a channel hides a keyword.
    o = CompileFormula(c, "Speed #1 + sqrt", {mathtest::RealConstant("Speed #1", 3.0f)},
                       {"Speed #1", "sqrt"});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(c.GetTokens()[0].code, kMathTokRealConstant);
    EXPECT_EQ(c.GetTokens()[2].code, kMathTokRunChannel);
    EXPECT_EQ(c.GetTokens()[2].index, 1);

    // Lookups are case-sensitive.
    o = CompileFormula(c, "SQRT(4)");
    EXPECT_EQ(o.error, 102);
}

TEST(QirMathCompiler, RealsEndAtASecondFullStop) {
    CQirMathCompiler c;
    // The second full stop starts a new number, giving 2.5 and .1 plus the end token. The second
    // real spans offsets 3 to 4.
    CompileFormula(c, "2.5.1");
    const std::vector<tagMATH_TOKEN>& t = c.GetTokens();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].code, kMathTokReal);
    EXPECT_FLOAT_EQ(TokenReal(t[0]), 2.5f);
    EXPECT_EQ(t[1].code, kMathTokReal);
    EXPECT_FLOAT_EQ(TokenReal(t[1]), 0.1f);
    EXPECT_EQ(t[1].first, 3);
    EXPECT_EQ(t[1].last, 4);
}

TEST(QirMathCompiler, IntegerLimitsAndTime) {
    CQirMathCompiler c;
    // The upper integer limit compiles with either sign. "time" needs its empty parentheses; bare
    // "time" fails with 105 in the error cases.
    EXPECT_EQ(CompileFormula(c, "10000000").error, 0);
    EXPECT_EQ(CompileFormula(c, "-10000000").error, 0);
    EXPECT_EQ(c.GetProgram(), Bytes({4, 0, 0x80, 0x96, 0x98, 0, 4, 1, 0, 0, 0x80, 0xBF, 11}));
    EXPECT_EQ(CompileFormula(c, "time()").error, 0);
    EXPECT_EQ(c.GetProgram(), Bytes({38, 0}));
}

TEST(QirMathCompiler, FormulaIsCutTo255Bytes) {
    CQirMathCompiler c;
    // 253 blanks plus "a+$" makes 256 bytes. The cut to 255 drops the '$', leaving "a+", which
    // fails with 108.
    std::string formula(253, ' ');
    formula += "a+$";                                 // the '$' falls beyond the limit
    EXPECT_EQ(CompileFormula(c, formula).error, 108); // "a+" is what is left
    EXPECT_EQ(c.GetFormula().size(), 255u);
}

TEST(QirMathCompiler, KeywordAndMessageLookups) {
    WORD n = 0;
    // FindKeyword returns the keyword's code and writes its parameter count through n; band_pass
    // takes 3.
    EXPECT_EQ(CQirMathCompiler::FindKeyword("band_pass", &n), 83);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(CQirMathCompiler::FindKeyword("not", &n), 127);
    std::string text = "gear";
    // The name is expanded into a call with one comma per parameter after the first: gear takes
    // four, hence three commas.
    CQirMathCompiler::BuildCallTemplate(text);
    EXPECT_EQ(text, "gear(,,,)");
    EXPECT_EQ(CQirMathCompiler::GetKeywordText(90, text), 90);
    EXPECT_EQ(text, "(RPM,SPEED,minGearN,maxGearN)");
    EXPECT_EQ(CQirMathCompiler::GetKeywordText(87, text), 127);

    std::string key, section;
    // The message lookup fills the text, key and section for an error code; code 42 also gets a
    // key.
    CQirMathCompiler::GetMathMessage(105, text, key, section);
    EXPECT_EQ(key, "ID_MSGAPP_258");
    EXPECT_EQ(text, "Error: the number of parameters of the function is not correct");
    EXPECT_EQ(section, "MSG_TABLE_MATH");
    CQirMathCompiler::GetMathMessage(42, text, key, section);
    EXPECT_EQ(key, "ID_MSGAPP_264");
}

// Random token strings: every outcome is either a clean error with a position
// inside the formula or token list, or a program that leaves exactly one value
// on the stack and runs over a small run.
TEST(QirMathCompiler, FuzzRandomTokenStrings) {
    // Known and unknown names, in-range and over-long numbers, punctuation, a tab and a two-byte
    // non-ASCII sequence, so every tokenizer error path can be hit.
    const std::vector<std::string> vocabulary = {
        "a",         "b",        "Speed #1",  "K",         "N",
        "zz",        "Qdef",     "sqrt",      "max",       "min",
        "gear",      "slip",     "time",      "IF",        "atan2",
        "deriv",     "integ",    "lap_integ", "band_pass", "bike_cornrad",
        "bit_xor",   "1",        "0",         "2.5",       "10000000",
        "123456789", ".",        ".5",        "(",         ")",
        ",",         "+",        "-",         "*",         "/",
        "^",         " ",        "#",         "_",         "\t",
        "$",         "\xC3\xA9", "((",        "))"};
    const std::vector<tagMATH_CONSTANT> constants = {mathtest::RealConstant("K", 2.0f),
                                                     mathtest::IntegerConstant("N", 3)};
    tagMATH_CHANNEL def;
    def.name = "Qdef";
    // A fixed seed makes any failing formula reproducible.
    std::mt19937 rng(20240611);
    CQirMathCompiler c;
    CQirMathEvaluator evaluator;
    int compiled = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string formula;
        // Every tenth round uses raw bytes from 1 to 255, the other even rounds join vocabulary
        // pieces, and odd rounds mutate a well-formed expression.
        if (round % 10 == 0) {
            const std::size_t len = rng() % 40;
            for (std::size_t i = 0; i < len; ++i)
                formula += static_cast<char>(1 + rng() % 255);
        } else if (round % 2 == 0) {
            const std::size_t count = rng() % 30;
            for (std::size_t i = 0; i < count; ++i)
                formula += vocabulary[rng() % vocabulary.size()];
        } else {
            // A well-formed expression, then up to two pieces put in, over or out.
            formula = mathtest::RandomExpression(rng, 0);
            for (unsigned m = rng() % 3; m > 0 && !formula.empty(); --m) {
                const std::size_t at = rng() % formula.size();
                switch (rng() % 3) {
                case 0:
                    formula.insert(at, vocabulary[rng() % vocabulary.size()]);
                    break;
                case 1:
                    formula.erase(at, 1 + rng() % 3);
                    break;
                default:
                    // Overwrites one character with the first character of a random vocabulary
                    // entry.
                    formula[at] = vocabulary[rng() % vocabulary.size()][0];
                    break;
                }
            }
        }
        const Outcome o = CompileFormula(c, formula, constants, {"a", "b", "Speed #1"}, {def});
        if (o.error != 0) {
            const LONG e = o.error;
            // Only codes 100 to 110 may come out, and 101 is never expected.
            ASSERT_TRUE(e >= 100 && e <= 110 && e != 101) << formula << " -> " << e;
            if (e == 100) {
                // A byte offset must lie inside the formula. Error 110 is skipped here because an
                // empty formula has no token to point at.
                ASSERT_LT(o.position, static_cast<LONG>(formula.size())) << formula;
            } else if (e != 110) {
                ASSERT_LT(o.position, static_cast<LONG>(c.GetTokens().size())) << formula;
            }
            continue;
        }
        ++compiled;
        ASSERT_LE(c.GetProgram().size(), CQirMathCompiler::kProgramCapacity);
        // The compiled program must leave exactly one value on the stack.
        ASSERT_EQ(mathtest::StackEffect(c.GetProgram()), 1) << formula;
        CQirMathRunData run =
            mathtest::MakeRun({"a", "b", "Speed #1"}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 10, 3);
        // Every program that compiles must also evaluate with a result of 1 over the three-channel
        // run.
        ASSERT_EQ(evaluator.Evaluate(run, 3, c.GetProgram(), constants), 1) << formula;
    }
    // At least 2000 of the 20000 rounds must compile, so the success checks above are really
    // exercised.
    EXPECT_GT(compiled, 2000); // the generator does reach the parser's success paths
}
