#pragma once
// One opened run file in memory: its records, raw samples and converted values,
// the run-file error table, opening with every validation step, the version
// readers, the record helpers and lookups, the loading pipeline (conversion,
// compensation, math channels, conditioning, distance), the best-lap search,
// the track, and saving in every version with the upgrade to version 600.
//
// The loading steps record that they ran (GetOpeningSteps), so their order
// can be checked.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/rundata/QirGestioneMath.h"
#include "analysis/rundata/QirGestioneZUV3.h"
#include "suite/runfile/RunData.h"
#include "suite/runfile/RunFileRecords.h"
#include "analysis/rundata/TrackPositions.h"
#include "suite/runfile/ZozBuffer.h"
#include "suite/runfile/ZozCodec.h"
#include "suite/runfile/ZozReader.h"
#include "platform/WinTypes.h"

namespace trelvo {

class CQirFWGestioneDBConf;
class CQirSensorConfigCache;

// The sample period and rate of one measure's sampling-frequency code.
struct tagMEASURE_TIMING {
    SHORT periodMs = 0;
    SHORT samplesPerSecond = 0;
};

// One of the eight laps shown together.
struct tagDISPLAYED_LAP {
    LONG used = 0;
    SHORT lapIndex = -1;
    LONG value1 = 0;
    LONG value2 = 0;
};

// The parameter record of seventeen 32-bit fields and its defaults.
struct tagZOZ_PARAMETERS {
    LONG value0 = -1;
    LONG measureIndex = 0;
    LONG value2 = -1;
    LONG value3 = -1;
    float value4 = 10.0f;
    float value5 = 90.0f;
    float value6 = 0.83f;
    float value7 = 150.0f;
    float value8 = 1.0f;
    float value9 = 0.6f;
    LONG value10 = 0;
    LONG value11 = 0;
    LONG value12 = 0;
    LONG value13 = 0;
    float value14 = 25.0f;
    float value15 = 1000.0f;
    float value16 = 85.0f;
};

// GPS sample as stored (32 bytes) and decoded (eight doubles).
struct tagGPS_RAW {
    std::array<BYTE, 32> bytes{};
};
struct tagGPS_DECODED {
    std::array<double, 8> values{};
};

// A channel over one lap: its smallest, largest and average value, and when
// (ms from the lap start) and where (distance from the lap start) the two
// extremes lie.
struct tagLAP_CHANNEL_STATS {
    float minimum = 0.0f;
    float maximum = 0.0f;
    float average = 0.0f;
    DWORD minimumTimeMs = 0;
    DWORD maximumTimeMs = 0;
    double minimumDistance = 0.0;
    double maximumDistance = 0.0;
};

// One lap's distances: its length and the distance from its start at each of
// its split marks (0 where the lap has no such mark).
struct tagLAP_DISTANCES {
    double length = 0.0;
    std::array<double, 10> splitDistances{};
};

// One channel of an imported text file: its values at one sampling-frequency code.
struct tagIMPORTED_CHANNEL {
    std::string name;
    std::string unit;
    SHORT frequencyCode = 0;
    std::vector<double> values;
};

// What defines a math channel in its measure record.
struct tagMATH_DEFINITION {
    std::string name;       // at most 19 bytes are kept
    std::string unit;       // at most 9 bytes
    SHORT kind = 1;
    SHORT smoothingPasses = 0;
    SHORT frequencyCode = 0;
    std::string formula;     // the definition texts, at most 255 bytes each
    std::string definition2;
};

class CQirGestioneTestZOZ : public IZuv3SensorLookup {
public:
    using CQirGestioneZUV3 = trelvo::CQirGestioneZUV3;

    // Error codes of the run-file operations.
    enum ErrorCode : LONG {
        kAllOk = 0,
        kErrorOpening = 1,
        kUnknownVersion = 2,
        kChecksumError = 3,
        kUnknownSignature = 4,
        kWrongLength = 5,
        kReadOnly = 6,
        kNameTooLong = 7,
        kNoLaps = 8,
        kNoMeasures = 9,
        kNoRuns = 10,
        kErrorWriting = 11,
        kModifyingLaps = 12,
        kBeaconImpossible = 13,
        kZeroShift = 14,
        kTooFewLaps = 15,
        kNoSpeedReference = 16,
        kGenericError = 17,
        kBadParam = 18,
        kImportGenericError = 19,
        kImportOpeningError = 20,
        kImportEmptyFile = 21,
        kImportTooFewMeasures = 22,
        kImportTooFewSamples = 23,
        kImportNoReference = 24,
        kImportFrequency = 25,
    };

