/*
 * Converts and checks text between the program's UTF-8 and the code page that fixed file fields
 * are stored in: Western (Windows-1252, by table) or Japanese (Shift-JIS, through iconv's CP932).
 * It also reads and writes typed numbers with the decimal separator of the program language. Two
 * process-wide atomics hold the state: the program language, and the file code page that
 * SetProgramLanguage derives from it and that the two-argument fixed-field calls use. Conversions
 * decode UTF-8 one sequence at a time with DecodeUtf8 and encode each character with EncodeOne, so
 * byte limits always cut at whole characters.
 */
#include "platform/Text.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <limits>
#include <system_error>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

// Formats into a 256-byte stack buffer first. Only when vsnprintf reports a longer result does it
// format again into a heap buffer of exactly that length plus the NUL. Each pass works on its own
// va_copy because a va_list can be walked only once. A null format or an encoding error from
// vsnprintf gives an empty string. Example: a 300-character result makes needed 300, which is not
// below 256, so a 301-byte vector is filled.
std::string FormatV(const char* fmt, va_list args) {
    if (!fmt) return {};
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (needed < 0) return {};
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    std::vector<char> big(static_cast<std::size_t>(needed) + 1);
    va_copy(copy, args);
    std::vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    return std::string(big.data(), static_cast<std::size_t>(needed));
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = FormatV(fmt, args);
    va_end(args);
    return out;
}

namespace {

// Only the ASCII letters change case; bytes 0x80 and above, and so every UTF-8 sequence, pass
// through unchanged.
unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
unsigned char UpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

} // namespace

// Returns the difference of the first differing lowered bytes, else puts a proper prefix first.
// Examples: "abc" against "ABD" gives 'c' - 'd' = -1, and "ab" against "AbC" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
    // Compared as lower-case unsigned bytes, like _stricmp.
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        int ca = LowerAscii(static_cast<unsigned char>(a[i]));
        int cb = LowerAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// A size difference settles the answer before any byte is compared.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// Compares only the first prefix.size() bytes of text, so an empty prefix matches every text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
    return out;
}

std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the sequence a lead byte announces; 0 for a byte that cannot lead.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 upwards would pass
    // U+10FFFF, so they lead nothing.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

// Cuts s to at most maxBytes without splitting a UTF-8 sequence. Example: "aé" is 61 C3 A9. With
// maxBytes 2 the dropped byte A9 is a continuation, and the lead C3 one step back announces 2
// bytes, more than 1, so cut becomes 1 and "a" is returned. A cut that falls on a lead byte or on
// ASCII needs no change, and a lead that announces nothing (length 0) leaves the cut where it is.
std::string TruncateUtf8(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return std::string(s);
    std::size_t cut = maxBytes;
    // s[cut] is the first byte dropped; when it continues a sequence that starts
    // before the cut, the whole sequence goes.
    if (IsContinuation(static_cast<unsigned char>(s[cut]))) {
        // At most three steps back, as no sequence is longer than four bytes, and never before the
        // start of s.
        for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
            unsigned char c = static_cast<unsigned char>(s[cut - back]);
            if (IsContinuation(c)) continue;
            std::size_t len = SequenceLength(c);
            if (len > back) cut -= back; // the sequence at cut-back runs past the cut
            break;
        }
    }
    return std::string(s.substr(0, cut));
}

