/*
 * Turns a logger image into the ZOZ test record: ReadAreas copies the configuration, ring
 * pointers, sizes and 64-byte lap table from the image and bounds the sample stream, which Unpack
 * walks as 128-byte blocks of 21 six-byte records plus a 16-bit checksum. ParseRecord splits each
 * data record into four channel words and reads lap-end and split marks into the per-lap arrays.
 * Convert runs these in order, then counts laps, summarises the lap table into runs and a best
 * lap, and fills the measures, laps and runs. With an image path, samples are only counted at
 * first, and a writer stored in the ZOZ later reopens the image and writes them.
 */
#include "download/logger/ConverterType8.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "download/logger/ModelTables.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "platform/ByteOrder.h"

namespace scarvon {

namespace le = platform::le;

namespace {

// Offsets in logger memory; each is added to kImageMemoryOffset to find it in the image file.
constexpr DWORD kPointersAddress = 0x3500;
constexpr DWORD kSizesAddress = 0x351A;
constexpr DWORD kStreamSizesAddress = 0x352A;
constexpr DWORD kLapTableAddress = 0x3600;
constexpr DWORD kStreamAddress = 0x140000;
// Fills every m_codes slot before unpacking, so a lap or split with no mark in the stream keeps it
// and FillLaps turns it into 255.
constexpr WORD kNoCode = 0xFFFF;
// Counted over the whole stream, not only in a row; reaching it stops Unpack with
// kConvertBadPointers.
constexpr int kMaxFailedBlocks = 1000;

// FillMeasures copies sensorCode, sensorType and sensorCategory into a measure's sensorType,
// secondSensorCode and kind.
struct Channel8 {
    const char* name;
    WORD sensorCode, sensorType, sensorCategory;
};

} // namespace

// Only the low seven bits pick an entry; e.g. mark 0x89 gives 9, which maps to 14, and any code
// from 12 up gives 255.
BYTE MapLapCode(int code) {
    static const BYTE table[12] = {255, 17, 18, 2, 255, 8, 8, 2, 255, 14, 14, 4};
    const int c = code & 0x7F;
    return c < 12 ? table[c] : 255;
}

// Returns ReadLoggerInfo's result when it is not 1, 0 when any area cannot be read, and 1
// otherwise.
int CQirConverterType8::ReadAreas(bool readStream) {
    const int info = ReadLoggerInfo();
    if (info != 1) return info;
    CFile* file = GetFile();
    ImageBuffer area;
    if (ReadImageArea(*file, kImageMemoryOffset, 32, area) < 0) return 0;
    std::memcpy(m_config, area.data(), 32);
    if (ReadImageArea(*file, kImageMemoryOffset + kPointersAddress, 26, area) < 0) return 0;
    std::memcpy(m_pointers, area.data(), 26);
    if (ReadImageArea(*file, kImageMemoryOffset + kSizesAddress, 16, area) < 0) return 0;
    std::memcpy(m_sizes, area.data(), 16);
    if (ReadImageArea(*file, kImageMemoryOffset + kStreamSizesAddress, 20, area) < 0) return 0;
    // The stated stream length is the second 32-bit word of the stream sizes area.
    m_streamLength = le::U32(area.data(), 4);
    if (ReadImageArea(*file, kImageMemoryOffset + kLapTableAddress, kLapEntries * 64, m_lapTable) < 0)
        return 0;
    // Left at 0 without the stream, so Unpack finds fewer than 256 bytes and returns 1 having read
    // nothing.
    m_streamHeld = 0;
    if (readStream) {
        // The stream buffer holds 8 MiB; a longer stated length is cut to it,
        // and a stream the image does not hold is cut to what it holds. It is
        // read piece by piece while it is unpacked.
        const std::uint64_t size = file->GetLength();
        const std::uint64_t at = kImageMemoryOffset + kStreamAddress;
        // Keeps the subtraction from wrapping when the image ends before the stream begins.
        const std::uint64_t held = size > at ? size - at : 0;
        m_streamHeld = static_cast<DWORD>(std::min<std::uint64_t>({m_streamLength, kStreamBytes, held}));
    }
    return 1;
}

// ---------------------------------------------------------------------------

int CQirConverterType8State::Unpack(Sinks* channels, std::size_t room) {
    // Two byte counts bound the pass: n is how much of the stream the image holds, s is how many
    // record bytes may be produced.
    const std::size_t n = m_reader.m_streamHeld;
    // The unpacked records never outgrow the stream they come from.
    const std::size_t s =
        std::min<std::size_t>(le::U32(m_reader.m_sizes, 4), CQirConverterType8::kStreamBytes);
    std::size_t outLength = 0;
    // Too short for the whole-block pass; counted as success with nothing unpacked.
    if (n < 256) return 1;
    CFile& file = *m_reader.GetFile();
    const std::uint64_t base = kImageMemoryOffset + kStreamAddress;
    // Pieces of whole blocks, each read and unpacked while it is in the cache.
    constexpr std::size_t kPiece = 128 * 2048;
    ImageBuffer piece;
    static const BYTE kZeroRecord[6] = {};
    int failed = 0;
    std::size_t block = 0;
    // The last 256 bytes are left to the record-by-record pass; e.g. n = 1000 gives whole blocks
    // at 0 to 640 and a 232-byte tail from 768.
    const std::size_t blocksEnd = n - 256; // blocks that start below it
    while (block < blocksEnd && block + 128 <= n) {
        // Rounds the blocks still wanted up to whole blocks, at most 2048 per read; with n = 1000
        // the first read asks for 768 bytes.
        const std::size_t want = std::min(kPiece, ((blocksEnd - block + 127) / 128) * 128);
        const long got = ReadImageArea(file, base + block, std::min(want, n - block), piece);
        // A failed read, or one shorter than a block, ends the whole-block pass; the tail pass
        // then starts from the first block not unpacked.
        if (got <= 0) break;
        const std::size_t blocks = static_cast<std::size_t>(got) / 128;
        if (blocks == 0) break;
        for (std::size_t k = 0; k < blocks && block < blocksEnd; ++k, block += 128) {
            const BYTE* b = piece.data() + 128 * k;
            DWORD sum = 0;
            for (int i = 0; i < 126; ++i)
                sum += b[i];
            // The check is the low 16 bits of the sum of the first 126 bytes against the
            // little-endian word in the last two.
            const bool good = (sum & 0xFFFF) == le::U16(b, 126);
            // A block of erased memory ends the recorded stream: its records
            // are not data that failed their check.
            if (!good && std::all_of(b, b + 128, [](BYTE x) { return x == 0xFF; })) return 1;
            if (!good && ++failed >= kMaxFailedBlocks) return kConvertBadPointers;
            // 21 records of 6 bytes fill the 126 checked bytes; output stops once another record
            // would pass s.
            for (int r = 0; r < 21 && outLength + 6 <= s; ++r) {
                const BYTE* rec = b + 6 * r;
                // A failed block keeps its marks; its data records become zero samples.
                ParseRecord(good || (rec[5] >= 0x80 && rec[5] <= 0xFE) ? rec : kZeroRecord, channels, room);
                outLength += 6;
            }
        }
    }
    // The records after the whole blocks, one by one, skipping each block's
    // two check bytes, up to the first erased record.
    if (ReadImageArea(file, base + block, n - block, piece) < 0) return 1;
    std::size_t pos = 0;
    const std::size_t rest = n - block;
    // The s >= 6 test comes first so s - 6 cannot wrap; tail records carry no checksum test.
    while (pos + 6 <= rest && s >= 6 && block + pos < s - 6 && outLength + 6 <= s) {
        const std::size_t inBlock = (block + pos) % 128;
        // Records start every 6 bytes from a block boundary, so offset 126 is where the checksum
        // lies and the next block starts 2 bytes on.
        if (inBlock == 126) {
            pos += 2;
            continue;
        }
        if (inBlock > 120) break; // a record never straddles the check bytes
        if (piece[pos + 5] == 0xFF) break;
        ParseRecord(piece.data() + pos, channels, room);
        outLength += 6;
        pos += 6;
    }
    return 1;
}

// Each channel keeps its own output offset, so the four channels fill separate stretches of one
// file through seeks; an empty piece writes nothing.
void CQirConverterType8State::FlushPiece(Sinks& sinks, int c) {
    const std::size_t n = sinks.fill[c];
    if (n == 0) return;
    sinks.file->Seek(static_cast<std::int64_t>(sinks.offset[c]), CFile::begin);
    sinks.file->Write(sinks.piece[c].data(), static_cast<UINT>(n));
    sinks.offset[c] += n;
    sinks.fill[c] = 0;
}

// With sinks null only the counts and lap marks advance, which is how the counting pass learns the
// sample total.
void CQirConverterType8State::ParseRecord(const BYTE* r, Sinks* sinks, std::size_t room) {
    const std::size_t laps = CQirConverterType8::kLapEntries;
    const BYTE kind = r[5];
    if (kind == 0xFF) return; // erased memory carries nothing
    if (kind < 0x80) {
        // Data records beyond room are dropped without advancing any count or the lap record
        // counter.
        if (m_count[0] >= room) return;
        // The six bytes form a 48-bit little-endian value; its fields are bits 0-10, 11-22, 24-34
        // and 35-46, and bit 23 is not used.
        const std::uint64_t v = le::U32(r, 0) | (static_cast<std::uint64_t>(le::U16(r, 4)) << 32);
        const WORD a = v & 0x7FF, b = (v >> 11) & 0xFFF, c = (v >> 24) & 0x7FF, d = (v >> 35) & 0xFFF;
        // Channel order follows the descriptors in FillMeasures; e.g. a middle field of 1000
        // becomes 8000 in channel 0.
        const WORD words[4] = {static_cast<WORD>(b * 8), d, a, static_cast<WORD>(c * 2)};
        if (sinks && sinks->file) {
            for (int k = 0; k < 4; ++k) {
                BYTE* at = sinks->piece[k].data() + sinks->fill[k];
                at[0] = static_cast<BYTE>(words[k]);
                at[1] = static_cast<BYTE>(words[k] >> 8);
                // Each word goes out low byte first; a full piece is written at once.
                if ((sinks->fill[k] += 2) >= Sinks::kPiece) FlushPiece(*sinks, k);
            }
        } else if (sinks) {
            const std::size_t i = m_count[0];
            for (int k = 0; k < 4; ++k)
                sinks->arrays[k][i] = words[k];
        }
        // All four counts move together, so every channel ends with the same sample count.
        for (std::size_t& count : m_count)
            ++count;
        m_words += 4;
        // The counter grows by 4 per record, so a lap of 100 records stores 400 and a lap time of
        // 400 * 25 = 10000.
        m_recordCounter += 4;
        return;
    }
    // WriteSamples turns marks off, so its pass over the stream only writes samples.
    if (!m_marks) return;
    // The lap index is the 16-bit word at bytes 1 and 2; indexes past the table are dropped.
    const std::size_t index = le::U16(r, 1);
    if (index >= laps) return; // a lap outside the table
    // Split marks: before any lap end the mark's own index sets the current and first lap; slot 1
    // + split index takes the code, and from the fifth split on slot 5 is overwritten.
    if (kind == 0x89 || kind == 0x8A) {
        if (!m_sawLapEnd) m_currentLap = m_firstLap = static_cast<int>(index);
        m_codes[static_cast<std::size_t>(m_currentLap)][1 + m_splitIndex] = kind;
        if (m_splitIndex < 4) ++m_splitIndex;
        return;
    }
    if (!m_sawLapEnd) m_firstLap = static_cast<int>(index);
    m_sawLapEnd = true;
    // A lap end for another index takes over the split codes gathered under the current lap before
    // its own code goes into slot 0.
    if (static_cast<int>(index) != m_currentLap)
        m_codes[index] = m_codes[static_cast<std::size_t>(m_currentLap)];
    m_currentLap = m_lastLap = static_cast<int>(index);
    m_lapRecords[index] = m_recordCounter;
    m_codes[index][0] = kind;
    m_lapTime[index] = m_recordCounter * 25;
    // The next marks belong to the following lap, but never past the last table entry.
    if (m_currentLap != static_cast<int>(laps) - 1) ++m_currentLap;
    m_splitIndex = 0;
    m_recordCounter = 0;
}

// Writes each channel's count words at offset + 2 * count * c, e.g. with count 1000 channel 2
// starts 4000 bytes on; returns false on any read failure.
bool CQirConverterType8State::WriteSamples(CFile& out, std::uint64_t offset, std::size_t count) {
    try {
        if (m_reader.ReadLoggerInfo() != 1 || m_reader.ReadAreas(true) != 1) return false;
        // Marks off means ParseRecord never touches m_codes or the lap arrays, which this fresh
        // state never sized.
        m_marks = false;
        Sinks sinks;
        sinks.file = &out;
        for (int c = 0; c < 4; ++c) {
            sinks.offset[c] = offset + 2ull * count * static_cast<std::uint64_t>(c);
            sinks.piece[c].resize(Sinks::kPiece);
        }
        if (Unpack(&sinks, count) != 1) return false;
        for (int c = 0; c < 4; ++c) {
            FlushPiece(sinks, c);
            // The same image gives the same records; should it not, the
            // stretch is completed with zeros so the layout holds.
            const std::uint64_t end = offset + 2ull * count * static_cast<std::uint64_t>(c + 1);
            // Pads each channel's stretch up to its end in pieces of at most kPiece bytes.
            while (sinks.offset[c] < end) {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(end - sinks.offset[c], Sinks::kPiece));
                std::fill(sinks.piece[c].begin(), sinks.piece[c].begin() + static_cast<long>(n), 0);
                sinks.fill[c] = n;
                FlushPiece(sinks, c);
            }
        }
        // Leaves the output positioned after everything written.
        out.SeekToEnd();
        return true;
    } catch (const CFileException& e) {
        // A full disk is the run file's writer's to tell, with its cause.
        if (e.m_cause == CFileException::diskFull) throw;
        return false;
    }
}

