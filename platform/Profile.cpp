#include "platform/AtomicRewrite.h"
#include "platform/FileIdentity.h"
#include "platform/Profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/File.h"
#include "platform/FileChangeLock.h"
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

// One line of the file as it is on disk, with what it means. The texts are
// views into the document's storage.
struct Line {
    enum Kind { Other, Section, Key };
    std::string_view text; // without its line ending
    std::string_view eol;  // "\r\n", "\n", "\r" or "" for a last line without one
    Kind kind = Other;
    std::string_view name;     // section or key name, blanks removed
    std::string_view value;    // key value, blanks and enclosing quotes removed
    std::uint32_t section = 0; // key lines: the section they belong to (its number)
    std::uint32_t nextKey = 0; // first spellings: line + 1 of the section's next key, 0 none
};

constexpr std::string_view kCrLf = "\r\n", kLf = "\n", kCr = "\r", kNoEol = "";

Line ParseLine(std::string_view text, std::string_view eol) {
    Line line;
    line.text = text;
    line.eol = eol;
    std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';') return line;
    if (t.front() == '[') {
        std::string_view inner = t.substr(1);
        std::size_t close = inner.find(']');
        if (close != std::string_view::npos) inner = inner.substr(0, close);
        line.kind = Line::Section;
        line.name = Trim(inner);
        return line;
    }
    line.kind = Line::Key;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        line.name = t;
        return line;
    }
    line.name = Trim(t.substr(0, eq));
    std::string_view v = Trim(t.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    line.value = v;
    if (line.name.empty()) line.kind = Line::Other; // "=x" names nothing
    return line;
}

unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// FNV-1a over the ASCII lower case of name, started from seed.
std::uint64_t HashNoCase(std::string_view name, std::uint64_t seed) {
    std::uint64_t h = 1469598103934665603ull ^ seed;
    for (char c : name) {
        h ^= LowerAscii(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return h;
}

// The file as lines, with an index of its sections and keys for reads. Lines
// before the first section belong to no section. A line ends at CR, LF or
// CRLF; every ending is kept as it was.
class IniDocument {
public:
    IniDocument() = default;
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;
    IniDocument(IniDocument&&) = default; // the storage moves with its views
    IniDocument& operator=(IniDocument&&) = default;

    void Parse(std::string_view bytes) {
        m_bytes.assign(bytes.begin(), bytes.end());
        m_owned.clear();
        m_lines.clear();
        m_eol = kNoEol;
        const std::string_view all(m_bytes.data(), m_bytes.size());
        std::size_t pos = 0;
        while (pos < all.size()) {
            std::size_t end = all.find_first_of("\r\n", pos);
            std::string_view text, eol = kNoEol;
            if (end == std::string_view::npos) {
                text = all.substr(pos);
                pos = all.size();
            } else {
                text = all.substr(pos, end - pos);
                if (all[end] == '\n')
                    eol = kLf;
                else
                    eol = (end + 1 < all.size() && all[end + 1] == '\n') ? kCrLf : kCr;
                pos = end + eol.size();
            }
            if (m_eol.empty() && (eol == kCrLf || eol == kLf)) m_eol = eol;
            m_lines.push_back(ParseLine(text, eol));
        }
        if (m_eol.empty()) m_eol = kCrLf; // a new or one-line file gets the profile's usual endings
        BuildIndex();
    }

    std::string Serialize() const {
        std::string out;
        for (const Line& l : m_lines) {
            out += l.text;
            out += l.eol;
        }
        return out;
    }

    // Section names in file order, each once (its first spelling).
    std::vector<std::string> SectionNames() const {
        std::vector<std::string> names;
        names.reserve(m_sectionLines.size());
        for (std::uint32_t line : m_sectionLines)
            names.emplace_back(m_lines[line].name);
        return names;
    }

    // Key names of every occurrence of the section, in file order, each once.
    std::vector<std::string> KeyNames(std::string_view section) const {
        std::vector<std::string> names;
        const long s = FindSection(section);
        if (s < 0) return names;
        for (std::uint32_t k = m_firstKey[static_cast<std::size_t>(s)]; k != 0; k = m_lines[k - 1].nextKey)
            names.emplace_back(m_lines[k - 1].name);
        return names;
    }

    // The value of the first line holding the key in any occurrence of the
    // section, or null.
    const std::string_view* FindValue(std::string_view section, std::string_view key) const {
        const long s = FindSection(section);
        if (s < 0 || m_keySlots.empty()) return nullptr;
        const std::size_t mask = m_keySlots.size() - 1;
        for (std::size_t i = HashNoCase(key, static_cast<std::uint64_t>(s)) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = m_keySlots[i];
            if (slot == 0) return nullptr;
            const Line& l = m_lines[slot - 1];
            if (l.section == static_cast<std::uint32_t>(s) && platform::EqualsNoCase(l.name, key))
                return &l.value;
        }
    }

    // Writes change the lines (a linear walk each; a write rewrites the whole
    // file anyway). The index is built again by the next Parse: every write
    // parses the file afresh first.
    void SetValue(std::string_view section, std::string_view key, std::string_view value) {
        long at = FindKeyLine(section, key);
        if (at >= 0) {
            Line& l = m_lines[static_cast<std::size_t>(at)];
            // The key keeps its spelling and its line ending; only its text changes.
            l = ParseLine(Own(std::string(l.name) + "=" + std::string(value)), l.eol);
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
        std::string_view keyLine = Own(std::string(key) + "=" + std::string(value));
        if (insertAfter >= 0) {
            std::size_t pos = static_cast<std::size_t>(insertAfter);
            EndLine(m_lines[pos]);
            m_lines.insert(m_lines.begin() + static_cast<long>(pos) + 1, ParseLine(keyLine, m_eol));
            return;
        }
        if (!m_lines.empty()) EndLine(m_lines.back());
        m_lines.push_back(ParseLine(Own("[" + std::string(section) + "]"), m_eol));
        m_lines.push_back(ParseLine(keyLine, m_eol));
    }

    // Removes every line of the key in every occurrence of the section.
    bool DeleteKey(std::string_view section, std::string_view key) {
        return RemoveLines([&, inSection = false](const Line& l) mutable {
            if (l.kind == Line::Section) inSection = platform::EqualsNoCase(l.name, section);
            return inSection && l.kind == Line::Key && platform::EqualsNoCase(l.name, key);
        });
    }

    // Removes every occurrence of the section: its header and all lines up to the next section.
    bool DeleteSection(std::string_view section) {
        return RemoveLines([&, inSection = false](const Line& l) mutable {
            if (l.kind == Line::Section) inSection = platform::EqualsNoCase(l.name, section);
            return inSection;
        });
    }

private:
    std::string_view Own(std::string text) {
        m_owned.push_back(std::move(text));
        return m_owned.back();
    }

    template <class F> bool RemoveLines(F&& doomed) {
        std::vector<Line> kept;
        kept.reserve(m_lines.size());
        for (const Line& l : m_lines)
            if (!doomed(l)) kept.push_back(l);
        const bool changed = kept.size() != m_lines.size();
        m_lines = std::move(kept);
        return changed;
    }

    static std::vector<std::uint32_t> Slots(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        return std::vector<std::uint32_t>(size, 0);
    }

    // One pass over the lines: sections by name, keys by section and name,
    // both hashed by their ASCII lower case (open addressing, line + 1 per slot).
    void BuildIndex() {
        std::size_t sections = 0, keys = 0;
        for (const Line& l : m_lines)
            (l.kind == Line::Section ? sections : keys) += l.kind != Line::Other;
        m_sectionSlots = Slots(sections);
        m_keySlots = Slots(keys);
        m_sectionLines.clear();
        m_firstKey.clear();
        std::vector<std::uint32_t> lastKey;
        long current = -1;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            Line& l = m_lines[i];
            if (l.kind == Line::Section) {
                current = FindSection(l.name);
                if (current < 0) {
                    current = static_cast<long>(m_sectionLines.size());
                    m_sectionLines.push_back(static_cast<std::uint32_t>(i));
                    m_firstKey.push_back(0);
                    lastKey.push_back(0);
                    Insert(m_sectionSlots, HashNoCase(l.name, ~0ull), static_cast<std::size_t>(current));
                }
            } else if (current >= 0 && l.kind == Line::Key) {
                l.section = static_cast<std::uint32_t>(current);
                if (FindValue(m_lines[m_sectionLines[static_cast<std::size_t>(current)]].name, l.name))
                    continue;
                Insert(m_keySlots, HashNoCase(l.name, static_cast<std::uint64_t>(current)), i);
                const std::size_t s = static_cast<std::size_t>(current);
                if (lastKey[s] == 0)
                    m_firstKey[s] = static_cast<std::uint32_t>(i + 1);
                else
                    m_lines[lastKey[s] - 1].nextKey = static_cast<std::uint32_t>(i + 1);
                lastKey[s] = static_cast<std::uint32_t>(i + 1);
            }
        }
    }

    // Puts value + 1 into the first free slot from hash on.
    static void Insert(std::vector<std::uint32_t>& slots, std::uint64_t hash, std::size_t value) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = hash & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = static_cast<std::uint32_t>(value + 1);
    }

    // The section's number (file order of first appearance), or -1.
    long FindSection(std::string_view section) const {
        if (m_sectionSlots.empty()) return -1;
        const std::size_t mask = m_sectionSlots.size() - 1;
        for (std::size_t i = HashNoCase(section, ~0ull) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = m_sectionSlots[i];
            if (slot == 0) return -1;
            if (platform::EqualsNoCase(m_lines[m_sectionLines[slot - 1]].name, section))
                return static_cast<long>(slot - 1);
        }
    }

    // Index of the first line holding the key, or -1 (for writes: a linear walk).
    long FindKeyLine(std::string_view section, std::string_view key) const {
        bool inSection = false;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const Line& l = m_lines[i];
            if (l.kind == Line::Section)
                inSection = platform::EqualsNoCase(l.name, section);
            else if (inSection && l.kind == Line::Key && platform::EqualsNoCase(l.name, key))
                return static_cast<long>(i);
        }
        return -1;
    }

    // A line that gets a successor needs a line end (a last line may have none).
    void EndLine(Line& l) const {
        if (l.eol.empty()) l.eol = m_eol;
    }

    std::vector<char> m_bytes;       // the file as parsed; the lines view it
    std::deque<std::string> m_owned; // texts of lines changed since (stable addresses)
    std::vector<Line> m_lines;
    std::string_view m_eol = kNoEol;
    std::vector<std::uint32_t> m_sectionSlots; // section number + 1
    std::vector<std::uint32_t> m_keySlots;     // first key line + 1
    std::vector<std::uint32_t> m_sectionLines; // first header line of each section, in order
    std::vector<std::uint32_t> m_firstKey;     // first key line + 1 of each section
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

// Reads see the file as it is now, but a file is read and parsed again only
// when its stat shows a change (size, times, identity); a file changed within
// the stamp resolution of its last read is compared byte for byte until its
// stamp is old enough to be trusted. The last few files are kept parsed.
// Callers hold the profile mutex; the reference is valid until the next read.
const IniDocument& LoadForRead(const char* file) {
    struct Cached {
        std::string path;
        platform::FileStamp stamp;
        std::int64_t readAt = 0; // when the bytes were read
        std::vector<unsigned char> bytes;
        IniDocument doc;
    };
    static std::vector<Cached> cache;
    static IniDocument none;
    if (!file || !*file) return none;
    platform::FileStamp stamp;
    if (!platform::GetFileStamp(file, stamp)) return none;

    std::size_t at = 0;
    while (at < cache.size() && cache[at].path != file)
        ++at;
    if (at < cache.size()) {
        Cached& c = cache[at];
        if (c.stamp == stamp && platform::StampSettled(stamp, c.readAt)) return c.doc;
        const std::int64_t readAt = platform::WallClockNs();
        std::vector<unsigned char> bytes;
        if (!platform::ReadWholeFile(file, bytes)) return none;
        if (bytes != c.bytes) {
            c.bytes = std::move(bytes);
            c.doc.Parse(std::string_view(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
        }
        c.stamp = stamp;
        c.readAt = readAt;
        return c.doc;
    }
    constexpr std::size_t kCachedFiles = 8;
    if (cache.size() == kCachedFiles) cache.erase(cache.begin());
    Cached c;
    c.path = file;
    c.stamp = stamp;
    c.readAt = platform::WallClockNs();
    if (!platform::ReadWholeFile(file, c.bytes)) return none;
    c.doc.Parse(std::string_view(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    cache.push_back(std::move(c));
    return cache.back().doc;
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
    if (const std::string_view* value = doc.FindValue(sec, k)) return CopyValue(*value, buffer, size);
    return CopyValue(TrimRight(defaultValue ? defaultValue : ""), buffer, size);
}

bool ValidSectionName(std::string_view s) {
    return !s.empty() && s.find_first_of("]\r\n") == std::string_view::npos;
}

bool ValidKeyName(std::string_view k) {
    return !k.empty() && k.front() != '[' && k.front() != ';' &&
           k.find_first_of("=\r\n") == std::string_view::npos;
}

// A value as a read gives it back once written: without the blanks around it
// and one pair of enclosing quotes.
std::string_view ReadBack(std::string_view value) {
    std::string_view v = Trim(value);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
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
        const std::string_view* found = doc.FindValue(Trim(section), Trim(key));
        if (!found) return static_cast<UINT>(defaultValue);
        value = std::string(*found);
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

namespace {

// What a change did to the document.
enum class Applied { Refused, Unchanged, Changed };

// key=value into section, as WritePrivateProfileString writes it. A key that
// reads as this value already leaves the document as it is: no rewrite and
// no flush to disk for a value that did not change. The new value is
// compared as it will be read back (its blanks and enclosing quotes taken
// off), as the current one is.
Applied ApplyValue(IniDocument& doc, std::string_view sec, std::string_view k, std::string_view value) {
    const auto line = OneLine(value);
    if (const std::string_view* current = doc.FindValue(sec, k); current && *current == ReadBack(line))
        return Applied::Unchanged;
    doc.SetValue(sec, k, line);
    return Applied::Changed;
}

// How long a change waits for another process's change of the same file.
constexpr std::uint32_t kChangeLockWaitMs = 10000;

// Why this thread's last change was refused at its file's change lock.
thread_local std::string g_writeRefusal;

std::string RefusalText(platform::FileChangeLock::Result result, const platform::FileChangeLock& lock,
                        const char* file) {
    using Result = platform::FileChangeLock::Result;
    const int err = errno;
    std::string text = "the lock file " + platform::FileChangeLock::LockPathFor(file);
    switch (result) {
    case Result::NotAFile:
        return text + " is a " + lock.Refusal();
    case Result::InUse:
        return text + " is held by another process";
    case Result::NotMade:
        return text + " cannot be made";
    default:
        return text + " cannot be locked: " + std::strerror(err);
    }
}

// Reads the file, makes the change in its document and writes it back when
// that changed it, under the file's change lock from the read on, so that a
// change another process (another program, another user) made meanwhile is
// never undone: FALSE, with nothing written, when the lock cannot be had in
// its time, or cannot be made (a read-only folder, where nothing is
// written either). A change that leaves the file as it reads needs no lock.
// No process-wide lock is held meanwhile: the change lock is the file's own
// (and serves the threads of this process too, each taking it through a
// descriptor of its own), so that a wait for one file's lock holds up no
// read or write of any other file.
BOOL ChangeFile(const char* file, const std::function<Applied(IniDocument&)>& change) {
    g_writeRefusal.clear();
    IniDocument doc;
    if (Load(file, doc) == LoadResult::Failed) return FALSE;
    Applied applied = change(doc);
    if (applied != Applied::Changed) return applied == Applied::Unchanged ? TRUE : FALSE;
    platform::FileChangeLock lock;
    if (const auto taken = lock.Take(file, kChangeLockWaitMs);
        taken != platform::FileChangeLock::Result::Held) {
        g_writeRefusal = RefusalText(taken, lock, file);
        return FALSE;
    }
    // Read again under the lock: the file as the last change left it.
    if (Load(file, doc) == LoadResult::Failed) return FALSE;
    applied = change(doc);
    if (applied != Applied::Changed) return applied == Applied::Unchanged ? TRUE : FALSE;
    const std::string bytes = doc.Serialize();
    return platform::AtomicRewrite(file, bytes.data(), bytes.size()) ? TRUE : FALSE;
}

} // namespace

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !file || !*file) return FALSE;
    std::string_view sec = Trim(section);
    if (!ValidSectionName(sec)) return FALSE;
    std::string_view k = key ? Trim(key) : std::string_view();
    if (key && !ValidKeyName(k)) return FALSE;

    return ChangeFile(file, [&](IniDocument& doc) {
        if (!key) return doc.DeleteSection(sec) ? Applied::Changed : Applied::Unchanged;
        if (!value) return doc.DeleteKey(sec, k) ? Applied::Changed : Applied::Unchanged;
        return ApplyValue(doc, sec, k, value);
    });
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

namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A text of several lines in one value: each line break as "\n", a
// backslash as "\\".
std::string EncodeProfileText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string DecodeProfileText(std::string_view stored) {
    std::string text;
    text.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 1 < stored.size() && (stored[i + 1] == '\\' || stored[i + 1] == 'n')) {
            text += stored[++i] == 'n' ? "\r\n" : "\\";
        } else {
            text += stored[i];
        }
    }
    return text;
}

// The value a text reads back as: the text itself when it is one line (as
// every program that reads the file plainly reads it), else its escaped form.
std::string StoredForm(std::string_view text) {
    return HasLineBreak(text) ? EncodeProfileText(text) : std::string(text);
}

// The key beside a text's key that marks its value as escaped: it holds the
// fingerprint of the value it was written with, so a value another program
// wrote plainly afterwards (one that knows no mark) still reads plainly.
std::string EscapeMarkKey(std::string_view key) {
    return std::string(key) + ".Escaped";
}

std::string EscapeMark(std::string_view stored) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : stored) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return platform::Format("%016llx", static_cast<unsigned long long>(h));
}

} // namespace