    // Save requests.
    static constexpr int kSaveOwnVersion = -1;
    static constexpr int kSaveUpgrade600 = 600;
    static constexpr int kSaveUpgradeFrom450 = 400;

    CQirGestioneTestZOZ();
    ~CQirGestioneTestZOZ() override;
    CQirGestioneTestZOZ(const CQirGestioneTestZOZ&) = delete;
    CQirGestioneTestZOZ& operator=(const CQirGestioneTestZOZ&) = delete;

    // --- Opening --------------------------------------------------------------
    // Copies, checks and loads a run file. process 0: headers only. preRead:
    // run the version reader once in record-only mode first. rawMode: handed to
    // the channel conversion. settings: the three unit bytes, required.
    BOOL OpenRunFile(const std::string& path, BOOL process, BOOL preRead, BOOL rawMode, LONG* error,
                     const BYTE* settings);
    // Whether a run file just written opens again: the checks of
    // OpenRunFile and its version reader over the whole file, with the name
    // the file is to have (finalPath) in place of its own; no backup copy is
    // made and no channel is converted. kAllOk, or the code an opening of the
    // file would give. The object holds no run afterwards.
    LONG CheckRunFileOpens(const std::string& path, const std::string& finalPath);
    // The language key, default English text and language table of a code.
    static void GetErrorText(LONG code, std::string& key, std::string& defaultText, std::string& table);
    // Test name, cut to 39 characters when it has 40 or more.
    std::string GetTestName() const;
    // Lap time as "%02ld.%02ld.%02ld.%03ld" (an hour or more) or "%02ld.%02ld.%03ld".
    std::string FormatLapTime(int lapIndex) const;

    // --- Version readers --------------------------------------------------------
    BOOL ReadZoz320(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error);
    BOOL ReadZoz451(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error);
    BOOL ReadZoz500(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error);
    BOOL ReadZoz550(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error);
    BOOL ReadZoz600(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error);
    BOOL PreReadRunFile(const std::string& path, LONG* error);

    // One record straight from a file, without loading the run: 1 read, 0
    // when the file cannot be read or has no such record, -1 when its
    // version has no records of that kind.
    static LONG ReadLapExtDirect(const std::string& path, int lap, tagZOZ_LAP_EXT* record);
    static LONG ReadRunDirect(const std::string& path, int run, tagZOZ_RUN* record);
    static LONG ReadCcDirect(const std::string& path, int cc, tagZOZ_CC* record);
    static LONG ReadLapDirect(const std::string& path, int lap, tagZOZ_LAP* record);
    static LONG ReadMeasureDirect(const std::string& path, int measure, tagZOZ_MEASURE* record);
    static LONG ReadMeasureExtDirect(const std::string& path, int measure, tagZOZ_MEASURE_EXT* record);
    static LONG ReadTestInfoDirect(const std::string& path, tagZOZ_TESTINFO* record);
    static LONG ReadTestInfoExtDirect(const std::string& path, tagZOZ_TESTINFO_EXT* record);
    static LONG ReadLoggerInfoDirect(const std::string& path, tagZOZ_LOGGERINFO* record);
    static LONG ReadRunHeaderDirect(const std::string& path, tagZOZ_RUNHEADER* record);

    // Imports the text export of another data-acquisition tool (chosen by its
    // first line) into a new version-600 run file at runPath and opens it.
    // Codes: 19 malformed or runPath already exists, 20 the text file cannot
    // be read, 21 empty, 22 no channel beside the time, 23 fewer than two
    // samples, 24 no time column, 25 a time step that is no sampling
    // frequency (or time that does not grow).
    BOOL ImportTextFile(const std::string& textPath, const std::string& runPath, const BYTE* settings,
                        LONG* error);
    // The import of a further file format, which this program does not read:
    // it always fails, with *error 0 (no run-file error to report), reads
    // nothing, writes nothing and leaves the loaded run as it is.
    BOOL ImportOtherFormat(const std::string& path, const std::string& runPath, const BYTE* settings,
                           LONG* error);