namespace {

// Code points of the bytes 0x80..0x9F. The five bytes Windows-1252 leaves
// undefined map to the C1 control with the same value, so they survive a round trip.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Writes one code point in 1 to 4 UTF-8 bytes, chosen by its range. Its callers pass Latin-1 and
// table values, kept-byte code points and U+FFFD. Example: U+00E9 is below 0x800, so it becomes
// 0xC0 | 3 = C3 followed by 0x80 | 0x29 = A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Gives the Windows-1252 byte of a code point, or -1. ASCII and U+00A0..U+00FF map to the byte of
// the same value, so U+00E9 gives 0xE9 at once. Everything else is looked up in the table, whose
// index plus 0x80 is the byte, so a C1 control not listed there has no byte.
int UnicodeToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

// Decodes one well-formed UTF-8 sequence at s[i]; gives its length, or 0 for a
// malformed one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    // s[i] is read before any bounds test, so callers keep i below s.size(); a sequence that runs
    // past the end is refused.
    unsigned char lead = static_cast<unsigned char>(s[i]);
    std::size_t len = SequenceLength(lead);
    if (len == 0 || i + len > s.size()) return 0;
    if (len == 1) {
        cp = lead;
        return 1;
    }
    // The lead keeps only its payload bits: 0x7F >> len masks 5 bits for a two-byte lead, 4 for
    // three and 3 for four, and each continuation then adds 6 bits.
    char32_t value = lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(c)) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    // The smallest value each length may carry; anything below it is an overlong form. Example: E0
    // 80 80 decodes to 0, which is below 0x800, so it is refused with length 0.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMin[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    cp = value;
    return len;
}

} // namespace

namespace {

// Code page of fixed fields that are read and written without an explicit one. It starts Western
// and is changed by SetFileCodePage or SetProgramLanguage.
std::atomic<CodePage> g_fileCodePage{CodePage::kWestern};

// Bytes that are not Shift-JIS characters are kept as U+F700 + byte.
constexpr char32_t kKeptByteBase = 0xF700;

// Bytes that start a two-byte Shift-JIS character; other bytes from 0x80 up are tried as one-byte
// characters.
bool IsShiftJisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// One converter pair for one call; iconv keeps state, so none is shared.
class ShiftJis {
public:
    // Opens both directions at construction. When iconv_open fails it leaves (iconv_t)-1, which
    // Usable detects, and then every Decode and Encode gives empty text, so callers fall back to
    // kept bytes or '?'.
    ShiftJis() : m_decode(::iconv_open("UTF-8", "CP932")), m_encode(::iconv_open("CP932", "UTF-8")) {}
    ~ShiftJis() {
        if (Usable(m_decode)) ::iconv_close(m_decode);
        if (Usable(m_encode)) ::iconv_close(m_encode);
    }
    ShiftJis(const ShiftJis&) = delete;
    ShiftJis& operator=(const ShiftJis&) = delete;

