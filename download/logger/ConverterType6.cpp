/*
 * Reads a type-6 logger image and converts it into a run file. ReadAreas fills the reader's raw
 * areas: the configuration block, track and driver names, the ring pointers, the lap table and,
 * for model flags 2 to 4, the sample ring and channel descriptors. It also sets the process-wide
 * block-lap geometry from the firmware word. Convert then walks the lap ring from its oldest
 * entry: entries without samples take their times from the table, and the newest entries are
 * decoded from 3-byte ring records in SamplePass. Fill copies the collected laps, run slots and
 * channel words into the run-file structures.
 */
#include "download/logger/ConverterType6.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "download/logger/ModelTables.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"

namespace scarvon {

namespace le = platform::le;

namespace {

// Offsets below are added to kImageMemoryOffset to reach the areas inside the image.
constexpr DWORD kTrackNamesAddress = 0x3A;
constexpr DWORD kDriverAddress = 0x486;
constexpr DWORD kType6PointersAddress = 0x500;
// Lap entries hold a ring address at byte 56; this base is subtracted to give an offset into
// m_sampleRing, and smaller addresses are raised to it.
constexpr DWORD kRingBase = 10432;
// Decoded records of one conversion beyond which the ring cannot agree with
// the lap table (every record of the ring four times over).
constexpr std::size_t kRecordBudget = 4 * CQirConverterType6::kSampleRingRecords;

// Only these codes close a lap in the ring; Fill turns any other stored end code into 0x81.
bool IsLapEndCode(int code) {
    return code == 0x81 || code == 0x82 || code == 0x83 || code == 0x85 || code == 0x86;
}

// A name of 20 characters from a 22-byte entry: cut at its first line feed
// (or to 15 characters without one), then before its first 0xFF.
std::string NameOf(const BYTE* entry) {
    // The name starts two bytes into the entry; a missing NUL keeps all 20 bytes, because find
    // returns npos and substr(0, npos) keeps everything.
    std::string raw(reinterpret_cast<const char*>(entry + 2), 20);
    raw = raw.substr(0, raw.find('\0'));
    const std::size_t lf = raw.find('\n');
    // For example "ABC\nDEF" becomes "ABC", while a 20-character name without a line feed is cut
    // to its first 15.
    raw = lf != std::string::npos ? raw.substr(0, lf) : raw.substr(0, 15);
    const std::size_t ff = raw.find('\xFF');
    if (ff != std::string::npos) raw = raw.substr(0, ff);
    return platform::CodePageToUtf8(raw, platform::FileCodePage());
}

} // namespace

// One geometry shared by every converter in the process; each SetBlockLapGeometry call overwrites
// it for the next lap-table read.
BlockLapGeometry& GetBlockLapGeometry() {
    static BlockLapGeometry geometry;
    return geometry;
}

void SetBlockLapGeometry(DWORD firmware) {
    BlockLapGeometry& g = GetBlockLapGeometry();
    // Only the low 16 bits count: firmware 0x00011314 gives 0x1314 > 0x1313, so the later layout
    // of 1976 entries at 0x1200 is used.
    const bool late = (firmware & 0xFFFF) > 0x1313;
    g.entries = late ? 1976 : 1995;
    g.address = late ? 0x1200 : 0xD40;
    g.imageOffset = static_cast<DWORD>(kImageMemoryOffset) + g.address;
}

int CQirConverterType6::ReadAreas(int modelFlag) {
    // The geometry must be set before the lap table is read below, so a logger-info failure
    // returns at once with its own result.
    const int info = ReadLoggerInfo();
    if (info == 1)
        SetBlockLapGeometry(GetLoggerInfo().U16(24));
    else
        return info;
    CFile* file = GetFile();
    const BlockLapGeometry& g = GetBlockLapGeometry();
    // Flags 2 to 4 have a sample ring and a 110-entry lap table; any other flag takes its entry
    // count from the geometry and leaves the ring empty.
    const bool channels = modelFlag >= 2 && modelFlag <= 4;
    m_noRing = channels ? 0 : 1;
    m_lapEntries = channels ? 110 : g.entries;
    // Flag 2 carries one channel (RPM); flags 3 and 4 carry two.
    m_channelCount = channels ? (modelFlag == 2 ? 1 : 2) : 0;
    ImageBuffer area;
    // Every read failure returns 0, leaving the areas read before it in place.
    if (ReadImageArea(*file, kImageMemoryOffset, 32, area) < 0) return 0;
    std::memcpy(m_config, area.data(), 32);
    if (ReadImageArea(*file, kImageMemoryOffset + kTrackNamesAddress, 1100, m_trackNames) < 0) return 0;
    if (ReadImageArea(*file, kImageMemoryOffset + kDriverAddress, 22, area) < 0) return 0;
    std::memcpy(m_driver, area.data(), 22);
    if (ReadImageArea(*file, kImageMemoryOffset + kType6PointersAddress, 20, area) < 0) return 0;
    std::memcpy(m_pointers, area.data(), 20);
    if (ReadImageArea(*file, g.imageOffset, static_cast<std::size_t>(m_lapEntries) * 64, m_lapTable) < 0)
        return 0;
    if (channels) {
        if (ReadImageArea(*file, kImageMemoryOffset + kSampleRingAddress, kSampleRingBytes, m_sampleRing) < 0)
            return 0;
    } else {
        m_sampleRing.clear();
    }

    // Channel descriptors of the layout.
    const bool fahrenheit = m_config[0] & 1, mph = m_config[0] & 2;
    // Bytes 4 to 6 are the same configuration fields that Fill writes as wheel circumference and
    // wheel pulses.
    const float rpmScale = le::U16(m_config, 2), speedA = le::U16(m_config, 4), speedB = m_config[6];
    ChannelDescriptor6 rpm{
        "RPM",
        "rpm",
        0,
        4,
        0,
        2,
        {0.0f, rpmScale, 0.0f, 0.0f, static_cast<float>(MapScalingCode(m_config[1])), rpmScale}};
    // The unit text is built in the name slot and then moved to unit, so the channel is named TEMP
    // with a Fahrenheit or Celsius unit chosen by bit 0 of m_config[0].
    ChannelDescriptor6 temp{fahrenheit ? "\xC2\xB0"
                                         "F"
                                       : "\xC2\xB0"
                                         "C",
                            "",
                            91,
                            2,
                            1,
                            2,
                            {0.0f, 500.0f, static_cast<float>(le::U16(m_config, 22)), 0.0f, 0.0f, 0.0f}};
    temp.unit = temp.name;
    temp.name = "TEMP";
    ChannelDescriptor6 speed{
        "SPEED", mph ? "mph" : "km/h", 1, 14, 3, 2, {0.0f, 500.0f, 0.0f, 0.0f, speedA, speedB}};
    // Channel 0 is always RPM; channel 1 is set only for flags 3 and 4.
    m_channels[0] = rpm;
    if (modelFlag == 3) m_channels[1] = temp;
    if (modelFlag == 4) m_channels[1] = speed;
    return 1;
}

int CQirConverterType6::ReadTestNames(const std::string& imagePath, tagINFO_PROVA& info) {
    // On success the file is always closed before returning, whatever ReadAreas gives.
    int result = Open(imagePath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
    if (result != 1) return result;
    // Flag 1 skips the ring, so only the tables are read.
    result = ReadAreas(1);
    if (result == 1) {
        info.driver = m_driver[0] ? NameOf(m_driver) : std::string();
        // The 1100-byte name area holds 50 entries of 22 bytes; for example m_config[20] = 53
        // selects entry 3 at offset 66.
        const std::size_t track = static_cast<std::size_t>(m_config[20] % 50) * 22;
        info.track = m_trackNames[track] ? NameOf(m_trackNames.data() + track) : std::string();
    }
    Close();
    return result;
}

// ---------------------------------------------------------------------------

void CQirConverterType6State::StartRun(int runId) {
    // The first run goes to slot 0; later runs advance cyclically through 255 slots, matching the
    // 255-run limit in Fill.
    if (m_runCount > 0) m_slot = (m_slot + 1) % 255;
    ++m_runCount;
    m_runSlots[static_cast<std::size_t>(m_slot)].runId = runId;
    m_currentRun = runId;
    // A new run restarts block checksumming and the unknown-mark counting of SamplePass.
    m_sum = 0;
    m_recordsSinceReset = 0;
    m_unknownMarks = 0;
}

// Table values of one lap entry into its lap; with takeTime the table time
// also counts into the total.
void CQirConverterType6State::EntryToLap(int index, bool takeTime) {
    const BYTE* e = m_reader.m_lapTable.data() + 64 * static_cast<std::size_t>(index);
    Lap& lap = m_laps[static_cast<std::size_t>(index)];
    // Table times are the low 24 bits in 10 ms units; for example a raw value of 0x1234 gives
    // 46600 ms.
    lap.tableTime = (le::U32(e, 4) & 0xFFFFFF) * 10;
    if (takeTime) m_totalTime += lap.tableTime;
    lap.number = le::U16(e, 2);
    lap.runId = m_currentRun;
    lap.date = DecodeBcdDate(e[28], e[29], e[30], e[32], e[33]);
    RunSlot& slot = m_runSlots[static_cast<std::size_t>(m_slot)];
    // Each lap overwrites its run slot, so the slot keeps the date and per-run value of the run's
    // latest entry.
    slot.date = lap.date;
    slot.perRunValue = e[48] * 40;
}

int CQirConverterType6State::Convert(CFile* image, tagINFO_PROVA info, CQirGestioneDatiZOZ& zoz) {
    m_info = std::move(info);
    m_reader.AttachFile(image);
    int result = 0;
    // Only allocation failures are caught here; they give kConvertNoMemory instead of 0.
    try {
        if (m_reader.ReadLoggerInfo() != 1) return 0;
        if (m_reader.ReadAreas(GetModelFlag(static_cast<LONG>(m_reader.GetLoggerInfo().ModelCode()))) != 1)
            return 0;
        m_laps.assign(static_cast<std::size_t>(m_reader.m_lapEntries), Lap{});
        m_channel[0].assign(CQirConverterType6::kSampleRingRecords, 0);
        m_channel[1].assign(CQirConverterType6::kSampleRingRecords, 0);
    } catch (const std::bad_alloc&) {
        return kConvertNoMemory;
    }

    const int n = m_reader.m_lapEntries;
    const WORD p0 = le::U16(m_reader.m_pointers, 0), p2 = le::U16(m_reader.m_pointers, 2),
               p16 = le::U16(m_reader.m_pointers, 16);
    // Pointer word 0 is the oldest entry, word 2 is one past the newest (0 wraps to n - 1), and
    // word 16 is the first entry with ring samples.
    if (p2 == 0xFFFF) return kConvertEmptyRing;
    const int first = p0;
    const int last = p2 == 0 ? n - 1 : p2 - 1;
    if (first >= n || last >= n || n <= 0) return kConvertBadPointers;
    // For example n = 110, p0 = 100 and p2 = 5 give last = 4 and 15 laps; with p16 = 2 the tail is
    // 3, so 12 entries use the table pass and 3 use the sample pass.
    const int lapCount = first <= last ? last - first + 1 : last - first + n + 1;
    int tail = 0;
    if (p16 < n && !m_reader.m_noRing) {
        tail = p16 <= last ? last - p16 + 1 : last - p16 + n + 1;
        // The entries with samples are the newest ones of the ring, never more.
        tail = std::min(tail, lapCount);
    }
    // The capacity check comes before any lap or run is filled.
    if (lapCount > zoz.m_capLaps) return kConvertOverCapacity;

    // Table pass.
    for (int i = 0; i < lapCount - tail; ++i) {
        const int index = (first + i) % n;
        const BYTE* e = m_reader.m_lapTable.data() + 64 * static_cast<std::size_t>(index);
        if (e[0] != 0) {
            const int runId = e[0] & 0x0F;
            // Once the first run id comes back after other runs, slot numbering restarts at 0 and
            // run changes are ignored for the rest of the table pass.
            if (!m_runsFrozen && runId != m_currentRun) {
                if (m_firstRun < 0) m_firstRun = runId;
                if (runId == m_firstRun && m_runCount > 0) {
                    m_slot = 0;
                    m_currentRun = runId;
                    m_runsFrozen = true;
                } else {
                    StartRun(runId);
                }
            }
        }
        EntryToLap(index, true);
        Lap& lap = m_laps[static_cast<std::size_t>(index)];
        lap.sampleTime = 0;
        lap.endCode = e[4];
        for (int k = 1; k <= 5; ++k)
            lap.splits[k - 1] = k <= e[55] ? le::U32(e, 4 + 4 * static_cast<std::size_t>(k)) * 10 : 0;
    }

    int bestRunId = 0;
    result = 1;
    if (tail > 0) {
        result = SamplePass(p16, last, tail, bestRunId);
        // Results not above kConvertCorruptMarks return without filling; any other result still
        // fills and is returned.
        if (result <= kConvertCorruptMarks) return result;
    }
    Fill(zoz, first, lapCount, bestRunId);
    return result;
}

int CQirConverterType6State::SamplePass(int pos, int last, int tail, int& bestRunId) {
    const int n = m_reader.m_lapEntries;
    const ImageBuffer& ring = m_reader.m_sampleRing;
    auto entry = [&](int index) { return m_reader.m_lapTable.data() + 64 * static_cast<std::size_t>(index); };
    const BYTE* e = entry(pos);
    // The pass starts with the whole first byte as the run id.
    const int startRun = e[0];
    bestRunId = startRun;
    if (startRun != m_currentRun) StartRun(startRun);
    EntryToLap(pos, false);
    Lap* lap = &m_laps[static_cast<std::size_t>(pos)];
    std::memset(lap->splits, 0, sizeof lap->splits);
    int splitIndex = 0;
    // A ring address below kRingBase starts at ring offset 0.
    DWORD address = std::max<DWORD>(le::U32(e, 56), kRingBase);
    std::size_t ringPos = address - kRingBase;
    const DWORD entry0 = le::U32(entry(0), 56);
    // Wrapping to the ring start is refused only when the pass starts at entry 0 and entry 0's own
    // address is outside (kRingBase, 65535].
    const bool wrapAllowed = pos != 0 || (entry0 > kRingBase && entry0 <= 65535);
    int unknownInRow = 0;
    bool firstBlockMark = true;
    std::size_t budget = kRecordBudget;
    int lapsDone = 0;

    for (;;) {
        // Each record costs one unit of budget, so a ring that never reaches the expected lap ends
        // returns 0 instead of looping.
        if (budget-- == 0) return 0;
        // A record never straddles the ring end; fewer than 3 remaining bytes means a wrap.
        if (ringPos + 3 > CQirConverterType6::kSampleRingBytes) {
            if (!wrapAllowed) return 0;
            ringPos = 0;
        }
        const BYTE b0 = ring[ringPos], b1 = ring[ringPos + 1], b2 = ring[ringPos + 2];
        ringPos += 3;
        ++m_recordsSinceReset;
        const std::uint32_t check = static_cast<std::uint32_t>(b0) + b1 + b2;
        if (b2 < 0x80) {
            unknownInRow = 0;
            m_sum += check;
            // For example bytes 34 12 05 give v = 0x051234: channel 0 takes (v >> 11) * 8 = 1296
            // and channel 1 takes v & 0x7FF = 564.
            const std::uint32_t v = b0 | (b1 << 8) | (static_cast<std::uint32_t>(b2) << 16);
            // Only channel 0's index is checked; both indexes advance together here.
            if (m_write[0] >= CQirConverterType6::kSampleRingRecords) return kConvertCorruptMarks;
            m_channel[0][m_write[0]++] = static_cast<WORD>((v >> 11) * 8);
            m_channel[1][m_write[1]++] = static_cast<WORD>(v & 0x7FF);
            ++m_channelRecords[0];
            ++m_channelRecords[1];
            ++lap->records;
            m_words += 2;
        } else if (b2 == 0x80) {
            unknownInRow = 0;
            const std::uint32_t value = b0 | (b1 << 8);
            // The first mark of the pass only opens a block; later marks must equal the low 16
            // bits of the sum since the previous mark.
            if (!firstBlockMark && value != (m_sum & 0xFFFF)) {
                for (int c = 0; c < 2; ++c) {
                    // On a mismatch, up to 200 words before the mark are zeroed in each channel,
                    // not earlier than the block start; write 500 with block start 250 zeroes
                    // words 300 to 499.
                    const std::size_t from =
                        std::max(m_blockStart[c], m_write[c] > 200 ? m_write[c] - 200 : 0);
                    std::fill(m_channel[c].begin() + static_cast<long>(from),
                              m_channel[c].begin() + static_cast<long>(m_write[c]), 0);
                }
            }
            firstBlockMark = false;
            m_sum = 0;
            m_recordsSinceReset = 0;
            m_unknownMarks = 0;
            m_blockStart[0] = m_write[0];
            m_blockStart[1] = m_write[1];
        } else if (b2 == 0x89 || b2 == 0x8A) {
            unknownInRow = 0;
            m_sum += check;
            lap->endCode = b2;
            // A split time is the lap's record count times 100 ms, and at most five are kept.
            if (splitIndex < 5) lap->splits[splitIndex++] = lap->records * 100;
        } else if (IsLapEndCode(b2)) {
            unknownInRow = 0;
            m_sum += check;
            lap->endCode = b2;
            const DWORD measured = lap->records * 100;
            const BYTE* le0 = entry(pos);
            lap->tableTime = (le::U32(le0, 4) & 0xFFFFFF) * 10;
            lap->sampleTime = measured;
            // A measured time within 500 ms of the table time takes the table value; for example
            // 60400 against 60000 becomes 60000.
            if (std::labs(static_cast<long>(measured) - static_cast<long>(lap->tableTime)) <= 500)
                lap->sampleTime = lap->tableTime;
            const int splitsToMatch = std::min<int>(m_reader.m_config[17], 5);
            for (int k = 0; k < splitsToMatch; ++k) {
                const DWORD table = le::U32(le0, 8 + 4 * static_cast<std::size_t>(k)) * 10;
                if (std::labs(static_cast<long>(lap->splits[k]) - static_cast<long>(table)) <= 500)
                    lap->splits[k] = table;
            }
            // The total always adds the measured time, even when the lap shows the table time.
            m_totalTime += measured;
            lap->runId = m_currentRun;
            lap->number = le::U16(le0, 2);
            // Only end codes 0x81 and 0x82 with a non-zero time can become the best lap.
            if ((b2 == 0x81 || b2 == 0x82) && measured != 0 && (!m_haveBest || measured < m_bestTime)) {
                m_haveBest = true;
                m_bestTime = measured;
                m_bestLapNumber = lap->number;
                bestRunId = m_currentRun;
            }
            ++lapsDone;
            // The pass ends after tail laps or at the newest entry, whichever comes first.
            if (pos == last || lapsDone >= tail) return 1;
            pos = (pos + 1) % n;
            const BYTE* ne = entry(pos);
            const int runId = ne[0] & 0x0F;
            if (runId != m_currentRun) StartRun(runId);
            EntryToLap(pos, false);
            lap = &m_laps[static_cast<std::size_t>(pos)];
            std::memset(lap->splits, 0, sizeof lap->splits);
            splitIndex = 0;
            const DWORD next = le::U32(ne, 56);
            // Each following lap jumps to its entry's own ring address rather than continuing from
            // the current record.
            ringPos = next >= kRingBase ? next - kRingBase : 0;
        } else {
            m_sum += check;
            // Six unknown records in a row fail the pass at once.
            if (++unknownInRow >= 6) return kConvertCorruptMarks;
            // Unknown records count as marks only after more than 75 + 50 × m_unknownMarks records
            // since the last reset: 75 at first, then 125, 175 and so on; a sixth such mark fails
            // the block.
            if (m_recordsSinceReset > 75 + 50 * m_unknownMarks) {
                if (++m_unknownMarks > 5) return kConvertCorruptBlock;
            }
        }
    }
}

void CQirConverterType6State::Fill(CQirGestioneDatiZOZ& zoz, int first, int lapCount, int bestRunId) {
    const int n = m_reader.m_lapEntries;
    zoz.m_nMeasures = std::min(m_reader.m_channelCount, zoz.m_capMeasures);
    zoz.m_nLaps = std::min(lapCount, zoz.m_capLaps);
    // Run slots are capped at 255 as well as at the structure's capacity.
    zoz.m_nRuns = std::min({m_runCount, 255, zoz.m_capRuns});
    zoz.m_nCc = 0;
    zoz.m_nWords = static_cast<int>(
        std::min<std::uint32_t>(m_words, static_cast<std::uint32_t>(zoz.SampleWordCapacity())));
    // Without channels, no sample words are written.
    if (zoz.m_nMeasures == 0) zoz.m_nWords = 0;

    ZozCommonFill f;
    f.info = &m_info;
    f.logger = &m_reader.GetLoggerInfo();
    f.config = m_reader.m_config;
    f.sourceKind = 11;
    f.totalTimeMs = m_totalTime;
    f.bestLapNumber = m_haveBest ? m_bestLapNumber : 0;
    f.bestLapTimeMs = m_haveBest ? m_bestTime : 0;
    f.bestLapRunId = static_cast<WORD>(bestRunId);
    f.byte133 = 0;
    FillCommonBlocks(zoz, f);

    for (int c = 0; c < zoz.m_nMeasures; ++c) {
        trelvo::tagZOZ_MEASURE& m = zoz.measures[static_cast<std::size_t>(c)];
        m = trelvo::tagZOZ_MEASURE{};
        const ChannelDescriptor6& d = m_reader.m_channels[c];
        CopyFieldText(m.name, d.name, 20);
        CopyFieldText(m.unit, d.unit);
        m.value30 = m.value34 = m.value38 = 1;
        m.value42 = 0;
        m.smoothingPasses = 0;
        m.sensorType = static_cast<SHORT>(d.sensorCode);
        m.secondSensorCode = static_cast<SHORT>(d.sensorType);
        m.kind = static_cast<SHORT>(d.sensorCategory);
        m.frequencyCode = 2;
        m.sampleCount = m_channelRecords[c];
        // The first four descriptor values are stored as their float bit patterns, and the last
        // two go to params.
        m.value76 = std::bit_cast<DWORD>(d.values[0]);
        m.value80 = std::bit_cast<DWORD>(d.values[1]);
        m.value84 = std::bit_cast<DWORD>(d.values[2]);
        m.value88 = std::bit_cast<DWORD>(d.values[3]);
        m.params[0] = d.values[4];
        m.params[1] = d.values[5];
        m.gain = 1.0f;
        m.offset = 0.0f;
        m.reserved660[0] = static_cast<BYTE>(c);
    }

    DWORD start = 0, previous = 0;
    for (int i = 0; i < zoz.m_nLaps; ++i) {
        const Lap& lap = m_laps[static_cast<std::size_t>((first + i) % n)];
        trelvo::tagZOZ_LAP& out = zoz.laps[static_cast<std::size_t>(i)];
        out = trelvo::tagZOZ_LAP{};
        // Each lap starts where the previous lap's duration ends: durations 60000 and 61000 give
        // starts 0, 60000 and 121000. Table-pass laps have duration 0.
        start = i == 0 ? 0 : start + previous;
        out.start = start;
        out.duration = lap.sampleTime;
        previous = out.duration;
        out.number = static_cast<SHORT>(lap.number);
        // Each ring record gives one word per channel, so two words per record.
        out.sampleCount = 2 * lap.records;
        out.kind = IsLapEndCode(lap.endCode) ? lap.endCode : 0x81;
        out.count41 = 0;
        for (int k = 0; k < 5; ++k)
            out.splitMarks[static_cast<std::size_t>(k)] = lap.splits[k];
        out.runId = static_cast<SHORT>(lap.runId);
        out.enabled = 1;
        out.lapTime = lap.tableTime;
        // Marks beyond the lap time or out of order go, with all after them.
        for (std::size_t k = 0; k < 10; ++k) {
            const bool bad =
                out.splitMarks[k] > out.lapTime || (k > 0 && out.splitMarks[k] < out.splitMarks[k - 1]);
            if (bad) {
                std::fill(out.splitMarks.begin() + static_cast<long>(k), out.splitMarks.end(), 0);
                break;
            }
        }
        for (std::size_t k = 0; k < 10; ++k)
            if (out.reserved85[k] != 0x89 && out.reserved85[k] != 0x8A) out.reserved85[k] = 0x89;
    }

    for (int r = 0; r < zoz.m_nRuns; ++r) {
        const RunSlot& slot = m_runSlots[static_cast<std::size_t>(r)];
        trelvo::tagZOZ_RUN& out = zoz.runs[static_cast<std::size_t>(r)];
        out = trelvo::tagZOZ_RUN{};
        out.runId = static_cast<SHORT>(slot.runId);
        // Gear and wheel values come from fixed configuration offsets, the same for every run.
        out.driveGear = le::U16(m_reader.m_config, 10);
        out.drivenGear = le::U16(m_reader.m_config, 12);
        out.wheelCircumference = le::U16(m_reader.m_config, 4);
        out.wheelPulses = m_reader.m_config[6];
        out.text19[0] = LimitPerRunValue(slot.perRunValue, m_reader.GetLoggerInfo());
        out.dateTime = slot.date;
    }

    if (zoz.m_nWords > 0) {
        // Channel 0 fills the first half of the samples and channel 1 the second; an odd word
        // count drops the last word.
        const std::size_t half = static_cast<std::size_t>(zoz.m_nWords) / 2;
        std::copy(m_channel[0].begin(), m_channel[0].begin() + static_cast<long>(half), zoz.samples.begin());
        std::copy(m_channel[1].begin(), m_channel[1].begin() + static_cast<long>(half),
                  zoz.samples.begin() + static_cast<long>(half));
    }
}

} // namespace scarvon