int CQirConverterType8State::Convert(CFile* image, tagINFO_PROVA info, CQirGestioneDatiZOZ& zoz) {
    m_info = std::move(info);
    m_reader.AttachFile(image);
    bool channels = false;
    try {
        // Failing to read logger info or areas returns 0 rather than the reader's own result.
        if (m_reader.ReadLoggerInfo() != 1) return 0;
        const LONG model = static_cast<LONG>(m_reader.GetLoggerInfo().ModelCode());
        // Only models whose flag is not 1 have a sample stream to read.
        channels = GetModelFlag(model) != 1;
        if (m_reader.ReadAreas(channels) != 1) return 0;
        const std::size_t laps = CQirConverterType8::kLapEntries;
        // Sized to the whole table before unpacking, because ParseRecord indexes them by any lap
        // index below kLapEntries.
        m_lapRecords.assign(laps, 0);
        m_lapTime.assign(laps, 0);
        std::array<WORD, 6> none;
        none.fill(kNoCode);
        m_codes.assign(laps, none);
        if (channels) {
            const int unpacked = UnpackSamples(zoz);
            if (unpacked != 1) return unpacked;
        }
    } catch (const std::bad_alloc&) {
        return kConvertNoMemory;
    }

    const std::size_t lapCount = CountLaps(channels);
    // Checked before anything in the ZOZ is filled.
    if (static_cast<int>(lapCount) > zoz.m_capLaps) return kConvertOverCapacity;
    const LapTableSummary summary = SummariseLapTable(lapCount);
    zoz.m_nMeasures = channels ? std::min(4, zoz.m_capMeasures) : 0;
    zoz.m_nLaps = static_cast<int>(lapCount);
    zoz.m_nRuns = std::min(static_cast<int>(summary.runs.size()), zoz.m_capRuns);
    zoz.m_nCc = 0;
    // Sample words are stated only when all four measures fit.
    zoz.m_nWords = zoz.m_nMeasures == 4 ? static_cast<int>(m_words) : 0;

    ZozCommonFill f;
    f.info = &m_info;
    f.logger = &m_reader.GetLoggerInfo();
    f.config = m_reader.m_config;
    f.sourceKind = 13;
    f.totalTimeMs = summary.total;
    f.bestLapNumber = summary.bestNumber;
    f.bestLapTimeMs = summary.bestTime;
    f.bestLapRunId = summary.bestRun;
    f.byte133 = m_reader.m_config[16];
    FillCommonBlocks(zoz, f);
    FillMeasures(zoz);
    // Lap start, duration and record count from the stream are used only when it stated a length
    // and held at least one lap end.
    FillLaps(zoz, lapCount, channels && m_reader.m_streamLength != 0 && m_sawLapEnd);
    FillRuns(zoz, summary.runs);
    return 1;
}