    // The UTF-8 of the character in these bytes, empty when they are not one.
    std::string Decode(std::string_view bytes) { return Convert(m_decode, bytes); }
    // The Shift-JIS bytes of one character given as UTF-8, empty when it has none.
    std::string Encode(std::string_view utf8) { return Convert(m_encode, utf8); }

private:
    static bool Usable(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }
    // Converts a single character. A conversion error, input left over, or output longer than the
    // 16-byte buffer all give empty text.
    static std::string Convert(iconv_t cd, std::string_view in) {
        if (!Usable(cd) || in.empty()) return {};
        char buffer[16];
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Runs on a converter just reset to its initial state, so nothing left from an earlier
        // failed call carries into this one.
        if (::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return {};
        return std::string(buffer, sizeof buffer - outLeft);
    }

    iconv_t m_decode;
    iconv_t m_encode;
};

// The bytes of one character in the code page, empty when it has none.
std::string EncodeOne(char32_t cp, std::string_view utf8, CodePage codePage, ShiftJis* shiftJis) {
    // ASCII is the same byte in both code pages. In Japanese, code points U+F780..U+F7FF are bytes
    // that CodePageToUtf8 kept, and they go back as that byte. Anything else needs the iconv
    // converter, and without one it has no bytes.
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    if (codePage != CodePage::kJapanese) {
        const int b = UnicodeToCp1252(cp);
        return b < 0 ? std::string() : std::string(1, static_cast<char>(b));
    }
    if (cp >= kKeptByteBase + 0x80 && cp <= kKeptByteBase + 0xFF)
        return std::string(1, static_cast<char>(cp - kKeptByteBase));
    return shiftJis ? shiftJis->Encode(utf8) : std::string();
}

} // namespace

// Language index 5 is the only one stored in Shift-JIS; every other index, including an
// out-of-range one, uses Western.
CodePage CodePageOfLanguage(long languageIndex) {
    return languageIndex == 5 ? CodePage::kJapanese : CodePage::kWestern;
}

void SetFileCodePage(CodePage codePage) {
    g_fileCodePage.store(codePage);
}

CodePage FileCodePage() {
    return g_fileCodePage.load();
}

// Decodes code-page bytes to UTF-8 and never fails. Western maps each byte alone: below 0x80
// unchanged, 0x80..0x9F through the table, and 0xA0..0xFF as the code point of the same value.
// Japanese opens a converter for this call and walks the bytes; bytes that form no character come
// out as U+F700 + byte, which EncodeOne turns back into the same byte.
std::string CodePageToUtf8(std::string_view bytes, CodePage codePage) {
    std::string out;
    out.reserve(bytes.size());
    if (codePage != CodePage::kJapanese) {
        for (char ch : bytes) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c < 0x80)
                out.push_back(ch);
            else
                AppendUtf8(out, c < 0xA0 ? kCp1252High[c - 0x80] : char32_t{c});
        }
        return out;
    }
    ShiftJis shiftJis;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // A character counts only when it converts back to the same bytes
        // (some characters have two codes); anything else is kept byte by byte.
        const std::size_t len = IsShiftJisLead(c) && i + 1 < bytes.size() ? 2 : 1;
        // A lead byte takes the next byte with it when there is one; a lone trailing lead or a
        // non-lead byte is tried alone. When a pair fails, only its first byte is kept, and the
        // second is tried again as the start of the next character.
        const std::string_view sequence = bytes.substr(i, len);
        const std::string utf8 = shiftJis.Decode(sequence);
        if (!utf8.empty() && shiftJis.Encode(utf8) == sequence) {
            out += utf8;
            i += len;
        } else {
            AppendUtf8(out, kKeptByteBase + c);
            ++i;
        }
    }
    return out;
}

// Encodes UTF-8 into the code page within maxBytes, stopping before the first character whose
// bytes would not fit, so the result never ends in half a character. Example: Japanese text of two
// double-byte characters with maxBytes 3 keeps the first 2 bytes and stops, because 2 + 2 > 3.
std::string Utf8ToCodePage(std::string_view utf8, CodePage codePage, std::size_t maxBytes) {
    std::string out;
    out.reserve(utf8.size() < maxBytes ? utf8.size() : maxBytes);
    std::unique_ptr<ShiftJis> shiftJis;
    if (codePage == CodePage::kJapanese) shiftJis = std::make_unique<ShiftJis>();
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        std::string encoded =
            len == 0 ? std::string() : EncodeOne(cp, utf8.substr(i, len), codePage, shiftJis.get());
        if (encoded.empty()) encoded = "?"; // one '?' per character or malformed byte
        // Character by character, so one that does not fit whole is left out.
        if (out.size() + encoded.size() > maxBytes) break;
        out += encoded;
        i += len ? len : 1;
    }
    return out;
}

// Lists the characters of utf8 that EncodeOne cannot encode, each once, in order of first
// appearance and separated by spaces; malformed bytes appear once as U+FFFD. Unlike
// CheckTypedText, it does not check that the encoded bytes read back the same. The result is empty
// when every character encodes.
std::string CharactersOutsideCodePage(std::string_view utf8, CodePage codePage) {
    std::unique_ptr<ShiftJis> shiftJis;
    if (codePage == CodePage::kJapanese) shiftJis = std::make_unique<ShiftJis>();
    std::vector<std::string> found;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        std::string character;
        if (len == 0)
            AppendUtf8(character, 0xFFFD);
        else if (EncodeOne(cp, utf8.substr(i, len), codePage, shiftJis.get()).empty())
            character = std::string(utf8.substr(i, len));
        if (!character.empty() && std::find(found.begin(), found.end(), character) == found.end())
            found.push_back(std::move(character));
        i += len ? len : 1;
    }
    std::string out;
    for (const std::string& character : found)
        out += (out.empty() ? "" : " ") + character;
    return out;
}

