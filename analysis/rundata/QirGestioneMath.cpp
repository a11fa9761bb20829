#include "analysis/rundata/QirGestioneMath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/rundata/QirMathRun.h"
#include "platform/AtomicRewrite.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/Folders.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

constexpr const char* kMainSection = "Main";
constexpr const char* kFileText = "Qir Math channels file";
// Values are read through a buffer larger than any field, then cut to the field.
constexpr DWORD kReadBuffer = 1024;

// "%f" scan: the number at the start of the text (after blanks); false when there is none.
bool ScanFloat(const std::string& text, float* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float v = std::strtof(begin, &end);
    if (end == begin) return false;
    *value = v;
    return true;
}

// "%d" scan, held within the 32-bit range.
bool ScanInt(const std::string& text, LONG* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(begin, &end, 10);
    if (end == begin) return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *value = static_cast<LONG>(v);
    return true;
}

std::string ReadText(const std::string& section, const char* key, const char* fallback,
                     const std::string& file) {
    return GetPrivateProfileString(section, key, fallback, file, kReadBuffer);
}

SHORT ReadShort(const std::string& section, const char* key, INT fallback, const std::string& file) {
    return static_cast<SHORT>(static_cast<INT>(GetPrivateProfileInt(section, key, fallback, file)));
}

struct DefaultDefinition {
    const char* name;
    const char* unit;
    float zero;
    float span;
    SHORT category;
    const char* formula;
};

constexpr DefaultDefinition kDefaultDefinitions[] = {
    {"Qir_Max_Speed", "", 0.0f, 250.0f, 3, "max(Speed #1,Speed #2)"},
    {"Qir_Linear_Acc_1", "g", -2.0f, 2.0f, 1, "deriv(Speed #1 * KMH2MS) / 9.806"},
    {"Qir_Linear_Acc_2", "g", -2.0f, 2.0f, 1, "deriv(Speed #1 * MI2KM * KMH2MS) / 9.806"},
    {"Qir_Slip_Factor", "", -1.0f, 20.0f, 1, "slip(Engine, Speed #1)"},
    {"Qir_G_sum", "", -3.0f, 3.0f, 1, "sqrt((AccLat^2)+(AccLong^2))"},
    {"Qir_Gear", "", 0.0f, 6.0f, 1, "gear(Engine, Speed #1, 1, 6)"},
    {"Qir_Aeropower", "kW", 0.0f, 100.0f, 1, "(0.5 * 1.23 * FRONTSURF * Cx * (Speed #1 * KMH2MS)^3)/1000"},
    {"Qir_Wheelpower", "kW", 0.0f, 100.0f, 1,
     "Qir_Aeropower + (MASS * (Speed #1 * KMH2MS) * (Linear Acc. * ACCGRAV)) / 1000"},
    {"Qir_Kus", "", 0.0f, 10.0f, 1,
     "ACCGRAV*(((Steer*DEG2RAD)/(Lateral acc.*ACCGRAV))-(WHEELBASE/((Speed #1*KMH2MS)^2)))"},
    {"Qir_DistanceMeters", "m", 0.0f, 6000.0f, 1, "lap_integ(Speed #1 * KMH2MS)"},
    {"Qir_DistanceFeet", "ft", 0.0f, 6000.0f, 1, "lap_integ(Speed #1 * MPH2FTS)"},
    {"Qir_Time", "s", 0.0f, 150.0f, 1, "time()"},
};

struct DefaultConstant {
    const char* name;
    float value;
};