    // Shared reader steps.
    int NormaliseMeasures();
    void NormaliseLaps();
    int ReconcileRuns();

    // --- Saving -----------------------------------------------------------------
    // request: -1 own version, 600 upgrade, 400 set version 450 then upgrade.
    BOOL SaveRunFile(LONG* error, int request);
    BOOL UpgradeToVersion600();
    BOOL SetVersion450();
    BOOL WriteZoz600(const std::string& path, LONG* error);
    BOOL WriteZoz550(const std::string& path, LONG* error);
    BOOL WriteZoz500(const std::string& path, LONG* error);
    BOOL WriteZoz451(const std::string& path, LONG* error);
    BOOL RewriteHeaders(LONG* error);

    // --- Records and lookups ----------------------------------------------------
    BOOL AllocRunArrays(BOOL readData, BOOL readConverted);
    void FreeRunData();
    BOOL GetRunLapRange(SHORT key, BOOL byIndex, int* firstLap, int* lastLap) const;
    int GetRunLapCount(SHORT key, BOOL byIndex) const;
    int FindRunIndex(SHORT runId, int* index) const;
    BOOL SetLapSelected(int lapIndex, BOOL select);
    int FillDisplayedLapSlots();
    BOOL PickSpeedReference(BOOL keep);
    std::int64_t GetRunDateTime() const;
    int RemoveMathChannels();
    std::uint64_t GetExpectedFileLength() const;
    int CheckDerivedHeaderValues();
    // Version 600: checks the sums of the RD, PP and II blocks of a whole file image.
    BOOL CheckHeaderBlockSums(const std::vector<BYTE>& image, BOOL* mismatch) const;
    void SetMeasureDataPointers(BOOL raw, BOOL converted);
    int FindType45Or75Measure() const;
    BOOL AllocDistanceBuffer(std::size_t count);
    void FreeDistanceBuffer();
    BOOL AllocGpsBuffers(int measureIndex);
    void FreeGpsBuffers();
    // Three zeroed work arrays of one float per sample of the measure that
    // the parameter record names (its second field), sized by the samples
    // the loaded run holds for it (never by the file's count alone). FALSE,
    // with the arrays freed, for an index that names no measure.
    BOOL AllocMeasureWorkArrays();
    void FreeMeasureWorkArrays();
    const std::array<ZozVector<float>, 3>& GetMeasureWorkArrays() const { return m_measureWork; }
    const tagZOZ_PARAMETERS& GetParameters() const { return m_parameters; }
    // Points the GPS raw records at the measure's count raw samples (copied
    // where the byte order needs it); none without samples. 0 when a copy
    // cannot be allocated.
    BOOL AttachGpsRawRecords(int measureIndex, std::size_t count);
    void FreeLapStatistics();
    // Remembers the configuration database; the first call creates the sensor
    // configuration cache on its connection. Gives 0.
    int AttachConfigDatabase(CQirFWGestioneDBConf* manager);
    CQirSensorConfigCache* GetSensorCache() { return m_sensorCache.get(); }
    CQirFWGestioneDBConf* GetConfigDatabase() { return m_configDatabase; }

    // --- Best laps and lap enabling --------------------------------------------
    WORD FindBestLap();
    void ComputeRunBestLaps(WORD run, int mode, WORD firstLap, WORD lastLap);
    // Enables or disables a lap. Virtual: a derived run-data object that keeps
    // tables built from the enabled laps rebuilds them, whichever class the
    // call goes through.
    virtual BOOL EnableLap(int lapIndex, BOOL enable);

    // --- Samples ----------------------------------------------------------------
    // Raw samples of a logger measure (empty when none are loaded).
    const WORD* GetRawSamples(int measure) const;
    WORD* GetRawSamples(int measure);
    // Converted values of a measure (null when none are allocated).
    float* GetConvertedValues(int measure);
    const float* GetConvertedValues(int measure) const;

    // Values really present for a measure: its sample count held within the
    // buffers (0 for the GPS measure, whose samples are not converted values).
    std::size_t GetConvertedCount(int measure) const;
    std::size_t GetRawCount(int measure) const;