std::string ReadFixedField(const unsigned char* field, std::size_t fieldSize) {
    return ReadFixedField(field, fieldSize, FileCodePage());
}

void WriteFixedField(unsigned char* field, std::size_t fieldSize, std::string_view utf8) {
    WriteFixedField(field, fieldSize, utf8, FileCodePage());
}

// Strips only spaces and tabs from both ends; an all-blank text gives an empty string.
std::string TrimSpaces(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

namespace {

// The Unicode private-use area, which holds the U+F700 + byte code points of kept Shift-JIS bytes.
bool IsPrivateUse(char32_t cp) {
    return cp >= 0xE000 && cp <= 0xF8FF;
}

} // namespace

// Checks typed text against the code page. A character is refused when it is malformed (listed
// once as U+FFFD), lies in the private-use area, has no bytes, or has bytes that decode to a
// different character. Each refused character is listed once, in order, separated by spaces. bytes
// counts the code-page bytes the text takes, one '?' for each character without bytes, and tooLong
// compares that count with maxBytes.
TypedTextCheck CheckTypedText(std::string_view utf8, CodePage codePage, std::size_t maxBytes) {
    TypedTextCheck check;
    std::unique_ptr<ShiftJis> shiftJis;
    if (codePage == CodePage::kJapanese) shiftJis = std::make_unique<ShiftJis>();
    std::vector<std::string> found;
    const auto refuse = [&found](std::string character) {
        if (std::find(found.begin(), found.end(), character) == found.end())
            found.push_back(std::move(character));
    };
    std::string bytes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {
            std::string replacement;
            AppendUtf8(replacement, 0xFFFD);
            refuse(replacement);
            bytes += '?';
            ++i;
            continue;
        }
        const std::string_view character = utf8.substr(i, len);
        // Private-use characters are refused before encoding, so a typed U+F780..U+F7FF is never
        // turned into a raw Shift-JIS byte.
        const std::string encoded =
            IsPrivateUse(cp) ? std::string() : EncodeOne(cp, character, codePage, shiftJis.get());
        // Kept only when its bytes read back as this very character.
        if (encoded.empty() || CodePageToUtf8(encoded, codePage) != character) refuse(std::string(character));
        // A character whose bytes read back differently still adds those bytes to the count; only
        // a character without bytes counts as one '?'.
        bytes += encoded.empty() ? std::string("?") : encoded;
        i += len;
    }
    // The whole text reads back as typed, or something in it was named above.
    if (found.empty() && CodePageToUtf8(bytes, codePage) != utf8) refuse("\xEF\xBF\xBD");
    // The list is joined with single spaces, the same form CharactersOutsideCodePage gives.
    for (const std::string& character : found)
        check.refused += (check.refused.empty() ? "" : " ") + character;
    check.bytes = bytes.size();
    check.tooLong = bytes.size() > maxBytes;
    return check;
}

// Gives the longest UTF-8 prefix of utf8 whose code-page form fits maxBytes. It counts as
// Utf8ToCodePage writes: a character's encoded length, at least 1 for the '?' of a character
// without bytes, and 1 per malformed byte. Example: "né" in Western with maxBytes 1 keeps "n",
// since é needs a second byte. The result is UTF-8, not code-page bytes.
std::string TruncateToCodePageBytes(std::string_view utf8, CodePage codePage, std::size_t maxBytes) {
    std::unique_ptr<ShiftJis> shiftJis;
    if (codePage == CodePage::kJapanese) shiftJis = std::make_unique<ShiftJis>();
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        const std::size_t step = len ? len : 1;
        const std::size_t encoded =
            len ? std::max<std::size_t>(1,
                                        EncodeOne(cp, utf8.substr(i, len), codePage, shiftJis.get()).size())
                : 1;
        if (bytes + encoded > maxBytes) break;
        bytes += encoded;
        i += step;
    }
    return std::string(utf8.substr(0, i));
}