constexpr DefaultConstant kDefaultConstants[] = {
    {"KM2MI", 0.6213712f},  {"MI2KM", 1.609344f},     {"KMH2MS", 0.2777778f}, {"MPH2FTS", 1.466667f},
    {"MI2FT", 5280.0f},     {"DEG2RAD", 0.017453f},   {"KW2CV", 1.3596216f},  {"KW2HP", 1.3410219f},
    {"BAR2KPA", 100.0f},    {"ZEROKELVIN", -273.16f}, {"ACCGRAV", 9.8065f},   {"PI", 3.14159f},
    {"DOUBLEPI", 6.28318f}, {"MASS", 480.0f},         {"WHEELBASE", 2.81f},   {"GEARFACTOR", 5.0f},
    {"Cx", 0.5f},           {"FRONTSURF", 0.9f},      {"FTPERSEC", 32.2f},
};

// What this process knows of the math-channel files, by path: the user's files
// as parsed, and the default files found to hold the default set. An entry
// serves while the file's stamp is the one it was read at and settled (see
// platform::StampSettled); the program's own saves drop it.
class DefinitionFileCache {
public:
    struct Entry {
        std::string path;
        platform::FileStamp stamp;
        std::int64_t readAt = 0;
        std::vector<tagMATH_CHANNEL> definitions;
        std::vector<tagMATH_CONSTANT> constants;
    };

    static DefinitionFileCache& Get() {
        static DefinitionFileCache cache;
        return cache;
    }

    // The entry of path when it still shows the file with this stamp; null otherwise.
    const Entry* Find(const std::string& path, const platform::FileStamp& stamp) const {
        for (const Entry& e : m_entries)
            if (e.path == path) return e.stamp == stamp && platform::StampSettled(stamp, e.readAt) ? &e : nullptr;
        return nullptr;
    }
    void Store(Entry entry) {
        Forget(entry.path);
        constexpr std::size_t kEntries = 8; // a few program folders' worth
        if (m_entries.size() == kEntries) m_entries.erase(m_entries.begin());
        m_entries.push_back(std::move(entry));
    }
    void Forget(const std::string& path) {
        std::erase_if(m_entries, [&](const Entry& e) { return path.empty() || e.path == path; });
    }

    std::mutex mutex;
    unsigned long reads = 0;

private:
    std::vector<Entry> m_entries;
};

} // namespace

CQirGestioneMath::CQirGestioneMath(const BYTE* unitSystemFlag) : m_unitFlag(unitSystemFlag) {}

CQirGestioneMath::~CQirGestioneMath() = default;

// --- Computation --------------------------------------------------------------

LONG CQirGestioneMath::ComputeChannel(IQirMathRun& run, int channel) {
    LONG result = 0;
    m_lastError = kMathGeneralError;
    m_lastPosition = 0;
    try {
        if (channel >= 0 && channel < run.GetChannelCount()) {
            m_compiler.BuildSymbolTable(run, m_definitions);
            m_compiler.SetFormula(run.GetChannelFormula(channel));
            LONG length = 0;
            if (m_compiler.Tokenize(m_constants, &m_lastError, &m_lastPosition, &length) &&
                m_compiler.Compile(&m_lastError, &m_lastPosition)) {
                m_evaluator.SetUnitSystemFlag(m_unitFlag);
                result = m_evaluator.Evaluate(run, channel, m_compiler.GetProgram(), m_constants);
            }
        }
    } catch (const std::exception&) {
        result = 0;
    }
    m_compiler.FreeTokens();
    m_compiler.FreeSymbolTable();
    return result;
}

LONG CQirGestioneMath::GetLastCompileError(LONG* position) const {
    if (position) *position = m_lastPosition;
    return m_lastError;
}

// --- Lists --------------------------------------------------------------------

void CQirGestioneMath::BuildDefaultDefinitions() {
    m_definitions.clear();
    m_constants.clear();
    for (const DefaultDefinition& d : kDefaultDefinitions) {
        tagMATH_CHANNEL c;
        c.name = d.name;
        c.unit = d.unit;
        c.zero = d.zero;
        c.span = d.span;
        c.sensorCategory = d.category;
        c.formula = d.formula;
        c.frequency = 2;
        c.makerFlag = 1;
        m_definitions.push_back(c);
    }
    for (const DefaultConstant& d : kDefaultConstants) {
        tagMATH_CONSTANT k;
        k.type = '1';
        k.name = d.name;
        k.real = d.value;
        m_constants.push_back(k);
    }
}