int CQirConverterType8State::UnpackSamples(CQirGestioneDatiZOZ& zoz) {
    // Each record gives at most one sample per channel, so streamHeld / 6 bounds the count; e.g.
    // 6000 bytes allow 1000.
    const std::size_t room =
        std::min<std::size_t>({static_cast<std::size_t>(m_reader.m_streamHeld) / 6, kChannelWords,
                               static_cast<std::size_t>(zoz.SampleWordCapacity()) / 4});
    // With a path, Unpack only counts; the writer reads the image again with room equal to that
    // count, so both passes stop at the same record.
    if (!m_imagePath.empty()) {
        // Laps and marks now; the samples when the run file is written.
        const int unpack = Unpack(nullptr, room);
        if (unpack != 1) return unpack;
        const std::size_t count = m_count[0];
        const std::string path = m_imagePath;
        zoz.m_sampleWriter = [path, count](CFile& out, std::uint64_t offset) {
            CQirConverterType8State again;
            if (again.m_reader.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary) != 1)
                return false;
            return again.WriteSamples(out, offset, count);
        };
        return 1;
    }
    // Channel-major samples: each channel gets room for every record the
    // stream could hold, and the stretches close up afterwards.
    zoz.samples.resize(4 * room);
    Sinks sinks;
    for (int c = 0; c < 4; ++c)
        sinks.arrays[c] = zoz.samples.data() + static_cast<std::size_t>(c) * room;
    const int unpack = Unpack(&sinks, room);
    if (unpack != 1) return unpack;
    const std::size_t count = m_count[0];
    // Channel c moves from c * room down to c * count; e.g. room 1000 and count 600 make channel
    // 1's ranges overlap, hence memmove, and going upward never overwrites a channel not yet
    // moved.
    for (std::size_t c = 1; c < 4; ++c)
        std::memmove(zoz.samples.data() + c * count, sinks.arrays[c], count * sizeof(WORD));
    zoz.samples.resize(4 * count);
    return 1;
}