namespace {

// The program language index, 1 (English) until SetProgramLanguage runs; it decides the decimal
// separator of typed numbers.
std::atomic<long> g_programLanguage{1};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A typed number in the form from_chars reads ('.' as the point, no blanks,
// no '+'), with its sign apart and the power of ten of its first significant
// digit (for a value beyond a type's range); false when the text is not
// exactly one number.
struct TypedNumberText {
    // The text handed to from_chars: the digits, '.' for whichever separator was typed, and the
    // exponent with its sign, but never the leading sign.
    std::string digits;
    bool negative = false;
    // Used only to tell overflow from underflow. It is the count of integer digits, or minus the
    // zeros after the point before the first significant digit, plus the exponent. Examples:
    // "123.4" gives 3, "0.004" gives -2 and "1e400" gives 401.
    long long magnitude = 0;
    // The number exactly: mantissa x 10^(exponent - fractionDigits).
    std::string mantissa; // its digits, without the separator
    long long fractionDigits = 0;
    long long exponent = 0; // held to +-10^9
};

// Parses typed text into TypedNumberText and accepts it only when the whole trimmed text is one
// number. That means an optional sign and digits; with fraction, also one separator between digits
// and an exponent with at least one digit. Example: "-1,5" in a comma language gives digits "1.5"
// and negative. "1e" and "12abc" give false, and so does "1.5" read as a whole number.
bool NormaliseTypedNumber(std::string_view typed, bool fraction, TypedNumberText& out) {
    const std::string text = TrimSpaces(typed);
    // Chosen here as in TypedDecimalSeparator, so text made by FormatTypedNumber reads back.
    const char separator = LanguageWritesDecimalComma(g_programLanguage.load()) ? ',' : '.';
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
    std::size_t mantissaDigits = 0, integerDigits = 0, leadingZeros = 0;
    bool point = false, significant = false;
    while (i < text.size()) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++mantissaDigits;
            if (c != '0') significant = true;
            if (!point && significant) ++integerDigits;
            if (point && !significant) ++leadingZeros;
            if (point) ++out.fractionDigits;
            out.digits.push_back(c);
            out.mantissa.push_back(c);
            ++i;
        } else if (fraction && !point && c == separator) {
            // A separator stands between digits: "1." and "1,,2" are no numbers.
            if (i + 1 >= text.size() || !IsDigit(text[i + 1])) return false;
            point = true;
            out.digits.push_back('.');
            ++i;
        } else {
            break;
        }
    }
    // Rejects texts without a single mantissa digit, such as "", "-" or "e5".
    if (mantissaDigits == 0) return false;
    long long exponent = 0;
    if (fraction && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        out.digits.push_back('e');
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            out.digits.push_back(text[i++]);
        }
        std::size_t exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) {
            out.digits.push_back(text[i]);
            // The exponent is capped at 10^9 while it is read, so a long run of exponent digits
            // cannot overflow a long long.
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1000000000LL);
        }
        if (exponentDigits == 0) return false;
        if (negativeExponent) exponent = -exponent;
    }
    // Anything left over, such as a second separator, a blank inside or a letter, means the text
    // is no number.
    if (i != text.size()) return false;
    out.exponent = exponent;
    out.magnitude = (integerDigits > 0 ? static_cast<long long>(integerDigits)
                                       : -static_cast<long long>(leadingZeros)) +
                    exponent;
    return true;
}

// Reads a float or a double. from_chars must use up the whole normalised text. A value beyond the
// type's range becomes infinity when its magnitude is positive and 0 otherwise, so "1e400" gives
// infinity and "1e-400" gives 0. The sign is applied last.
template <class T> bool ReadTypedReal(std::string_view typed, T& value) {
    TypedNumberText number;
    if (!NormaliseTypedNumber(typed, true, number)) return false;
    T v{};
    const char* first = number.digits.data();
    const char* last = first + number.digits.size();
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (end != last) return false;
    if (ec == std::errc::result_out_of_range)
        v = number.magnitude > 0 ? std::numeric_limits<T>::infinity() : T(0);
    else if (ec != std::errc())
        return false;
    value = number.negative ? -v : v;
    return true;
}

} // namespace

