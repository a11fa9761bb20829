#include "analysis/rundata/QirGestioneTestZOZ.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/QirSensorConfigCache.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace trelvo {

namespace {

struct ErrorEntry {
    LONG code;
    const char* key;
    const char* text;
};

// The run-file error table; every entry lives in the language table "MSG_TABLE".
constexpr ErrorEntry kErrors[] = {
    {0, "MSG_ALL_OK", "All OK."},
    {1, "MSGAPP_ERROR_OPENING_FILE", "Error opening file."},
    {2, "MSGAPP_UNKNOWN_VERSION", "File has an unknown version."},
    {3, "MSG_CHECKSUM_ERROR", "Checksum error while reading the zoz file. Impossible to open it."},
    {4, "MSGAPP_UNKNOWN_SIGNATURE", "File has an unknown signature."},
    {5, "MSGAPP_WRONG_LENGTH", "File has a wrong length stored."},
    {6, "MSGAPP_READONLY",
     "File has 'Read Only' attribute checked. Remove such attribute to be able to open it."},
    {7, "MSGAPP_NAMETOOLONG",
     "File name exceeds maximum length (40 characters). Please rename such a file to open it."},
    {8, "MSGAPP_NOLAPSINCLUDED", "It's impossible to open test as it doesn't include any lap."},
    {9, "MSGAPP_NOMEASUREINCLUDED", "It's impossible to open test as it doesn't include any measure."},
    {10, "MSGAPP_NORUNINCLUDED", "It's impossible to open test as it doesn't include any run."},
    {11, "MSGAPP_ERRORWRITING", "Error writing file."},
    {12, "MSGAPP_MODIFYING_LAPS", "Error modifying laps."},
    {13, "MSG_IMPOSSIBLE", "Test data make impossible to move beacon."},
    {14, "MSG_ZERO_SHIFT", "Zero distance shift requested."},
    {15, "MSG_TOO_FEW_LAPS", "Too few laps to be able to move beacon."},
    {16, "MSG_WRONG_DISTCODE", "Reference speed is not selected."},
    {17, "MSG_GENERIC_ERROR", "Generic error in ZOZ operation."},
    {18, "MSG_BAD_PARAM", "Error opening file: missing param."},
    {19, "MSG_IMPORT_GENERIC", "Generic error."},
    {20, "MSGAPP_ERROR_OPENING_FILE", "Error opening file."},
    {21, "MSG_IMPORT_VUOTO", "File is empty."},
    {22, "MSG_IMPORT_POCHEMIS", "Measure number is lower than 2."},
    {23, "MSG_IMPORT_POCHICAM", "Samples number is lower than 2."},
    {24, "MSG_IMPORT_NO_TD", "Time or distance reference are missing."},
    {25, "MSG_IMPORT_FREQ_NC", "Uncompatible sampling frequency."},
};

constexpr LONG kGenericErrorIndex = 17;

bool IsMarkerLap(BYTE kind) {
    return kind == 1 || kind == 0x81 || kind == 0x82;
}

bool IsSpeedType(SHORT type) {
    return type == 1 || type == 2 || type == 38 || type == 93;
}

// Bytes of a fixed text field up to its first zero byte.
std::size_t FieldTextLength(const BYTE* field, std::size_t size) {
    const void* nul = std::memchr(field, 0, size);
    return nul ? static_cast<std::size_t>(static_cast<const BYTE*>(nul) - field) : size;
}

} // namespace

CQirGestioneTestZOZ::CQirGestioneTestZOZ() = default;

CQirGestioneTestZOZ::~CQirGestioneTestZOZ() {
    FreeDistanceBuffer();
    FreeRunData();
    FreeLapStatistics();
    FreeGpsBuffers();
}

// ---------------------------------------------------------------------------
// Errors and texts

void CQirGestioneTestZOZ::GetErrorText(LONG code, std::string& key, std::string& defaultText,
                                       std::string& table) {
    table = "MSG_TABLE";
    if (code > 1000) {
        std::string importTable;
        CQirGestioneZUV3::GetErrorText(code, defaultText, key, importTable);
        table = importTable;
        return;
    }
    // A code without its own entry gets the generic text, never another error's.
    const ErrorEntry* entry = &kErrors[kGenericErrorIndex];
    for (const ErrorEntry& e : kErrors)
        if (e.code == code) {
            entry = &e;
            break;
        }
    key = entry->key;
    defaultText = entry->text;
}

std::string CQirGestioneTestZOZ::GetTestName() const {
    const BYTE* field = m_run.testInfo.testName.data();
    std::size_t len = FieldTextLength(field, m_run.testInfo.testName.size());
    if (len >= 40) len = 39;
    return platform::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field), len));
}

std::string CQirGestioneTestZOZ::FormatLapTime(int lapIndex) const {
    if (lapIndex < 0 || static_cast<std::size_t>(lapIndex) >= m_run.laps.size()) return {};
    long t = static_cast<long>(m_run.laps[static_cast<std::size_t>(lapIndex)].lapTime);
    long ms = t % 1000;
    long seconds = (t / 1000) % 60;
    long minutes = (t / 60000) % 60;
    long hours = t / 3600000;
    if (hours > 0) return platform::Format("%02ld.%02ld.%02ld.%03ld", hours, minutes, seconds, ms);
    return platform::Format("%02ld.%02ld.%03ld", minutes, seconds, ms);
}

// ---------------------------------------------------------------------------
// Opening

