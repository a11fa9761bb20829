/*
 * Reads the per-language text files of a folder, parses each into keyed rows and checks every
 * language against the English file. LoadTextFolder reads the files that exist and hands their
 * contents, by language number, to CheckTexts. CheckTexts parses each file with ParseTextSource
 * and takes the English rows as the full set of keys. It then fills in the other languages' texts
 * and records keys missing on either side and printf conversions that differ. Problems are kept
 * per language and also gathered into one error list; the folder passes only when that list is
 * empty.
 */
#include "tools/textsource/TextSource.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace textsource {

// The array index is the language number that keys files, rows and statuses throughout, so the
// entries keep this order.
const std::array<Language, kLanguageCount>& Languages() {
    static const std::array<Language, kLanguageCount> languages = {{
        {"italian.tsv", "ITALIAN_STRING", "Italian"},
        {"english.tsv", "ENGLISH_STRING", "English"},
        {"spanish.tsv", "SPANISH_STRING", "Spanish"},
        {"german.tsv", "GERMAN_STRING", "German"},
        {"french.tsv", "FRENCH_STRING", "French"},
        {"japanese.tsv", "JAPANESE_STRING", "Japanese"},
        {"milanese.tsv", "MILANESE_STRING", "Milanese"},
        {"finnish.tsv", "FINNISH_STRING", "Finnish"},
        {"dutch.tsv", "DUTCH_STRING", "Dutch"},
        {"portuguese.tsv", "PORTOGUESE_STRING", "Portuguese"},
    }};
    return languages;
}

std::string Key::ToString() const {
    // The fields are tab-joined in the same order as on a file line.
    return database + "\t" + table + "\t" + key + "\t" + std::to_string(id);
}

namespace {

// The limit counts code points as measured by Utf8Length, not bytes.
constexpr std::size_t kMaxCharacters = 255;

// Number of code points, or npos when the text is not valid UTF-8.
std::size_t Utf8Length(const std::string& s) {
    // Each sequence is decoded from its lead byte; for C3 A9 the lead gives n 2 and cp 0x03, the
    // continuation byte adds 0x29 to make 0xE9, and it counts as one character.
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            n = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
            cp = c & 0x07;
        } else {
            return std::string::npos;
        }
        if (i + n > s.size()) return std::string::npos;
        for (std::size_t k = 1; k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return std::string::npos;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by sequence length to reject overlong forms, such as C0 80 decoding to
        // 0, below the two-byte minimum 0x80; values above 0x10FFFF and UTF-16 surrogates are
        // refused too.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::string::npos;
        i += n;
        ++count;
    }
    return count;
}

bool Unescape(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text is refused.
        if (i + 1 >= in.size()) return false;
        switch (in[++i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

// Every tab ends a field, so "a\t\tb" gives three fields with an empty middle one; the parser
// relies on this count to demand exactly five.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::string ReadWhole(const std::filesystem::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    // ok turns false when the file cannot be opened, and again when reading fails partway.
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = !in.bad();
    return text;
}

std::string JoinConversions(const std::vector<std::string>& conversions) {
    std::string out;
    for (const std::string& c : conversions)
        out += (out.empty() ? "" : " ") + c;
    // "none" gives the mismatch message something to show for a text without conversions.
    return out.empty() ? "none" : out;
}

} // namespace

// Inverse of Unescape: a backslash, tab and newline become \\, \t and \n, so a text passed through
// both comes back unchanged.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

ParsedFile ParseTextSource(const std::string& content, const std::string& name) {
    ParsedFile result;
    std::set<Key> seen;
    const Key* previous = nullptr;
    Key last;
    std::size_t start = 0;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    int number = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        // Blank lines are counted before they are skipped, so the numbers in messages match the
        // file's real lines.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != 5) {
            result.errors.push_back(where + "expected 5 tab-separated fields, found " +
                                    std::to_string(fields.size()));
            continue;
        }
        Row row;
        row.line = number;
        row.key.database = fields[0];
        row.key.table = fields[1];
        row.key.key = fields[2];
        if (row.key.database.empty() || row.key.table.empty() || row.key.key.empty()) {
            result.errors.push_back(where + "empty database, table or key");
            continue;
        }
        const std::string& id = fields[3];
        const char* idEnd = id.data() + id.size();
        // from_chars into a 32-bit id reports values that do not fit and stops at a leading '+' or
        // any other non-digit, which the ptr test then refuses; a leading '-' is accepted.
        auto [ptr, ec] = std::from_chars(id.data(), idEnd, row.key.id);
        if (id.empty() || ec != std::errc() || ptr != idEnd) {
            result.errors.push_back(where + "the id '" + id + "' is not a 32-bit decimal number");
            continue;
        }
        if (!Unescape(fields[4], row.text)) {
            result.errors.push_back(where + "unknown escape in the text (only \\t, \\n and \\\\ exist)");
            continue;
        }
        const std::size_t length = Utf8Length(row.text);
        if (length == std::string::npos) {
            result.errors.push_back(where + "the text is not valid UTF-8");
            continue;
        }
        if (length == 0) {
            result.errors.push_back(where + "the text is empty");
            continue;
        }
        if (length > kMaxCharacters) {
            result.errors.push_back(where + "the text has " + std::to_string(length) +
                                    " characters, more than the 255 a column holds");
            continue;
        }
        // A duplicate is caught by the set wherever it appears and before the order test, so it is
        // reported as given twice, not as out of order.
        if (!seen.insert(row.key).second) {
            result.errors.push_back(where + "the key " + row.key.ToString() + " is given twice");
            continue;
        }
        // An out-of-order line is reported but, unlike every other problem, still kept in rows;
        // Key's defaulted comparison orders by database, table, key, then id, and previous only
        // marks that an earlier line was accepted.
        if (previous && row.key < last)
            result.errors.push_back(where + "out of order: the lines are sorted by database, table, key, id");
        last = row.key;
        previous = &last;
        result.rows.push_back(std::move(row));
    }
    return result;
}