std::size_t CQirConverterType8State::CountLaps(bool channels) const {
    // From the stream's marks, or from the ring pointers when no stream (or
    // no lap end in it) was read.
    const std::size_t tableLaps = CQirConverterType8::kLapEntries;
    std::size_t lapCount = 0;
    if (channels && m_sawLapEnd) {
        lapCount = static_cast<std::size_t>(m_lastLap) + 1;
    } else {
        // The ring runs from first to end, wrapping at its size; e.g. first 10, end 3, size 20
        // give 13 laps, and an end past the wrap gives 0.
        const std::size_t first = le::U16(m_reader.m_pointers, 0), end = le::U16(m_reader.m_pointers, 2);
        const std::size_t ring = std::min<std::size_t>(le::U32(m_reader.m_sizes, 0), tableLaps);
        lapCount = first <= end ? end - first : (ring + end >= first ? ring + end - first : 0);
    }
    return std::min(lapCount, tableLaps);
}

CQirConverterType8State::LapTableSummary
CQirConverterType8State::SummariseLapTable(std::size_t lapCount) const {
    LapTableSummary s;
    const BYTE* table = m_reader.m_lapTable.data();
    bool haveBest = false;
    for (std::size_t i = 0; i < lapCount; ++i) {
        const BYTE* e = table + 64 * i;
        // A run starts at entry 0 and wherever the run byte changes from the entry before; past
        // 255 runs, later entries fold into the last.
        if (i == 0 || (e[0] != table[64 * (i - 1)] && s.runs.size() < 255)) s.runs.push_back({e[0], 0, 0});
        LapTableSummary::Run& run = s.runs.back();
        // Each entry overwrites the run's date and per-run value, so its last entry's values
        // stand.
        run.date = DecodeBcdDate(e[28], e[29], e[30], e[32], e[33]);
        run.perRun = e[52] * 40;
        // Times are the 32-bit word at byte 4 times 10; with strict less, the first of equal best
        // times is kept.
        const DWORD time = le::U32(e, 4) * 10;
        s.total += time;
        if (!haveBest || time < s.bestTime) {
            haveBest = true;
            s.bestTime = time;
            s.bestNumber = le::U16(e, 2);
            s.bestRun = e[0];
        }
    }
    return s;
}

