/*
 * Turns a type-10 logger memory image into the contents of a run file. CQirConverterType10 reads
 * the identification record, configuration, run and lap tables and the data stream from the image.
 * The state object then gathers the model's channels, the runs and laps and the scan-slot table,
 * and Parse walks the stream in 2-byte words. Parse sends data words to channel buffers in scan
 * order and handles the marker words for checks, events and modules. Last, the record counts are
 * checked against the run file's capacity before its blocks, measures, laps, runs and samples are
 * filled. The lookup maps hold raw pointers into the state's stores.
 */
#include "download/logger/ConverterType10.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "download/foundations/XMapQirLoggerData.h"
#include "download/logger/ConverterType8.h"
#include "download/logger/ModelTables.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"

namespace scarvon {

namespace le = platform::le;

namespace {

// A run of 256 0xFF bytes ends the stream. Per-lap check errors stop at 32000. Beyond 2000
// failures the last entry is overwritten. The lap position stops advancing at 1023.
constexpr std::size_t kEndRun = 256;
constexpr WORD kMaxCheckErrors = 32000;
constexpr std::size_t kMaxFailures = 2000;
constexpr int kLastLapPosition = 1023;
// The stream's lap time: data words / divisor seconds.
constexpr DWORD kLapDivisor = 1;

// The frequency is passed in because logger rows carry it as TIPO_FREQ and module rows as
// CODICE_FREQ. When the sensor is not in the table, the row's code stays and category and type
// keep their defaults.
template <class Row>
void FillInfo(tagINFO_MIS_ADD& info, const Row& row, LONG frequency, XMapQir_LoggerData* set) {
    info.number = static_cast<DWORD>(row.NUM_CANALE);
    info.name = row.NOME_CANALE;
    info.unit = row.UNI_MIS;
    info.frequency = static_cast<DWORD>(frequency);
    info.scaleStart = row.INIZ_SCALA;
    info.scaleEnd = row.FINE_SCALA;
    const float params[5] = {row.PARAM_1, row.PARAM_2, row.PARAM_3, row.PARAM_4, row.PARAM_5};
    std::copy(params, params + 5, info.params);
    info.sensorCode = static_cast<WORD>(row.CODICE_SENS);
    if (set) {
        if (const CSensorConfigData* sensor = set->FindSensor(row.CODICE_SENS)) {
            info.sensorCode = static_cast<WORD>(sensor->CODICE_SENSORE);
            info.sensorCategory = static_cast<WORD>(sensor->CATEGORIA_SENSORE);
            info.sensorType = static_cast<WORD>(sensor->TIPO_SENSORE);
        }
    }
}

class ConfigurationSource : public IType10ChannelSource {
public:
    // The default channels' order becomes keys 0..n-1 in GatherLoggerChannels. The result is false
    // when there is no database or no row for the model.
    bool LoggerChannels(LONG model, std::vector<tagINFO_MIS_ADD>& out) override {
        out.clear();
        XMapQir_LoggerData* set = GetLoggerConfigData();
        CLoggerConfigData* logger = set ? set->FindLogger(model) : nullptr;
        if (!logger) return false;
        for (auto* ch = logger->GetFirstDefaultChannel(); ch; ch = logger->GetNextDefaultChannel()) {
            tagINFO_MIS_ADD info;
            FillInfo(info, *ch, ch->TIPO_FREQ, set);
            out.push_back(info);
        }
        return true;
    }
    // Returns an empty table when there are none, and NextChannelKey then yields 255 for every
    // data word.
    std::vector<BYTE> ScanSlots(LONG model) override {
        XMapQir_LoggerData* set = GetLoggerConfigData();
        LONG length = 0;
        const BYTE* slots = set ? set->BuildScanSlots(model, length) : nullptr;
        return slots && length > 0 ? std::vector<BYTE>(slots, slots + length) : std::vector<BYTE>();
    }
    bool ModuleChannels(LONG moduleType, std::vector<tagINFO_MIS_ADD>& out) override {
        out.clear();
        XMapQir_SlaveData* slaves = GetSlaveConfigData();
        CSlaveConfigData* slave = slaves ? slaves->FindSlave(moduleType) : nullptr;
        if (!slave) return false;
        XMapQir_LoggerData* set = GetLoggerConfigData();
        for (auto* ch = slave->GetFirstChannel(); ch; ch = slave->GetNextChannel()) {
            tagINFO_MIS_ADD info;
            FillInfo(info, *ch, ch->CODICE_FREQ, set);
            out.push_back(info);
        }
        return true;
    }
    // An unknown code gives 0 Hz, and ModuleRecord then pads nothing.
    DWORD RateHz(DWORD code) override {
        const SampleRateRow* row = FindSampleRate(static_cast<LONG>(code));
        return row ? row->rateHz : 0;
    }
};

} // namespace

// Built on first use and shared by every caller.
IType10ChannelSource& ConfigurationChannelSource() {
    static ConfigurationSource source;
    return source;
}

// A ReadLoggerInfo result other than 1 is passed through unchanged. The run table holds
// kRunEntries records of 128 bytes and the lap table kLapEntries records of 64 bytes. Without
// withStream the stream stays empty.
int CQirConverterType10::ReadTables(bool withStream) {
    const int info = ReadLoggerInfo();
    if (info != 1) return info;
    CFile* file = GetFile();
    ImageBuffer area;
    if (ReadImageArea(*file, kImageMemoryOffset, sizeof m_config, area) < 0) return 0;
    std::memcpy(m_config, area.data(), sizeof m_config);
    if (ReadImageArea(*file, kImageMemoryOffset + kRunTableAddress, kRunEntries * 128, m_runTable) < 0)
        return 0;
    if (ReadImageArea(*file, kImageMemoryOffset + kLapTableAddress, kLapEntries * 64, m_lapTable) < 0)
        return 0;
    m_stream.clear();
    if (withStream) {
        // The stream is what the image holds of it, never more.
        const long got = ReadImageArea(*file, kImageMemoryOffset + kStreamAddress, kStreamBytes, m_stream);
        if (got < 0) return 0;
        m_stream.resize(static_cast<std::size_t>(got));
    }
    return 1;
}

// ---------------------------------------------------------------------------

CQirConverterType10State::~CQirConverterType10State() = default;

// Each buffer lives on the heap under a unique_ptr, so the returned pointer stays valid as the
// store grows.
Type10Buffer* CQirConverterType10State::NewBuffer() {
    m_bufferStore.push_back(std::make_unique<Type10Buffer>());
    return m_bufferStore.back().get();
}

// The lap record is created on first use for each position, so the first call after an advance of
// m_lapPosition starts a fresh lap.
tagINFO_DATI_GIRO& CQirConverterType10State::CurrentLap() {
    XMapPair_Zkt* pair = m_lapData.Find(m_lapPosition);
    if (pair && pair->value) return *static_cast<tagINFO_DATI_GIRO*>(pair->value);
    m_giroData.emplace_back();
    m_lapData.Add(m_lapPosition, &m_giroData.back());
    return m_giroData.back();
}

const tagINFO_DATI_GIRO* CQirConverterType10State::GetLapData(int position) const {
    auto it = m_lapData.GetItems().find(position);
    return it == m_lapData.GetItems().end() ? nullptr : static_cast<const tagINFO_DATI_GIRO*>(it->second);
}

const tagDATI_MODULO_EXP* CQirConverterType10State::GetModule(LONG key) const {
    auto it = m_modules.GetItems().find(key);
    return it == m_modules.GetItems().end() ? nullptr : static_cast<const tagDATI_MODULO_EXP*>(it->second);
}

DWORD CQirConverterType10State::GetChannelCount(LONG key) const {
    auto it = m_measureData.GetItems().find(key);
    return it == m_measureData.GetItems().end() ? 0
                                                : static_cast<const tagINFO_DATI_MISURA*>(it->second)->count;
}

// The cursor moves round the table; entries 24..31 and 255 are skipped. Example: for {5, 255, 7}
// the calls return 5, then 7, and the cursor wraps to 0. A check mark and some events reset the
// cursor, which restarts the scan. A table shorter than 2 entries always gives 255.
BYTE CQirConverterType10State::NextChannelKey() {
    const std::size_t n = m_scanSlots.size();
    if (n < 2) return 255;
    int wraps = 0;
    for (;;) {
        const BYTE entry = m_scanSlots[m_cursor];
        if (++m_cursor >= n) {
            m_cursor = 0;
            ++wraps;
        }
        const bool passed = (entry >= 24 && entry <= 31) || entry == 255;
        if (!passed) return entry;
        // A table of nothing but passed-over entries: its first entry.
        if (wraps >= 2) return entry;
    }
}

// The record is 16 bytes, and byte 15 must equal the 8-bit sum of bytes 0..14. Byte 1 picks the
// module's channels and byte 2 keys the module. A known key reuses its module, and only missing
// channels get info and buffers.
void CQirConverterType10State::ModuleRecord(const BYTE* rec) {
    BYTE sum = 0;
    for (int i = 0; i < 15; ++i)
        sum = static_cast<BYTE>(sum + rec[i]);
    if (sum != rec[15]) return; // a damaged module record is ignored
    std::vector<tagINFO_MIS_ADD> channels;
    const bool known = m_source.ModuleChannels(rec[1], channels);
    const DWORD rate = known && !channels.empty() ? m_source.RateHz(channels.front().frequency) : 0;
    const LONG key = rec[2];
    tagDATI_MODULO_EXP* module = nullptr;
    if (XMapPair_Zkt* pair = m_modules.Find(key); pair && pair->value) {
        module = static_cast<tagDATI_MODULO_EXP*>(pair->value);
    } else {
        m_moduleStore.push_back(std::make_unique<tagDATI_MODULO_EXP>());
        module = m_moduleStore.back().get();
        m_modules.Add(key, module);
    }
    if (known) {
        for (std::size_t k = 0; k < channels.size(); ++k) {
            const LONG ck = static_cast<LONG>(k);
            if (!module->channels.HoldsValue(ck)) {
                m_infoStore.push_back(channels[k]);
                module->channels.Add(ck, &m_infoStore.back());
            }
            if (!module->buffers.HoldsValue(ck)) module->buffers.Add(ck, NewBuffer());
        }
    }
    // Zero samples for the time already recorded: each closed lap's time and
    // the current lap's. The padding of a channel never outgrows the words
    // the image holds, nor the channel's buffer.
    std::vector<std::pair<LONG, DWORD>> perLap;
    // Example: a closed lap of 5000 ms at 100 Hz pads 500 zeros. 30 words in the current lap pad
    // 30 x 100 = 3000. Laps with no sample time are left out.
    for (const auto& [position, value] : m_lapData.GetItems()) {
        const auto* lap = static_cast<const tagINFO_DATI_GIRO*>(value);
        if (lap->sampleTime)
            perLap.emplace_back(position, static_cast<DWORD>(lap->sampleTime / 1000.0 * rate));
    }
    perLap.emplace_back(m_lapPosition,
                        static_cast<DWORD>(static_cast<double>(m_lapDataWords) / kLapDivisor * rate));
    // The bound is also the stream's word count. Each module record for the same key pads again
    // until this bound, and it still creates counter entries when the rate is 0.
    const std::size_t bound = std::min<std::size_t>(kType10BufferWords, m_streamWords);
    for (const auto& [ck, value] : module->buffers.GetItems()) {
        auto* buffer = static_cast<Type10Buffer*>(value);
        DWORD added = 0;
        for (const auto& [position, samples] : perLap) {
            const std::size_t room = bound - std::min(bound, buffer->size());
            const std::size_t n = std::min<std::size_t>(samples, room);
            buffer->insert(buffer->end(), n, 0);
            added += static_cast<DWORD>(n);
            if (!module->perLap.HoldsValue(position)) {
                m_counterStore.push_back(0);
                module->perLap.Add(position, &m_counterStore.back());
            }
            *static_cast<DWORD*>(module->perLap.Find(position)->value) += static_cast<DWORD>(n);
        }
        if (!module->perChannel.HoldsValue(ck)) {
            m_counterStore.push_back(0);
            module->perChannel.Add(ck, &m_counterStore.back());
        }
        *static_cast<DWORD*>(module->perChannel.Find(ck)->value) += added;
        module->sampleTotal += added;
        module->totals[0] += added;
    }
}

// A word whose high byte is below 0xD0 is data; otherwise that byte is a marker and the low byte
// its argument. m_sum is an 8-bit running sum of both bytes of every word, and m_prevSum holds it
// before the current word. A check compares its argument with m_prevSum.
void CQirConverterType10State::Parse() {
    const ImageBuffer& s = m_reader.m_stream;
    const std::size_t n = s.size();
    std::size_t pos = 0;
    // Runs of 0xFF bytes are found once: endOfFill is where the current run ends.
    std::size_t fillEnd = 0;
    // Once a run has been scanned, fillEnd lets later positions inside it answer without
    // rescanning. Example: 100 0xFF bytes at 1000 set fillEnd to 1100, and the call at 1002 sees
    // 98 < 256.
    auto endOfData = [&](std::size_t at) {
        if (at < fillEnd) return fillEnd - at >= kEndRun;
        std::size_t e = at;
        while (e < n && s[e] == 0xFF && e - at < kEndRun)
            ++e;
        if (e - at >= kEndRun) return true;
        fillEnd = e;
        return false;
    };
    auto failure = [&](tagINFO_DATI_GIRO& lap) {
        if (lap.checkErrors < kMaxCheckErrors) ++lap.checkErrors;
        if (m_failures.size() < kMaxFailures)
            m_failures.push_back(m_checkMarks);
        else
            m_failures.back() = m_checkMarks;
    };
    while (pos + 2 <= n) {
        if (s[pos] == 0xFF && endOfData(pos)) break;
        const BYTE b0 = s[pos], b1 = s[pos + 1];
        const std::size_t at = pos;
        pos += 2;
        m_prevSum = m_sum;
        m_sum = static_cast<BYTE>(m_sum + b0 + b1);
        // A data word is stored little-endian only when its key has a buffer and the buffer is
        // below kType10BufferWords. The totals count every data word.
        if (b1 < 0xD0) {
            const BYTE key = NextChannelKey();
            if (XMapPair_Zkt* pair = m_buffers.Find(key); pair && pair->value) {
                auto* buffer = static_cast<Type10Buffer*>(pair->value);
                auto* data = static_cast<tagINFO_DATI_MISURA*>(m_measureData.Find(key)->value);
                if (buffer->size() < kType10BufferWords) {
                    buffer->push_back(static_cast<WORD>(b0 | (b1 << 8)));
                    ++data->storeIndex;
                    ++data->count;
                }
            }
            ++m_dataTotal;
            ++m_lapDataWords;
            ++CurrentLap().dataWords;
            continue;
        }
        switch (b1) {
        // Example: data words 0x0110 and 0x0220 make the sum 0x33, so the mark must carry 0x33. A
        // mark that arrives before the scan is back at its first slot is also a failure.
        case 0xD0: {
            ++m_checkMarks;
            tagINFO_DATI_GIRO& lap = CurrentLap();
            ++lap.checkMarks;
            if (m_prevSum != b0) failure(lap);
            if (m_cursor != 0) failure(lap);
            m_sum = 0;
            m_cursor = 0;
            break;
        }
        case 0xD1:
            // The next three words are added to the sum without being read as data; fewer are
            // taken when the stream ends.
            for (int i = 0; i < 3 && pos + 2 <= n; ++i, pos += 2)
                m_sum = static_cast<BYTE>(m_sum + s[pos] + s[pos + 1]);
            break;
        case 0xD2: {
            // An event cut short by the end of the stream ends the whole parse.
            if (at + 12 > n) return; // an event cut by the end of the image
            const BYTE before = m_prevSum;
            const int kind = b0;
            if (kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 7) m_cursor = 0;
            tagINFO_DATI_GIRO& lap = CurrentLap();
            if (kind == 14 || kind == 15 || kind == 16) {
                m_splitMode = 1;
                m_splitKind = kind;
            } else {
                lap.lapKind = static_cast<BYTE>(kind);
                m_splitMode = 0;
            }
            if (kind == 3) ++m_kind3;
            if (kind == 4) ++m_kind4;
            const WORD w1 = le::U16(s.data(), at + 2), w2 = le::U16(s.data(), at + 4),
                       w3 = le::U16(s.data(), at + 6), w4 = le::U16(s.data(), at + 8);
            const BYTE w5b0 = s[at + 10], w5b1 = s[at + 11];
            if (m_splitMode) {
                // The top 4 bits of w1, less 1, give the split index: 1..5 become 0..4 and
                // anything else becomes 0. The time is the 32-bit value of w2 and w3. Example: w2
                // 0x1234 and w3 2 give 0x21234.
                const int index = (w1 >> 12) - 1;
                m_splitIndex = index >= 0 && index < 5 ? index : 0;
                lap.splitKinds[m_splitIndex] = static_cast<BYTE>(m_splitKind);
                lap.eventSplits[m_splitIndex] = w2 + 65536u * w3;
            } else {
                lap.lapInfo = w1 & 0xFFF;
                lap.eventTime = w2 + 65536u * w3;
            }
            m_flags |= w4;
            ++m_checkMarks;
            m_sum = 0;
            ++lap.checkMarks;
            if (w5b0 != before) failure(lap);
            // A zero code repeats the last one, or becomes 1 when there was none.
            const DWORD code = w5b1 ? w5b1 : (m_lastW5 ? m_lastW5 : 1);
            if (code != m_lastW5) ++m_w5Changes;
            lap.w5Code = code;
            m_lastW5 = code;
            pos = at + 12;
            // The lap reference was taken before the position advances, so the event closes that
            // lap. At position 1023 nothing is reset, so later laps add their words into the last
            // one.
            if (!m_splitMode) {
                lap.dataWords = m_lapDataWords;
                if (lap.dataWords > 0) {
                    lap.sampleTime = lap.dataWords / kLapDivisor * 1000;
                    if (m_lapPosition < kLastLapPosition) {
                        ++m_lapPosition;
                        m_lapDataWords = 0;
                        m_splitMode = 0;
                        m_splitKind = 0;
                        m_splitIndex = 0;
                    }
                }
            }
            break;
        }
        case 0xD3:
            // The marker's sum is undone and 16 bytes from the marker are skipped; an overrun past
            // the end stops the loop.
            m_sum = m_prevSum;
            pos = at + 16;
            break;
        case 0xD4:
            if (at + 16 <= n) {
                // The record is the 16 bytes starting at the marker word itself, and 18 bytes are
                // consumed. With fewer than 16 bytes left, only the marker word is consumed.
                ModuleRecord(s.data() + at);
                pos = at + 18;
            }
            break;
        default:
            break;
        }
    }
}

// The order matters: m_streamWords bounds the module padding, and the channels and scan slots must
// exist before Parse. An allocation failure at any of these steps returns kConvertNoMemory.
int CQirConverterType10State::Convert(CFile* image, tagINFO_PROVA info, CQirGestioneDatiZOZ& zoz) {
    m_info = std::move(info);
    m_reader.AttachFile(image);
    try {
        if (m_reader.ReadTables() != 1) return 0;
        m_model = static_cast<LONG>(m_reader.GetLoggerInfo().ModelCode());
        m_streamWords = static_cast<DWORD>(m_reader.m_stream.size() / 2);
        GatherLoggerChannels();
        GatherRunsAndLaps();
        m_scanSlots = m_source.ScanSlots(m_model);
        Parse();
    } catch (const std::bad_alloc&) {
        return kConvertNoMemory;
    }
    // The run file carries what was gathered, or nothing.
    const int counted = SetRecordCounts(zoz);
    if (counted != 1) return counted;
    FillFixedBlocks(zoz);
    FillMeasures(zoz);
    FillLaps(zoz);
    FillRuns(zoz);
    FillSamples(zoz);
    return 1;
}

// The info, buffer and measure data share each key, which Parse relies on when it finds a buffer
// and then its measure data.
void CQirConverterType10State::GatherLoggerChannels() {
    std::vector<tagINFO_MIS_ADD> channels;
    if (!m_source.LoggerChannels(m_model, channels)) return;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        m_infoStore.push_back(channels[k]);
        m_channels.Add(static_cast<LONG>(k), &m_infoStore.back());
        m_buffers.Add(static_cast<LONG>(k), NewBuffer());
        m_misuraStore.emplace_back();
        m_measureData.Add(static_cast<LONG>(k), &m_misuraStore.back());
    }
}