void CQirGestioneTestZOZ::ResetForOpen() {
    m_gpsMeasure = -1;
    ResetTrack();
    FreeRunData();
    FreeGpsBuffers();
    FreeLapStatistics();
    FreeDistanceBuffer();
    m_run.header = tagZOZ_HEADER();
    m_run.runHeader = tagZOZ_RUNHEADER();
    m_run.loggerInfo = tagZOZ_LOGGERINFO();
    m_run.testInfo = tagZOZ_TESTINFO();
    m_run.testInfoExt = tagZOZ_TESTINFO_EXT();
    m_processed = 0;
    m_trailingDataLength = 0;
    m_changed = 0;
    m_runFlag = 0;
    m_valuesNotEncoded = false;
    m_openingSteps.clear();
    m_openedPath.clear();
}

LONG CQirGestioneTestZOZ::CheckOpeningHead(std::uint64_t length, const std::string* path,
                                            const std::string* shownPath) const {
    const int version = m_run.header.version;
    if (m_run.header.signature != kZozSignature) return kUnknownSignature;
    if (version < 600 && m_run.header.fileLength != length) return kWrongLength;
    if (path) {
        if (platform::IsReadOnly(*path)) return kReadOnly;
        // The name checked is the one the file is known by (a file checked
        // before its rename is known by its final name).
        platform::PathParts parts = platform::SplitPath(shownPath ? *shownPath : *path);
        if (platform::Utf8ToCp1252(parts.fname + parts.ext).size() >= 40) return kNameTooLong;
    }
    if (m_run.header.lapCount <= 0) return kNoLaps;
    if ((version < 600 && m_run.header.measureCount <= 0) || m_run.header.measureCount < 0) return kNoMeasures;
    if (version == 600 && m_run.runHeader.runCount == 0) return kNoRuns;
    if (m_run.header.measureCount > 0 &&
        ((version > 320 && m_run.header.sampleDataLength == 0) || m_run.header.convertedLength == 0))
        return kNoLaps;
    return kAllOk;
}

LONG CQirGestioneTestZOZ::CheckRunFileOpens(const std::string& path, const std::string& finalPath) {
    LONG error = kAllOk;
    try {
        ResetForOpen();
        CZozImage image;
        if (!image.Open(path)) return kErrorOpening;
        tagZOZ_HEAD head;
        error = ParseZozHead(image, head);
        if (error != kAllOk) return error;
        m_run.header = head.header;
        m_run.runHeader = head.runHeader;
        m_run.testInfo = head.testInfo;
        m_run.testInfoExt = head.testInfoExt;
        m_run.loggerInfo = head.loggerInfo;
        error = CheckOpeningHead(image.Length(), &path, &finalPath);
        if (error != kAllOk) return error;
        // The real reader, as the opening runs it; a file read here is not
        // rewritten (an older version converted on opening).
        LONG saveNeeded = 0;
        m_probing = true;
        const BOOL read = ReadVersion(image, &saveNeeded, FALSE, &error);
        m_probing = false;
        if (!read) return error != kAllOk ? error : kGenericError;
    } catch (const CFileException&) {
        error = kErrorOpening;
    } catch (const std::exception&) {
        error = kErrorOpening;
    }
    m_probing = false;
    ResetForOpen();
    return error;
}

BOOL CQirGestioneTestZOZ::ReadsBack(const std::vector<BYTE>& bytes, LONG* error) const {
    // A fresh object opens the bytes as the file they would become: the same
    // head checks and the same version reader, with the samples. It writes
    // nothing (a converted older file is not rewritten).
    CQirGestioneTestZOZ probe;
    probe.m_probing = true;
    probe.m_settings = m_settings;
    probe.m_configDatabase = m_configDatabase;
    probe.m_sensorCache = m_sensorCache;
    probe.m_math.SetUnitSystemFlag(m_settings);
    *error = kAllOk;
    try {
        CZozImage image;
        image.OpenMemory(bytes, m_openedPath);
        tagZOZ_HEAD head;
        const LONG headCode = ParseZozHead(image, head);
        if (headCode != kAllOk) {
            *error = headCode;
            return FALSE;
        }
        probe.m_run.header = head.header;
        probe.m_run.runHeader = head.runHeader;
        probe.m_run.testInfo = head.testInfo;
        probe.m_run.testInfoExt = head.testInfoExt;
        probe.m_run.loggerInfo = head.loggerInfo;
        if (const LONG code = probe.CheckOpeningHead(image.Length(), nullptr); code != kAllOk) {
            *error = code;
            return FALSE;
        }
        LONG saveNeeded = 0;
        return probe.ReadVersion(image, &saveNeeded, FALSE, error);
    } catch (const CFileException&) {
    } catch (const std::exception&) {
    }
    *error = kErrorOpening;
    return FALSE;
}

