#pragma once
// The records of the run file (.zoz) and their field-by-field little-endian
// readers and writers, the block byte sum, the expected-length rule, the
// sampling-frequency table and the version-600 block writer that both the
// analysis program and the download program use.
//
// Every record keeps its file layout: Read() takes exactly kSize bytes, Write()
// produces exactly kSize bytes, and fields that the suite only carries are kept
// byte for byte. Text fields hold the file's bytes in the code page of the
// program that wrote them (Windows-1252 or Shift-JIS, see RunData::codePage);
// ZozText() and SetZozText() convert at that boundary.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "platform/WinTypes.h"

namespace trelvo {

// ---------------------------------------------------------------------------
// Constants of the format.

constexpr WORD kZozSignature = 0x4452; // "RD"
constexpr WORD kZozCurrentVersion = 600;

// Block tags: two ASCII letters, the first in the low byte.
constexpr WORD kZozTagRD = 0x4452;
constexpr WORD kZozTagPP = 0x5050;
constexpr WORD kZozTagII = 0x4949;
constexpr WORD kZozTagMM = 0x4D4D;
constexpr WORD kZozTagGG = 0x4747;
constexpr WORD kZozTagRR = 0x5252;
constexpr WORD kZozTagCC = 0x4343;

// Fixed offsets of the layouts without blocks.
constexpr std::size_t kZoz451TestInfoOffset = 150;
constexpr std::size_t kZoz451MeasuresOffset = 510;
constexpr std::size_t kZoz500RunHeaderOffset = 150;
constexpr std::size_t kZoz500TestInfoOffset = 1024;
constexpr std::size_t kZoz500TestInfoExtOffset = 1384;
constexpr std::size_t kZoz500MeasuresOffset = 2048;
constexpr std::size_t kZozPadding = 65536;

// Version-600 block sizes (block header included) and fixed block offsets.
constexpr std::size_t kZozBlockRDSize = 1056;
constexpr std::size_t kZozBlockPPSize = 1056;
constexpr std::size_t kZozBlockIISize = 160;
constexpr std::size_t kZozBlockMMSize = 1056;
constexpr std::size_t kZozBlockGGSize = 288;
constexpr std::size_t kZozBlockRRSize = 4128;
constexpr std::size_t kZozBlockCCSize = 96;
constexpr std::size_t kZoz600PPOffset = 1056;
constexpr std::size_t kZoz600IIOffset = 2112;
constexpr std::size_t kZoz600MeasuresOffset = 2272;

// Sensor type of the GPS measure: its samples are 32-byte records.
constexpr SHORT kZozGpsSensorType = 2000;
constexpr std::size_t kZozGpsSampleSize = 32;

// ---------------------------------------------------------------------------
// Records.

template <std::size_t N> using ZozBytes = std::array<BYTE, N>;

// Text of a fixed field (up to its first zero byte, or all of it) as UTF-8.
template <std::size_t N> std::string ZozText(const ZozBytes<N>& field, platform::CodePage codePage);
// Writes UTF-8 text in a code page into a field: at most N-1 bytes, zero
// padded; a field that already holds the text keeps its bytes.
template <std::size_t N>
void SetZozText(ZozBytes<N>& field, std::string_view utf8, platform::CodePage codePage);

struct tagZOZ_BLOCKHEADER {
    static constexpr std::size_t kSize = 32;
    WORD tag = 0;
    WORD version = 0;
    DWORD checksum = 0;
    ZozBytes<24> reserved{};

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.tag); v(r.version); v(r.checksum); v(r.reserved);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_HEADER {
    static constexpr std::size_t kSize = 150;
    WORD signature = 0;           // 0
    WORD version = 0;             // 2
    ZozBytes<40> fileName{};      // 4
    ZozBytes<40> dateText{};      // 44: "%d-%m-%y %H:%M:%S"
    DWORD fileLength = 0;         // 84
    DWORD totalTime = 0;          // 88: ms
    DWORD convertedLength = 0;    // 92: bytes of converted values
    SHORT measureCount = 0;       // 96
    SHORT lapCount = 0;           // 98
    SHORT loggerMeasureCount = 0; // 100
    SHORT mathChannelCount = 0;   // 102
    DWORD value104 = 0;           // 104
    DWORD value108 = 0;           // 108
    float value112 = 0.0f;        // 112
    WORD value116 = 0;            // 116
    SHORT speedReference = 0;     // 118: measure index, -1 none
    BYTE loggerModel = 0;         // 120
    DWORD sampleDataLength = 0;   // 121
    WORD bestLapNumber = 0;       // 125
    DWORD bestLapDuration = 0;    // 127
    ZozBytes<3> bytes131{};       // 131: counts of laps of kind 3 and 4, a logger byte
    BYTE flags134 = 0;            // 134: bit 7 the run flag
    BYTE value135 = 0;            // 135
    WORD loggerValue136 = 0;      // 136
    DWORD loggerNumber138 = 0;    // 138
    BYTE value142 = 0;            // 142
    DWORD loggerValue143 = 0;     // 143
    SHORT bestLapRunId = 0;       // 147
    BYTE value149 = 0;            // 149

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.signature); v(r.version); v(r.fileName); v(r.dateText); v(r.fileLength); v(r.totalTime);
        v(r.convertedLength); v(r.measureCount); v(r.lapCount); v(r.loggerMeasureCount);
        v(r.mathChannelCount); v(r.value104); v(r.value108); v(r.value112); v(r.value116);
        v(r.speedReference); v(r.loggerModel); v(r.sampleDataLength); v(r.bestLapNumber);
        v(r.bestLapDuration); v(r.bytes131); v(r.flags134); v(r.value135); v(r.loggerValue136);
        v(r.loggerNumber138); v(r.value142); v(r.loggerValue143); v(r.bestLapRunId); v(r.value149);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_RUNHEADER {
    static constexpr std::size_t kSize = 874;
    DWORD dataOffset = 0;      // 0: versions 500 and 550
    DWORD value4 = 0;          // 4
    DWORD value8 = 0;          // 8
    DWORD loggerValue12 = 0;   // 12
    WORD loggerValue16 = 0;    // 16
    WORD runCount = 0;         // 18
    WORD value20 = 0;          // 20
    WORD ccCount = 0;          // 22
    WORD previousVersion = 0;  // 24
    WORD fastestLapNumber = 0; // 26
    WORD fastestLapRunId = 0;  // 28
    DWORD fastestLapTime = 0;  // 30
    ZozBytes<840> reserved{};  // 34

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.dataOffset); v(r.value4); v(r.value8); v(r.loggerValue12); v(r.loggerValue16); v(r.runCount);
        v(r.value20); v(r.ccCount); v(r.previousVersion); v(r.fastestLapNumber); v(r.fastestLapRunId);
        v(r.fastestLapTime); v(r.reserved);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_TESTINFO {
    static constexpr std::size_t kSize = 360;
    ZozBytes<40> vehicle{};
    ZozBytes<40> track{};
    ZozBytes<40> driver{};
    ZozBytes<40> testName{};
    ZozBytes<200> comment{};

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.vehicle); v(r.track); v(r.driver); v(r.testName); v(r.comment);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_TESTINFO_EXT {
    static constexpr std::size_t kSize = 664;
    ZozBytes<40> championship{}; // first byte 0xCC: no championship
    ZozBytes<256> text40{};
    ZozBytes<300> text296{};
    DWORD value596 = 0;
    ZozBytes<64> bytes600{};

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.championship); v(r.text40); v(r.text296); v(r.value596); v(r.bytes600);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_LOGGERINFO {
    static constexpr std::size_t kSize = 128;
    ZozBytes<128> bytes{};

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.bytes);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_MEASURE {
    static constexpr std::size_t kSize = 668;
    ZozBytes<20> name{};           // 0
    ZozBytes<10> unit{};           // 20
    DWORD value30 = 0;             // 30
    DWORD value34 = 0;             // 34
    DWORD value38 = 0;             // 38
    DWORD value42 = 0;             // 42
    ZozBytes<16> reserved46{};     // 46
    SHORT smoothingPasses = 0;     // 62
    SHORT sensorType = 0;          // 64
    SHORT secondSensorCode = 0;    // 66
    SHORT kind = 0;                // 68: 3 speed, 1 ordinary, 4 without sensor type
    SHORT frequencyCode = 0;       // 70
    DWORD sampleCount = 0;         // 72
    DWORD value76 = 0;             // 76
    DWORD value80 = 0;             // 80
    DWORD value84 = 0;             // 84
    DWORD value88 = 0;             // 88
    std::array<float, 5> params{}; // 92: P0..P4
    ZozBytes<20> reserved112{};    // 112
    float gain = 0.0f;             // 132
    float offset = 0.0f;           // 136
    ZozBytes<256> formula{};       // 140
    ZozBytes<256> definition2{};   // 396
    DWORD mathDefinitionValue = 0; // 652
    DWORD mathStoredFlag = 0;      // 656: 1 when stored by the current math code
    ZozBytes<2> reserved660{};     // 660: channel number in imported files
    SHORT mathClass = 0;           // 662
    ZozBytes<4> reserved664{};     // 664

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.name); v(r.unit); v(r.value30); v(r.value34); v(r.value38); v(r.value42); v(r.reserved46);
        v(r.smoothingPasses); v(r.sensorType); v(r.secondSensorCode); v(r.kind); v(r.frequencyCode);
        v(r.sampleCount); v(r.value76); v(r.value80); v(r.value84); v(r.value88); v(r.params);
        v(r.reserved112); v(r.gain); v(r.offset); v(r.formula); v(r.definition2); v(r.mathDefinitionValue);
        v(r.mathStoredFlag); v(r.reserved660); v(r.mathClass); v(r.reserved664);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_MEASURE_EXT {
    static constexpr std::size_t kSize = 356;
    ZozBytes<356> bytes{};

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.bytes);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

// The measure descriptor of versions 100, 200 and 320.
struct tagZOZ_OLDMEASURE {
    static constexpr std::size_t kSize = 98;
    ZozBytes<20> name{};
    ZozBytes<10> unit{};
    WORD value30 = 0;
    WORD value32 = 0;
    ZozBytes<2> unused34{};
    SHORT sensorType = 0;         // 36
    DWORD value38 = 0;            // 38
    DWORD value42 = 0;            // 42
    SHORT frequencyCodeLess1 = 0; // 46
    ZozBytes<2> unused48{};
    DWORD value50 = 0;     // 50
    DWORD value54 = 0;     // 54
    ZozBytes<20> params{}; // 58
    ZozBytes<20> unused78{};

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.name); v(r.unit); v(r.value30); v(r.value32); v(r.unused34); v(r.sensorType); v(r.value38);
        v(r.value42); v(r.frequencyCodeLess1); v(r.unused48); v(r.value50); v(r.value54); v(r.params);
        v(r.unused78);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_LAP {
    static constexpr std::size_t kSize = 134;
    DWORD start = 0;                    // 0
    DWORD duration = 0;                 // 4
    float minValue = 0.0f;              // 8
    float maxValue = 0.0f;              // 12
    SHORT number = 0;                   // 16
    std::array<float, 4> maxValues{};   // 18
    DWORD sampleCount = 0;              // 34
    BYTE kind = 0;                      // 38: 1, 0x81, 0x82 marker laps
    WORD flags = 0;                     // 39
    WORD count41 = 0;                   // 41
    std::array<DWORD, 10> splitMarks{}; // 43
    SHORT runId = 0;                    // 83
    ZozBytes<27> reserved85{};          // 85: split kinds of imported laps first
    SHORT enabled = 0;                  // 112
    DWORD selected = 0;                 // 114
    DWORD lapTime = 0;                  // 118
    ZozBytes<12> reserved122{};         // 122

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.start); v(r.duration); v(r.minValue); v(r.maxValue); v(r.number); v(r.maxValues);
        v(r.sampleCount); v(r.kind); v(r.flags); v(r.count41); v(r.splitMarks); v(r.runId); v(r.reserved85);
        v(r.enabled); v(r.selected); v(r.lapTime); v(r.reserved122);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_LAP_EXT {
    static constexpr std::size_t kSize = 122;
    ZozBytes<100> bytes0{};
    DWORD histogramShown = 0; // 100
    ZozBytes<18> bytes104{};

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.bytes0); v(r.histogramShown); v(r.bytes104);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_RUN {
    static constexpr std::size_t kSize = 4096;
    SHORT runId = 0;                    // 0
    LONG driveGear = 0;                 // 2
    LONG drivenGear = 0;                // 6
    float wheelCircumference = 0.0f;    // 10
    BYTE wheelPulses = 0;               // 14
    WORD value15 = 0;                   // 15
    WORD value17 = 0;                   // 17
    ZozBytes<45> text19{};              // 19
    ZozBytes<40> name{};                // 64
    ZozBytes<250> notes{};              // 104
    ZozBytes<150> text354{};            // 354
    SHORT value504 = 0;                 // 504
    BYTE runType = 0;                   // 506
    std::array<DWORD, 7> values507{};   // 507
    std::array<float, 3> values535{};   // 535
    DWORD value547 = 0;                 // 547
    ZozBytes<2> values551{};            // 551
    DWORD value553 = 0;                 // 553
    std::int64_t dateTime = 0;          // 557: seconds since 1970 UTC
    std::array<float, 10> values565{};  // 565: [7] at 593 is the vehicle weight
    BYTE value605 = 0;                  // 605
    BYTE skyType = 0;                   // 606
    float windSpeed = 0.0f;             // 607
    SHORT windDirection = 0;            // 611
    std::array<float, 2> values613{};   // 613
    float tempAir = 0.0f;               // 621
    float humidity = 0.0f;              // 625
    float pressure = 0.0f;              // 629
    float correctedAir = 0.0f;          // 633
    float correctedAltitude = 0.0f;     // 637
    float ratioAirDensity = 0.0f;       // 641
    float dewPoint = 0.0f;              // 645
    DWORD value649 = 0;                 // 649
    ZozBytes<150> text653{};            // 653
    ZozBytes<150> weatherNotes{};       // 803
    ZozBytes<150> text953{};            // 953
    ZozBytes<150> text1103{};           // 1103
    std::array<DWORD, 2> values1253{};  // 1253
    std::array<float, 5> values1261{};  // 1261
    std::array<DWORD, 15> values1281{}; // 1281
    ZozBytes<2755> reserved1341{};      // 1341

    float VehicleWeight() const { return values565[7]; }
    void SetVehicleWeight(float w) { values565[7] = w; }

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.runId); v(r.driveGear); v(r.drivenGear); v(r.wheelCircumference); v(r.wheelPulses); v(r.value15);
        v(r.value17); v(r.text19); v(r.name); v(r.notes); v(r.text354); v(r.value504); v(r.runType);
        v(r.values507); v(r.values535); v(r.value547); v(r.values551); v(r.value553); v(r.dateTime);
        v(r.values565); v(r.value605); v(r.skyType); v(r.windSpeed); v(r.windDirection); v(r.values613);
        v(r.tempAir); v(r.humidity); v(r.pressure); v(r.correctedAir); v(r.correctedAltitude);
        v(r.ratioAirDensity); v(r.dewPoint); v(r.value649); v(r.text653); v(r.weatherNotes); v(r.text953);
        v(r.text1103); v(r.values1253); v(r.values1261); v(r.values1281); v(r.reserved1341);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

struct tagZOZ_CC {
    static constexpr std::size_t kSize = 64;
    ZozBytes<64> bytes{};

