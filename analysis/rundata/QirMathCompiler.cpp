/*
 * Compiles a formula string into a byte program. SetFormula stores the text and BuildSymbolTable
 * records the names of run channels and channel definitions. Tokenize then splits the text into
 * m_tokens, resolving each name against the constants, the symbol table and the keyword table, and
 * checks brackets and argument counts. Compile walks m_tokens with the shared cursor m_parse and
 * appends code to m_program in postfix order, with operands before the operator that uses them.
 * Compile reads whatever tokens the last Tokenize left, so Tokenize must run first, and the symbol
 * table must be built before Tokenize.
 */
#include "analysis/rundata/QirMathCompiler.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "analysis/rundata/QirMathRun.h"
#include "platform/ByteOrder.h"

namespace trelvo {

namespace {

// Integer literals above this are rejected. For example, "12345678" parses to 12345678, which
// exceeds 10000000, so Tokenize fails on it.
constexpr LONG kIntegerLimit = 10000000;
// Longer digit runs are never passed to strtol. They keep the out-of-range starting value and are
// rejected, so strtol cannot overflow.
constexpr std::size_t kIntegerDigitsMax = 8;
// Token and symbol indexes are stored as WORD. Only the first 0x10000 entries of each list are
// entered or searched.
constexpr std::size_t kMaxSymbolsPerKind = 0x10000; // indexes are 16-bit

bool IsAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsWhite(unsigned char c) {
    // Space plus the control range from tab to carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Characters a formula may hold.
bool IsFormulaCharacter(unsigned char c) {
    // Bytes of 128 and above pass, so names may hold non-ASCII bytes.
    if (IsAsciiDigit(c) || IsAsciiLetter(c) || c >= 128) return true;
    // strchr also finds the string's own terminator when c is 0, hence the separate c != 0 test.
    return std::strchr("+-*/^(),. _#", c) != nullptr && c != 0;
}

BYTE OperatorCode(unsigned char c) {
    switch (c) {
    case '+':
        return kMathTokAdd;
    case '-':
        return kMathTokSub;
    case '*':
        return kMathTokMul;
    case '/':
        return kMathTokDiv;
    case '^':
        return kMathTokPow;
    default:
        return kMathTokNotFound;
    }
}

BYTE SeparatorCode(unsigned char c) {
    switch (c) {
    // The tokenizer feeds 0 once it is past the end of the text, and that becomes the End token.
    case 0:
        return kMathTokEnd;
    case ',':
        return kMathTokComma;
    case '(':
        return kMathTokOpen;
    case ')':
        return kMathTokClose;
    default:
        return kMathTokNotFound;
    }
}

// Blanks and '.' do not end a name, so "a b" is read as one identifier with an inner blank. Only
// trailing blanks are trimmed later.
bool EndsIdentifier(unsigned char c) {
    return c == 0 || std::strchr("+-*/^(),", c) != nullptr;
}

std::string_view Trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsWhite(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && IsWhite(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

bool IsKeywordCode(BYTE code) {
    return code >= kMathTokFirstKeyword && code <= kMathTokLastKeyword;
}

} // namespace

// --- Symbols ------------------------------------------------------------------

void CQirMathCompiler::BuildSymbolTable(const std::vector<std::string>& runChannels,
                                        const std::vector<tagMATH_CHANNEL>& definitions) {
    // Run channels come first, then definitions. Each entry's index counts within its own list,
    // not within m_symbols.
    m_symbols.clear();
    for (std::size_t i = 0; i < runChannels.size() && i < kMaxSymbolsPerKind; ++i)
        m_symbols.push_back(
            {kMathTokRunChannel, MathFieldText(runChannels[i], kMathSymbolNameMax), static_cast<WORD>(i)});
    for (std::size_t i = 0; i < definitions.size() && i < kMaxSymbolsPerKind; ++i)
        m_symbols.push_back({kMathTokDefinition, MathFieldText(definitions[i].name, kMathSymbolNameMax),
                             static_cast<WORD>(i)});
}

void CQirMathCompiler::BuildSymbolTable(const IQirMathRun& run,
                                        const std::vector<tagMATH_CHANNEL>& definitions) {
    // Names are taken in the run's channel order, so a run channel's symbol index equals its
    // channel number.
    std::vector<std::string> names;
    const int count = run.GetChannelCount();
    for (int i = 0; i < count; ++i)
        names.push_back(run.GetChannelName(i));
    BuildSymbolTable(names, definitions);
}

void CQirMathCompiler::FreeSymbolTable() {
    m_symbols.clear();
}

void CQirMathCompiler::SetFormula(std::string_view text) {
    // The formula ends at the first NUL, as a C string would. A NUL left in place would fail the
    // character check in Tokenize.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    m_formula = MathFieldText(text, kMathFormulaMax);
}

void CQirMathCompiler::FreeTokens() {
    m_tokens.clear();
    m_parse = 0;
}

// --- Tokenizer ----------------------------------------------------------------

void CQirMathCompiler::AppendIdentifier(const std::vector<tagMATH_CONSTANT>& constants, std::size_t first,
                                        std::size_t end) {
    // The name can only start at a letter, '_', '#' or high byte, so only trailing blanks are
    // trimmed. For "ab  +", first=0 and end=4, so the name is "ab" and last=1.
    const std::string_view name = Trimmed(std::string_view(m_formula).substr(first, end - first));
    tagMATH_TOKEN t;
    t.first = static_cast<SHORT>(first);
    t.last = static_cast<SHORT>(first + name.size() - 1);
    t.code = kMathTokUnknown;
    // Constants hide channels, channels hide keywords.
    for (std::size_t i = 0; i < constants.size() && i < kMaxSymbolsPerKind; ++i) {
        if (Trimmed(constants[i].name) == name) {
            // A type other than '0' is read and loaded as a real constant.
            t.code = constants[i].type == '0' ? kMathTokIntConstant : kMathTokRealConstant;
            t.index = static_cast<WORD>(i);
            break;
        }
    }
    // Symbols are searched only when no constant matched.
    if (t.code == kMathTokUnknown) {
        for (const tagMATH_SYMBOL& s : m_symbols) {
            if (Trimmed(s.name) == name) {
                t.code = s.kind;
                t.index = s.index;
                break;
            }
        }
    }
    // The keyword table is tried last, and its parameter count is stored in argc for the later
    // checks.
    if (t.code == kMathTokUnknown) {
        WORD argc = 0;
        const BYTE code = FindKeyword(name, &argc);
        if (code != kMathTokNotFound) {
            t.code = code;
            t.argc = argc;
        }
    }
    // An unresolved name is still stored as kMathTokUnknown. CheckBracketsAndArguments rejects it.
    m_tokens.push_back(t);
}

BOOL CQirMathCompiler::Tokenize(const std::vector<tagMATH_CONSTANT>& constants, LONG* error, LONG* position,
                                LONG* length) {
    // Null out-pointers are redirected to locals so the error writes below need no checks.
    LONG dummyError = 0, dummyPosition = 0, dummyLength = 0;
    if (!error) error = &dummyError;
    if (!position) position = &dummyPosition;
    if (!length) length = &dummyLength;
    *error = kMathOk;
    *position = 0;
    *length = 0;
    m_tokens.clear();
    m_parse = 0;

    const std::string& f = m_formula;
    const std::size_t n = f.size();
    // The whole text is checked before tokenizing. The first bad character is reported by
    // character offset, with length 1.
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsFormulaCharacter(static_cast<unsigned char>(f[i]))) {
            *error = kMathUnknownSymbol;
            *position = static_cast<LONG>(i);
            *length = 1;
            return FALSE;
        }
    }

    try {
        // State 1 is between tokens, 2 is in integer digits, 3 is after a '.', and any other state
        // is inside a name. Past the end c is 0. A pending number or name is finished without
        // consuming it, so state 1 then sees the 0 and emits End.
        int state = 1;
        std::size_t first = 0;
        std::size_t i = 0;
        bool done = false;
        while (!done) {
            const unsigned char c = i < n ? static_cast<unsigned char>(f[i]) : 0;
            switch (state) {
            case 1: {
                BYTE code = OperatorCode(c);
                if (code == kMathTokNotFound) code = SeparatorCode(c);
                if (code != kMathTokNotFound) {
                    tagMATH_TOKEN t;
                    t.code = code;
                    t.first = t.last = static_cast<SHORT>(i);
                    m_tokens.push_back(t);
                    // End is the last token, and its position is the text length.
                    if (code == kMathTokEnd) done = true;
                    ++i;
                } else if (IsAsciiDigit(c)) {
                    state = 2;
                    first = i++;
                } else if (c == '.') {
                    state = 3;
                    first = i++;
                } else if (IsAsciiLetter(c) || c >= 128 || c == '_' || c == '#') {
                    state = 4;
                    first = i++;
                } else {
                    // After the character check, a space is the only byte that can reach this
                    // branch.
                    ++i; // a blank
                }
                break;
            }
            case 2:
                if (IsAsciiDigit(c)) {
                    ++i;
                } else if (c == '.') {
                    state = 3;
                    ++i;
                } else {
                    // Any other character ends the digits without error. "2x" becomes integer 2
                    // followed by name x, and Compile later rejects the x.
                    const std::string text = f.substr(first, i - first);
                    long value = kIntegerLimit + 1;
                    if (text.size() <= kIntegerDigitsMax) value = std::strtol(text.c_str(), nullptr, 10);
                    if (value < -kIntegerLimit || value > kIntegerLimit) {
                        *error = kMathUnknownSymbol;
                        *position = static_cast<LONG>(first);
                        *length = static_cast<LONG>(text.size());
                        m_tokens.clear();
                        return FALSE;
                    }
                    tagMATH_TOKEN t;
                    t.code = kMathTokInteger;
                    t.first = static_cast<SHORT>(first);
                    t.last = static_cast<SHORT>(i - 1);
                    // Stored as the 32-bit two's-complement pattern of the value.
                    t.value = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
                    m_tokens.push_back(t);
                    state = 1;
                }
                break;
            case 3:
                if (IsAsciiDigit(c)) {
                    ++i;
                } else {
                    const std::string text = f.substr(first, i - first);
                    char* end = nullptr;
                    const float value = std::strtof(text.c_str(), &end);
                    // A lone "." holds no digits, so strtof consumes nothing and the token fails
                    // with length 1.
                    if (end == text.c_str()) {
                        *error = kMathUnknownSymbol;
                        *position = static_cast<LONG>(first);
                        *length = static_cast<LONG>(text.size());
                        m_tokens.clear();
                        return FALSE;
                    }
                    tagMATH_TOKEN t;
                    t.code = kMathTokReal;
                    t.first = static_cast<SHORT>(first);
                    t.last = static_cast<SHORT>(i - 1);
                    t.value = FloatBits(value);
                    m_tokens.push_back(t);
                    state = 1;
                }
                break;
            // Names take digits, '.', blanks and letters until an operator, separator or the end.
            default: // identifier
                if (!EndsIdentifier(c)) {
                    ++i;
                } else {
                    // The terminating character is not consumed here; state 1 handles it on the
                    // next pass.
                    AppendIdentifier(constants, first, i);
                    state = 1;
                }
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        m_tokens.clear();
        *error = kMathNoMemory;
        *position = 0;
        return FALSE;
    }
    return CheckBracketsAndArguments(error, position);
}

// Errors here are reported as token indexes, not character offsets as in Tokenize's own errors.
BOOL CQirMathCompiler::CheckBracketsAndArguments(LONG* error, LONG* position) {
    const std::size_t count = m_tokens.size();
    // A name that is only a channel definition cannot be read: definitions are
    // not computed here, so it is as unknown as any other name.
    for (std::size_t k = 0; k < count; ++k) {
        const BYTE code = m_tokens[k].code;
        if (code == kMathTokUnknown || code == kMathTokDefinition) {
            *error = kMathUnknownIdentifier;
            *position = static_cast<LONG>(k);
            return FALSE;
        }
    }
    long depth = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (m_tokens[k].code == kMathTokOpen) ++depth;
        if (m_tokens[k].code == kMathTokClose && --depth < 0) {
            *error = kMathCloseWithoutOpen;
            *position = static_cast<LONG>(k);
            return FALSE;
        }
    }
    if (depth != 0) {
        *error = kMathBracketsMismatch;
        *position = static_cast<LONG>(count - 1);
        return FALSE;
    }
    // For each keyword, the tokens after it are scanned until the bracket opened at level 1
    // closes. Commas at level 1 are counted, and every other token except brackets counts as an
    // element. For f(x,y), this gives commas 1 and elements 2.
    for (std::size_t k = 0; k < count; ++k) {
        if (!IsKeywordCode(m_tokens[k].code)) continue;
        long level = 0;
        unsigned commas = 0, elements = 0;
        for (std::size_t j = k + 1; j < count; ++j) {
            const BYTE code = m_tokens[j].code;
            if (code == kMathTokOpen) {
                ++level;
            } else if (code == kMathTokClose) {
                --level;
            } else if (code == kMathTokComma && level == 1) {
                ++commas;
            } else {
                ++elements;
            }
            // A first token that is not '(' leaves level at 0 and ends the scan after one element.
            // ParseCall then reports the missing bracket.
            if (level == 0) break;
        }
        const unsigned n = m_tokens[k].argc;
        // n parameters need n-1 top-level commas and at least one element. Zero parameters need
        // exactly "()".
        const bool ok = n > 0 ? (commas == n - 1 && elements >= 1) : (commas == 0 && elements == 0);
        if (!ok) {
            *error = kMathWrongParameterCount;
            *position = static_cast<LONG>(k);
            return FALSE;
        }
    }
    *error = kMathOk;
    *position = static_cast<LONG>(count);
    return TRUE;
}

// --- Parser -------------------------------------------------------------------

BYTE CQirMathCompiler::Current() const {
    // Past the last token the cursor reads as End, so the parsers never index beyond m_tokens.
    return m_parse < m_tokens.size() ? m_tokens[m_parse].code : static_cast<BYTE>(kMathTokEnd);
}

bool CQirMathCompiler::Fail(LONG code, std::size_t position) {
    // Callers return at once after Fail, so the innermost failure is the one Compile reports.
    m_error = code;
    m_errorPosition = static_cast<LONG>(position);
    return false;
}

bool CQirMathCompiler::Emit(std::initializer_list<BYTE> bytes) {
    // Nothing is appended when the bytes would pass kProgramCapacity. The failure is reported as
    // kMathNoMemory at position 0.
    if (m_program.size() + bytes.size() > kProgramCapacity) return Fail(kMathNoMemory, 0);
    m_program.insert(m_program.end(), bytes);
    return true;
}

// Four bytes: opcode, kind, then the index little-endian.
bool CQirMathCompiler::EmitWithWord(BYTE opcode, BYTE kind, WORD index) {
    BYTE word[2];
    platform::le::PutU16(word, 0, index);
    return Emit({opcode, kind, word[0], word[1]});
}

// Six bytes: the load opcode, kind (0 integer, 1 real), then the 32-bit value little-endian.
bool CQirMathCompiler::EmitImmediate(BYTE kind, std::uint32_t value) {
    BYTE v[4];
    platform::le::PutU32(v, 0, value);
    return Emit({kMathOpLoadImmediate, kind, v[0], v[1], v[2], v[3]});
}

BOOL CQirMathCompiler::Compile(LONG* error, LONG* position) {
    LONG dummyError = 0, dummyPosition = 0;
    if (!error) error = &dummyError;
    if (!position) position = &dummyPosition;
    m_program.clear();
    m_parse = 0;
    m_error = kMathOk;
    m_errorPosition = 0;
    // A formula of only blanks tokenizes to the single End token, which counts as empty.
    if (m_tokens.size() <= 1) {
        *error = kMathEmptyFormula;
        *position = 0;
        return FALSE;
    }
    bool ok = ParseExpression(false);
    // Whatever follows a complete expression is an error, never dropped.
    if (ok && Current() != kMathTokEnd) ok = Fail(kMathBadElement, m_parse);
    if (!ok) {
        // No partial code survives a failed compile.
        m_program.clear();
        *error = m_error;
        *position = m_errorPosition;
        return FALSE;
    }
    *error = kMathOk;
    *position = static_cast<LONG>(m_tokens.size());
    return TRUE;
}

// An expression is an optional '-', a term, then any number of + or - terms. With single set, only
// one optional negated term is parsed. The loop therefore gives left association: a-b-c emits a b
// sub c sub.
bool CQirMathCompiler::ParseExpression(bool single) {
    bool negate = false;
    if (Current() == kMathTokSub) {
        negate = true;
        Advance();
    }
    if (!ParseTerm(false)) return false;
    // Negation multiplies the whole term by a real -1.0. So -2^2 emits 2 2 pow -1 mul, giving -4.
    if (negate && !(EmitImmediate(1, FloatBits(-1.0f)) && Emit({kMathOpMul}))) return false;
    if (single) return true;
    for (;;) {
        const BYTE code = Current();
        if (code != kMathTokAdd && code != kMathTokSub) return true;
        Advance();
        if (!ParseExpression(true)) return false;
        if (!Emit({code == kMathTokAdd ? kMathOpAdd : kMathOpSub})) return false;
    }
}

// Same pattern for * and /, so a/b/c is (a/b)/c.
bool CQirMathCompiler::ParseTerm(bool single) {
    if (!ParseFactor(false)) return false;
    if (single) return true;
    for (;;) {
        const BYTE code = Current();
        if (code != kMathTokMul && code != kMathTokDiv) return true;
        Advance();
        if (!ParseTerm(true)) return false;
        if (!Emit({code == kMathTokMul ? kMathOpMul : kMathOpDiv})) return false;
    }
}

bool CQirMathCompiler::ParseFactor(bool single) {
    if (!ParsePrimary()) return false;
    if (single) return true;
    // ParseFactor(true) reads one primary only, so a^b^c emits a b pow c pow, which is (a^b)^c.
    while (Current() == kMathTokPow) {
        Advance();
        if (!ParseFactor(true)) return false;
        if (!Emit({kMathOpPow})) return false;
    }
    return true;
}

bool CQirMathCompiler::ParsePrimary() {
    if (m_parse >= m_tokens.size()) return Fail(kMathBadElement, m_parse);
    const tagMATH_TOKEN& t = m_tokens[m_parse];
    switch (t.code) {
    case kMathTokOpen:
        Advance();
        if (!ParseExpression(false)) return false;
        // A parenthesised expression must be followed by ')'. The error position is the token
        // found instead.
        if (Current() != kMathTokClose) return Fail(kMathCloseBracketNeeded, m_parse);
        Advance();
        return true;
    case kMathTokInteger:
    case kMathTokReal: {
        const BYTE kind = t.code == kMathTokInteger ? 0 : 1;
        const std::uint32_t value = t.value;
        Advance();
        return EmitImmediate(kind, value);
    }
    case kMathTokIntConstant:
    case kMathTokRealConstant: {
        const BYTE kind = t.code == kMathTokIntConstant ? 0 : 1;
        const WORD index = t.index;
        Advance();
        return EmitWithWord(kMathOpLoadConstant, kind, index);
    }
    case kMathTokRawChannel:
    case kMathTokRunChannel: {
        // Channel loads always use kind 1.
        const BYTE opcode = t.code == kMathTokRawChannel ? kMathOpLoadRaw : kMathOpLoadInput;
        const WORD index = t.index;
        Advance();
        return EmitWithWord(opcode, 1, index);
    }
    case kMathTokDefinition:
        // Definitions are rejected here too, matching the token check.
        return Fail(kMathUnknownIdentifier, m_parse);
    default:
        if (IsKeywordCode(t.code)) return ParseCall();
        // Operators, commas, ')' and End in operand position land here. For "2*)", the error is at
        // the ')' token.
        return Fail(kMathBadElement, m_parse);
    }
}

// Each argument is a full expression whose code is emitted in order. The call opcode follows,
// carrying the argument count. With zero parameters, the loop is skipped and ')' must follow '('
// at once.
bool CQirMathCompiler::ParseCall() {
    const BYTE code = m_tokens[m_parse].code;
    const WORD n = m_tokens[m_parse].argc;
    Advance();
    if (Current() != kMathTokOpen) return Fail(kMathOpenBracketNeeded, m_parse);
    Advance();
    for (WORD k = 0; k < n; ++k) {
        if (k > 0) {
            if (Current() != kMathTokComma) return Fail(kMathCommaNeeded, m_parse);
            Advance();
        }
        if (!ParseExpression(false)) return false;
    }
    if (Current() != kMathTokClose) return Fail(kMathCloseBracketNeeded, m_parse);
    Advance();
    // The call opcode is the keyword's token code minus kMathKeywordToOpcode.
    return Emit({static_cast<BYTE>(code - kMathKeywordToOpcode), static_cast<BYTE>(n)});
}

// --- Keyword and message lookups ----------------------------------------------

BYTE CQirMathCompiler::FindKeyword(std::string_view name, WORD* paramCount) {
    const tagMATH_KEYWORD* table = MathKeywordTable();
    for (std::size_t i = 0; i < kMathKeywordCount; ++i) {
        // Exact byte comparison, so case matters and no trimming is done here.
        if (name == table[i].name) {
            if (paramCount) *paramCount = table[i].paramCount;
            return table[i].code;
        }
    }
    return kMathTokNotFound;
}

BYTE CQirMathCompiler::GetKeywordText(BYTE code, std::string& text) {
    const tagMATH_KEYWORD* table = MathKeywordTable();
    for (std::size_t i = 0; i < kMathKeywordCount; ++i) {
        if (table[i].code == code) {
            // Returns the code when found, with the text cut to kMathKeywordTextMax characters.
            // Otherwise text is left untouched.
            text = std::string(table[i].text).substr(0, kMathKeywordTextMax);
            return code;
        }
    }
    return kMathTokNotFound;
}

// For a keyword with 3 parameters, "name" becomes "name(,,)". For 0 or 1 parameters it becomes
// "name()". An unknown name leaves the text unchanged.
void CQirMathCompiler::BuildCallTemplate(std::string& text) {
    WORD n = 0;
    if (FindKeyword(text, &n) == kMathTokNotFound) return;
    text += '(';
    for (WORD k = 1; k < n; ++k)
        text += ',';
    text += ')';
}

void CQirMathCompiler::GetMathMessage(LONG code, std::string& text, std::string& key, std::string& section) {
    const tagMATH_MESSAGE& m = MathMessage(code);
    text = m.text;
    key = m.key;
    // Every message shares the one section kMathMessageSection, while text and key come from the
    // entry MathMessage returns for the code.
    section = kMathMessageSection;
}

} // namespace trelvo