BOOL CQirGestioneTestZOZ::OpenRunFile(const std::string& path, BOOL process, BOOL preRead, BOOL rawMode,
                                      LONG* error, const BYTE* settings) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    if (!settings) {
        *error = kBadParam;
        return FALSE;
    }
    m_settings = settings;
    m_math.SetUnitSystemFlag(settings);
    try {
        ResetForOpen();

        // The backup is made before any check and never replaces an earlier one.
        // It is copied while the run is read, from the file as it is now
        // (also when the run is rewritten meanwhile), and finished before the
        // opening ends.
        std::string backup = path.size() >= 3 ? path.substr(0, path.size() - 3) + "bak" : path + ".bak";
        platform::CBackgroundCopy backupCopy;
        backupCopy.Start(path, backup);

        // The file is opened once: the head is parsed here, and the reader
        // (and the pre-read) go on from the bytes already read.
        CZozImage image;
        if (!image.Open(path)) {
            *error = kErrorOpening;
            return FALSE;
        }
        const std::uint64_t length = image.Length();
        tagZOZ_HEAD head;
        const LONG headCode = ParseZozHead(image, head);
        m_run.header = head.header;
        if (head.version) {
            m_run.runHeader = head.runHeader;
            m_run.testInfo = head.testInfo;
            m_run.testInfoExt = head.testInfoExt;
            m_run.loggerInfo = head.loggerInfo;
        }
        if (headCode != kAllOk) {
            *error = headCode;
            return FALSE;
        }
        const int version = m_run.header.version;

        if (const LONG code = CheckOpeningHead(length, &path); code != kAllOk) {
            *error = code;
            return FALSE;
        }

        platform::PathParts parts = platform::SplitPath(path);
        m_runFlag = (version >= 450 && (m_run.header.flags134 & 0x80)) ? 1 : 0;
        m_folderPath = parts.dir;
        std::string folder = parts.dir;
        while (!folder.empty() && platform::IsSeparator(folder.back()))
            folder.pop_back();
        std::size_t cut = folder.find_last_of("/\\");
        m_folderName = cut == std::string::npos ? folder : folder.substr(cut + 1);
        m_openedPath = path;

        if (preRead && version >= 400) {
            LONG preError = 0, scratch = 0;
            ReadVersion(image, &scratch, TRUE, &preError);
        }

        m_processed = process ? 1 : 0;
        if (!process) return TRUE;

        LONG saveNeeded = 0;
        const BOOL result = ReadVersion(image, &saveNeeded, FALSE, error);
        if (!result) {
            m_loaded = 0;
            return FALSE;
        }

        PickSpeedReference(TRUE);
        const int measures = m_run.header.measureCount;
        const int loggerMeasures = std::clamp<int>(m_run.header.loggerMeasureCount, 0, measures);
        for (int i = 0; i < loggerMeasures; ++i)
            ProcessMeasure(i, rawMode, FALSE);
        PrepareMathDefinitions();
        for (int i = loggerMeasures; i < measures; ++i)
            ProcessMeasure(i, rawMode, FALSE);

        m_loaded = 1;

        if (saveNeeded > 0) {
            // The correction must reach the file; a failed save fails the open.
            LONG saveError = 0;
            if (!SaveRunFile(&saveError, kSaveOwnVersion)) {
                *error = saveError ? saveError : kErrorWriting;
                m_loaded = 0;
                return FALSE;
            }
        }

        bool anySelected =
            std::any_of(m_run.laps.begin(), m_run.laps.end(), [](const tagZOZ_LAP& l) { return l.selected; });
        if (!anySelected && !m_run.laps.empty()) {
            WORD best = FindBestLap();
            if (best == 0xFFFF || !SetLapSelected(best, TRUE)) {
                bool done = false;
                for (std::size_t i = 0; i < m_run.laps.size() && !done; ++i)
                    done = SetLapSelected(static_cast<int>(i), TRUE) != FALSE;
                if (!done) m_run.laps[0].selected = 1;
            }
        }
        FillDisplayedLapSlots();
        LoadPositionTrace(path);
        return result;
    } catch (const CFileException&) {
        *error = kErrorOpening;
    } catch (const std::exception&) {
        *error = kErrorOpening;
    }
    m_loaded = 0;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Older files

BOOL CQirGestioneTestZOZ::EncodeOldMeasures() {
    NoteStep("EncodeOldMeasures");
    const BYTE speed = m_settings ? m_settings[0] : 0;
    const BYTE temperature = m_settings ? m_settings[1] : 0;
    const BYTE pressure = m_settings ? m_settings[2] : 0;
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), m_run.measures.size());
    // The records change only when every measure could be encoded, so a run
    // never mixes encoded records with values that are still converted.
    std::vector<tagZOZ_MEASURE> encoded(m_run.measures.begin(), m_run.measures.begin() + static_cast<long>(loggers));
    for (std::size_t i = 0; i < loggers; ++i) {
        tagZOZ_MEASURE& m = encoded[i];
        const float* values = GetConvertedValues(static_cast<int>(i));
        WORD* raw = GetRawSamples(static_cast<int>(i));
        if (!values || !raw) return FALSE;
        SHORT code = m.sensorType;
        const tagSENSOR_KIND& row = FindSensorKind(code);
        SHORT second = row.secondSensorCode;
        SHORT kind = row.measureKind;
        float params[kChannelParamCount];
        std::copy(m.params.begin(), m.params.end(), params);
        if (!ConvertScaledValues(code, second, kind, values, raw, params, static_cast<LONG>(m.sampleCount),
                                 speed, temperature, pressure))
            return FALSE;
        m.sensorType = code;
        m.secondSensorCode = second;
        m.kind = kind;
        std::copy(params, params + kChannelParamCount, m.params.begin());
    }
    std::copy(encoded.begin(), encoded.end(), m_run.measures.begin());
    return TRUE;
}

BOOL CQirGestioneTestZOZ::LookupSecondSensorCode(SHORT sensorType, SHORT* secondCode) {
    if (!m_sensorCache || !secondCode) return FALSE;
    tagFW_SENSORE row;
    if (m_sensorCache->FetchSensorRow(sensorType, row) != 1) return FALSE;
    *secondCode = static_cast<SHORT>(row.TIPO_SENSORE);
    return TRUE;
}

int CQirGestioneTestZOZ::AttachConfigDatabase(CQirFWGestioneDBConf* manager) {
    m_configDatabase = manager;
    if (!m_sensorCache && manager) m_sensorCache = manager->SharedSensorCache();
    return 0;
}