// Run bytes 0..1 hold the number, and 2..3 and 4..5 the first and last lap, inclusive. Example: 3
// and 5 give laps 3, 4 and 5, clipped to kLapEntries. A lap whose first word is 0 is skipped.
void CQirConverterType10State::GatherRunsAndLaps() {
    for (std::size_t r = 0; r < CQirConverterType10::kRunEntries; ++r) {
        BYTE* run = m_reader.m_runTable.data() + 128 * r;
        const WORD number = le::U16(run, 0);
        if (number == 0) continue;
        // A repeated run number keeps its first record; its laps count all the same.
        if (!m_runs.HoldsValue(number)) m_runs.Add(number, run);
        const std::size_t first = le::U16(run, 2), last = le::U16(run, 4);
        for (std::size_t i = first; i <= last && i < CQirConverterType10::kLapEntries; ++i) {
            BYTE* lap = m_reader.m_lapTable.data() + 64 * i;
            if (le::U16(lap, 0) != 0) m_laps.Add(static_cast<LONG>(i), lap);
        }
    }
}

// All four limits are checked before anything is written, so an over-capacity result leaves zoz's
// counts as they were.
int CQirConverterType10State::SetRecordCounts(CQirGestioneDatiZOZ& zoz) const {
    DWORD words = 0;
    for (const auto& [key, value] : m_measureData.GetItems())
        words += static_cast<const tagINFO_DATI_MISURA*>(value)->count;
    const std::size_t measures = m_channels.GetCount(), laps = m_laps.GetCount(), runs = m_runs.GetCount();
    if (measures > static_cast<std::size_t>(zoz.m_capMeasures) ||
        laps > static_cast<std::size_t>(zoz.m_capLaps) || runs > static_cast<std::size_t>(zoz.m_capRuns) ||
        words > static_cast<DWORD>(zoz.SampleWordCapacity()))
        return kConvertOverCapacity;
    zoz.m_nMeasures = static_cast<int>(measures);
    zoz.m_nLaps = static_cast<int>(laps);
    zoz.m_nRuns = static_cast<int>(runs);
    zoz.m_nCc = 0;
    zoz.m_nWords = static_cast<int>(words);
    return 1;
}