    // --- Loading pipeline ---------------------------------------------------------
    // Converts a logger measure (the GPS measure is decoded) or computes a math
    // channel (all values 0 when its formula fails), then turns a speed
    // measure's steps into ramps and calibrates and filters it. 1 done, 0 not.
    virtual BOOL ProcessMeasure(int index, BOOL rawMode, BOOL perRun);
    // Converts a logger measure's raw samples: through the configuration cache
    // (whole, or run by run with perRun; rawMode copies the raw numbers), or,
    // without a cache, by the measure's kernel alone (then the result is 0).
    // Afterwards (not in rawMode) the compensation is added and, for the
    // speed reference, the distance buffer is rebuilt. 1 when the cache
    // converted it or in rawMode, else 0.
    BOOL ConvertMeasure(int index, BOOL rawMode, BOOL perRun);
    // Adds the cold-junction measure (the first of sensor type 45 or 75) to a
    // measure of the compensated sensor class; nothing without one.
    void AddCompensation(int index);
    // Computes a math channel (an index from the logger-measure count up to
    // the measure count): the math object's result, 0 for any other index.
    LONG ComputeMathChannel(int index);
    // Makes sure the math-channel definition files exist and loads them.
    virtual void PrepareMathDefinitions();
    CQirGestioneMath& GetMath() { return m_math; }

    // --- Conditioning and distance --------------------------------------------------
    // Decodes the GPS measure's 32-byte records into positions and speeds;
    // 0 for an index outside the logger measures or not a GPS measure.
    BOOL ConvertGpsChannel(int index);
    // The measure's gain and offset, then its smoothing passes and those of
    // its sensor type. Gives 0.
    int CalibrateAndFilter(int index);
    // The distance buffer (one entry per 100 ms, metres or feet) from the
    // speed reference: 0 without a valid one or without memory, else 1.
    BOOL BuildDistanceFromSpeed();
    // The distance buffer from the track velocities: 0 without memory, else 1.
    BOOL BuildDistanceFromTrack();
    // The converted value of a measure at a lap's start plus offsetMs; null
    // for a measure or lap out of range or a time past the samples.
    float* GetChannelSamples(int measure, int lap, DWORD offsetMs);

    // --- Lap and channel edits ---------------------------------------------------
    // Makes a measure the speed reference (sensor types 1, 2, 38, 93 or a
    // measure of kind 3) and builds the distance from it; when that fails
    // the previous reference stays. FALSE when refused or failed.
    BOOL SetSpeedReference(int measure);
    // Moves every lap boundary by the average time the vehicle needs to cover
    // distance from it (negative: backwards), within the run's time. Codes:
    // 14 zero distance, 15 fewer than two laps, 16 no speed reference, 13 no
    // boundary gives a time.
    BOOL MoveBeacon(double distance, LONG* error);
    // Splits a lap at timeInLap after its start into two laps of kind 13 and
    // saves the file in its own version. Code 12 when the time is not inside
    // the lap or memory runs out; a failed save gives its code.
    BOOL SplitLap(int lap, DWORD timeInLap, LONG* error);
    // Merges a lap with the next lap of its run (durations and lap times
    // added, enabled, kind 13, selected when either was) and saves the file
    // in its own version. Code 12 when there is no such next lap.
    BOOL MergeLaps(int lap, LONG* error);
    // Writes a math channel's definition into its measure record; a new
    // frequency code gives the channel its new sample count and reprocesses
    // every measure. FALSE for an index that is not a math channel.
    BOOL WriteMathDefinition(int index, const tagMATH_DEFINITION& definition);
    // Writes the definition into the math channel of the same name; FALSE
    // when the run has none.
    BOOL ReplaceMathChannel(const tagMATH_DEFINITION& definition);
    // A measure's unit text; empty out of range.
    std::string GetMeasureUnitLabel(int index) const;