// ---------------------------------------------------------------------------
// Records and lookups

void CQirGestioneTestZOZ::SetRunDefaults(tagZOZ_RUN& run) const {
    run = tagZOZ_RUN();
    run.dateTime = static_cast<std::int64_t>(std::time(nullptr));
}

BOOL CQirGestioneTestZOZ::AllocRunArrays(BOOL readData, BOOL readConverted) {
    try {
        const std::size_t measures =
            m_run.header.measureCount > 0 ? static_cast<std::size_t>(m_run.header.measureCount) : 0;
        const std::size_t laps = m_run.header.lapCount > 0 ? static_cast<std::size_t>(m_run.header.lapCount) : 0;
        const bool current = m_run.header.version > 599;
        const std::size_t runs = current ? m_run.runHeader.runCount : 0;
        const std::size_t ccs = current ? m_run.runHeader.ccCount : 0;
        const std::size_t loggers = std::clamp<std::size_t>(
            m_run.header.loggerMeasureCount > 0 ? m_run.header.loggerMeasureCount : 0, 0, measures);

        m_run.measures.assign(measures, tagZOZ_MEASURE());
        m_run.measureExts.assign(measures, tagZOZ_MEASURE_EXT());
        m_timing.assign(measures, tagMEASURE_TIMING());
        m_run.laps.assign(laps, tagZOZ_LAP());
        m_run.lapExts.assign(laps, tagZOZ_LAP_EXT());
        m_run.runs.resize(runs);
        for (tagZOZ_RUN& run : m_run.runs)
            SetRunDefaults(run);
        m_runSummaries.assign(runs, tagRUN_SUMMARY());
        m_run.ccs.assign(ccs, tagZOZ_CC());
        m_run.rawSamples.clear();
        m_gpsRaw = {}; // they lay in the raw buffer
        if (readData && m_run.header.sampleDataLength > 0)
            m_run.rawSamples.resize((m_run.header.sampleDataLength & ~1u) / 2 + kZozBufferSlack);
        m_run.rawOffsets.assign(loggers, 0);
        m_converted.clear();
        if (readConverted && m_run.header.convertedLength > 0) {
            std::uint64_t bytes = std::min<std::uint64_t>(m_run.header.convertedLength & ~3u, m_convertedLimit);
            m_converted.resize(bytes / 4 + kZozBufferSlack);
        }
        m_convertedOffsets.assign(measures, 0);
        return TRUE;
    } catch (const std::exception&) {
        FreeRunData();
        return FALSE;
    }
}

void CQirGestioneTestZOZ::FreeRunData() {
    m_run.measures.clear();
    m_run.measureExts.clear();
    m_timing.clear();
    m_run.laps.clear();
    m_run.lapExts.clear();
    m_run.runs.clear();
    m_runSummaries.clear();
    m_run.ccs.clear();
    m_run.rawSamples = ZozWordBuffer();
    m_run.rawOffsets.clear();
    m_gpsRaw = {}; // they lay in the raw buffer
    m_converted = ZozFloatBuffer();
    m_convertedOffsets.clear();
    ZozVector<tagTRACK_POSITION>().swap(m_track);
    m_tracePresent = 0;
    m_loaded = 0;
}

BOOL CQirGestioneTestZOZ::GetRunLapRange(SHORT key, BOOL byIndex, int* firstLap, int* lastLap) const {
    if (m_run.runs.empty()) return FALSE;
    SHORT id = key;
    bool known = true;
    if (byIndex) {
        if (key < 0 || static_cast<std::size_t>(key) >= m_run.runs.size())
            known = false;
        else
            id = m_run.runs[static_cast<std::size_t>(key)].runId;
    }
    std::size_t first = m_run.laps.size();
    if (known)
        for (std::size_t i = 0; i < m_run.laps.size(); ++i)
            if (m_run.laps[i].runId == id) {
                first = i;
                break;
            }
    if (first == m_run.laps.size()) {
        if (firstLap) *firstLap = 0;
        if (lastLap) *lastLap = 0;
        return FALSE;
    }
    std::size_t last = first;
    while (last + 1 < m_run.laps.size() && m_run.laps[last + 1].runId == id)
        ++last;
    if (firstLap) *firstLap = static_cast<int>(first);
    if (lastLap) *lastLap = static_cast<int>(last);
    return TRUE;
}

int CQirGestioneTestZOZ::GetRunLapCount(SHORT key, BOOL byIndex) const {
    int first = 0, last = 0;
    if (!GetRunLapRange(key, byIndex, &first, &last)) return 0;
    return last - first + 1;
}

int CQirGestioneTestZOZ::FindRunIndex(SHORT runId, int* index) const {
    if (!m_loaded || m_run.runs.empty()) return -1;
    for (std::size_t i = 0; i < m_run.runs.size(); ++i)
        if (m_run.runs[i].runId == runId) {
            if (index) *index = static_cast<int>(i);
            return 1;
        }
    return -1;
}

BOOL CQirGestioneTestZOZ::SetLapSelected(int lapIndex, BOOL select) {
    if (lapIndex < 0 || static_cast<std::size_t>(lapIndex) >= m_run.laps.size()) return FALSE;
    tagZOZ_LAP& lap = m_run.laps[static_cast<std::size_t>(lapIndex)];
    if (select) {
        if (!lap.enabled) return FALSE;
        long selected =
            std::count_if(m_run.laps.begin(), m_run.laps.end(), [](const tagZOZ_LAP& l) { return l.selected; });
        if (selected > 7) return FALSE;
        lap.selected = 1;
    } else {
        lap.selected = 0;
    }
    m_changed = 1;
    return TRUE;
}

