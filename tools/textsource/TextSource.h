#pragma once
// The text sources of the language databases: one UTF-8 file per language in
// resources/texts/ (english.tsv, italian.tsv, ...), one line per text:
//   database<TAB>table<TAB>key<TAB>id<TAB>text
// with the escapes \t, \n and \\ in the text. english.tsv is the reference:
// every other language file that exists must hold exactly its rows, each with
// a text, and the same printf conversions in the same order.
#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace textsource {

inline constexpr int kLanguageCount = 10;

struct Language {
    const char* file;   // "italian.tsv"
    const char* column; // "ITALIAN_STRING"
    const char* name;   // "Italian"
};

// By language number (0 Italian, 1 English, 2 Spanish, ... 9 Portuguese).
const std::array<Language, kLanguageCount>& Languages();
inline constexpr int kEnglish = 1;

struct Key {
    std::string database;
    std::string table;
    std::string key;
    std::int32_t id = 0;
    auto operator<=>(const Key&) const = default;
    bool operator==(const Key&) const = default;
    std::string ToString() const;
};

struct Row {
    Key key;
    std::string text; // unescaped
    int line = 0;
};

// Parses one language file. Every malformed line gives one message
// "<name>:<line>: ..." in errors and is left out: wrong field count, an id
// that is not a 32-bit decimal, an unknown escape, invalid UTF-8, an empty
// text, a text over 255 characters, a key given twice, a line out of order.
struct ParsedFile {
    std::vector<Row> rows;
    std::vector<std::string> errors;
};
ParsedFile ParseTextSource(const std::string& content, const std::string& name);

std::string Escape(const std::string& text);

// The printf conversions of a text in order, each as written ("%s", "%5.2f",
// "%%"): '%', flags [-+ #0], width (digits or *), precision ('.' then digits
// or *), length (hh h l ll L z j t q I64) and a conversion character
// [diouxXeEfFgGaAcCsSpn]. A '%' that does not start such a conversion is
// plain text and is not listed.
std::vector<std::string> PrintfConversions(const std::string& text);

// A language file checked against english.tsv.
struct LanguageStatus {
    int number = 0;
    bool present = false;  // the file exists
    bool complete = false; // present and without problems
    std::vector<std::string> problems;
};

// Every text of the folder: one entry per english.tsv row with the ten texts
// by language number (empty where a language file is absent).
struct TextSet {
    std::map<Key, std::array<std::string, kLanguageCount>> rows;
    std::array<LanguageStatus, kLanguageCount> languages{};
    std::vector<std::string> errors; // all problems of all files, english.tsv missing included
    bool Ok() const { return errors.empty(); }
};
TextSet LoadTextFolder(const std::string& folder);
// The same from file contents by language number (an absent file: no entry).
TextSet CheckTexts(const std::map<int, std::string>& files);

} // namespace textsource