    // --- Lap and channel queries ----------------------------------------------------
    // The distance buffer at a time from the start of the run, interpolated
    // between its 100 ms entries; FALSE without a buffer or past its end.
    BOOL GetDistanceAtTime(DWORD timeMs, double* distance) const;
    // The first time from the start of the run at which the distance buffer
    // reaches distance; FALSE when it never does.
    BOOL GetTimeAtDistance(double distance, DWORD* timeMs) const;
    // The distance covered within a lap up to timeMs after its start.
    BOOL GetLapDistanceAtTime(int lap, DWORD timeMs, double* distance) const;
    // The time after a lap's start at which distance is covered within it. A
    // lapLength within 10 % of the lap's own length scales the distance to the
    // lap (distance given on a track of lapLength); 0 or a length further off
    // takes the distance as it is.
    BOOL GetLapTimeAtDistance(int lap, double distance, double lapLength, DWORD* timeMs) const;
    // A lap's length from the distance buffer (metres, or feet in imperial
    // units); 0.0 without one.
    double GetLapLength(int lap) const;
    // Smallest, largest and average value of a measure over a lap.
    BOOL GetLapChannelStats(int measure, int lap, tagLAP_CHANNEL_STATS* stats) const;
    // A measure's converted value at a time from the start of the run.
    BOOL GetChannelValueAtTime(int measure, DWORD timeMs, float* value) const;
    // A measure's value where the lap has covered distance.
    BOOL GetChannelValueAtDistance(int measure, int lap, double distance, float* value) const;
    // One of the eight decoded GPS values (field 0 to 7) at a time.
    BOOL GetGpsFieldAtTime(int field, DWORD timeMs, double* value) const;
    // The raw sample of a logger measure at a lap's start plus offsetMs; null
    // out of range.
    const WORD* GetRawSampleAt(int measure, int lap, DWORD offsetMs) const;
    // The distance entry at a lap's start plus offsetMs; null out of range.
    const float* GetDistanceEntryAt(int lap, DWORD offsetMs) const;
    // Laps whose run id is runId.
    int CountRunLaps(SHORT runId) const;
    // FALSE for the lap kinds that are not a lap driven in full: 2 to 11, 128,
    // 131, 133 to 135, 137 and 138.
    static BOOL IsDrivenLapKind(int kind);
    // The index of the longest enabled lap of a run (by its id); -1 when none.
    int FindLongestLap(SHORT runId) const;
    // The time needed to cover distance from a lap's end; FALSE when the
    // distance buffer ends first.
    BOOL GetTimeToCover(int lap, double distance, DWORD* timeMs) const;
    // A speed in the run's unit (km/h, or mph in imperial units) in m/s.
    float SpeedToMetresPerSecond(float value) const;
    // The two track points nearest to (x, y) in the horizontal plane, nearest
    // first; FALSE with fewer than two points.
    BOOL FindNearestTrackPoints(double x, double y, int* nearest, int* second) const;
    // Where (x, y) lies along the line through track points a and b: 0 at a,
    // 1 at b. FALSE when the points are out of range or coincide.
    BOOL GetPositionOnTrackLine(int a, int b, double x, double y, double* position) const;

    // --- Measures and per-lap statistics ------------------------------------------
    // Removes a measure with its samples and values; the counts, lengths, the
    // speed reference and the GPS measure follow. FALSE for an index out of
    // range or the last logger measure.
    BOOL DeleteMeasure(int index);
    // Inserts a measure before index (the measure count appends it): among
    // the logger measures (index up to their count, with loggerMeasure) its
    // raw samples are zero; otherwise it is a math channel whose values are
    // zero. FALSE for an index out of range or without memory.
    BOOL InsertMeasure(int index, const tagZOZ_MEASURE& record, BOOL loggerMeasure);
    // Builds the per-lap statistics of a measure and every lap's distances.
    BOOL BuildLapStatistics(int measure);
    const std::vector<tagLAP_CHANNEL_STATS>& GetLapStatistics() const { return m_lapStatistics; }
    const std::vector<tagLAP_DISTANCES>& GetLapDistances() const { return m_lapDistances; }