void CQirConverterType10State::FillFixedBlocks(CQirGestioneDatiZOZ& zoz) {
    DWORD total = 0;
    for (const auto& [position, value] : m_lapData.GetItems())
        total += static_cast<const tagINFO_DATI_GIRO*>(value)->sampleTime;
    const BYTE* best = nullptr;
    for (const auto& [index, value] : m_laps.GetItems()) {
        const BYTE* e = static_cast<const BYTE*>(value);
        // The lowest time at lap bytes 4..7 wins, and on a tie the first in map order stays. The
        // table time is multiplied by 10 for the millisecond fields.
        if (!best || le::U32(e, 4) < le::U32(best, 4)) best = e;
    }
    ZozCommonFill f;
    f.info = &m_info;
    f.logger = &m_reader.GetLoggerInfo();
    f.config = m_reader.m_config;
    f.sourceKind = 15;
    f.nameBytes = 35;
    f.totalTimeMs = total;
    f.bestLapNumber = best ? le::U16(best, 2) : 0;
    f.bestLapRunId = best ? le::U16(best, 0) : 0;
    f.bestLapTimeMs = best ? le::U32(best, 4) * 10 : 0;
    f.byte133 = m_reader.m_config[16];
    f.laps3 = static_cast<BYTE>(m_kind3);
    f.laps4 = static_cast<BYTE>(m_kind4);
    f.fillTestInfo = false;
    FillCommonBlocks(zoz, f);

    // "PP": the names of the run with the lowest number, and the test name.
    ClearTestInfo(zoz.testInfo);
    zoz.testInfoExt = trelvo::tagZOZ_TESTINFO_EXT{};
    if (!m_runs.GetItems().empty()) {
        const BYTE* run = static_cast<const BYTE*>(m_runs.GetItems().begin()->second);
        auto text = [](const BYTE* p, std::size_t n) {
            return std::string(reinterpret_cast<const char*>(p),
                               strnlen(reinterpret_cast<const char*>(p), n));
        };
        // The track is at run byte 50 and the driver at byte 18, each up to 32 bytes or the first
        // NUL, so they fit the 40-byte fields.
        const std::string track = text(run + 50, 32), driver = text(run + 18, 32);
        std::memcpy(zoz.testInfo.track.data(), track.data(), std::min<std::size_t>(track.size(), 40));
        std::memcpy(zoz.testInfo.driver.data(), driver.data(), std::min<std::size_t>(driver.size(), 40));
    }
    CopyFieldText(zoz.testInfo.testName, m_info.testName, 35);
}