void CQirConverterType8State::FillMeasures(CQirGestioneDatiZOZ& zoz) const {
    const BYTE* cfg = m_reader.m_config;
    // Bit 0 of the first config byte selects Fahrenheit units, bit 1 mph.
    const bool fahrenheit = cfg[0] & 1, mph = cfg[0] & 2;
    const float rpmScale = le::U16(cfg, 2);
    const Channel8 descriptors[4] = {
        {"RPM", 0, 4, 0}, {"SPEED", 1, 14, 3}, {"TEMP", 95, 2, 1}, {"THROTTLE", 7, 1, 2}};
    const std::string units[4] = {"rpm", mph ? "mph" : "km/h",
                                  fahrenheit ? "\xC2\xB0"
                                               "F"
                                             : "\xC2\xB0"
                                               "C",
                                  "%"};
    const float v80[4] = {rpmScale, 200.0f, fahrenheit ? 220.0f : 100.0f, 100.0f};
    const float params[4][3] = {{static_cast<float>(MapScalingCode(cfg[1])), rpmScale, 0.0f},
                                {static_cast<float>(le::U16(cfg, 4)), static_cast<float>(cfg[6]), 0.0f},
                                {0.0f, 0.0f, 0.0f},
                                {0.0f, 100.0f, 4096.0f}};
    for (int c = 0; c < zoz.m_nMeasures; ++c) {
        trelvo::tagZOZ_MEASURE& m = zoz.measures[static_cast<std::size_t>(c)];
        m = trelvo::tagZOZ_MEASURE{};
        CopyFieldText(m.name, descriptors[c].name, 20);
        CopyFieldText(m.unit, units[c]);
        m.value30 = m.value34 = m.value38 = 1;
        m.sensorType = static_cast<SHORT>(descriptors[c].sensorCode);
        m.secondSensorCode = static_cast<SHORT>(descriptors[c].sensorType);
        m.kind = static_cast<SHORT>(descriptors[c].sensorCategory);
        m.frequencyCode = 2;
        m.sampleCount = static_cast<DWORD>(m_count[c]);
        // The float's bits are stored unchanged in the DWORD field.
        m.value80 = std::bit_cast<DWORD>(v80[c]);
        m.params[0] = params[c][0];
        m.params[1] = params[c][1];
        m.params[2] = params[c][2];
        m.gain = 1.0f;
        // Records the measure's channel index.
        m.reserved660[0] = static_cast<BYTE>(c);
    }
}

