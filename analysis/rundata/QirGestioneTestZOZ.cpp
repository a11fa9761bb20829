/*
 * Opens a run file: it resets the object, parses the head from one CZozImage, checks it, and
 * passes the same image to ReadVersion, so the file is opened only once. OpenRunFile then converts
 * every measure, saves any correction the reader asked for, makes sure some lap is selected, and
 * loads the track. CheckRunFileOpens runs the same checks and reader as a probe, with m_probing
 * set. The file also holds the error texts, the test name and lap-time formatting, the
 * all-or-nothing encoding of old files' values into raw samples, and the sensor-cache lookups.
 */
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
#include "suite/runfile/ZozWriter.h"

namespace trelvo {

namespace {

// Bytes of a fixed text field up to its first zero byte.
std::size_t FieldTextLength(const BYTE* field, std::size_t size) {
    // A field without a zero byte counts at its full size, so a 40-byte name with no terminator
    // gives 40.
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
    // Codes above 1000 come from the import side, so CQirGestioneZUV3 supplies their texts and its
    // table replaces MSG_TABLE.
    if (code > 1000) {
        std::string importTable;
        CQirGestioneZUV3::GetErrorText(code, defaultText, key, importTable);
        table = importTable;
        return;
    }
    // A code without its own entry gets the generic text, never another error's.
    const tagZOZ_ERROR_TEXT text = ZozErrorText(code);
    key = text.key;
    defaultText = text.text;
}

std::string CQirGestioneTestZOZ::GetTestName() const {
    const BYTE* field = m_run.testInfo.testName.data();
    std::size_t len = FieldTextLength(field, m_run.testInfo.testName.size());
    // The cut applies after the zero search: a 40-byte field with no zero gives 40, then 39 bytes
    // are converted from the run's code page.
    if (len >= 40) len = 39;
    return platform::CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(field), len),
                                    m_run.codePage);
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
    // Both opening paths call this first, so nothing from an earlier run survives; -1 means the
    // run has no GPS measure.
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
    m_run.codePage = platform::FileCodePage(); // the code page the file is read in
    m_processed = 0;
    m_trailingDataLength = 0;
    m_changed = 0;
    m_runFlag = 0;
    m_valuesNotEncoded = false;
    m_openingSteps.clear();
    m_openedPath.clear();
}

