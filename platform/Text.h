#pragma once
// Text helpers: printf-style formatting into std::string, case-insensitive
// comparison, byte-limited truncation that never splits a UTF-8 sequence, and
// the Windows-1252 <-> UTF-8 conversion used at binary-file boundaries.
#include <cstdarg>
#include <cstddef>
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

// Windows-1252 bytes (as stored in binary file fields) to UTF-8 and back.
// Characters that Windows-1252 cannot hold become '?'; invalid UTF-8 bytes too.
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view utf8);

// The Windows code pages the suite's 8-bit texts are written in, by the
// program's language: Shift-JIS for Japanese, Windows-1252 for the others.
enum class CodePage : unsigned { kWestern = 1252, kJapanese = 932 };
// UTF-8 to bytes of the code page, at most maxBytes of them and never part of
// a character; characters the code page cannot hold (and invalid UTF-8 bytes)
// become '?'.
std::string Utf8ToCodePage(std::string_view utf8, CodePage codePage, std::size_t maxBytes);

// Reads a NUL-terminated text field of at most fieldSize bytes (a field without
// terminator yields all fieldSize bytes) and converts it to UTF-8.
std::string ReadFixedField(const unsigned char* field, std::size_t fieldSize);
// Writes text as Windows-1252 into a field of fieldSize bytes: at most
// fieldSize-1 bytes of text, then NUL padding to the end of the field.
void WriteFixedField(unsigned char* field, std::size_t fieldSize, std::string_view utf8);

std::string TrimSpaces(std::string_view s); // blanks and tabs at both ends

} // namespace platform