void CQirConverterType8State::FillLaps(CQirGestioneDatiZOZ& zoz, std::size_t lapCount,
                                       bool streamLaps) const {
    const BYTE* table = m_reader.m_lapTable.data();
    DWORD start = 0;
    for (std::size_t i = 0; i < lapCount; ++i) {
        const BYTE* e = table + 64 * i;
        trelvo::tagZOZ_LAP& lap = zoz.laps[i];
        lap = trelvo::tagZOZ_LAP{};
        lap.number = static_cast<SHORT>(le::U16(e, 2));
        lap.kind = MapLapCode(e[1]);
        // At most 5 splits, their count from byte 55; each time is a 32-bit word from byte 8 on,
        // times 10.
        const int splits = std::min<int>(e[55], 5);
        for (int k = 0; k < splits; ++k) {
            lap.splitMarks[static_cast<std::size_t>(k)] =
                le::U32(e, 8 + 4 * static_cast<std::size_t>(k)) * 10;
            const WORD code = m_codes[i][1 + static_cast<std::size_t>(k)];
            lap.reserved85[static_cast<std::size_t>(k)] = code == kNoCode ? 255 : MapLapCode(code);
        }
        lap.runId = e[0];
        lap.enabled = 1;
        lap.lapTime = le::U32(e, 4) * 10;
        // Laps before the first one seen in the stream keep zero timing; from it on starts add up,
        // e.g. lap times 400 and 500 give starts 0 and 400.
        if (streamLaps && static_cast<int>(i) >= m_firstLap) {
            lap.start = start;
            lap.duration = m_lapTime[i];
            lap.sampleCount = m_lapRecords[i];
            start += m_lapTime[i];
        }
    }
}

void CQirConverterType8State::FillRuns(CQirGestioneDatiZOZ& zoz,
                                       const std::vector<LapTableSummary::Run>& runs) const {
    const BYTE* cfg = m_reader.m_config;
    // Run fields other than the id, date and per-run value come from the one shared configuration,
    // so every run gets the same gearing and wheel values.
    for (int r = 0; r < zoz.m_nRuns; ++r) {
        const LapTableSummary::Run& run = runs[static_cast<std::size_t>(r)];
        trelvo::tagZOZ_RUN& out = zoz.runs[static_cast<std::size_t>(r)];
        out = trelvo::tagZOZ_RUN{};
        out.runId = static_cast<SHORT>(run.id);
        out.driveGear = le::U16(cfg, 10);
        out.drivenGear = le::U16(cfg, 12);
        out.wheelCircumference = le::U16(cfg, 4);
        out.wheelPulses = cfg[6];
        out.text19[0] = LimitPerRunValue(run.perRun, m_reader.GetLoggerInfo());
        out.dateTime = run.date;
    }
}

} // namespace scarvon