LONG CQirGestioneTestZOZ::CheckRunFileOpens(const std::string& path, const std::string& finalPath) {
    LONG error = kAllOk;
    // A CFileException or any std::exception thrown while reading is reported as kErrorOpening.
    try {
        ResetForOpen();
        CZozImage image;
        if (!image.Open(path)) return kErrorOpening;
        tagZOZ_HEAD head;
        error = ParseZozHead(image, head);
        if (error != kAllOk) return error;
        // The head records are copied into m_run because CheckZozHead checks m_run, not head.
        m_run.header = head.header;
        m_run.runHeader = head.runHeader;
        m_run.testInfo = head.testInfo;
        m_run.testInfoExt = head.testInfoExt;
        m_run.loggerInfo = head.loggerInfo;
        // finalPath lets the checks judge the file by the name it is about to be given rather than
        // its temporary one.
        error = CheckZozHead(m_run, image.Length(), &path, &finalPath);
        if (error != kAllOk) return error;
        // The real reader, as the opening runs it; a file read here is not
        // rewritten (an older version converted on opening).
        LONG saveNeeded = 0;
        m_probing = true;
        const BOOL read = ReadVersion(image, &saveNeeded, FALSE, &error);
        m_probing = false;
        // A reader that fails without setting a code is reported as kGenericError.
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
    // The codec's reader opens the bytes as the file they would become: the
    // same head checks and the same layout reader, with the samples.
    *error = CheckZozBytesOpen(bytes, m_openedPath);
    return *error == kAllOk;
}

BOOL CQirGestioneTestZOZ::OpenRunFile(const std::string& path, BOOL process, BOOL preRead, BOOL rawMode,
                                      LONG* error, const BYTE* settings) {
    LONG scratch = 0;
    // With no pointer from the caller, errors go to a local, so every later write through error is
    // valid.
    if (!error) error = &scratch;
    *error = kAllOk;
    if (!settings) {
        *error = kBadParam;
        return FALSE;
    }
    m_settings = settings;
    // The math object reads its unit byte from the first of the three settings bytes, which is
    // also the speed flag.
    m_math.SetUnitSystemFlag(settings);
    try {
        ResetForOpen();

        // The backup is made before any check and never replaces an earlier one.
        // It is copied while the run is read, from the file as it is now
        // (also when the run is rewritten meanwhile), and finished before the
        // opening ends.
        std::string backup = path.size() >= 3 ? path.substr(0, path.size() - 3) + "bak" : path + ".bak";
        // The backup name replaces the last three characters with "bak", so RUN1.ZOZ gives
        // RUN1.bak; a path of fewer than three characters gets ".bak" appended.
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
        // The header, and the other head records when a version was found, are stored before the
        // code is checked, so a failed open still shows what was parsed.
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

        if (const LONG code = CheckZozHead(m_run, length, &path); code != kAllOk) {
            *error = code;
            return FALSE;
        }

        platform::PathParts parts = platform::SplitPath(path);
        // The flag is read only from version 450 on; older headers always give 0.
        m_runFlag = (version >= 450 && (m_run.header.flags134 & 0x80)) ? 1 : 0;
        m_folderPath = parts.dir;
        std::string folder = parts.dir;
        // Trailing separators are stripped so the last component is the folder: "C:\\runs\\day1\\"
        // gives "day1".
        while (!folder.empty() && platform::IsSeparator(folder.back()))
            folder.pop_back();
        std::size_t cut = folder.find_last_of("/\\");
        m_folderName = cut == std::string::npos ? folder : folder.substr(cut + 1);
        m_openedPath = path;

        // The pre-read's own error and save request are discarded; only its record-only pass over
        // the image matters.
        if (preRead && version >= 400) {
            LONG preError = 0, scratch = 0;
            ReadVersion(image, &scratch, TRUE, &preError);
        }

        m_processed = process ? 1 : 0;
        // Opening without processing stops after the head, leaving m_loaded as it was.
        if (!process) return TRUE;

        LONG saveNeeded = 0;
        const BOOL result = ReadVersion(image, &saveNeeded, FALSE, error);
        if (!result) {
            m_loaded = 0;
            return FALSE;
        }

        // The speed reference is picked before conversion, because converting that measure
        // rebuilds the distance buffer from it.
        PickSpeedReference(TRUE);
        const int measures = m_run.header.measureCount;
        // The logger count is kept within 0 to measureCount: a header claiming 12 logger measures
        // out of 10 gives 10, and so no math channels.
        const int loggerMeasures = std::clamp<int>(m_run.header.loggerMeasureCount, 0, measures);
        for (int i = 0; i < loggerMeasures; ++i)
            ProcessMeasure(i, rawMode, FALSE);
        // Definitions are loaded between the two loops, so they are in place before the first math
        // channel (index loggerMeasures onward) is computed.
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
        // If no lap is selected, the best lap is tried first (0xFFFF means none), then each lap in
        // turn; if SetLapSelected refuses every one, lap 0's flag is set directly.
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
        // The track is built last, from the GPS measure or the position log beside path.
        LoadPositionTrace(path);
        return result;
    } catch (const CFileException&) {
        *error = kErrorOpening;
    } catch (const std::exception&) {
        *error = kErrorOpening;
    }
    // Reached only after an exception in the block above.
    m_loaded = 0;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Older files

BOOL CQirGestioneTestZOZ::EncodeOldMeasures() {
    NoteStep("EncodeOldMeasures");
    // Without settings, all three unit flags read as 0.
    const BYTE speed = m_settings ? m_settings[0] : 0;
    const BYTE temperature = m_settings ? m_settings[1] : 0;
    const BYTE pressure = m_settings ? m_settings[2] : 0;
    // A negative logger count gives 0, and the count never exceeds the records actually held.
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
        // The sensor-kind row gives the second code and kind for the type, which
        // ConvertScaledValues may then change together with the type and params.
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
    // Reached only when every logger measure converted, so the copies replace the records all
    // together.
    std::copy(encoded.begin(), encoded.end(), m_run.measures.begin());
    return TRUE;
}

BOOL CQirGestioneTestZOZ::LookupSecondSensorCode(SHORT sensorType, SHORT* secondCode) {
    // Without a cache or an output pointer there is nothing to look up; FetchSensorRow must give
    // exactly 1 for a found row.
    if (!m_sensorCache || !secondCode) return FALSE;
    tagFW_SENSORE row;
    if (m_sensorCache->FetchSensorRow(sensorType, row) != 1) return FALSE;
    *secondCode = static_cast<SHORT>(row.TIPO_SENSORE);
    return TRUE;
}

int CQirGestioneTestZOZ::AttachConfigDatabase(CQirFWGestioneDBConf* manager) {
    m_configDatabase = manager;
    // Only the first manager attached to an object without a cache supplies it; later calls change
    // the database pointer but keep the cache.
    if (!m_sensorCache && manager) m_sensorCache = manager->SharedSensorCache();
    return 0;
}

} // namespace trelvo
