#include "download/logger/SaveMarker.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "download/foundations/PathHelpers.h"
#include "download/logger/RunFileNames.h"
#include "platform/Folders.h"
#include "platform/json/JsonRecord.h"

namespace scarvon {

namespace {

// Version 3 writes each name as its bytes (text where they are UTF-8); the
// markers of version 2 held every name as text and are still read.
constexpr std::int64_t kMarkerVersion = 3;
constexpr std::int64_t kTextNamesVersion = 2;

// The fields of each kind of line: every one is asked for, none other taken.
const std::set<std::string> kHeadFields = {"version", "run", "copy", "folder", "database"};
const std::set<std::string> kMadeFields = {"made", "device", "inode", "size"};
// The birth time, where the file system keeps one (nanoseconds since 1970).
constexpr char kBornField[] = "born";

// The lines of a text that ends with its last line's break; false otherwise.
bool LinesOf(const std::string& text, std::vector<std::string>& lines) {
    lines.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// Whether a record has the fields of its kind, of the optional ones (given)
// those it has, and no other.
bool HasExactly(const platform::JsonRecord& record, const std::set<std::string>& fields,
                const std::set<std::string>& optional = {}) {
    std::set<std::string> keys;
    for (const std::string& key : record.Keys())
        if (!optional.contains(key)) keys.insert(key);
    return keys == fields;
}

// Whether the names read can be a save's at all: plain names of a folder,
// its run file ".zoz" and its copy ".imd" or ".dat" of one title, and a folder.
bool NamesAreASavesNames(const SaveMarker& marker) {
    const auto plain = [](const std::string& name) {
        return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
               name.find("..") == std::string::npos;
    };
    if (!plain(marker.runName) || !plain(marker.copyName) || !marker.runName.ends_with(".zoz")) return false;
    const std::string title = marker.runName.substr(0, marker.runName.size() - 4);
    return !title.empty() && (marker.copyName == title + ".imd" || marker.copyName == title + ".dat") &&
           !marker.recordedFolder.empty();
}

// The names and folder read, checked against the marker's own title and folder.
bool NamesAreTheTitles(const SaveMarker& marker, const std::string& folder, const std::string& title) {
    return marker.runName == title + ".zoz" && platform::IsSameFile(marker.recordedFolder, folder);
}

// The tests database a marker names: absolute, a folder (the usual tests
// database in it) or a ".mdb" file (a folder holds more than one); empty
// for a save without one.
bool SetDatabase(const std::string& named, SaveMarker& out) {
    out.namesDatabase = true;
    out.databaseFolder = named;
    if (!out.databaseFolder.empty() && out.databaseFolder[0] != '/') return false;
    const platform::PathParts database = platform::SplitPath(out.databaseFolder);
    if (database.ext == ".mdb" && !database.fname.empty()) {
        out.databaseName = database.fname;
        out.databaseFolder = RemoveTrailingBackslash(database.dir);
        if (out.databaseFolder.empty()) return false;
    }
    return true;
}

// Whether name is one the save makes: its run file, the run file being written, its copy.
bool OneOfItsFiles(const SaveMarker& marker, const std::string& name) {
    return name == marker.runName || name == RunFilePartName(marker.runName) || name == marker.copyName;
}

bool ParseJsonMarker(const std::vector<std::string>& lines, SaveMarker& out) {
    platform::JsonRecord head;
    std::int64_t version = 0;
    std::string database;
    if (lines.empty() || !platform::JsonRecord::FromText(lines[0], head) || !HasExactly(head, kHeadFields) ||
        !head.Integer("version", version) || (version != kMarkerVersion && version != kTextNamesVersion))
        return false;
    // A name of this version: its bytes; of the earlier one: its text.
    const auto name = [version](const platform::JsonRecord& record, const char* key, std::string& value) {
        return version == kMarkerVersion ? record.Name(key, value) : record.Text(key, value);
    };
    if (!name(head, "run", out.runName) || !name(head, "copy", out.copyName) ||
        !name(head, "folder", out.recordedFolder) || !name(head, "database", database) ||
        !SetDatabase(database, out))
        return false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        platform::JsonRecord line;
        std::string madeName;
        platform::FileIdentity identity;
        std::int64_t size = 0;
        std::int64_t born = 0;
        if (!platform::JsonRecord::FromText(lines[i], line) || !HasExactly(line, kMadeFields, {kBornField}) ||
            !name(line, "made", madeName) || !OneOfItsFiles(out, madeName) ||
            !line.Unsigned("device", identity.device) || !line.Unsigned("inode", identity.inode) ||
            !line.Integer("size", size) || size < -1 ||
            (line.Has(kBornField) && !line.Integer(kBornField, born)))
            return false;
        identity.size = size;
        if (line.Has(kBornField)) identity.bornNs = born;
        out.made.emplace_back(madeName, identity);
    }
    return true;
}

// A number of a marker of the earlier kind, digits only (a size may be -1).
bool EarlierMarkerNumber(const std::string& text, bool signedOne, long long& out) {
    if (text.empty() || text.size() > 20) return false;
    if (signedOne && text == "-1") {
        out = -1;
        return true;
    }
    if (text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || (signedOne && n > static_cast<unsigned long long>(INT64_MAX))) return false;
    out = static_cast<long long>(n);
    return true;
}

// A marker of the earlier kind: the run file, the copy and the folder a line
// each, then "database=<file>" and a "file=<name> <device> <inode> <size>"
// line per file made. The name is one of the save's own, matched whole, so
// a name with blanks reads as itself; only the three numbers after it are
// taken apart.
bool ParseEarlierMarker(const std::vector<std::string>& lines, SaveMarker& out) {
    static constexpr std::string_view kDatabase = "database=", kFile = "file=";
    if (lines.size() < 3) return false;
    out.runName = lines[0];
    out.copyName = lines[1];
    out.recordedFolder = lines[2];
    if (lines.size() == 3) return true; // an older save's marker: no database, no identities
    if (!lines[3].starts_with(kDatabase) || !SetDatabase(lines[3].substr(kDatabase.size()), out))
        return false;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string name;
        for (const std::string& own : {out.runName, RunFilePartName(out.runName), out.copyName})
            if (line.starts_with(std::string(kFile) + own + " ") && own.size() > name.size()) name = own;
        if (name.empty()) return false;
        std::vector<std::string> numbers(1);
        for (const char c : std::string_view(line).substr(kFile.size() + name.size() + 1)) {
            if (c == ' ')
                numbers.emplace_back();
            else
                numbers.back().push_back(c);
        }
        long long device = 0, inode = 0, size = 0;
        if (numbers.size() != 3 || !EarlierMarkerNumber(numbers[0], false, device) ||
            !EarlierMarkerNumber(numbers[1], false, inode) || !EarlierMarkerNumber(numbers[2], true, size))
            return false;
        platform::FileIdentity identity;
        identity.device = static_cast<std::uint64_t>(device);
        identity.inode = static_cast<std::uint64_t>(inode);
        identity.size = size;
        out.made.emplace_back(name, identity);
    }
    return true;
}

} // namespace