// Measures are filled in m_channels order; SetRecordCounts already checked their count against the
// capacity. The scale limits are stored as their raw float bits, and reserved660[0] keeps the
// channel number.
void CQirConverterType10State::FillMeasures(CQirGestioneDatiZOZ& zoz) const {
    std::size_t i = 0;
    for (const auto& [key, value] : m_channels.GetItems()) {
        const auto* c = static_cast<const tagINFO_MIS_ADD*>(value);
        trelvo::tagZOZ_MEASURE& m = zoz.measures[i++];
        m = trelvo::tagZOZ_MEASURE{};
        CopyFieldText(m.name, c->name, 20);
        CopyFieldText(m.unit, c->unit);
        m.value30 = m.value34 = m.value38 = 1;
        m.sensorType = static_cast<SHORT>(c->sensorCode);
        m.secondSensorCode = static_cast<SHORT>(c->sensorType);
        m.kind = static_cast<SHORT>(c->sensorCategory);
        m.frequencyCode = static_cast<SHORT>(c->frequency);
        m.sampleCount = GetChannelCount(key);
        m.value76 = std::bit_cast<DWORD>(c->scaleStart);
        m.value80 = std::bit_cast<DWORD>(c->scaleEnd);
        std::copy(c->params, c->params + 5, m.params.begin());
        m.gain = 1.0f;
        m.reserved660[0] = static_cast<BYTE>(c->number);
    }
}

