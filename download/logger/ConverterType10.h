#pragma once
// The converter of the loggers with a run table, a lap ring and a word
// stream (models 101 and 111): channel samples in the order of the logger
// type's scan-slot table, interleaved with check marks, lap and split events
// and expansion-module records. The channel list comes from the
// configuration database, through a source that tests can replace.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "download/foundations/TestsDbRows.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/logger/XMapConverter.h"

namespace scarvon {

// One channel description (from a default-channel row and its sensor row).
struct tagINFO_MIS_ADD {
    DWORD number = 0;
    std::string name, unit;
    WORD sensorCode = 0, sensorCategory = 0, sensorType = 0;
    float scaleStart = 0.0f, scaleEnd = 0.0f;
    float params[5] = {};
    DWORD frequency = 2;
};

struct tagINFO_DATI_MISURA {
    DWORD storeIndex = 0;
    DWORD count = 0;
};

struct tagINFO_DATI_GIRO {
    DWORD dataWords = 0;
    DWORD lapInfo = 0;
    DWORD w5Code = 0;
    DWORD checkMarks = 0;
    WORD checkErrors = 0;
    DWORD sampleTime = 0;
    DWORD sampleSplits[5] = {};
    DWORD eventTime = 0;
    DWORD eventSplits[5] = {};
    BYTE lapKind = 0;
    BYTE splitKinds[5] = {};
};

// Samples of one channel: at most kType10BufferWords.
using Type10Buffer = std::vector<WORD>;
constexpr std::size_t kType10BufferWords = 16777216;

struct tagDATI_MODULO_EXP {
    XMapPtUShort buffers;
    DWORD sampleTotal = 0;
    WORD flag = 0;
    DWORD totals[3] = {};
    XMapULong perChannel;
    XMapULong perLap;
    XMapInfoMisAdd_Tesqa channels;
};

// Where the channel descriptions and the scan rotation come from.
class IType10ChannelSource {
public:
    virtual ~IType10ChannelSource() = default;
    // The logger type's default channels in channel order; false when the type is unknown.
    virtual bool LoggerChannels(LONG model, std::vector<tagINFO_MIS_ADD>& out) = 0;
    // The scan-slot table of the logger type (one channel key per slot).
    virtual std::vector<BYTE> ScanSlots(LONG model) = 0;
    // An expansion module type's default channels; false when the type is unknown.
    virtual bool ModuleChannels(LONG moduleType, std::vector<tagINFO_MIS_ADD>& out) = 0;
    // Samples per second of a frequency code (0 when none).
    virtual DWORD RateHz(DWORD frequencyCode) = 0;
};

// The configuration database's logger and expansion sets.
IType10ChannelSource& ConfigurationChannelSource();

class CQirConverterType10 : public CQirGestioneIMD {
public:
    static constexpr std::size_t kRunEntries = 192;
    static constexpr std::size_t kLapEntries = 1024;
    static constexpr DWORD kRunTableAddress = 0x4000;
    static constexpr DWORD kLapTableAddress = 0x10000;
    static constexpr DWORD kStreamAddress = 0x40000;
    static constexpr std::size_t kStreamBytes = 33554432;

    // Reads the configuration block, the run and lap tables and the stream
    // (as much of it as the image holds) of the attached image; 1, or the
    // image's result.
    int ReadTables(bool withStream = true);

    BYTE m_config[72] = {};
    ImageBuffer m_runTable; // 192 x 128
    ImageBuffer m_lapTable; // 1024 x 64
    ImageBuffer m_stream;   // what the image holds of the 32 MiB stream
};

class CQirConverterType10State {
public:
    explicit CQirConverterType10State(IType10ChannelSource& source = ConfigurationChannelSource())
        : m_source(source) {}
    ~CQirConverterType10State();

    // 1 with the run file's records filled; kConvertOverCapacity when the
    // image holds more measures, laps, runs or samples than the run file of
    // the model may carry; 0 when the image cannot be read.
    int Convert(CFile* image, tagINFO_PROVA info, CQirGestioneDatiZOZ& zoz);

    // After a conversion.
    DWORD GetDataWords() const { return m_dataTotal; }
    std::size_t GetCheckFailures() const { return m_failures.size(); }
    int GetLapPositions() const { return static_cast<int>(m_giroData.size()); }
    const tagINFO_DATI_GIRO* GetLapData(int position) const;
    const tagDATI_MODULO_EXP* GetModule(LONG key) const;
    DWORD GetChannelCount(LONG key) const;

private:
    BYTE NextChannelKey();
    // Read: the logger's channels, then its runs and their lap entries.
    void GatherLoggerChannels();
    void GatherRunsAndLaps();
    void Parse();
    void ModuleRecord(const BYTE* record);
    // Assemble: the record counts (kConvertOverCapacity when they do not
    // fit the structures), then each part of the run file.
    int SetRecordCounts(CQirGestioneDatiZOZ& zoz) const;
    void FillFixedBlocks(CQirGestioneDatiZOZ& zoz);
    void FillMeasures(CQirGestioneDatiZOZ& zoz) const;
    void FillLaps(CQirGestioneDatiZOZ& zoz) const;
    void FillRuns(CQirGestioneDatiZOZ& zoz) const;
    void FillSamples(CQirGestioneDatiZOZ& zoz);
    tagINFO_DATI_GIRO& CurrentLap();
    Type10Buffer* NewBuffer();

    IType10ChannelSource& m_source;
    tagINFO_PROVA m_info;
    CQirConverterType10 m_reader;
    LONG m_model = 0;
    std::vector<BYTE> m_scanSlots;

    // Maps (values owned by the stores below).
    XMapDatiRun_Dwen m_runs;
    XMapDatiGiro_Dwen m_laps;
    XMapInfoMisAdd_Tesqa m_channels;
    XMapPtUShort m_buffers;
    XMapInfoByDatiPerMisura_Tesqa m_measureData;
    XMapInfoByDatiPerGiro_Tesqa m_lapData;
    XMapMisureExp m_modules;
    std::deque<tagINFO_MIS_ADD> m_infoStore;
    std::deque<tagINFO_DATI_MISURA> m_misuraStore;
    std::deque<tagINFO_DATI_GIRO> m_giroData;
    std::deque<std::unique_ptr<Type10Buffer>> m_bufferStore;
    std::deque<std::unique_ptr<tagDATI_MODULO_EXP>> m_moduleStore;
    std::deque<DWORD> m_counterStore;

    // Parse state.
    std::size_t m_cursor = 0;
    int m_lapPosition = 0;
    int m_splitIndex = 0, m_splitMode = 0, m_splitKind = 0;
    DWORD m_dataTotal = 0, m_lapDataWords = 0;
    BYTE m_sum = 0, m_prevSum = 0;
    DWORD m_checkMarks = 0;
    DWORD m_lastW5 = 0, m_w5Changes = 0;
    int m_kind3 = 0, m_kind4 = 0;
    DWORD m_flags = 0;
    std::vector<DWORD> m_failures;
    DWORD m_streamWords = 0;
};

} // namespace scarvon