std::size_t ProfileTextBytes(std::string_view text) {
    return StoredForm(text).size();
}

namespace {

// A text in one value with its mark, as WriteProfileText writes it: the
// value and its mark change together.
Applied ApplyText(IniDocument& doc, std::string_view sec, std::string_view k, std::string_view text) {
    // A NUL cannot stand in a profile line: refused.
    if (text.find('\0') != std::string_view::npos) return Applied::Refused;
    const std::string markKey = EscapeMarkKey(k);
    const std::string stored = StoredForm(text);
    const bool escaped = HasLineBreak(text);
    std::string line = stored;
    // Blanks or quotes at the ends would be taken off when read: the quotes keep them.
    if (!line.empty() && (IsBlank(line.front()) || IsBlank(line.back()) ||
                          (line.size() >= 2 && line.front() == '"' && line.back() == '"')))
        line = '"' + line + '"';
    const std::string mark = escaped ? EscapeMark(stored) : std::string();
    // Unchanged when the value reads back as the text's stored form and its
    // mark says what this write would.
    const std::string_view* current = doc.FindValue(sec, k);
    const std::string_view* currentMark = doc.FindValue(sec, markKey);
    if (current && *current == stored && (escaped ? currentMark && *currentMark == mark : !currentMark))
        return Applied::Unchanged;
    doc.SetValue(sec, k, line);
    if (escaped)
        doc.SetValue(sec, markKey, mark);
    else
        doc.DeleteKey(sec, markKey);
    return Applied::Changed;
}

// A text's key and its mark removed.
Applied ApplyRemoveText(IniDocument& doc, std::string_view sec, std::string_view k) {
    const bool removedKey = doc.DeleteKey(sec, k);
    const bool removedMark = doc.DeleteKey(sec, EscapeMarkKey(k));
    return removedKey || removedMark ? Applied::Changed : Applied::Unchanged;
}

// The changes made in order to a document: Changed when any changed it,
// Refused as soon as one is refused.
Applied ApplyEach(const std::vector<ProfileChange>& changes, IniDocument& doc) {
    bool changed = false;
    for (const ProfileChange& c : changes) {
        const std::string_view sec = Trim(c.section), k = Trim(c.key);
        Applied applied = Applied::Refused;
        switch (c.kind) {
        case ProfileChange::Kind::Value:
            // A NUL would cut the value where a plain write is handed it.
            if (c.value.find('\0') == std::string::npos) applied = ApplyValue(doc, sec, k, c.value);
            break;
        case ProfileChange::Kind::Text:
            applied = ApplyText(doc, sec, k, c.value);
            break;
        case ProfileChange::Kind::RemoveText:
            applied = ApplyRemoveText(doc, sec, k);
            break;
        }
        if (applied == Applied::Refused) return Applied::Refused;
        if (applied == Applied::Changed) {
            changed = true;
            // The next change looks its keys up in the document as changed so far.
            const std::string bytes = doc.Serialize();
            doc.Parse(bytes);
        }
    }
    return changed ? Applied::Changed : Applied::Unchanged;
}

// The changes made in order to the file's document, then one rewrite when
// any changed it. FALSE, with nothing written, when a change is refused or
// the file cannot be read or written.
BOOL ApplyChanges(const std::vector<ProfileChange>& changes, const std::string& file) {
    if (file.empty()) return FALSE;
    for (const ProfileChange& c : changes)
        if (!ValidSectionName(Trim(c.section)) || !ValidKeyName(Trim(c.key))) return FALSE;
    return ChangeFile(file.c_str(), [&](IniDocument& doc) { return ApplyEach(changes, doc); });
}

// A document's values, as a computed change reads them.
class DocumentValues : public ProfileValues {
public:
    explicit DocumentValues(const IniDocument& doc) : m_doc(doc) {}
    bool Value(const std::string& section, const std::string& key, std::string& value) const override {
        const std::string_view* found = m_doc.FindValue(Trim(section), Trim(key));
        if (!found) return false;
        value = std::string(*found);
        return true;
    }

private:
    const IniDocument& m_doc;
};

} // namespace

