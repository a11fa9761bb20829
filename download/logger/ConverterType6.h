#pragma once
// The converter of the block loggers (model 301): a ring of 64-byte lap
// entries and, in the variant with channels, a ring of 3-byte sample records
// with lap, split and block marks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "download/foundations/TestsDbRows.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"

namespace scarvon {

class CQirGestioneDatiZOZ;

// Where the lap table of a block logger lies; process-wide, set from the
// firmware of the image (or logger) being read.
struct BlockLapGeometry {
    int entries = 1995;
    DWORD address = 0xD40;
    DWORD imageOffset = 0x10000 + 0xD40;
};
BlockLapGeometry& GetBlockLapGeometry();
void SetBlockLapGeometry(DWORD firmware);

struct ChannelDescriptor6 {
    std::string name, unit;
    WORD sensorCode = 0, sensorType = 0, sensorCategory = 0, frequency = 2;
    float values[6] = {}; // +76, +80, +84, +88, +92, +96
};

class CQirConverterType6 : public CQirGestioneIMD {
public:
    static constexpr DWORD kSampleRingAddress = 0x28C0;
    static constexpr std::size_t kSampleRingBytes = 55104;
    static constexpr std::size_t kSampleRingRecords = 18368;

    // Reads the areas of an attached or opened image; 1, or the image's result.
    int ReadAreas(int modelFlag);
    // Fills [4] driver and [3] track from an image; 1, or the image's result.
    int ReadTestNames(const std::string& imagePath, tagINFO_PROVA& info);

    int m_noRing = 1;
    int m_lapEntries = 0;
    int m_channelCount = 0;
    BYTE m_config[32] = {};
    ImageBuffer m_trackNames; // 1100
    BYTE m_driver[22] = {};
    BYTE m_pointers[20] = {};
    ImageBuffer m_lapTable;
    ImageBuffer m_sampleRing;
    ChannelDescriptor6 m_channels[2];
};

class CQirConverterType6State {
public:
    // 1 done; 0 the sample ring disagrees with the lap table; -2 .. -5 corrupted.
    int Convert(CFile* image, tagINFO_PROVA info, CQirGestioneDatiZOZ& zoz);

private:
    struct Lap {
        DWORD tableTime = 0, sampleTime = 0;
        DWORD splits[5] = {};
        WORD number = 0;
        int runId = 0;
        BYTE endCode = 0;
        DWORD records = 0;
        std::int64_t date = 0;
    };
    struct RunSlot {
        int runId = 0;
        std::int64_t date = 0;
        int perRunValue = 0;
    };
    int SamplePass(int first, int last, int tail, int& bestRunId);
    void StartRun(int runId);
    void EntryToLap(int index, bool takeTime);
    void Fill(CQirGestioneDatiZOZ& zoz, int first, int lapCount, int bestRunId);

    tagINFO_PROVA m_info;
    CQirConverterType6 m_reader;
    std::vector<Lap> m_laps;
    std::array<RunSlot, 255> m_runSlots{};
    std::vector<WORD> m_channel[2];
    std::size_t m_write[2] = {0, 0}, m_blockStart[2] = {0, 0};
    int m_runCount = 0, m_slot = 0, m_currentRun = 0, m_firstRun = -1;
    bool m_runsFrozen = false;
    std::uint32_t m_words = 0;
    DWORD m_channelRecords[2] = {0, 0};
    DWORD m_totalTime = 0;
    WORD m_bestLapNumber = 0;
    DWORD m_bestTime = 0;
    bool m_haveBest = false;
    std::uint32_t m_sum = 0;
    int m_recordsSinceReset = 0, m_unknownMarks = 0;
};

} // namespace scarvon