int CQirGestioneTestZOZ::FillDisplayedLapSlots() {
    for (tagDISPLAYED_LAP& slot : m_displayedLaps) {
        slot.used = 0;
        slot.lapIndex = -1;
    }
    std::size_t filled = 0;
    for (std::size_t i = 0; i < m_run.laps.size() && filled < m_displayedLaps.size(); ++i)
        if (m_run.laps[i].selected && m_run.laps[i].enabled) {
            m_displayedLaps[filled].used = 1;
            m_displayedLaps[filled].lapIndex = static_cast<SHORT>(i);
            ++filled;
        }
    if (filled == 0)
        for (std::size_t i = 0; i < m_run.laps.size(); ++i)
            if (m_run.laps[i].enabled) {
                m_run.laps[i].selected = 1;
                m_displayedLaps[0].used = 1;
                m_displayedLaps[0].lapIndex = static_cast<SHORT>(i);
                filled = 1;
                break;
            }
    return static_cast<int>(filled);
}

BOOL CQirGestioneTestZOZ::PickSpeedReference(BOOL keep) {
    const int measures =
        std::min<int>(std::max<int>(m_run.header.measureCount, 0), static_cast<int>(m_run.measures.size()));
    auto isSpeed = [this](int i) {
        const tagZOZ_MEASURE& m = m_run.measures[static_cast<std::size_t>(i)];
        return IsSpeedType(m.sensorType) || m.kind == 3;
    };
    const int current = m_run.header.speedReference;
    if (keep && current >= 0 && current < measures && isSpeed(current)) return TRUE;
    m_run.header.speedReference = -1;
    for (int i = 0; i < measures; ++i)
        if (isSpeed(i)) {
            m_run.header.speedReference = static_cast<SHORT>(i);
            return TRUE;
        }
    return FALSE;
}

std::int64_t CQirGestioneTestZOZ::GetRunDateTime() const {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::string text = ZozText(m_run.header.dateText);
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
    year = year < 90 ? 2000 + year : 1900 + year;
    year = std::clamp(year, 1900, 2100);
    month = std::clamp(month, 0, 12);
    day = std::clamp(day, 0, 31);
    hour = std::clamp(hour, 0, 24);
    minute = std::clamp(minute, 0, 60);
    second = std::clamp(second, 0, 60);
    return platform::FromLocalFields(year, month, day, hour, minute, second);
}

int CQirGestioneTestZOZ::RemoveMathChannels() {
    const std::uint64_t converted = 2ull * m_run.header.sampleDataLength;
    m_run.header.convertedLength = static_cast<DWORD>(std::min<std::uint64_t>(converted, 0xFFFFFFFFu));
    m_run.header.measureCount = std::max<SHORT>(m_run.header.loggerMeasureCount, 0);
    m_run.header.mathChannelCount = 0;
    const std::size_t measures = static_cast<std::size_t>(m_run.header.measureCount);
    if (m_run.measures.size() > measures) {
        m_run.measures.resize(measures);
        m_run.measureExts.resize(measures);
        m_timing.resize(measures);
        m_convertedOffsets.resize(measures);
    }
    if (m_run.header.speedReference >= m_run.header.loggerMeasureCount) PickSpeedReference(FALSE);
    m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
    m_changed = 1;
    return 0;
}

std::uint64_t CQirGestioneTestZOZ::GetExpectedFileLength() const {
    const bool current = m_run.header.version >= 600;
    return ZozExpectedFileLength(m_run.header.version, m_run.header.measureCount, m_run.header.lapCount,
                                 current ? m_run.runHeader.runCount : 0, current ? m_run.runHeader.ccCount : 0,
                                 m_run.header.sampleDataLength);
}

std::uint64_t CQirGestioneTestZOZ::ComputeSampleBytes(bool gpsFull) const {
    std::uint64_t bytes = 0;
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), m_run.measures.size());
    for (std::size_t i = 0; i < loggers; ++i) {
        const tagZOZ_MEASURE& m = m_run.measures[i];
        bytes += static_cast<std::uint64_t>(m.sampleCount) *
                 ((gpsFull && m.sensorType == kZozGpsSensorType) ? kZozGpsSampleSize : 2);
    }
    return bytes;
}

