#pragma once
// Text helpers: printf-style formatting into std::string, case-insensitive
// comparison, byte-limited truncation that never splits a UTF-8 sequence, and
// the code-page <-> UTF-8 conversion used at binary-file boundaries.
#include <cstdarg>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// printf semantics (C locale for numbers once the program has set LC_NUMERIC).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);

// ASCII case-insensitive comparison: <0, 0, >0 like _stricmp.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
std::string ToUpperAscii(std::string_view s);
std::string ToLowerAscii(std::string_view s);

// Longest prefix of s of at most maxBytes bytes that ends on a whole UTF-8 sequence.
std::string TruncateUtf8(std::string_view s, std::size_t maxBytes);

// The code pages of the 8-bit texts inside the suite's binary files (run
// files, memory images, page files, spreadsheets): Shift-JIS for Japanese,
// Windows-1252 for the other languages.
enum class CodePage : unsigned { kWestern = 1252, kJapanese = 932 };

// The code page of a language index of the language databases (5 is Japanese).
CodePage CodePageOfLanguage(long languageIndex);

// The code page of the texts in the files this program writes from now on:
// that of its language, set at start-up and again when the language changes
// (a run already read keeps the code page it was read with); Western until set.
void SetFileCodePage(CodePage codePage);
CodePage FileCodePage();

// Bytes of the code page to UTF-8. Every byte string survives
// CodePageToUtf8 then Utf8ToCodePage unchanged: under Windows-1252 every byte
// has its character (the five undefined ones become the C1 controls of the
// same number); under Shift-JIS a byte that does not start a character which
// converts back to the same bytes becomes the private-use character
// U+F700 + byte, which Utf8ToCodePage turns back into that byte.
std::string CodePageToUtf8(std::string_view bytes, CodePage codePage);
// UTF-8 to bytes of the code page, at most maxBytes of them and never part of
// a character. Characters the code page cannot hold (and invalid UTF-8 bytes)
// become '?': texts are checked with CharactersOutsideCodePage where they are
// entered, so this only happens to texts that came from elsewhere.
std::string Utf8ToCodePage(std::string_view utf8, CodePage codePage,
                           std::size_t maxBytes = static_cast<std::size_t>(-1));
// The characters of utf8 the code page cannot hold, each once, in order of
// appearance and separated by blanks ("Ł ź"); empty when it holds them all.
// An invalid UTF-8 byte shows as U+FFFD.
std::string CharactersOutsideCodePage(std::string_view utf8, CodePage codePage);

// ReadFixedField and WriteFixedField in the file code page (see the
// code-page forms below).
std::string ReadFixedField(const unsigned char* field, std::size_t fieldSize);
void WriteFixedField(unsigned char* field, std::size_t fieldSize, std::string_view utf8);

std::string TrimSpaces(std::string_view s); // blanks and tabs at both ends

// What is wrong with a text typed for a field of a file (or a database row
// that goes into one) in a code page, holding at most maxBytes bytes. A text
// is accepted only when its bytes in the code page read back as the same
// text: refused are characters the code page cannot hold, characters it
// writes as another one (Shift-JIS has ¥ as '\\', 〜 as ～ …), private-use
// characters (the kept bytes of texts read from files among them) and
// invalid UTF-8.
struct TypedTextCheck {
    std::string refused;   // those characters, each once, in order, blank-separated
    std::size_t bytes = 0; // the text's length in the code page
    bool tooLong = false;  // more bytes than the field holds
    bool Accepted() const { return refused.empty() && !tooLong; }
};
TypedTextCheck CheckTypedText(std::string_view utf8, CodePage codePage,
                              std::size_t maxBytes = static_cast<std::size_t>(-1));

// Longest prefix of utf8, in whole characters, whose bytes in the code page
// are at most maxBytes (a character the code page cannot hold counts one, as
// the '?' it would be written as).
std::string TruncateToCodePageBytes(std::string_view utf8, CodePage codePage, std::size_t maxBytes);

// --- Numbers the user types ------------------------------------------------
// The program's language decides how a number box shows and reads a number: a
// language that writes a decimal comma (Italian, Spanish, German, French,
// Milanese, Finnish, Dutch, Portuguese) shows and takes ',' and refuses '.'
// (a German "1.013" is a thousands point, never 1.013); English, Japanese and
// any index outside the table show and take '.' and refuse ','. Files and
// databases keep writing '.'.
bool LanguageWritesDecimalComma(long languageIndex);
// The program's language (an index of the language databases): the code page
// of the files it writes from now on (SetFileCodePage) and the way typed
// numbers are read. Set at start-up and at each language change; English
// until set.
void SetProgramLanguage(long languageIndex);
long ProgramLanguage();
// The decimal separator of the program's language: ',' or '.'.
char TypedDecimalSeparator();

// Numbers as a number box shows them, and as views and printouts show
// them: printf semantics for a format of numbers only ("%.3f", "%g"), each
// '.' of the result written as the decimal separator of the program's
// language, so that ReadTypedNumber reads the text back.
std::string FormatTypedNumber(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A typed text read as exactly one number: blanks at both ends, an optional
// sign, digits with at most one decimal separator (followed by a digit), an
// optional exponent ("1.5e3"). Anything else is no number and gives false:
// "12.5 13.5", "12.5-13.5", "1.5e,3", "1 234,5", "1,2,5", "1..2", "abc", "",
// in a point language "12,5" and in a comma language "12.5". A number beyond
// the type's range reads as an infinity, one too small for it as a zero, for
// the caller's range check.
bool ReadTypedNumber(std::string_view typed, double& value);
bool ReadTypedNumber(std::string_view typed, float& value);
// The same number read exactly in units of 10^-decimals, a half unit going
// up ("1.0005" with 3 decimals gives 1001, "-1.0005" gives -1000): decimal
// text never passes through a binary fraction. A number beyond 64 bits reads
// as the largest (or smallest) one.
bool ReadTypedFixedPoint(std::string_view typed, int decimals, long long& value);
// The same for a whole number: an optional sign and digits only; a number
// beyond 64 bits reads as the largest (or smallest) one.
bool ReadTypedWholeNumber(std::string_view typed, long long& value);

// A translated message with "%s" placeholders filled in order by args; the
// text is never used as a printf format, so a '%' in it or in args is kept.
std::string FillPlaceholders(std::string text, std::initializer_list<std::string_view> args);

// The refusal of a typed text whose characters the code page does not keep:
// messageTemplate (the program's translated text, "%s" for the text, then "%s"
// for the characters) filled in; empty when the characters are all kept.
std::string RefusedCharactersMessage(std::string_view messageTemplate, std::string_view utf8,
                                     CodePage codePage);

// --- Fixed text fields in a given code page ---------------------------------
// Reads a NUL-terminated text field of at most fieldSize bytes (a field without
// terminator yields all fieldSize bytes) in codePage, as UTF-8.
std::string ReadFixedField(const unsigned char* field, std::size_t fieldSize, CodePage codePage);
// Writes text in codePage into a field of fieldSize bytes: at most fieldSize-1
// bytes of text (whole characters), then NUL padding to the end. A field that
// already reads as utf8 is left as it is, so a text nobody changed keeps its
// bytes (a full field without NUL, the bytes behind the NUL) whatever its length.
void WriteFixedField(unsigned char* field, std::size_t fieldSize, std::string_view utf8, CodePage codePage);

} // namespace platform