BOOL CQirGestioneMath::IsListableName(const std::string& name) {
    // The reader takes a value as a C text: a leading NUL reads as empty.
    return !name.empty() && name.front() != '\0' ? TRUE : FALSE;
}

int CQirGestioneMath::FindUnnamedDefinition() const {
    for (std::size_t i = 0; i < m_definitions.size(); ++i)
        if (!IsListableName(m_definitions[i].name)) return static_cast<int>(i);
    return -1;
}

int CQirGestioneMath::FindUnnamedConstant() const {
    for (std::size_t i = 0; i < m_constants.size(); ++i)
        if (!IsListableName(m_constants[i].name)) return static_cast<int>(i);
    return -1;
}

BOOL CQirGestioneMath::CopyDefinitionsFrom(const std::vector<tagMATH_CHANNEL>& from) {
    for (const tagMATH_CHANNEL& c : from)
        if (!IsListableName(c.name)) return FALSE;
    m_definitions = from;
    return TRUE;
}

BOOL CQirGestioneMath::CopyConstantsFrom(const std::vector<tagMATH_CONSTANT>& from) {
    for (const tagMATH_CONSTANT& k : from)
        if (!IsListableName(k.name)) return FALSE;
    m_constants = from;
    return TRUE;
}

BOOL CQirGestioneMath::FindFirstInserted(tagMATH_CHANNEL* out, int* position) const {
    return FindNextInserted(-1, out, position);
}

BOOL CQirGestioneMath::FindNextInserted(int after, tagMATH_CHANNEL* out, int* position) const {
    for (std::size_t i = after < 0 ? 0 : static_cast<std::size_t>(after) + 1; i < m_definitions.size(); ++i) {
        if (m_definitions[i].insert == 1) {
            if (out) *out = m_definitions[i];
            if (position) *position = static_cast<int>(i);
            return TRUE;
        }
    }
    return FALSE;
}

// --- Files --------------------------------------------------------------------

std::string CQirGestioneMath::GetMathChannelPath(const std::string& name) {
    const std::string folder = CQirGestioneUtility::GetExeFolder() + CTrelvoGlobals::kMathChannelsFolder;
    if (name.empty()) return folder;
    const std::string found = platform::FindFileNoCase(folder, name);
    return found.empty() ? platform::JoinPath(folder, name) : found;
}

BOOL CQirGestioneMath::EnsureDefinitionFiles() {
    const std::string folder = GetMathChannelPath();
    if (!CQirGestioneUtility::DirectoryExists(folder)) platform::CreateFolder(folder);
    BuildDefaultDefinitions();
    // The default file is restored whenever it differs from the default set;
    // an intact one is left alone, which spares a disk write at every opening,
    // and once found intact it is not read again until its stamp changes.
    const std::string defaults = GetMathChannelPath(CTrelvoGlobals::kMathChannelsDefaultFile);
    DefinitionFileCache& cache = DefinitionFileCache::Get();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        platform::FileStamp stamp;
        const bool known = platform::GetFileStamp(defaults, stamp) && cache.Find(defaults, stamp);
        if (!known) {
            ++cache.reads;
            DefinitionFileCache::Entry entry;
            entry.path = defaults;
            entry.readAt = platform::WallClockNs();
            const std::string text = BuildFileText();
            std::vector<unsigned char> current;
            if (!platform::ReadWholeFile(defaults, current) ||
                std::string(current.begin(), current.end()) != text) {
                WriteFile(defaults);
                // The stamp of this write, taken after it: not settled before
                // the next opening, which compares the file once more.
                platform::GetFileStamp(defaults, stamp);
            }
            entry.stamp = stamp;
            if (entry.stamp.size >= 0) cache.Store(std::move(entry));
        }
    }
    if (CQirGestioneUtility::FileExists(GetMathChannelPath(CTrelvoGlobals::kMathChannelsFile))) return FALSE;
    BuildDefaultDefinitions();
    SaveDefinitions(GetMathChannelPath(CTrelvoGlobals::kMathChannelsFile));
    return TRUE;
}