int CQirGestioneTestZOZ::CheckDerivedHeaderValues() {
    int changes = 0;
    const int measures =
        std::min<int>(std::max<int>(m_run.header.measureCount, 0), static_cast<int>(m_run.measures.size()));
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, measures);
    m_run.header.mathChannelCount =
        static_cast<SHORT>(std::max(0, m_run.header.measureCount - m_run.header.loggerMeasureCount));

    std::uint64_t gpsSamples = 0;
    bool hasGps = false;
    for (int i = 0; i < measures; ++i)
        if (m_run.measures[static_cast<std::size_t>(i)].sensorType == kZozGpsSensorType) {
            hasGps = true;
            gpsSamples += m_run.measures[static_cast<std::size_t>(i)].sampleCount;
        }
    const bool gpsFile = m_run.header.version >= 600 && hasGps;

    if (m_run.header.version < 500) {
        // The flat layout's samples fill the file behind its records.
        const std::int64_t records =
            m_run.header.measureCount >= 0 && m_run.header.lapCount >= 0
                ? static_cast<std::int64_t>(ZozFlatRecordsLength(static_cast<std::uint64_t>(m_run.header.measureCount),
                                                                  static_cast<std::uint64_t>(m_run.header.lapCount)))
                : 510ll + 668ll * m_run.header.measureCount + 134ll * m_run.header.lapCount;
        std::int64_t s = static_cast<std::int64_t>(m_run.header.fileLength) - records;
        if (s < 0) s = 0;
        if (static_cast<std::uint64_t>(s) != m_run.header.sampleDataLength) {
            m_run.header.sampleDataLength = static_cast<DWORD>(s);
            ++changes;
        }
    } else if (gpsFile) {
        // GPS samples are 32-byte records. A stored length short of them (one
        // that counts them with 2 bytes) becomes the length with them; one that
        // already holds them stays, so the value never grows with every open
        // and save.
        const std::uint64_t full = ComputeSampleBytes(true);
        if (m_run.header.sampleDataLength < full) {
            m_run.header.sampleDataLength = static_cast<DWORD>(std::min<std::uint64_t>(full, 0xFFFFFFFFu));
            ++changes;
        }
    }

    if (loggers > 0) {
        std::uint64_t r = 0, t = 0;
        for (int i = 0; i < measures; ++i) {
            SHORT rate = ZozSampleRate(m_run.measures[static_cast<std::size_t>(i)].frequencyCode);
            (i < loggers ? r : t) += static_cast<std::uint64_t>(rate);
        }
        if (r > 0) {
            const double time =
                static_cast<double>(m_run.header.sampleDataLength) * 0.5 / static_cast<double>(r) * 1000.0;
            const DWORD total = time >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(time);
            if (total != m_run.header.totalTime) {
                m_run.header.totalTime = total;
                ++changes;
            }
            std::uint64_t need = ((r + t) * static_cast<std::uint64_t>(m_run.header.sampleDataLength)) / r * 2;
            if (gpsFile) need += 60 * gpsSamples;
            need = std::min<std::uint64_t>(need, 0xFFFFFFFFu);
            if (m_run.header.convertedLength < need) {
                m_run.header.convertedLength = static_cast<DWORD>(need);
                ++changes;
            }
        }
    }
    return changes;
}

BOOL CQirGestioneTestZOZ::CheckHeaderBlockSums(const std::vector<BYTE>& image, BOOL* mismatch) const {
    if (mismatch) *mismatch = FALSE;
    if (m_run.header.version != 600 && platform::le::U16(image.data(), kZozVersionOffset) != 600) return TRUE;
    if (mismatch && !ZozHeadSumsMatch(image.data(), image.size())) *mismatch = TRUE;
    return TRUE;
}

void CQirGestioneTestZOZ::SetMeasureDataPointers(BOOL raw, BOOL converted) {
    std::size_t rawOffset = 0;
    std::size_t convertedOffset = 0;
    for (std::size_t i = 0; i < m_run.measures.size(); ++i) {
        if (raw && i < m_run.rawOffsets.size()) m_run.rawOffsets[i] = rawOffset;
        if (converted && i < m_convertedOffsets.size()) m_convertedOffsets[i] = convertedOffset;
        const tagZOZ_MEASURE& m = m_run.measures[i];
        if (m.sensorType == kZozGpsSensorType) {
            rawOffset += static_cast<std::size_t>(m.sampleCount) * 16;
        } else {
            rawOffset += m.sampleCount;
            convertedOffset += m.sampleCount;
        }
    }
}

int CQirGestioneTestZOZ::FindType45Or75Measure() const {
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), m_run.measures.size());
    for (std::size_t i = 0; i < loggers; ++i)
        if (m_run.measures[i].sensorType == 45 || m_run.measures[i].sensorType == 75) return static_cast<int>(i);
    return -1;
}

BOOL CQirGestioneTestZOZ::AllocDistanceBuffer(std::size_t count) {
    try {
        m_distance.assign(count, 0.0f);
        return TRUE;
    } catch (const std::exception&) {
        m_distance.clear();
        return FALSE;
    }
}

void CQirGestioneTestZOZ::FreeDistanceBuffer() {
    ZozVector<float>().swap(m_distance);
}