// The k-th lap of the table takes the stream's lap at position k, not the lap at its own index.
// Missing lap data reads as zeros. Starts are running sums of durations: 60000 and 61000 give
// starts 0 and 60000.
void CQirConverterType10State::FillLaps(CQirGestioneDatiZOZ& zoz) const {
    static const tagINFO_DATI_GIRO kNoLap;
    DWORD start = 0;
    int position = 0;
    std::size_t i = 0;
    for (const auto& [index, value] : m_laps.GetItems()) {
        const BYTE* e = static_cast<const BYTE*>(value);
        const tagINFO_DATI_GIRO* g = GetLapData(position++);
        if (!g) g = &kNoLap;
        trelvo::tagZOZ_LAP& lap = zoz.laps[i++];
        lap = trelvo::tagZOZ_LAP{};
        lap.start = start;
        lap.duration = g->sampleTime;
        start += g->sampleTime;
        lap.number = static_cast<SHORT>(le::U16(e, 2));
        lap.sampleCount = g->dataWords;
        lap.kind = MapLapCode(g->lapKind);
        // Lap byte 55 gives the split count, capped at 5, and each split time at 8 + 4k is
        // multiplied by 10.
        const int splits = std::min<int>(e[55], 5);
        for (int k = 0; k < splits; ++k) {
            lap.splitMarks[static_cast<std::size_t>(k)] =
                le::U32(e, 8 + 4 * static_cast<std::size_t>(k)) * 10;
            lap.reserved85[static_cast<std::size_t>(k)] = MapLapCode(g->splitKinds[k]);
        }
        lap.runId = static_cast<SHORT>(le::U16(e, 0));
        lap.enabled = 1;
        lap.lapTime = le::U32(e, 4) * 10;
    }
}