// Reads a typed number as a rounded whole count of 10^-decimals units, saturating at LLONG_MAX in
// either sign. The mantissa digits, stripped of leading zeros, are scaled by 10^shift. The first
// kept digits are the whole units, zeros follow for a positive shift, and the first cut digit
// decides the rounding. Example: "12.345" with 2 decimals has mantissa 12345 and shift -1, so kept
// is 4, units is 1234, and the cut '5' rounds up to 1235.
bool ReadTypedFixedPoint(std::string_view typed, int decimals, long long& value) {
    TypedNumberText number;
    if (!NormaliseTypedNumber(typed, true, number)) return false;
    std::string digits = number.mantissa;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    constexpr unsigned long long kLargest = static_cast<unsigned long long>(LLONG_MAX);
    // The power of ten the mantissa's digits are scaled by.
    const long long shift = number.exponent - number.fractionDigits + decimals;
    unsigned long long units = 0;
    bool saturated = false;
    // Read the whole units (leading digits), then decide the rounding from what is cut off.
    const long long kept = static_cast<long long>(digits.size()) + std::min<long long>(shift, 0);
    // kept is zero or negative when every digit lies below one unit; then no digit is read and
    // units stays 0. Example: "1.5e3" with 2 decimals gives shift 4 and kept 2, so units is 15,
    // and four multiplications then make it 150000.
    for (long long k = 0; k < kept && !saturated; ++k) {
        const unsigned digit = static_cast<unsigned>(digits[static_cast<std::size_t>(k)] - '0');
        if (units > (kLargest - digit) / 10)
            saturated = true;
        else
            units = units * 10 + digit;
    }
    // Stops once units is 0 or has saturated, so even the capped exponent of 10^9 takes only a few
    // steps.
    for (long long k = 0; k < shift && !saturated && units != 0; ++k) {
        if (units > kLargest / 10)
            saturated = true;
        else
            units *= 10;
    }
    // A negative kept leaves a value under a tenth of a unit, which rounds to 0 either way. A kept
    // of 0 makes the first digit itself the cut one: "0.05" with 1 decimal rounds up to 1.
    if (!saturated && kept >= 0 && kept < static_cast<long long>(digits.size())) {
        // Cut off: one first digit and the rest. Half a unit goes up: away
        // from zero for a positive number, towards it for a negative one.
        const char first = digits[static_cast<std::size_t>(kept)];
        const bool restNonZero =
            digits.find_first_not_of('0', static_cast<std::size_t>(kept) + 1) != std::string::npos;
        // Ties therefore go towards positive infinity. With 0 decimals, "0.5" gives 1 and "-0.5"
        // gives 0, while "-0.51" gives -1 because the rest is non-zero.
        const bool up = number.negative ? (first > '5' || (first == '5' && restNonZero)) : first >= '5';
        if (up) {
            if (units == kLargest)
                saturated = true;
            else
                ++units;
        }
    }
    if (saturated) units = kLargest;
    value = number.negative ? -static_cast<long long>(units) : static_cast<long long>(units);
    return true;
}