void CQirGestioneMath::LoadDefinitions() {
    m_definitions.clear();
    m_constants.clear();
    const std::string path = GetMathChannelPath(CTrelvoGlobals::kMathChannelsFile);
    DefinitionFileCache& cache = DefinitionFileCache::Get();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The stamp is taken before the read: a change made during it shows later.
    platform::FileStamp stamp;
    const bool exists = platform::GetFileStamp(path, stamp);
    if (exists) {
        if (const DefinitionFileCache::Entry* known = cache.Find(path, stamp)) {
            m_definitions = known->definitions;
            m_constants = known->constants;
            return;
        }
    }
    ++cache.reads;
    const std::int64_t readAt = platform::WallClockNs();
    ReadFile(path);
    if (!exists) return;
    DefinitionFileCache::Entry entry;
    entry.path = path;
    entry.stamp = stamp;
    entry.readAt = readAt;
    entry.definitions = m_definitions;
    entry.constants = m_constants;
    cache.Store(std::move(entry));
}

unsigned long CQirGestioneMath::GetDefinitionFileReads() {
    DefinitionFileCache& cache = DefinitionFileCache::Get();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.reads;
}

void CQirGestioneMath::ForgetDefinitionFiles(const std::string& path) {
    DefinitionFileCache& cache = DefinitionFileCache::Get();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.Forget(path);
}

BOOL CQirGestioneMath::LoadDefinitionsFromFile(const std::string& path, LONG* version) {
    m_definitions.clear();
    m_constants.clear();
    LONG v = 0;
    ScanInt(ReadText(kMainSection, "Version", "0", path), &v);
    if (version) *version = v;
    ReadFile(path);
    return CQirGestioneUtility::FileExists(path) ? TRUE : FALSE;
}

void CQirGestioneMath::ReadFile(const std::string& path) {
    // The [Main] values are read for completeness; nothing depends on them.
    ReadText(kMainSection, "File", kFileText, path);
    ReadText(kMainSection, "Version", "1", path);

    for (int i = 0; i < INT_MAX; ++i) {
        const std::string section = platform::Format("Math Channel %d", i);
        const std::string name = ReadText(section, "Name", "", path);
        if (name.empty()) break;
        tagMATH_CHANNEL c;
        c.name = MathFieldText(name, kMathChannelNameMax);
        c.unit = MathFieldText(ReadText(section, "Unit", "", path), kMathChannelUnitMax);
        c.sensorCategory = ReadShort(section, "Cat. Sensor", 0, path);
        ScanFloat(ReadText(section, "Zero", "0.0", path), &c.zero);
        ScanFloat(ReadText(section, "Span", "100.0", path), &c.span);
        c.frequency = ReadShort(section, "Frequency", 1, path);
        c.filter = ReadShort(section, "Filter", 0, path);
        c.formula = MathFieldText(ReadText(section, "Formula", "", path), kMathFormulaMax);
        ScanInt(ReadText(section, "Insert", "0", path), &c.insert);
        ScanInt(ReadText(section, "Correct", "0", path), &c.correct);
        ScanInt(ReadText(section, "SpdRef", "0", path), &c.speedReference);
        ScanInt(ReadText(section, "Qir", "0", path), &c.makerFlag);
        ReadText(section, "Enabled", "", path); // read and not used
        m_definitions.push_back(std::move(c));
    }

    for (int i = 0; i < INT_MAX; ++i) {
        const std::string section = platform::Format("Math Constant %d", i);
        const std::string name = ReadText(section, "Name", "", path);
        if (name.empty()) break;
        tagMATH_CONSTANT k;
        k.name = MathFieldText(name, kMathConstantNameMax);
        k.type = static_cast<char>(GetPrivateProfileInt(section, "Type", 0, path) & 0xFF);
        const std::string value = ReadText(section, "Value", "0.0", path);
        if (k.type == '0')
            ScanInt(value, &k.integer);
        else
            ScanFloat(value, &k.real);
        m_constants.push_back(std::move(k));
    }
}

