#pragma once
// The compiler of math-channel formulas: character check, tokenizer, bracket
// and argument check, and a recursive-descent parser that emits the byte-code
// of the stack machine (CQirMathEvaluator).
//
// Precedence, loosest first: "+" and "-" (left to right), a leading unary
// "-" of an expression, "*" and "/" (left to right), "^" (left to right).
// Errors are codes of MathErrorCode with a position: a character position for
// 100, 0 for 101 and 110, a token index for 102 to 109.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/rundata/QirMathTables.h"
#include "platform/WinTypes.h"

namespace trelvo {

class IQirMathRun;

class CQirMathCompiler {
public:
    // Room of the program area, in bytes.
    static constexpr std::size_t kProgramCapacity = 2048;

    // Symbols: every run channel (kind 51, index = channel number), then every
    // definition (kind 52, index = position in the list). Names longer than
    // kMathSymbolNameMax bytes are shortened to it.
    void BuildSymbolTable(const std::vector<std::string>& runChannels,
                          const std::vector<tagMATH_CHANNEL>& definitions);
    void BuildSymbolTable(const IQirMathRun& run, const std::vector<tagMATH_CHANNEL>& definitions);
    void FreeSymbolTable();

    // The formula to compile: its bytes up to the first zero, at most kMathFormulaMax.
    void SetFormula(std::string_view text);
    const std::string& GetFormula() const { return m_formula; }

    // Character check, tokens, bracket and argument check. On failure the code
    // and position are set (length: the characters of the faulty text).
    BOOL Tokenize(const std::vector<tagMATH_CONSTANT>& constants, LONG* error, LONG* position, LONG* length);
    // Parses the tokens into the program. On success the code is 0 and the
    // position the token count.
    BOOL Compile(LONG* error, LONG* position);
    void FreeTokens();

    const std::vector<tagMATH_TOKEN>& GetTokens() const { return m_tokens; }
    const std::vector<tagMATH_SYMBOL>& GetSymbols() const { return m_symbols; }
    // The compiled program, exactly its length in bytes.
    const std::vector<BYTE>& GetProgram() const { return m_program; }

    // Keyword code of a name and its parameter count, or 127 (count untouched).
    static BYTE FindKeyword(std::string_view name, WORD* paramCount);
    // The keyword's parameter hint (at most 100 characters); the code, or 127.
    static BYTE GetKeywordText(BYTE code, std::string& text);
    // Appends "(", parameter count - 1 commas and ")" to a keyword name.
    static void BuildCallTemplate(std::string& text);
    // English text, language key and section of a compile result code.
    static void GetMathMessage(LONG code, std::string& text, std::string& key, std::string& section);

private:
    BYTE Current() const;
    void Advance() { ++m_parse; }
    bool Fail(LONG code, std::size_t position);
    bool Emit(std::initializer_list<BYTE> bytes);
    bool EmitWithWord(BYTE opcode, BYTE kind, WORD index);
    bool EmitImmediate(BYTE kind, std::uint32_t value);

    bool ParseExpression(bool single);
    bool ParseTerm(bool single);
    bool ParseFactor(bool single);
    bool ParsePrimary();
    bool ParseCall();

    BOOL CheckBracketsAndArguments(LONG* error, LONG* position);
    void AppendIdentifier(const std::vector<tagMATH_CONSTANT>& constants, std::size_t first, std::size_t end);

    std::string m_formula;
    std::vector<tagMATH_SYMBOL> m_symbols;
    std::vector<tagMATH_TOKEN> m_tokens;
    std::vector<BYTE> m_program;
    std::size_t m_parse = 0;
    LONG m_error = 0;
    LONG m_errorPosition = 0;
};

} // namespace trelvo
