#include "platform/Profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/File.h"
#include "platform/Text.h"

namespace {

std::mutex& ProfileMutex() {
    static std::mutex m;
    return m;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1]))
        --e;
    return s.substr(0, e);
}

// One line of the file as it is on disk, with what it means.
struct Line {
    enum Kind { Other, Section, Key };
    std::string text; // without its line ending
    std::string eol;  // "\r\n", "\n" or "" for a last line without one
    Kind kind = Other;
    std::string name;  // section or key name, blanks removed
    std::string value; // key value, blanks and enclosing quotes removed
};

Line ParseLine(std::string text, std::string eol) {
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    std::string_view t = Trim(line.text);
    if (t.empty() || t.front() == ';') return line;
    if (t.front() == '[') {
        std::string_view inner = t.substr(1);
        std::size_t close = inner.find(']');
        if (close != std::string_view::npos) inner = inner.substr(0, close);
        line.kind = Line::Section;
        line.name = std::string(Trim(inner));
        return line;
    }
    line.kind = Line::Key;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        line.name = std::string(t);
        return line;
    }
    line.name = std::string(Trim(t.substr(0, eq)));
    std::string_view v = Trim(t.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    line.value = std::string(v);
    if (line.name.empty()) line.kind = Line::Other; // "=x" names nothing
    return line;
}

// The file as lines. Lines before the first section belong to no section.
class IniDocument {
public:
    void Parse(std::string_view bytes) {
        m_lines.clear();
        m_eol.clear();
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            std::size_t nl = bytes.find('\n', pos);
            std::string text, eol;
            if (nl == std::string_view::npos) {
                text = std::string(bytes.substr(pos));
                pos = bytes.size();
            } else {
                text = std::string(bytes.substr(pos, nl - pos));
                eol = "\n";
                pos = nl + 1;
            }
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
                eol.insert(eol.begin(), '\r');
            }
            if (m_eol.empty() && !eol.empty() && eol != "\r") m_eol = eol;
            m_lines.push_back(ParseLine(std::move(text), std::move(eol)));
        }
        if (m_eol.empty()) m_eol = "\r\n"; // a new or one-line file gets the profile's usual endings
    }

    std::string Serialize() const {
        std::string out;
        for (const Line& l : m_lines) {
            out += l.text;
            out += l.eol;
        }
        return out;
    }

    // Section names in file order, each once.
    std::vector<std::string> SectionNames() const {
        std::vector<std::string> names;
        for (const Line& l : m_lines)
            if (l.kind == Line::Section && !Contains(names, l.name)) names.push_back(l.name);
        return names;
    }

    bool HasSection(std::string_view section) const {
        for (const Line& l : m_lines)
            if (l.kind == Line::Section && platform::EqualsNoCase(l.name, section)) return true;
        return false;
    }

    // Key names of every occurrence of the section, each once.
    std::vector<std::string> KeyNames(std::string_view section) const {
        std::vector<std::string> names;
        ForEachKey(section, [&](std::size_t i) {
            if (!Contains(names, m_lines[i].name)) names.push_back(m_lines[i].name);
            return true;
        });
        return names;
    }

    // Index of the first line holding the key, or -1.
    long FindKey(std::string_view section, std::string_view key) const {
        long found = -1;
        ForEachKey(section, [&](std::size_t i) {
            if (!platform::EqualsNoCase(m_lines[i].name, key)) return true;
            found = static_cast<long>(i);
            return false;
        });
        return found;
    }

    const Line& At(long i) const { return m_lines[static_cast<std::size_t>(i)]; }

    void SetValue(std::string_view section, std::string_view key, std::string_view value) {
        long at = FindKey(section, key);
        if (at >= 0) {
            Line& l = m_lines[static_cast<std::size_t>(at)];
            // The key keeps its spelling and its line ending; only its text changes.
            l = ParseLine(l.name + "=" + std::string(value), l.eol);
            return;
        }
        long insertAfter = -1;
        bool inSection = false;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const Line& l = m_lines[i];
            if (l.kind == Line::Section) {
                inSection = platform::EqualsNoCase(l.name, section);
                if (inSection) insertAfter = static_cast<long>(i);
            } else if (inSection && l.kind == Line::Key) {
                insertAfter = static_cast<long>(i);
            }
        }
        std::string keyLine = std::string(key) + "=" + std::string(value);
        if (insertAfter >= 0) {
            std::size_t pos = static_cast<std::size_t>(insertAfter);
            EndLine(m_lines[pos]);
            m_lines.insert(m_lines.begin() + static_cast<long>(pos) + 1, ParseLine(keyLine, m_eol));
            return;
        }
        if (!m_lines.empty()) EndLine(m_lines.back());
        m_lines.push_back(ParseLine("[" + std::string(section) + "]", m_eol));
        m_lines.push_back(ParseLine(keyLine, m_eol));
    }

    // Removes every line of the key in every occurrence of the section.
    bool DeleteKey(std::string_view section, std::string_view key) {
        std::vector<std::size_t> doomed;
        ForEachKey(section, [&](std::size_t i) {
            if (platform::EqualsNoCase(m_lines[i].name, key)) doomed.push_back(i);
            return true;
        });
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            m_lines.erase(m_lines.begin() + static_cast<long>(*it));
        return !doomed.empty();
    }

    // Removes every occurrence of the section: its header and all lines up to the next section.
    bool DeleteSection(std::string_view section) {
        std::vector<Line> kept;
        bool inSection = false, changed = false;
        for (Line& l : m_lines) {
            if (l.kind == Line::Section) inSection = platform::EqualsNoCase(l.name, section);
            if (inSection) {
                changed = true;
                continue;
            }
            kept.push_back(std::move(l));
        }
        m_lines = std::move(kept);
        return changed;
    }