BOOL CQirGestioneTestZOZ::AllocGpsBuffers(int measureIndex) {
    FreeGpsBuffers();
    if (measureIndex < 0 || static_cast<std::size_t>(measureIndex) >= m_run.measures.size()) return FALSE;
    try {
        std::size_t count = m_run.measures[static_cast<std::size_t>(measureIndex)].sampleCount;
        // The raw records are the samples themselves: ConvertGpsChannel points at them.
        m_gpsDecoded.assign(count, tagGPS_DECODED());
        return TRUE;
    } catch (const std::exception&) {
        FreeGpsBuffers();
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::AttachGpsRawRecords(int measureIndex, std::size_t count) {
    static_assert(sizeof(tagGPS_RAW) == 16 * sizeof(WORD) && alignof(tagGPS_RAW) == 1);
    const WORD* raw = GetRawSamples(measureIndex);
    m_gpsRaw = {};
    if (!raw || count == 0) return TRUE;
    if constexpr (std::endian::native == std::endian::little) {
        m_gpsRaw = {reinterpret_cast<const tagGPS_RAW*>(raw), count};
    } else {
        try {
            m_gpsRawCopy.resize(count);
        } catch (const std::exception&) {
            return FALSE;
        }
        for (std::size_t r = 0; r < count; ++r)
            for (std::size_t k = 0; k < 16; ++k)
                platform::le::PutU16(m_gpsRawCopy[r].bytes.data(), 2 * k, raw[16 * r + k]);
        m_gpsRaw = {m_gpsRawCopy.data(), count};
    }
    return TRUE;
}

void CQirGestioneTestZOZ::FreeGpsBuffers() {
    m_gpsRaw = {};
    ZozVector<tagGPS_RAW>().swap(m_gpsRawCopy);
    ZozVector<tagGPS_DECODED>().swap(m_gpsDecoded);
}

BOOL CQirGestioneTestZOZ::AllocOldReaderBuffers(tagOLD_READER_BUFFERS& work, std::size_t valueBytes) const {
    try {
        const std::size_t measures =
            m_run.header.measureCount > 0 ? static_cast<std::size_t>(m_run.header.measureCount) : 0;
        const std::size_t laps = m_run.header.lapCount > 0 ? static_cast<std::size_t>(m_run.header.lapCount) : 0;
        work.descriptors.assign(measures, tagZOZ_OLDMEASURE());
        work.laps.assign(laps, tagZOZ_LAP());
        work.values.assign((valueBytes & ~std::size_t{3}) / 4 + kZozBufferSlack, 0.0f);
        work.valueOffsets.assign(measures, 0);
        return TRUE;
    } catch (const std::exception&) {
        FreeOldReaderBuffers(work);
        return FALSE;
    }
}

void CQirGestioneTestZOZ::FreeOldReaderBuffers(tagOLD_READER_BUFFERS& work) const {
    work = tagOLD_READER_BUFFERS();
}

const WORD* CQirGestioneTestZOZ::GetRawSamples(int measure) const {
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_run.rawOffsets.size() || m_run.rawSamples.empty())
        return nullptr;
    return m_run.rawSamples.data() + m_run.rawOffsets[static_cast<std::size_t>(measure)];
}

WORD* CQirGestioneTestZOZ::GetRawSamples(int measure) {
    return const_cast<WORD*>(static_cast<const CQirGestioneTestZOZ*>(this)->GetRawSamples(measure));
}

const float* CQirGestioneTestZOZ::GetConvertedValues(int measure) const {
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_convertedOffsets.size() || m_converted.empty())
        return nullptr;
    return m_converted.data() + m_convertedOffsets[static_cast<std::size_t>(measure)];
}

std::size_t CQirGestioneTestZOZ::GetConvertedCount(int measure) const {
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_run.measures.size()) return 0;
    const std::size_t i = static_cast<std::size_t>(measure);
    if (m_run.measures[i].sensorType == kZozGpsSensorType || i >= m_convertedOffsets.size() ||
        m_convertedOffsets[i] >= m_converted.size())
        return 0;
    return std::min<std::size_t>(m_run.measures[i].sampleCount, m_converted.size() - m_convertedOffsets[i]);
}

std::size_t CQirGestioneTestZOZ::GetRawCount(int measure) const {
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_run.rawOffsets.size() ||
        static_cast<std::size_t>(measure) >= m_run.measures.size() ||
        m_run.rawOffsets[static_cast<std::size_t>(measure)] >= m_run.rawSamples.size())
        return 0;
    const std::size_t i = static_cast<std::size_t>(measure);
    const std::size_t wordsPerSample = m_run.measures[i].sensorType == kZozGpsSensorType ? 16 : 1;
    return std::min<std::size_t>(m_run.measures[i].sampleCount,
                                 (m_run.rawSamples.size() - m_run.rawOffsets[i]) / wordsPerSample);
}

float* CQirGestioneTestZOZ::GetConvertedValues(int measure) {
    return const_cast<float*>(static_cast<const CQirGestioneTestZOZ*>(this)->GetConvertedValues(measure));
}

// ---------------------------------------------------------------------------
// Best laps

void CQirGestioneTestZOZ::ComputeRunBestLaps(WORD run, int mode, WORD firstLap, WORD lastLap) {
    if (run >= m_runSummaries.size()) return;
    tagRUN_SUMMARY& summary = m_runSummaries[run];
    summary.shortestDuration = 0xFFFFFFFF;
    summary.fastestLapTime = 0xFFFFFFFF;
    int first = firstLap, last = lastLap;
    if (firstLap == 0xFFFF || lastLap == 0xFFFF) {
        // A run that no lap belongs to keeps no best laps.
        if (!GetRunLapRange(static_cast<SHORT>(run), TRUE, &first, &last)) return;
    }
    if (m_run.laps.empty()) return;
    last = std::min<int>(last, static_cast<int>(m_run.laps.size()) - 1);
    for (int i = first; i <= last; ++i) {
        const tagZOZ_LAP& lap = m_run.laps[static_cast<std::size_t>(i)];
        if (!lap.enabled || (mode == 0 && !IsMarkerLap(lap.kind))) continue;
        if (lap.duration != 0 && lap.duration < summary.shortestDuration) {
            summary.shortestDuration = lap.duration;
            summary.shortestLapIndex = static_cast<WORD>(i);
        }
        if (lap.lapTime < summary.fastestLapTime) {
            summary.fastestLapTime = lap.lapTime;
            summary.fastestLapIndex = static_cast<WORD>(i);
        }
    }
    if (mode == 1 && first <= last) {
        if (summary.shortestDuration == 0xFFFFFFFF) {
            summary.shortestDuration = m_run.laps[static_cast<std::size_t>(first)].duration;
            summary.shortestLapIndex = static_cast<WORD>(first);
        }
        if (summary.fastestLapTime == 0xFFFFFFFF) {
            summary.fastestLapTime = m_run.laps[static_cast<std::size_t>(first)].lapTime;
            summary.fastestLapIndex = static_cast<WORD>(first);
        }
    }
}