// Formats like Format, then turns every '.' of the result into the program language's separator so
// the text reads back through the typed-number readers. Dots from the format's own text or from %s
// arguments change too.
std::string FormatTypedNumber(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    va_end(args);
    const char separator = TypedDecimalSeparator();
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

// Indices outside 0..9 write a point.
bool LanguageWritesDecimalComma(long languageIndex) {
    // 0 Italian, 2 Spanish, 3 German, 4 French, 6 Milanese, 7 Finnish,
    // 8 Dutch, 9 Portuguese; 1 English and 5 Japanese write a point.
    return languageIndex >= 0 && languageIndex <= 9 && languageIndex != 1 && languageIndex != 5;
}

// Also switches the file code page, so choosing language 5 makes fixed fields read and write
// Shift-JIS.
void SetProgramLanguage(long languageIndex) {
    g_programLanguage.store(languageIndex);
    SetFileCodePage(CodePageOfLanguage(languageIndex));
}

long ProgramLanguage() {
    return g_programLanguage.load();
}

char TypedDecimalSeparator() {
    return LanguageWritesDecimalComma(g_programLanguage.load()) ? ',' : '.';
}

// Both overloads share ReadTypedReal; they differ only in the range beyond which a value becomes
// infinity or 0.
bool ReadTypedNumber(std::string_view typed, double& value) {
    return ReadTypedReal(typed, value);
}

bool ReadTypedNumber(std::string_view typed, float& value) {
    return ReadTypedReal(typed, value);
}

// Reads a signed whole number; no separator or exponent is accepted, so "1.5" and "1e3" give
// false. Magnitudes beyond LLONG_MAX saturate before the sign is applied, so a negative number
// saturates at -LLONG_MAX rather than LLONG_MIN.
bool ReadTypedWholeNumber(std::string_view typed, long long& value) {
    TypedNumberText number;
    if (!NormaliseTypedNumber(typed, false, number)) return false;
    unsigned long long v = 0;
    const char* first = number.digits.data();
    const char* last = first + number.digits.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    if (end != last) return false;
    constexpr unsigned long long kLargest = static_cast<unsigned long long>(LLONG_MAX);
    if (ec == std::errc::result_out_of_range || v > kLargest) v = kLargest;
    value = number.negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

// Replaces successive "%s" markers with args in order. The search goes on after each inserted
// text, so a "%s" inside an argument is left alone. Extra arguments are ignored and extra markers
// stay. Example: "%s is %s" with only "a" gives "a is %s".
std::string FillPlaceholders(std::string text, std::initializer_list<std::string_view> args) {
    std::size_t at = 0;
    for (std::string_view arg : args) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, arg);
        at += arg.size();
    }
    return text;
}

// Fills the template's first "%s" with the typed text and its second with the refused characters
// from CheckTypedText. The result is empty when nothing is refused.
std::string RefusedCharactersMessage(std::string_view messageTemplate, std::string_view utf8,
                                     CodePage codePage) {
    const TypedTextCheck check = CheckTypedText(utf8, codePage);
    if (check.refused.empty()) return {};
    return FillPlaceholders(std::string(messageTemplate), {utf8, check.refused});
}

// --- Fixed text fields in a given code page ---------------------------------

std::string ReadFixedField(const unsigned char* field, std::size_t fieldSize, CodePage codePage) {
    // Reads up to the first NUL, or the whole field when it has none, and decodes those bytes; a
    // null field or a zero size gives empty text.
    if (!field || fieldSize == 0) return {};
    const void* nul = std::memchr(field, 0, fieldSize);
    std::size_t len =
        nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - field) : fieldSize;
    return CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(field), len), codePage);
}

// Writes utf8 into the field in at most fieldSize - 1 bytes, cut at whole characters, and fills
// the rest with NULs, so the field always ends in a NUL after a write. Example: "abc" in an 8-byte
// field becomes those three bytes followed by five NULs.
void WriteFixedField(unsigned char* field, std::size_t fieldSize, std::string_view utf8, CodePage codePage) {
    if (!field || fieldSize == 0) return;
    // The text the field holds already: its bytes stay, even where writing it
    // again would cut it (a full field without NUL).
    if (ReadFixedField(field, fieldSize, codePage) == utf8) return;
    const std::string bytes = Utf8ToCodePage(utf8, codePage, fieldSize - 1);
    std::memcpy(field, bytes.data(), bytes.size());
    std::memset(field + bytes.size(), 0, fieldSize - bytes.size());
}

} // namespace platform