    // --- Track ------------------------------------------------------------------------
    // Builds the track (one point every 100 ms) from the GPS measure or from
    // the position log beside the file, and the distance buffer from it.
    virtual void LoadPositionTrace(const std::string& path);
    // Turns a track in Earth-centred coordinates into a local horizontal
    // frame (x east, y north).
    void OrientTrack();
    void ComputeTrackExtent();
    void CentreTrack();
    void RotateTrackAboutY(double angle);
    void RotateTrackAboutZ(double angle);
    void RotateTrackAboutX(double angle);
    static void SphericalToCartesian(double latitude, double longitude, double radius, double* x, double* y,
                                     double* z);
    static void CartesianToSpherical(double x, double y, double z, double* latitude, double* longitude,
                                     double* radius);
    // Files of version 320 and older: takes each logger measure's second sensor
    // code and kind from its sensor type and encodes its converted values back
    // into raw samples. 1 when every measure was encoded; 0 otherwise, and then
    // the records are left as they were, the values stay in the converted
    // buffer and the file is not rewritten.
    virtual BOOL EncodeOldMeasures();
    // The second sensor code of a sensor type: the TIPO_SENSORE of its sensor
    // row in the configuration database (FALSE without one).
    BOOL LookupSecondSensorCode(SHORT sensorType, SHORT* secondCode) override;

    // Names of the steps above that ran during the last open, in order.
    const std::vector<std::string>& GetOpeningSteps() const { return m_openingSteps; }
    // The path of the opened file: the only target of a save.
    const std::string& GetOpenedPath() const { return m_openedPath; }
    // The system's error number of the last save's failed file write; 0 when
    // the last save wrote its file or failed before writing.
    int GetLastWriteOsError() const { return m_lastWriteOsError; }
    // Sample bytes a version-600 file of this run would carry, per layout.
    std::uint64_t ComputeSampleBytes(bool gpsFull) const;