std::string CQirGestioneMath::BuildFileText() const {
    // The profile layout, written in one piece: "[section]" and "key=value"
    // lines with CR LF endings, keys in the order the readers expect. A value
    // never spans lines (line breaks become blanks, as the profile writer does).
    // The profile reader drops blanks at either end of a value and a pair of
    // enclosing quotes: a value it would change so is written in quotes, which
    // it takes off again, so that names such as "Speed " come back as written.
    std::string text;
    auto section = [&](const std::string& name) { text += "[" + name + "]\r\n"; };
    auto put = [&](const char* key, const std::string& value) {
        std::string line = value;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') line.erase(i + 1, 1);
            if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
        }
        auto blank = [](char c) { return c == ' ' || c == '\t'; };
        const bool quoted = line.size() >= 2 && line.front() == '"' && line.back() == '"';
        if (!line.empty() && (blank(line.front()) || blank(line.back()) || quoted)) line = '"' + line + '"';
        text += std::string(key) + "=" + line + "\r\n";
    };
    section(kMainSection);
    put("File", kFileText);
    put("Version", "1");
    for (std::size_t i = 0; i < m_definitions.size(); ++i) {
        const tagMATH_CHANNEL& c = m_definitions[i];
        section(platform::Format("Math Channel %d", static_cast<int>(i)));
        put("Name", c.name);
        put("Unit", c.unit);
        put("Cat. Sensor", platform::Format("%d", c.sensorCategory));
        put("Zero", platform::Format("%.2f", static_cast<double>(c.zero)));
        put("Span", platform::Format("%.2f", static_cast<double>(c.span)));
        put("Frequency", platform::Format("%d", c.frequency));
        put("Filter", platform::Format("%d", c.filter));
        put("Formula", c.formula);
        put("Insert", platform::Format("%d", c.insert));
        put("Correct", platform::Format("%d", c.correct));
        put("SpdRef", platform::Format("%d", c.speedReference));
        put("Qir", platform::Format("%d", c.makerFlag));
    }
    for (std::size_t i = 0; i < m_constants.size(); ++i) {
        const tagMATH_CONSTANT& k = m_constants[i];
        section(platform::Format("Math Constant %d", static_cast<int>(i)));
        put("Type", platform::Format("%d", static_cast<int>(static_cast<unsigned char>(k.type))));
        put("Name", k.name);
        put("Value", k.type == '0' ? platform::Format("%d", k.integer)
                                   : platform::Format("%f", static_cast<double>(k.real)));
    }
    return text;
}

BOOL CQirGestioneMath::SaveDefinitions(const std::string& path) {
    // A list that would read back shorter is never written: the file keeps
    // what it held.
    if (FindUnnamedDefinition() >= 0 || FindUnnamedConstant() >= 0) return FALSE;
    const std::string target = path.empty() ? GetMathChannelPath(CTrelvoGlobals::kMathChannelsFile) : path;
    const BOOL written = WriteFile(target);
    ForgetDefinitionFiles(target); // what this process read of it before no longer counts
    return written;
}

BOOL CQirGestioneMath::WriteFile(const std::string& path) const {
    // The file is replaced whole through a temporary file: a failed save keeps the old one.
    const std::string text = BuildFileText();
    return platform::AtomicRewrite(path, text.data(), text.size()) ? TRUE : FALSE;
}

} // namespace trelvo