std::string SaveMarkerHead(const std::string& runName, const std::string& copyName, const std::string& folder,
                           const std::string& databaseFile) {
    platform::JsonRecord head;
    head.SetInteger("version", kMarkerVersion);
    head.SetName("run", runName);
    head.SetName("copy", copyName);
    head.SetName("folder", folder);
    head.SetName("database", databaseFile);
    return head.ToLine() + "\n";
}

std::string SaveMarkerMadeLine(const std::string& name, const platform::FileIdentity& identity) {
    platform::JsonRecord made;
    made.SetName("made", name);
    made.SetUnsigned("device", identity.device);
    made.SetUnsigned("inode", identity.inode);
    made.SetInteger("size", identity.size);
    if (identity.bornNs) made.SetInteger(kBornField, *identity.bornNs);
    return made.ToLine() + "\n";
}

SaveMarkerReading ReadSaveMarker(const std::string& text, const std::string& folder, const std::string& title,
                                 SaveMarker& out) {
    out = SaveMarker{};
    std::vector<std::string> lines;
    if (text.empty() || text.size() > kSaveMarkerMaxBytes || !LinesOf(text, lines))
        return SaveMarkerReading::Damaged;
    const bool read = text[0] == '{' ? ParseJsonMarker(lines, out) : ParseEarlierMarker(lines, out);
    if (!read || !NamesAreASavesNames(out)) {
        out = SaveMarker{};
        return SaveMarkerReading::Damaged;
    }
    if (!NamesAreTheTitles(out, folder, title)) return SaveMarkerReading::NotItsOwn;
    return SaveMarkerReading::Read;
}

bool ParseSaveMarker(const std::string& text, const std::string& folder, const std::string& title,
                     SaveMarker& out) {
    return ReadSaveMarker(text, folder, title, out) == SaveMarkerReading::Read;
}

} // namespace scarvon