    // --- The run's data ------------------------------------------------------------
    // The run file's content: records and raw samples, as the codec reads and
    // writes them.
    const RunData& GetRunData() const { return m_run; }
    // Named changes of the run's records. None touches what the laps, splits
    // and track are derived from (run ids, lap bounds, counts, samples), so
    // they stay valid; the caller marks the run changed (SetChanged).
    // Replaces run record index: FALSE, nothing changed, when there is no
    // such record or record has another run id (the laps name their run by it).
    BOOL SetRunRecord(std::size_t index, const tagZOZ_RUN& record);
    // Replaces the test information (vehicle, track, driver, test name,
    // comment; the championship and the rest of the extension).
    void SetTestInfo(const tagZOZ_TESTINFO& info, const tagZOZ_TESTINFO_EXT& ext);
    // Whether lap index is shown in the histogram: FALSE when the lap has no
    // extension record.
    BOOL SetLapHistogramShown(std::size_t lap, bool shown);
    // 1 while a run is loaded (opened with processing).
    SHORT GetLoaded() const { return m_loaded; }
    void SetLoaded(SHORT loaded) { m_loaded = loaded; }
    // Nonzero when the run holds changes not yet written to its file.
    LONG GetChanged() const { return m_changed; }
    void SetChanged(LONG changed) { m_changed = changed; }
    // 1 when the run was opened with processing (its samples are read).
    LONG GetProcessed() const { return m_processed; }
    // The file's folder with its trailing separator, and its last component.
    const std::string& GetFolderPath() const { return m_folderPath; }
    const std::string& GetFolderName() const { return m_folderName; }
    // Bit 7 of header byte 134 (version 450 on).
    LONG GetRunFlag() const { return m_runFlag; }
    // Bytes behind the records and samples that a version-500 or 550 file keeps.
    LONG GetTrailingDataLength() const { return m_trailingDataLength; }
    // Sample period and rate of each measure.
    const std::vector<tagMEASURE_TIMING>& GetMeasureTiming() const { return m_timing; }
    std::vector<tagMEASURE_TIMING>& GetMeasureTiming() { return m_timing; }
    // One summary per run record (fastest lap, total time, shown).
    const std::vector<tagRUN_SUMMARY>& GetRunSummaries() const { return m_runSummaries; }
    std::vector<tagRUN_SUMMARY>& GetRunSummaries() { return m_runSummaries; }
    // Every measure's converted values, each from its offset on (in floats).
    const ZozFloatBuffer& GetConvertedBuffer() const { return m_converted; }
    ZozFloatBuffer& GetConvertedBuffer() { return m_converted; }
    const std::vector<std::size_t>& GetConvertedOffsets() const { return m_convertedOffsets; }
    std::vector<std::size_t>& GetConvertedOffsets() { return m_convertedOffsets; }
    // The distance buffer: one entry every 100 ms, metres or feet.
    const ZozVector<float>& GetDistanceBuffer() const { return m_distance; }
    // The eight laps shown together.
    const std::array<tagDISPLAYED_LAP, 8>& GetDisplayedLaps() const { return m_displayedLaps; }
    std::array<tagDISPLAYED_LAP, 8>& GetDisplayedLaps() { return m_displayedLaps; }
    // The GPS measure (-1 without one), its raw records and decoded values.
    LONG GetGpsMeasure() const { return m_gpsMeasure; }
    std::span<const tagGPS_RAW> GetGpsRawRecords() const { return m_gpsRaw; }
    const ZozVector<tagGPS_DECODED>& GetGpsDecoded() const { return m_gpsDecoded; }
    // The track (one point every period), whether it came from a position
    // trace, its rate and period, and its extent (minimum x, y, z then maximum).
    const ZozVector<tagTRACK_POSITION>& GetTrack() const { return m_track; }
    ZozVector<tagTRACK_POSITION>& GetTrack() { return m_track; }
    LONG GetTracePresent() const { return m_tracePresent; }
    SHORT GetTrackRate() const { return m_trackRate; }
    SHORT GetTrackPeriod() const { return m_trackPeriod; }
    void SetTrackPeriod(SHORT periodMs) { m_trackPeriod = periodMs; }
    const std::array<double, 6>& GetTrackExtent() const { return m_trackExtent; }

protected:
    void NoteStep(std::string step) { m_openingSteps.push_back(std::move(step)); }
    // The run's data for the run-data object's own steps.
    RunData& EditRunData() { return m_run; }
    // Tests build their fixtures' records through it.
    friend struct RunDataTestAccess;

protected:
    // Replaces the file at path with bytes: through a temporary file and a
    // rename, so a failure leaves the old file whole. Overridable for tests.
    virtual BOOL CommitFile(const std::string& path, const std::vector<BYTE>& bytes, LONG* error);

private:
    void ResetTrack();
    void ZeroConvertedValues(int index);
    // Whether logger measures may be deleted or inserted in this version.
    BOOL LoggerMeasuresEditable() const;
    // Counts, lengths and data pointers after a measure was deleted or inserted.
    void RecountMeasures();
    // Makes the object the version-600 run of the imported channels and
    // writes it to runPath.
    BOOL BuildImportedRun(const std::vector<tagIMPORTED_CHANNEL>& channels, const std::string& runPath,
                          const std::string& textPath, LONG* error);
    // Lap count, stored length, changed flag, best lap and shown laps after
    // the laps were edited.
    void LapsChanged();
    // Converts every logger measure and computes every math channel again
    // into a converted buffer sized for the measures' counts.
    BOOL ReprocessAllMeasures();
    void ResetForOpen();
    // A public reader: opens path and reads it when its version has the layout.
    BOOL ReadPath(const std::string& path, ZozLayout layout, LONG* saveNeeded, BOOL recordOnly, LONG* error);
    // Runs the codec's reader of the file's layout (record-only for the
    // pre-read), then the analysis steps on what it read.
    BOOL ReadVersion(CZozImage& image, LONG* saveNeeded, BOOL recordOnly, LONG* error);
    // The analysis steps after a read: timing, run summaries, the converted
    // buffer, the GPS measure, normalising measures, laps and runs, the best
    // lap; with the samples, the older logger's image decoded (version 500)
    // and the old versions' values encoded (up to 320).
    BOOL FinishRead(const tagZOZ_READ_INFO& info, LONG* saveNeeded, BOOL recordOnly, LONG* error);
    BOOL FinishValuesRead(BOOL recordOnly, LONG* error);
    // Sizes the converted buffer for what the header and measures need (not
    // past m_convertedLimit).
    void AllocConvertedValues(BOOL readConverted);
    // Makes the converted buffer hold what the measures address, sets the
    // data pointers and zeroes the math channels' values.
    BOOL EnsureConvertedValues(LONG* error);
    // Decodes the older logger's image (the run's kept tail) into raw samples.
    BOOL ReadOlderLoggerImage(LONG* error);
    // Whether bytes read back with the codec's reader: TRUE, else FALSE with the code.
    BOOL ReadsBack(const std::vector<BYTE>& bytes, LONG* error) const;
    // Replaces path with bytes only when they read back; a file that would
    // not open again is not written (error 11).
    BOOL CommitCheckedFile(const std::string& path, const std::vector<BYTE>& bytes, LONG* error);
    // Lays the run out by the codec's writer in layout (its own version when
    // it has that layout, else version) and replaces path with it when it
    // reads back; dataOffset as the writer gives it.
    BOOL WriteChecked(const std::string& path, ZozLayout layout, int version, LONG* error,
                      DWORD* dataOffset = nullptr);
    // Versions 500 and 550: the run then describes the file written (counts,
    // data offset, length).
    BOOL WritePadded(const std::string& path, ZozLayout layout, int version, LONG* error);
    void SetRunDefaults(tagZOZ_RUN& run) const;