// Scans each '%' in turn: "%-5.2f%%" yields "%-5.2f" then "%%", and "100% done" yields "% d",
// because the space is a flag and 'd' a conversion character. A '%' without a conversion character
// after it adds nothing, and the scan resumes at the next character.
std::vector<std::string> PrintfConversions(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t p = i + 1;
        if (p < text.size() && text[p] == '%') {
            out.push_back("%%");
            i = p;
            continue;
        }
        // A width or precision: a star or digits.
        auto skipCount = [&] {
            if (p < text.size() && text[p] == '*')
                ++p;
            else
                while (p < text.size() && text[p] >= '0' && text[p] <= '9')
                    ++p;
        };
        while (p < text.size() && std::strchr("-+ #0", text[p]))
            ++p;
        skipCount();
        if (p < text.size() && text[p] == '.') {
            ++p;
            skipCount();
        }
        // Longer modifiers are tried before their prefixes, so "%lld" is taken whole rather than
        // stopping at "l" and then finding no conversion character.
        for (const char* length : {"I64", "hh", "ll", "h", "l", "L", "z", "j", "t", "q"}) {
            if (text.compare(p, std::strlen(length), length) == 0) {
                p += std::strlen(length);
                break;
            }
        }
        // std::strchr also matches the terminating NUL, so the extra test keeps an embedded NUL
        // byte from counting as a conversion character.
        if (p < text.size() && std::strchr("diouxXeEfFgGaAcCsSpn", text[p]) && text[p] != '\0') {
            out.push_back(text.substr(i, p + 1 - i));
            i = p;
        }
    }
    return out;
}

TextSet CheckTexts(const std::map<int, std::string>& files) {
    TextSet set;
    const auto& languages = Languages();
    for (int n = 0; n < kLanguageCount; ++n)
        set.languages[n].number = n;
    // Without English there is nothing to check against, so its absence is the only error and the
    // set has no rows.
    const auto english = files.find(kEnglish);
    if (english == files.end()) {
        set.errors.push_back(std::string(languages[kEnglish].file) + ": missing; it is the reference of every language");
        return set;
    }
    std::map<Key, std::vector<std::string>> conversions;
    std::map<int, ParsedFile> parsed;
    for (const auto& [number, content] : files) {
        // A number outside 0..9 names no language and its content is ignored.
        if (number < 0 || number >= kLanguageCount) continue;
        parsed[number] = ParseTextSource(content, languages[number].file);
    }
    {
        LanguageStatus& status = set.languages[kEnglish];
        status.present = true;
        status.problems = parsed[kEnglish].errors;
        // Only accepted English rows define keys, so a line English rejected is reported in every
        // other language as not in english.tsv.
        for (const Row& row : parsed[kEnglish].rows) {
            set.rows[row.key][kEnglish] = row.text;
            conversions[row.key] = PrintfConversions(row.text);
        }
    }
    for (auto& [number, file] : parsed) {
        if (number == kEnglish) continue;
        LanguageStatus& status = set.languages[number];
        status.present = true;
        status.problems = file.errors;
        const std::string name = languages[number].file;
        std::set<Key> found;
        for (const Row& row : file.rows) {
            auto it = set.rows.find(row.key);
            if (it == set.rows.end()) {
                status.problems.push_back(name + ":" + std::to_string(row.line) + ": the key " + row.key.ToString() +
                                          " is not in english.tsv");
                continue;
            }
            found.insert(row.key);
            const std::vector<std::string> own = PrintfConversions(row.text);
            // The lists compare in order, so "%s %d" against "%d %s" differs even though the same
            // conversions appear.
            if (own != conversions[row.key])
                status.problems.push_back(name + ":" + std::to_string(row.line) + ": printf conversions " +
                                          JoinConversions(own) + " differ from English " +
                                          JoinConversions(conversions[row.key]) + " for " + row.key.ToString());
            // The text is stored even when its conversions differ; the mismatch shows only as a
            // problem.
            it->second[number] = row.text;
        }
        // A key this language has only on a rejected line is reported here too, since only
        // accepted rows enter found.
        for (const auto& [key, texts] : set.rows)
            if (!found.count(key)) status.problems.push_back(name + ": no text for " + key.ToString());
    }
    // Errors gather in language-number order, so Italian problems come before English ones.
    for (LanguageStatus& status : set.languages) {
        status.complete = status.present && status.problems.empty();
        set.errors.insert(set.errors.end(), status.problems.begin(), status.problems.end());
    }
    return set;
}

TextSet LoadTextFolder(const std::string& folder) {
    std::map<int, std::string> files;
    std::vector<std::string> readErrors;
    for (int n = 0; n < kLanguageCount; ++n) {
        const std::filesystem::path path = std::filesystem::path(folder) / Languages()[n].file;
        std::error_code ec;
        // A file that does not exist, or whose existence cannot be checked, is left out as absent
        // rather than reported.
        if (!std::filesystem::exists(path, ec)) continue;
        bool ok = false;
        std::string content = ReadWhole(path, ok);
        if (!ok) {
            readErrors.push_back(path.string() + ": cannot read the file");
            continue;
        }
        files[n] = std::move(content);
    }
    TextSet set = CheckTexts(files);
    // Read failures go first and belong to no language's problems, so such a language shows as not
    // present.
    set.errors.insert(set.errors.begin(), readErrors.begin(), readErrors.end());
    return set;
}

} // namespace textsource