    // The fields in file order: each one's type gives its size, so its
    // offset follows from the fields before it.
    template <class Self, class V> static constexpr void Fields(Self& r, V&& v) {
        v(r.bytes);
    }

    void Read(const BYTE* p);
    void Write(BYTE* p) const;
};

// Per-run best laps, kept in memory only.
struct tagRUN_SUMMARY {
    LONG shown = 0;
    WORD shortestLapIndex = 0xFFFF;
    DWORD shortestDuration = 0xFFFFFFFF;
    WORD fastestLapIndex = 0xFFFF; // the reference lap of the split differences
    DWORD fastestLapTime = 0xFFFFFFFF;
    DWORD totalTime = 0;
};

// ---------------------------------------------------------------------------
// Rules of the format.

// Samples per second of a sampling-frequency code (0 for 10 and any code outside 0..12).
SHORT ZozSampleRate(SHORT frequencyCode);
// Sample period in ms of a sampling-frequency code (32000 for 10 and any code outside 0..12).
SHORT ZozSamplePeriodMs(SHORT frequencyCode);

// The byte sum of a block body, wrapping in 32 bits.
DWORD ZozByteSum(const BYTE* body, std::size_t size);

// Offset of the sample data of a version-600 file.
std::uint64_t Zoz600SampleOffset(std::uint64_t measures, std::uint64_t laps, std::uint64_t runs,
                                 std::uint64_t ccs);

// The file length that a header's version and counts imply (S the sample-data
// length, stored the stored sample bytes of versions 500 to 599).
std::uint64_t ZozExpectedFileLength(int version, std::int64_t measures, std::int64_t laps, std::int64_t runs,
                                    std::int64_t ccs, std::uint64_t sampleDataLength);

// A zero-padding target: the next multiple of 65536 above position (a whole
// 65536 bytes when position is already on one).
std::uint64_t ZozNextPadBoundary(std::uint64_t position);

// Appends a block (block header with a fresh checksum and zero reserved bytes,
// then the body) to out. The body is given in one or two parts.
void AppendZozBlock(std::vector<BYTE>& out, WORD tag, const BYTE* part1, std::size_t size1,
                    const BYTE* part2 = nullptr, std::size_t size2 = 0);

// Appends a record's bytes to out.
template <class Record> void AppendZozRecord(std::vector<BYTE>& out, const Record& record) {
    std::size_t at = out.size();
    out.resize(at + Record::kSize);
    record.Write(out.data() + at);
}

// Everything a version-600 file holds; the sample bytes are written as given.
struct tagZOZ_FILE600 {
    tagZOZ_HEADER header;
    tagZOZ_RUNHEADER runHeader;
    tagZOZ_TESTINFO testInfo;
    tagZOZ_TESTINFO_EXT testInfoExt;
    tagZOZ_LOGGERINFO loggerInfo;
    std::vector<tagZOZ_MEASURE> measures;
    std::vector<tagZOZ_MEASURE_EXT> measureExts; // one per measure
    std::vector<tagZOZ_LAP> laps;
    std::vector<tagZOZ_LAP_EXT> lapExts; // one per lap
    std::vector<tagZOZ_RUN> runs;
    std::vector<tagZOZ_CC> ccs;
};

// Lays a version-600 file out in blocks: RD, PP, II, one MM per measure, one GG
// per lap, one RR per run, one CC per CC record, then sampleBytes bytes from
// samples. Counts come from the vectors; no header field is changed.
std::vector<BYTE> BuildZoz600(const tagZOZ_FILE600& file, const BYTE* samples, std::size_t sampleBytes);

// ---------------------------------------------------------------------------

// The text fields of run files: bytes in a code page read as UTF-8, and UTF-8
// written as whole characters of that code page within the field, NUL-padded
// (a field that already reads as the text is left as it is). A loaded run's
// fields use its RunData::codePage; the forms without one use the program's
// file code page (platform::FileCodePage), for files not read as a run.
std::string ZozFixedText(const BYTE* field, std::size_t size, platform::CodePage codePage);
void SetZozFixedText(BYTE* field, std::size_t size, std::string_view utf8, platform::CodePage codePage);

template <std::size_t N> std::string ZozText(const ZozBytes<N>& field, platform::CodePage codePage) {
    return ZozFixedText(field.data(), N, codePage);
}
template <std::size_t N>
void SetZozText(ZozBytes<N>& field, std::string_view utf8, platform::CodePage codePage) {
    SetZozFixedText(field.data(), N, utf8, codePage);
}
template <std::size_t N> std::string ZozText(const ZozBytes<N>& field) {
    return ZozText(field, platform::FileCodePage());
}
template <std::size_t N> void SetZozText(ZozBytes<N>& field, std::string_view utf8) {
    SetZozText(field, utf8, platform::FileCodePage());
}

} // namespace trelvo
