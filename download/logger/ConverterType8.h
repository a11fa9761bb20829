#pragma once
// The converter of the record-area loggers (models 320 and 302): a lap table
// of 64-byte entries and a stream of 6-byte records in checksummed 128-byte
// blocks, each data record one sample of four channels.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "download/foundations/TestsDbRows.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"

namespace scarvon {

class CQirGestioneDatiZOZ;

// The logger's lap and split code as a run-file lap kind.
BYTE MapLapCode(int code);

class CQirConverterType8 : public CQirGestioneIMD {
public:
    static constexpr std::size_t kLapEntries = 20000;
    static constexpr std::size_t kStreamBytes = 8 * 1024 * 1024;

    // Reads the areas of the attached image; with readStream, how much of the
    // stream the image holds (the stream itself is read while it is unpacked).
    int ReadAreas(bool readStream);

    BYTE m_config[32] = {};
    BYTE m_pointers[26] = {};
    BYTE m_sizes[16] = {};
    DWORD m_streamLength = 0; // as stored
    DWORD m_streamHeld = 0;   // what the image really holds of it
    ImageBuffer m_lapTable;
};

class CQirConverterType8State {
public:
    static constexpr std::size_t kChannelWords = 1398101;

    // 1, -5 for 1000 or more failed blocks, kConvertNoMemory. With the
    // image's path set, the samples are not gathered in memory: the run
    // file's writer gets them from the image again, channel by channel.
    int Convert(CFile* image, tagINFO_PROVA info, CQirGestioneDatiZOZ& zoz);
    void SetImagePath(const std::string& path) { m_imagePath = path; }

private:
    // Where the samples of a data record go: an array per channel, or the
    // run file's four channel stretches.
    struct Sinks {
        WORD* arrays[4] = {};
        CFile* file = nullptr;
        std::uint64_t offset[4] = {};
        static constexpr std::size_t kPiece = 32768;
        std::vector<BYTE> piece[4]; // kPiece bytes each
        std::size_t fill[4] = {};
    };
    // Takes the stream's records out of their blocks, in order, and parses
    // each at once: laps and marks, and with sinks the samples (at most
    // `room` a channel). 1, or -5 for too many failed blocks.
    int Unpack(Sinks* sinks, std::size_t room);
    void ParseRecord(const BYTE* record, Sinks* sinks, std::size_t room);
    void FlushPiece(Sinks& sinks, int channel);
    // The sample area of `count` records a channel, written at offset.
    bool WriteSamples(CFile& out, std::uint64_t offset, std::size_t count);

    // What the lap table says of its first laps: the runs (a new one where
    // the run byte changes, at most 255), the total time and the best lap.
    struct LapTableSummary {
        struct Run {
            int id = 0;
            std::int64_t date = 0;
            int perRun = 0;
        };
        std::vector<Run> runs;
        DWORD total = 0, bestTime = 0;
        WORD bestNumber = 0, bestRun = 0;
    };
    // Read: the stream's laps, marks and (in memory, or later through the
    // run file's writer) samples; 1, or the unpacking's failure.
    int UnpackSamples(CQirGestioneDatiZOZ& zoz);
    // Decode: the number of laps, and the lap table's summary of them.
    std::size_t CountLaps(bool channels) const;
    LapTableSummary SummariseLapTable(std::size_t lapCount) const;
    // Assemble: the four measures, the laps and the runs.
    void FillMeasures(CQirGestioneDatiZOZ& zoz) const;
    void FillLaps(CQirGestioneDatiZOZ& zoz, std::size_t lapCount, bool streamLaps) const;
    void FillRuns(CQirGestioneDatiZOZ& zoz, const std::vector<LapTableSummary::Run>& runs) const;

    tagINFO_PROVA m_info;
    std::string m_imagePath;
    bool m_marks = true; // the pass that reads laps and marks
    CQirConverterType8 m_reader;
    std::size_t m_count[4] = {};
    std::uint32_t m_words = 0;
    // Per lap index: record count, stream time, lap code and five split codes (0xFFFF none).
    std::vector<DWORD> m_lapRecords, m_lapTime;
    std::vector<std::array<WORD, 6>> m_codes;
    int m_firstLap = -1, m_currentLap = 0, m_lastLap = -1, m_splitIndex = 0;
    DWORD m_recordCounter = 0;
    bool m_sawLapEnd = false;
};

} // namespace scarvon