BOOL WriteProfileChangesFrom(
    const std::string& file,
    const std::function<bool(const ProfileValues&, std::vector<ProfileChange>&)>& compute) {
    if (file.empty()) return FALSE;
    return ChangeFile(file.c_str(), [&](IniDocument& doc) {
        std::vector<ProfileChange> changes;
        if (!compute(DocumentValues(doc), changes)) return Applied::Refused;
        for (const ProfileChange& c : changes)
            if (!ValidSectionName(Trim(c.section)) || !ValidKeyName(Trim(c.key))) return Applied::Refused;
        return ApplyEach(changes, doc);
    });
}

BOOL WriteProfileText(const std::string& section, const std::string& key, std::string_view text,
                      const std::string& file) {
    return ApplyChanges({{ProfileChange::Kind::Text, section, key, std::string(text)}}, file);
}

std::string ReadProfileText(const std::string& section, const std::string& key,
                            const std::string& defaultValue, const std::string& file, DWORD size) {
    std::string stored;
    bool found = false, escaped = false;
    {
        std::lock_guard<std::mutex> lock(ProfileMutex());
        const IniDocument& doc = LoadForRead(file.c_str());
        const std::string_view sec = Trim(section), k = Trim(key);
        if (const std::string_view* value = doc.FindValue(sec, k)) {
            stored = std::string(*value);
            found = true;
            const std::string_view* mark = doc.FindValue(sec, EscapeMarkKey(k));
            escaped = mark && *mark == EscapeMark(stored);
        }
    }
    if (!found) return GetPrivateProfileString(section, key, defaultValue, file, size);
    // The cut of a read through a buffer of size bytes, at a whole character.
    stored = TruncateUtf8(stored, size > 0 ? size - 1 : 0);
    // A value without its mark (written before texts were escaped, or by a
    // program that knows no mark) reads as a plain read gives it.
    return escaped ? DecodeProfileText(stored) : stored;
}

BOOL DeleteProfileText(const std::string& section, const std::string& key, const std::string& file) {
    return ApplyChanges({{ProfileChange::Kind::RemoveText, section, key, {}}}, file);
}

BOOL WriteProfileChanges(const std::vector<ProfileChange>& changes, const std::string& file) {
    return ApplyChanges(changes, file);
}

std::string LastProfileWriteRefusal() {
    return g_writeRefusal;
}

} // namespace platform