WORD CQirGestioneTestZOZ::FindBestLap() {
    if (m_run.laps.empty()) return 0xFFFF;
    SHORT bestNumber = m_run.laps[0].number;
    SHORT bestRunId = m_run.laps[0].runId;
    DWORD bestDuration = 0xFFFFFFFF;
    SHORT fastNumber = m_run.laps[0].number;
    SHORT fastRunId = m_run.laps[0].runId;
    DWORD fastTime = 0xFFFFFFFF;
    WORD result = 0xFFFF;

    auto store = [&]() {
        m_run.header.bestLapNumber = static_cast<WORD>(bestNumber);
        m_run.header.bestLapDuration = bestDuration;
        m_run.header.bestLapRunId = bestRunId;
        m_run.runHeader.fastestLapNumber = static_cast<WORD>(fastNumber);
        m_run.runHeader.fastestLapRunId = static_cast<WORD>(fastRunId);
        m_run.runHeader.fastestLapTime = fastTime;
    };

    if (!m_run.runs.empty()) {
        if (m_runSummaries.size() < m_run.runs.size()) m_runSummaries.resize(m_run.runs.size());
        for (std::size_t r = 0; r < m_run.runs.size(); ++r) {
            ComputeRunBestLaps(static_cast<WORD>(r), 0, 0xFFFF, 0xFFFF);
            const tagRUN_SUMMARY& s = m_runSummaries[r];
            if (s.shortestDuration < bestDuration && s.shortestLapIndex < m_run.laps.size()) {
                bestDuration = s.shortestDuration;
                bestNumber = m_run.laps[s.shortestLapIndex].number;
                bestRunId = m_run.runs[r].runId;
            }
            if (s.fastestLapTime < fastTime && s.fastestLapIndex < m_run.laps.size()) {
                fastTime = s.fastestLapTime;
                fastNumber = m_run.laps[s.fastestLapIndex].number;
                fastRunId = m_run.runs[r].runId;
            }
            if (s.shortestDuration == 0xFFFFFFFF || s.fastestLapTime == 0xFFFFFFFF)
                ComputeRunBestLaps(static_cast<WORD>(r), 1, 0xFFFF, 0xFFFF);
        }
        if (bestDuration != 0xFFFFFFFF && fastTime != 0xFFFFFFFF) {
            for (std::size_t i = 0; i < m_run.laps.size(); ++i)
                if (m_run.laps[i].number == bestNumber && m_run.laps[i].runId == bestRunId) {
                    result = static_cast<WORD>(i);
                    break;
                }
            store();
            return result;
        }
    }

    // Without run records, or with a value still missing: scan the laps,
    // continuing from what the runs gave. Only a value still missing is taken
    // from laps of any kind, and only a test without any enabled lap falls
    // back to lap 0.
    auto scanBest = [&](bool markersOnly) {
        for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
            const tagZOZ_LAP& lap = m_run.laps[i];
            if (!lap.enabled || lap.duration == 0 || (markersOnly && !IsMarkerLap(lap.kind))) continue;
            if (lap.duration < bestDuration) {
                bestDuration = lap.duration;
                bestNumber = lap.number;
                bestRunId = lap.runId;
                result = static_cast<WORD>(i);
            }
        }
    };
    scanBest(true);
    if (bestDuration == 0xFFFFFFFF) scanBest(false);

    auto scanFast = [&](bool markersOnly) {
        for (const tagZOZ_LAP& lap : m_run.laps) {
            if (!lap.enabled || (markersOnly && !IsMarkerLap(lap.kind))) continue;
            if (lap.lapTime < fastTime) {
                fastTime = lap.lapTime;
                fastNumber = lap.number;
                fastRunId = lap.runId;
            }
        }
    };
    scanFast(true);
    if (fastTime == 0xFFFFFFFF) scanFast(false);
    if (fastTime == 0xFFFFFFFF) {
        fastTime = m_run.laps[0].lapTime;
        fastNumber = m_run.laps[0].number;
        fastRunId = m_run.laps[0].runId;
        if (bestDuration == 0xFFFFFFFF) result = 0;
    }
    // A best lap the runs gave and the scan did not better keeps its index.
    if (result == 0xFFFF && bestDuration != 0xFFFFFFFF)
        for (std::size_t i = 0; i < m_run.laps.size(); ++i)
            if (m_run.laps[i].number == bestNumber && m_run.laps[i].runId == bestRunId) {
                result = static_cast<WORD>(i);
                break;
            }
    store();
    return result;
}

BOOL CQirGestioneTestZOZ::EnableLap(int lapIndex, BOOL enable) {
    if (lapIndex < 0 || static_cast<std::size_t>(lapIndex) >= m_run.laps.size()) return FALSE;
    tagZOZ_LAP& lap = m_run.laps[static_cast<std::size_t>(lapIndex)];
    if (enable) {
        lap.enabled = 1;
        m_changed = 1;
        FillDisplayedLapSlots();
        return TRUE;
    }
    long enabled = std::count_if(m_run.laps.begin(), m_run.laps.end(), [](const tagZOZ_LAP& l) { return l.enabled; });
    if (enabled < 2) {
        FillDisplayedLapSlots();
        return FALSE;
    }
    lap.enabled = 0;
    m_changed = 1;
    if (static_cast<WORD>(lap.number) == m_run.header.bestLapNumber) FindBestLap();
    long selected =
        std::count_if(m_run.laps.begin(), m_run.laps.end(), [](const tagZOZ_LAP& l) { return l.selected; });
    if (lap.selected && selected == 1) {
        WORD best = FindBestLap();
        if (best != 0xFFFF) SetLapSelected(best, TRUE);
    }
    FillDisplayedLapSlots();
    return TRUE;
}

} // namespace trelvo