private:
    // A line that gets a successor needs a full line end (a last line may have none, or a lone CR).
    void EndLine(Line& l) const {
        if (l.eol == "\r")
            l.eol = "\r\n";
        else if (l.eol.empty())
            l.eol = m_eol;
    }

    static bool Contains(const std::vector<std::string>& names, std::string_view name) {
        for (const std::string& n : names)
            if (platform::EqualsNoCase(n, name)) return true;
        return false;
    }

    // Calls f(index) for each key line of the section, in file order, until f gives false.
    template <class F> void ForEachKey(std::string_view section, F&& f) const {
        bool inSection = false;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const Line& l = m_lines[i];
            if (l.kind == Line::Section)
                inSection = platform::EqualsNoCase(l.name, section);
            else if (inSection && l.kind == Line::Key && !f(i))
                return;
        }
    }

    std::vector<Line> m_lines;
    std::string m_eol;
};

enum class LoadResult { Loaded, Missing, Failed };

LoadResult Load(const char* file, IniDocument& doc) {
    doc.Parse({});
    if (!file || !*file) return LoadResult::Failed;
    struct stat st {};
    if (::stat(file, &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? LoadResult::Missing : LoadResult::Failed;
    if (!S_ISREG(st.st_mode)) return LoadResult::Failed;
    std::vector<unsigned char> bytes;
    if (!platform::ReadWholeFile(file, bytes)) return LoadResult::Failed;
    doc.Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return LoadResult::Loaded;
}

// Reads see the file as it is now, but a file read again unchanged is not
// parsed again: the last few files are kept with their bytes and parsed form.
// Callers hold the profile mutex; the reference is valid until the next read.
const IniDocument& LoadForRead(const char* file) {
    struct Cached {
        std::string path;
        std::vector<unsigned char> bytes;
        IniDocument doc;
    };
    static std::vector<Cached> cache;
    static IniDocument none;
    none.Parse({});
    if (!file || !*file) return none;
    struct stat st {};
    if (::stat(file, &st) != 0 || !S_ISREG(st.st_mode)) return none;
    std::vector<unsigned char> bytes;
    if (!platform::ReadWholeFile(file, bytes)) return none;
    for (std::size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].path != file) continue;
        if (cache[i].bytes != bytes) {
            cache[i].bytes = std::move(bytes);
            cache[i].doc.Parse(std::string_view(reinterpret_cast<const char*>(cache[i].bytes.data()),
                                                cache[i].bytes.size()));
        }
        return cache[i].doc;
    }
    constexpr std::size_t kCachedFiles = 8;
    if (cache.size() == kCachedFiles) cache.erase(cache.begin());
    cache.push_back({file, std::move(bytes), {}});
    Cached& c = cache.back();
    c.doc.Parse(std::string_view(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    return c.doc;
}

// Copies text cut to size-1 characters and a NUL; gives the characters copied.
DWORD CopyValue(std::string_view text, char* buffer, DWORD size) {
    std::size_t n = text.size() < size - 1u ? text.size() : size - 1u;
    if (n) std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies names as a double-NUL-terminated list; a list that does not fit is cut to size-2.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
    std::string list;
    for (const std::string& n : names) {
        list += n;
        list += '\0';
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if (list.size() + 1 <= size) {
        if (!list.empty()) std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty()) buffer[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    std::size_t n = size - 2u;
    std::memcpy(buffer, list.data(), n);
    buffer[n] = '\0';
    buffer[n + 1] = '\0';
    return static_cast<DWORD>(n);
}

DWORD ReadLocked(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size,
                 const char* file) {
    if (!buffer || size == 0) return 0;
    const IniDocument& doc = LoadForRead(file);
    std::string_view sec = section ? Trim(section) : std::string_view();
    if (sec.empty()) return CopyList(doc.SectionNames(), buffer, size);
    std::string_view k = key ? Trim(key) : std::string_view();
    if (k.empty()) return CopyList(doc.KeyNames(sec), buffer, size);
    long at = doc.FindKey(sec, k);
    if (at >= 0) return CopyValue(doc.At(at).value, buffer, size);
    return CopyValue(TrimRight(defaultValue ? defaultValue : ""), buffer, size);
}

bool ValidSectionName(std::string_view s) {
    return !s.empty() && s.find_first_of("]\r\n") == std::string_view::npos;
}

bool ValidKeyName(std::string_view k) {
    return !k.empty() && k.front() != '[' && k.front() != ';' &&
           k.find_first_of("=\r\n") == std::string_view::npos;
}

std::string OneLine(std::string_view value) {
    std::string out(value);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') out.erase(i + 1, 1);
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
    return out;
}

} // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* file) {
    std::lock_guard<std::mutex> lock(ProfileMutex());
    return ReadLocked(section, key, defaultValue, buffer, size, file);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file, DWORD size) {
    if (size == 0) return {};
    std::vector<char> buffer(size);
    DWORD n = GetPrivateProfileString(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(), size,
                                      file.c_str());
    return std::string(buffer.data(), n);
}

UINT GetPrivateProfileInt(const char* section, const char* key, INT defaultValue, const char* file) {
    if (!section || !key || Trim(section).empty() || Trim(key).empty())
        return static_cast<UINT>(defaultValue);
    std::string value;
    {
        std::lock_guard<std::mutex> lock(ProfileMutex());
        const IniDocument& doc = LoadForRead(file);
        long at = doc.FindKey(Trim(section), Trim(key));
        if (at < 0) return static_cast<UINT>(defaultValue);
        value = doc.At(at).value;
    }
    if (value.empty()) return static_cast<UINT>(defaultValue);
    std::size_t i = 0;
    bool negative = false;
    if (value[i] == '+' || value[i] == '-') negative = value[i++] == '-';
    // Wraps at 32 bits, as the numbers the suite stores never come near.
    std::uint32_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(value[i] - '0');
    return negative ? 0u - n : n;
}

UINT GetPrivateProfileInt(const std::string& section, const std::string& key, INT defaultValue,
                          const std::string& file) {
    return GetPrivateProfileInt(section.c_str(), key.c_str(), defaultValue, file.c_str());
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !file || !*file) return FALSE;
    std::string_view sec = Trim(section);
    if (!ValidSectionName(sec)) return FALSE;
    std::string_view k = key ? Trim(key) : std::string_view();
    if (key && !ValidKeyName(k)) return FALSE;

    std::lock_guard<std::mutex> lock(ProfileMutex());
    IniDocument doc;
    LoadResult loaded = Load(file, doc);
    if (loaded == LoadResult::Failed) return FALSE;
    bool changed;
    if (!key)
        changed = doc.DeleteSection(sec);
    else if (!value)
        changed = doc.DeleteKey(sec, k);
    else {
        doc.SetValue(sec, k, OneLine(value));
        changed = true;
    }
    if (!changed) return TRUE; // nothing to delete: the file stays as it is (or absent)
    std::string bytes = doc.Serialize();
    return platform::AtomicRewrite(file, bytes.data(), bytes.size()) ? TRUE : FALSE;
}

BOOL WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) {
    return WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}

DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, const char* file) {
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, file);
}

namespace platform {

std::vector<std::string> ProfileSectionNames(const std::string& file) {
    std::lock_guard<std::mutex> lock(ProfileMutex());
    return LoadForRead(file.c_str()).SectionNames();
}

std::vector<std::string> ProfileKeyNames(const std::string& file, const std::string& section) {
    std::lock_guard<std::mutex> lock(ProfileMutex());
    return LoadForRead(file.c_str()).KeyNames(Trim(section));
}

} // namespace platform