    // Converts a logger measure's samples by its kernel alone (no sensor
    // cache): through a table of every word's value when that is cheaper.
    void ConvertWithKernel(const tagZOZ_MEASURE& measure, const WORD* raw, float* out, std::size_t count,
                           const BYTE* units);

    std::vector<std::string> m_openingSteps;
    std::vector<float> m_kernelTable; // the table of the last kernel conversion
    SHORT m_kernelTableCode = -1;
    std::array<float, 5> m_kernelTableParams{};
    std::array<BYTE, 3> m_kernelTableUnits{};
    std::string m_openedPath;
    int m_lastWriteOsError = 0;
    CQirFWGestioneDBConf* m_configDatabase = nullptr; // not owned
    std::shared_ptr<CQirSensorConfigCache> m_sensorCache; // shared by every run on one configuration
    // Upper bound, in bytes, of the converted buffer that AllocRunArrays makes:
    // never more than the measures can use, whatever the header says.
    std::uint64_t m_convertedLimit = UINT64_MAX;
    // Set while a run read from a file of version 320 or older holds values
    // that could not be encoded into raw samples: a save would lose them, so it
    // is refused.
    bool m_valuesNotEncoded = false;
    // Set while CheckRunFileOpens reads a file: it reads, never writes.
    bool m_probing = false;

    // --- Data -------------------------------------------------------------------
    RunData m_run;
    SHORT m_loaded = 0;

    std::vector<tagMEASURE_TIMING> m_timing;
    std::vector<tagRUN_SUMMARY> m_runSummaries;
    ZozFloatBuffer m_converted;                  // converted values
    std::vector<std::size_t> m_convertedOffsets; // per measure, in floats

    LONG m_processed = 0;
    LONG m_trailingDataLength = 0;
    ZozVector<float> m_distance;
    std::string m_folderName; // last component of the file's folder
    std::string m_folderPath; // the file's folder with its trailing separator
    LONG m_changed = 0;
    LONG m_runFlag = 0; // bit 7 of header byte 134 (version 450 on)
    std::array<tagDISPLAYED_LAP, 8> m_displayedLaps{};
    tagZOZ_PARAMETERS m_parameters;
    std::array<ZozVector<float>, 3> m_measureWork; // AllocMeasureWorkArrays
    const BYTE* m_settings = nullptr; // speed, temperature and pressure flags; not owned
    LONG m_gpsMeasure = -1;
    LONG m_tracePresent = 0;
    // The GPS measure's raw records. On a little-endian machine the measure's
    // raw samples are these records byte for byte, so they are read where they
    // lie in the raw buffer (no second copy of the records); elsewhere they are
    // copied into m_gpsRawCopy. Empty while the raw buffer is not there.
    std::span<const tagGPS_RAW> m_gpsRaw;
    ZozVector<tagGPS_RAW> m_gpsRawCopy;
    ZozVector<tagGPS_DECODED> m_gpsDecoded;
    ZozVector<tagTRACK_POSITION> m_track;
    SHORT m_trackRate = 32000; // Hz
    SHORT m_trackPeriod = 0;   // ms
    // Minimum x, y, z then maximum x, y, z of the track.
    std::array<double, 6> m_trackExtent{};
    CQirGestioneMath m_math;
    // Per-lap statistics tables (BuildLapStatistics); freed by FreeLapStatistics.
    std::vector<tagLAP_CHANNEL_STATS> m_lapStatistics;
    std::vector<tagLAP_DISTANCES> m_lapDistances;
};

} // namespace trelvo