void CQirConverterType10State::FillRuns(CQirGestioneDatiZOZ& zoz) const {
    std::size_t i = 0;
    for (const auto& [number, value] : m_runs.GetItems()) {
        const BYTE* r = static_cast<const BYTE*>(value);
        trelvo::tagZOZ_RUN& run = zoz.runs[i++];
        run = trelvo::tagZOZ_RUN{};
        run.runId = static_cast<SHORT>(number);
        run.driveGear = le::U16(r, 104);
        run.drivenGear = le::U16(r, 102);
        run.wheelCircumference = le::U16(r, 99);
        run.wheelPulses = r[101];
        // The date comes from BCD bytes 12, 13, 14, 16 and 17; byte 15 is not used.
        run.dateTime = DecodeBcdDate(r[12], r[13], r[14], r[16], r[17]);
    }
}

// Channels are packed one after another in measure-data order. A count never exceeds its buffer's
// length, because Parse counts only the words it pushes. Each copy is clipped to the space left in
// samples.
void CQirConverterType10State::FillSamples(CQirGestioneDatiZOZ& zoz) {
    std::size_t at = 0;
    for (const auto& [key, value] : m_measureData.GetItems()) {
        const auto* buffer = static_cast<const Type10Buffer*>(m_buffers.Find(key)->value);
        const std::size_t n = std::min<std::size_t>(static_cast<const tagINFO_DATI_MISURA*>(value)->count,
                                                    zoz.samples.size() - at);
        std::copy(buffer->begin(), buffer->begin() + static_cast<long>(n),
                  zoz.samples.begin() + static_cast<long>(at));
        at += n;
    }
}

} // namespace scarvon
