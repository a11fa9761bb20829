/*
 * Turns the page file (a configuration page followed by pages of logger memory) into a run file in
 * two passes over the same data. The parser first loads the configuration page and the
 * configuration objects (PrepareConfiguration). RunPass then reads data pages into a window, and
 * ParseMemoryImage decodes its tagged two-byte pairs. The first pass counts samples per slot,
 * laps, runs and bad frames; the second hands each sample to StoreSample, which fills one stream
 * per sampled slot. CreateZozFromImage drives the order: PrepareConfiguration, ResetParser,
 * CountingPass, BuildChannelDescriptions, BuildRunFileHeaders, WritingPass. It writes everything
 * to a part file and gives that file the target's name only once it is complete.
 */
#include "download/logger/QirGestioneKVTSL.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "download/foundations/DbQir.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/ModelTables.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/RunBuildingGlobals.h"
#include "download/logger/RunFileNames.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace scarvon {

namespace le = platform::le;

namespace {

// 57344 is 0xE000: the page end test covers 512 pairs from there, so bytes 0xE000 to 0xE3FF of a
// 0x10000-byte page.
constexpr std::size_t kPageEndTestOffset = 57344;
// Each end test looks at up to 512 pairs, and 256 consecutive 0xFFFF pairs among them mark the end
// of the data.
constexpr std::size_t kEndTestPairs = 512;
constexpr std::size_t kEndRun = 256;
// A 0xFFFF pair from here on is a sample of value 0 without an end test.
constexpr std::size_t kLateFill = 1047551;

// Sequence entries 0 to 23 are logger channels and 32 to 159 are expansion channels. Entries 24 to
// 31 and 160 up are not channels, so they never get a slot.
bool IsChannelEntry(std::size_t e) {
    return e < 24 || (e >= 32 && e < 160);
}

// 256 consecutive 0xFFFF pairs among the pairs from `from` (at most 512, within limit).
bool HasEndRun(const BYTE* w, std::size_t from, std::size_t limit) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < kEndTestPairs; ++i) {
        const std::size_t at = from + 2 * i;
        // A pair that would cross the limit stops the test, so a run of 0xFFFF cut off by the
        // limit does not count as the end.
        if (at + 2 > limit) break;
        if (w[at] == 0xFF && w[at + 1] == 0xFF) {
            if (++run >= kEndRun) return true;
        } else {
            // Any other pair restarts the count, so the 0xFFFF pairs must be consecutive. For
            // example, 255 of them, one data pair, then 255 more gives false.
            run = 0;
        }
    }
    return false;
}

} // namespace

// Returns 4001 for the listed models and 0 for any other. BuildRunFileHeaders takes 4001 as the
// sign that measure names carry a five-byte prefix.
int FindModelDescriptor(LONG model) {
    // Column 18 of the model descriptor table; only these rows carry a value.
    static const LONG k4001[] = {311, 312, 313, 315, 398, 399, 10201, 10202, 10203, 10204, 10205};
    return std::find(std::begin(k4001), std::end(k4001), model) != std::end(k4001) ? 4001 : 0;
}

std::string GetMessageText(const std::string& key, const std::string& defaultText) {
    std::string text = defaultText;
    // The default text stands when no language manager is available.
    if (CGestioneLingue* language = GetLanguageManager(4))
        text = language->GetText(defaultText, "CONF_APP_MESSAGES", key);
    // The text is never a format: its one placeholder and the escaped line
    // breaks of the language database become line breaks.
    for (const char* token : {"%s", "\\n"}) {
        // Each replacement swaps two characters for one, and the search resumes one past it. For
        // example, "a%sb\\nc" becomes "a", newline, "b", newline, "c".
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1))
            text.replace(at, 2, "\n");
    }
    return text;
}

// ---------------------------------------------------------------------------
// Parser

CQirGestioneKVTSL::CQirGestioneKVTSL() : m_imagePath(AppDir() + "/" + kPageFileName) {
    // Both tables get their full size once. ResetParser refills them without resizing, so
    // m_lapIndex and m_runCount always index inside them.
    m_laps.assign(kLapSlots, trelvo::tagZOZ_LAP{});
    m_runIds.assign(kRunSlots, 0);
}

CQirGestioneKVTSL::~CQirGestioneKVTSL() = default;

// Time in ms: samples divided by the channel entries of one sequence, times 1000. For example,
// 6000 samples with 12 channels gives 500 * 1000 = 500000.
DWORD CQirGestioneKVTSL::TimeFromSamples(std::uint32_t count) const {
    if (m_slotsPerSecond == 0) return 0;
    const float q = static_cast<float>(count) / static_cast<float>(m_slotsPerSecond);
    const float t = q * 1000.0f;
    // A zero, negative or NaN result gives 0, and a result too large for a DWORD saturates at
    // 0xFFFFFFFF.
    if (!(t > 0.0f)) return 0;
    return t >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<DWORD>(t);
}

int CQirGestioneKVTSL::PrepareConfiguration() {
    m_pagesRead = 0;
    m_refusal = PageFileRefusal::None;
    m_openError.clear();
    // An image that is already open is reused; otherwise the page file at m_imagePath is opened.
    // Each failure returns 0 with m_refusal set, and PageFileRefusalText turns that into the
    // message.
    if (!m_image || !m_image->IsOpen()) {
        m_image = std::make_unique<CFile>();
        CFileException error;
        if (!m_image->Open(m_imagePath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error)) {
            m_refusal = PageFileRefusal::CannotOpen;
            m_openError = error.GetErrorMessage();
            return 0;
        }
    }
    ImageBuffer page;
    // The configuration page is the file's first 0x10000 bytes, and a shorter file is refused.
    if (ReadImageArea(*m_image, 0, kPageSize, page) != static_cast<long>(kPageSize)) {
        m_refusal = PageFileRefusal::NoConfigurationPage;
        return 0;
    }
    // The identification record sits at 0x8000 in the page, the same place WriteInfoRecord writes
    // it.
    std::memcpy(m_identification.bytes, page.data() + 0x8000, kLoggerInfoSize);
    // The channels are described by the configuration database: only a whole
    // one builds a run file (half a configuration would pass for the logger's).
    if (const CDbQir* database = GetConfigDb(); !database || database->Unreadable()) {
        m_refusal = PageFileRefusal::ConfigurationUnreadable;
        return 0;
    }
    // The configuration object of the model: only a logger of the
    // configuration family (a LOGGERS row of type 12) has one. First without
    // expansion channels, then of the variant its general block asks for.
    CConfMemHolder& holder = *m_holder;
    holder.SetRecord(m_identification);
    const LONG model = static_cast<LONG>(m_identification.ModelCode());
    const BYTE* blockB = page.data() + kConfBlockBPageOffset;
    // The first object is made without expansion only so the blocks can be applied and General()
    // read. ChooseConfMemVariant then picks the model and expansion of the object that is kept.
    CConfMemLogger* config = holder.CreateConfig(model, FALSE);
    if (config) {
        holder.ApplyBlocks(page.data(), blockB);
        const ConfMemVariant variant = ChooseConfMemVariant(m_identification, config->General());
        config = holder.CreateConfig(variant.model, variant.expansion);
    }
    if (!config) {
        m_refusal = PageFileRefusal::NoConfigurationObject;
        return 0;
    }
    // The blocks are applied again, now to the object returned by the second CreateConfig.
    holder.ApplyBlocks(page.data(), blockB);
    LoadKvtConfiguration(page.data(), page.size(), m_config);
    m_seqChannels.clear();
    // m_seqLength counts every entry of the sequence, while m_seqChannels keeps only channel
    // entries, in order.
    m_seqLength = m_config.sequence.size();
    for (BYTE e : m_config.sequence)
        if (IsChannelEntry(e)) m_seqChannels.push_back(e);
    // One sample per channel entry makes up a sequence. The count is capped to fit a WORD.
    m_slotsPerSecond = static_cast<WORD>(std::min<std::size_t>(m_seqChannels.size(), 0xFFFF));
    return 1;
}

int CQirGestioneKVTSL::WriteConfigurationPage() {
    // A configuration object from PrepareConfiguration is required. The page file is opened
    // without truncation, so only what WritePage writes changes.
    if (!m_holder->GetConfig()) return 0;
    CQirGestioneIMDConfPage page;
    if (page.Open(m_imagePath, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite) != kImageOk)
        return 0;
    page.SetSource(*m_holder);
    const int written = page.WritePage();
    page.Close();
    // Only a WritePage result of 1 counts as success.
    return written == 1 ? 1 : 0;
}

int CQirGestioneKVTSL::ResetParser() {
    // Clears every counter of the counting pass, so it must run before CountingPass. The tables
    // keep their full size.
    m_slotCount.fill(0);
    m_badFrames.fill(0);
    m_badWrite = 0;
    m_badSorted.clear();
    m_lapIndex = 0;
    m_lapStart = 0;
    m_totalSamples = 0;
    m_samplesInLap = 0;
    m_kind3 = m_kind4 = 0;
    m_lapMarkerFlag = 0;
    m_prevSum = m_sum = 0;
    m_pendingD1 = m_pendingSkip = m_pendingEvent = m_pendingD3 = 0;
    m_seqIndex = 0;
    m_badInLap = 0;
    m_frameCounter = 0;
    m_splitMode = 0;
    m_currentRun = 0;
    m_runCount = 0;
    std::fill(m_laps.begin(), m_laps.end(), trelvo::tagZOZ_LAP{});
    std::fill(m_runIds.begin(), m_runIds.end(), 0);
    return 1;
}

bool CQirGestioneKVTSL::ReadPair(const BYTE* w, std::size_t& pos, BYTE& b0, BYTE& b1) {
    // A pair that would cross the window's end is not read, so the caller can resume in the next
    // window.
    if (pos + 2 > kWindowSize) return false;
    b0 = w[pos];
    b1 = w[pos + 1];
    pos += 2;
    // m_prevSum keeps the sum before this pair, which the frame end tags compare with their
    // checksum byte. The byte sum wraps: 0xF0 + 0x20 + 0x05 gives 0x15.
    m_prevSum = m_sum;
    m_sum = static_cast<BYTE>(m_sum + b0 + b1);
    return true;
}

std::size_t CQirGestioneKVTSL::NextSlot() {
    // The sequence's channel entries in order; entries that are not channels
    // are passed over, and the index is 0 again once a whole sequence is taken.
    const std::size_t n = m_seqChannels.size();
    // kSlots stands for "no slot", and callers drop the pair when they get it.
    if (n == 0) return kSlots;
    const std::size_t slot = m_seqChannels[m_seqIndex];
    if (++m_seqIndex >= n) m_seqIndex = 0;
    return slot;
}

void CQirGestioneKVTSL::RecordBadFrame() {
    // The per-lap count stops at 32000.
    if (m_badInLap < 32000) ++m_badInLap;
    m_badFrames[m_badWrite] = m_frameCounter;
    // The write index stops at the last entry, so once the table is full each later bad frame
    // overwrites that entry.
    if (m_badWrite < kBadFrameSlots - 1) ++m_badWrite;
}

void CQirGestioneKVTSL::CheckBadFrame() {
    // The lookup needs m_badSorted to be sorted, which WritingPass does before the second pass.
    m_frameValid = !std::binary_search(m_badSorted.begin(), m_badSorted.end(), m_frameCounter);
}

void CQirGestioneKVTSL::CloseLap() {
    trelvo::tagZOZ_LAP& lap = m_laps[static_cast<std::size_t>(m_lapIndex)];
    // lapTime takes the duration set so far, which is the event time of field 3 when an event gave
    // one. duration then becomes the time computed from the lap's sample count.
    lap.lapTime = lap.duration;
    const DWORD time = TimeFromSamples(m_samplesInLap);
    lap.duration = time;
    lap.start = static_cast<DWORD>(m_lapStart);
    // Laps start where the previous one ended. For example, with a start of 1000 and 120 samples
    // over 12 channels (10000 ms), this lap starts at 1000 and the next at 11000.
    m_lapStart = static_cast<std::int32_t>(static_cast<DWORD>(m_lapStart) + time);
    m_badInLap = 0;
    m_samplesInLap = 0;
    // In split mode the same lap stays current. When the table is full the last slot is reused.
    if (m_lapIndex < static_cast<int>(kLapSlots) - 1 && m_splitMode == 0) ++m_lapIndex;
}

// Reads one pair of an event record per call. m_pendingEvent picks the field: 1 lap number and
// split, 2 low time word, 3 high time word, 4 flags, and a fifth closing pair. It returns false
// only when the pair is outside the window; m_pendingEvent is then kept, and ParseMemoryImage
// finishes the record in the next window.
bool CQirGestioneKVTSL::ReadEventStep(const BYTE* w, std::size_t& pos) {
    BYTE b0 = 0, b1 = 0;
    if (!ReadPair(w, pos, b0, b1)) return false;
    trelvo::tagZOZ_LAP& lap = m_laps[static_cast<std::size_t>(m_lapIndex)];
    const WORD word = static_cast<WORD>(b0 | (b1 << 8));
    switch (m_pendingEvent) {
    case 1: {
        const int number = word & 0xFFF;
        // The top four bits minus one give the split index, and anything outside 0 to 9 becomes 0.
        // For example, 0x3005 gives lap 5 and split 2.
        int split = (word >> 12) - 1;
        if (split < 0 || split > 9) split = 0;
        m_splitIndex = split;
        if (m_splitMode == 0)
            lap.number = static_cast<SHORT>(number);
        else
            lap.reserved85[static_cast<std::size_t>(split)] = static_cast<BYTE>(m_eventKind);
        break;
    }
    case 2:
        m_eventTime = word;
        break;
    case 3:
        // For example, a low word of 0x1234 and a high word of 2 give 0x21234, which is 135732.
        m_eventTime += static_cast<DWORD>(word) * 65536u;
        if (m_splitMode == 0)
            lap.duration = m_eventTime;
        else
            lap.splitMarks[static_cast<std::size_t>(m_splitIndex)] = m_eventTime;
        break;
    case 4:
        lap.flags = static_cast<WORD>(lap.flags | word);
        break;
    // The closing pair ends a frame: b0 is its checksum, compared with the sum before this pair,
    // and b1 is the run id.
    default: {
        ++m_frameCounter;
        const BYTE before = m_prevSum;
        m_sum = 0;
        if (before != b0) RecordBadFrame();
        // A run id of 0 keeps the current run, or 1 when no run has been seen yet.
        const int runId = b1 > 0 ? b1 : (m_currentRun > 0 ? m_currentRun : 1);
        lap.runId = static_cast<SHORT>(runId);
        if (runId != m_currentRun) {
            m_currentRun = runId;
            // The run table holds 4000 runs; later changes stay with the last.
            if (m_runCount < static_cast<int>(kRunSlots)) {
                m_runIds[static_cast<std::size_t>(m_runCount)] = static_cast<SHORT>(runId);
                ++m_runCount;
            }
        }
        lap.count41 = m_badInLap;
        if (m_splitMode == 0) {
            // Only a normal event closes the lap here; a split event leaves it open.
            lap.sampleCount = m_samplesInLap;
            CloseLap();
        }
        m_pendingEvent = 0;
        return true;
    }
    }
    ++m_pendingEvent;
    return true;
}

// Returns the offset of the end of data within the window when found, else -1 to ask for the next
// window. The window is changed in place: 0xFFFF pairs that are not the end are zeroed.
int CQirGestioneKVTSL::ParseMemoryImage(const BYTE* window, std::size_t /*lookahead*/) {
    BYTE* w = const_cast<BYTE*>(window);
    std::size_t pos = 0;
    BYTE b0 = 0, b1 = 0;
    // Records that the previous window cut are completed first.
    if (m_pendingD3 > 0) {
        // A 0xD3 record cut by the last window is skipped first. When more remains than a whole
        // window, the whole window is skipped.
        const std::size_t skip = std::min<std::size_t>(static_cast<std::size_t>(m_pendingD3), kWindowSize);
        pos += skip;
        m_pendingD3 -= static_cast<int>(skip);
        if (m_pendingD3 > 0) return -1;
    }
    // Pairs of 0xD1 and 0xD2 records cut by the last window are read first, so their counts and
    // the running sum continue where they stopped.
    while (m_pendingD1 > 0 && m_pendingD1 < 4) {
        if (!ReadPair(w, pos, b0, b1)) return -1;
        if (++m_pendingD1 >= 4) m_pendingD1 = 0;
    }
    while (m_pendingSkip > 0 && m_pendingSkip < 6) {
        if (!ReadPair(w, pos, b0, b1)) return -1;
        if (++m_pendingSkip >= 6) m_pendingSkip = 0;
    }
    while (m_pendingEvent > 0) {
        if (!ReadEventStep(w, pos)) return -1;
    }

    // ParseSampleRun takes the plain samples, and the pair that stopped it is read here and
    // dispatched on its high byte.
    while (pos + 2 <= kWindowSize) {
        pos = ParseSampleRun(w, pos);
        if (pos + 2 > kWindowSize) break;
        ReadPair(w, pos, b0, b1);
        switch (b1) {
        // With b0 = 0 this ends a frame. In pass 1 a frame that ends before its sequence is
        // complete is bad, while pass 2 looks up whether pass 1 listed this frame number. A
        // nonzero b0 is a lap mark, which closes the lap in pass 1.
        case 0x90:
            m_lapMarkerFlag = b0 != 0 ? 1 : 0;
            if (b0 == 0) {
                ++m_frameCounter;
                if (m_pass == 2)
                    CheckBadFrame();
                else if (m_seqIndex != 0)
                    RecordBadFrame();
                m_seqIndex = 0;
            } else if (m_pass == 1) {
                trelvo::tagZOZ_LAP& lap = m_laps[static_cast<std::size_t>(m_lapIndex)];
                lap.kind = b0;
                if (b0 == 3) ++m_kind3;
                if (b0 == 4) ++m_kind4;
                lap.sampleCount = m_samplesInLap;
                CloseLap();
            }
            break;
        // A frame end with a checksum in b0. In pass 1 a checksum mismatch and an incomplete
        // sequence are each recorded, so one frame can be listed twice.
        case 0xD0: {
            m_lapMarkerFlag = 0;
            ++m_frameCounter;
            m_sum = 0;
            if (m_pass == 2) {
                CheckBadFrame();
            } else {
                if (m_prevSum != b0) RecordBadFrame();
                if (m_seqIndex != 0) RecordBadFrame();
            }
            m_seqIndex = 0;
            break;
        }
        // The tag and three more pairs: they enter the running sum but are not otherwise decoded.
        case 0xD1:
            m_lapMarkerFlag = 0;
            m_pendingD1 = 1;
            while (m_pendingD1 > 0) {
                if (!ReadPair(w, pos, b0, b1)) return -1;
                if (++m_pendingD1 >= 4) m_pendingD1 = 0;
            }
            break;
        case 0xD3:
            m_lapMarkerFlag = 0;
            // The sum returns to its value before the tag. The 14 bytes that follow are skipped
            // without entering the sum.
            m_sum = m_prevSum;
            if (pos + 14 > kWindowSize) {
                // The rest of the record lies in the next window.
                m_pendingD3 = static_cast<int>(pos + 14 - kWindowSize);
                return -1;
            }
            pos += 14;
            break;
        case 0xD4:
            break;
        case 0xD2: {
            // Sequence restarts follow event kinds 2, 3, 4, 5 and 7.
            m_lapMarkerFlag = 1;
            if (b0 == 2 || b0 == 3 || b0 == 4 || b0 == 5 || b0 == 7) m_seqIndex = 0;
            // In pass 1, with samples in the current lap, this is an event. Kinds 14 and 15 are
            // splits, which leave the lap open, and kinds 16 up are kept as 10.
            if (m_pass == 1 && m_samplesInLap > 0) {
                trelvo::tagZOZ_LAP& lap = m_laps[static_cast<std::size_t>(m_lapIndex)];
                m_eventKind = b0;
                if (b0 == 14 || b0 == 15) {
                    m_splitMode = 1;
                } else {
                    if (b0 >= 16) m_eventKind = 10;
                    lap.kind = static_cast<BYTE>(m_eventKind);
                    m_splitMode = 0;
                }
                if (m_eventKind == 3) ++m_kind3;
                if (m_eventKind == 4) ++m_kind4;
                m_pendingEvent = 1;
                while (m_pendingEvent > 0) {
                    if (!ReadEventStep(w, pos)) return -1;
                }
            } else {
                // In pass 2, or for an empty lap, the tag is a frame end with a checksum and five
                // pairs are skipped. This reads the same five pairs as the event branch and counts
                // the frame once there too.
                ++m_frameCounter;
                m_sum = 0;
                if (m_pass == 2)
                    CheckBadFrame();
                else if (m_prevSum != b0)
                    RecordBadFrame();
                m_pendingSkip = 1;
                while (m_pendingSkip > 0) {
                    if (!ReadPair(w, pos, b0, b1)) return -1;
                    if (++m_pendingSkip >= 6) m_pendingSkip = 0;
                }
            }
            break;
        }
        default: {
            // A 0xFFFF pair before kLateFill, followed by a run of them, is the end of data. Any
            // other 0xFFFF is zeroed in the window and taken as a sample of 0.
            if (b0 == 0xFF && b1 == 0xFF) {
                const std::size_t at = pos - 2;
                // The end of data is no sample: a lap closed just before it
                // stays closed (no empty lap of 0 ms is added after it).
                if (at < kLateFill && HasEndRun(w, at, kWindowSize)) return static_cast<int>(at);
                w[at] = 0;
                w[at + 1] = 0;
                b0 = b1 = 0;
            }
            m_lapMarkerFlag = 0;
            const std::size_t slot = NextSlot();
            // With no channel entries the pair is dropped.
            if (slot >= kSlots) break;
            if (m_pass == 1) {
                ++m_slotCount[slot];
                ++m_totalSamples;
                ++m_samplesInLap;
            } else {
                if (m_frameValid)
                    StoreSample(slot, b0, b1);
                else
                    StoreSample(slot, 0, 0);
            }
            break;
        }
        }
    }
    // The whole window was consumed without finding the end.
    return -1;
}

// The common case, a run of plain sample pairs, in a tight loop: the running
// sums and counters stay local until a pair of another kind (or a 0xFFFF
// pair, which needs the end test) comes; that pair is left for the caller.
std::size_t CQirGestioneKVTSL::ParseSampleRun(const BYTE* w, std::size_t pos) {
    const std::size_t n = m_seqChannels.size();
    if (n == 0) return pos;
    const BYTE* seq = m_seqChannels.data();
    std::size_t index = m_seqIndex;
    BYTE sum = m_sum, prev = m_prevSum;
    std::uint32_t taken = 0;
    const bool counting = m_pass == 1;
    while (pos + 2 <= kWindowSize) {
        const BYTE b0 = w[pos], b1 = w[pos + 1];
        // This test must match the tags dispatched by ParseMemoryImage, so a sample pair whose
        // high byte is 0x90 or 0xD0 to 0xD4 is always read as a tag.
        const bool tag = b1 == 0x90 || (b1 >= 0xD0 && b1 <= 0xD4) || (b0 == 0xFF && b1 == 0xFF);
        if (tag) break;
        pos += 2;
        prev = sum;
        sum = static_cast<BYTE>(sum + b0 + b1);
        const std::size_t slot = seq[index];
        // Wraps like NextSlot, so both keep the same position in the sequence.
        if (++index == n) index = 0;
        ++taken;
        if (counting) {
            ++m_slotCount[slot];
        } else if (m_frameValid) {
            StoreSample(slot, b0, b1);
        } else {
            StoreSample(slot, 0, 0);
        }
    }
    // State is written back only when pairs were taken.
    if (taken) {
        m_lapMarkerFlag = 0;
        m_seqIndex = index;
        m_sum = sum;
        m_prevSum = prev;
        if (counting) {
            m_totalSamples += taken;
            m_samplesInLap += taken;
        }
    }
    return pos;
}

int CQirGestioneKVTSL::RunPass(int pass) {
    // Data starts after the configuration page. Each turn fills the window with up to kWindowSize
    // / kPageSize pages, and the kStagingSize bytes after it stay 0xFF. The pass stops when no
    // page is read, the parser finds the end, a page shows the end, or kPageLimit is reached.
    m_pass = pass;
    ImageBuffer window(kWindowSize + kStagingSize);
    bool endSeen = false;
    m_pagesRead = 0;
    try {
        m_image->Seek(static_cast<std::int64_t>(kPageSize), CFile::begin);
        for (;;) {
            std::size_t filled = 0;
            for (std::size_t p = 0; p < kWindowSize / kPageSize && !endSeen && m_pagesRead < kPageLimit;
                 ++p) {
                BYTE* page = window.data() + p * kPageSize;
                UINT got = 0;
                // Reads until the page is full or a read returns 0 at the file's end.
                while (got < kPageSize) {
                    const UINT n = m_image->Read(page + got, static_cast<UINT>(kPageSize - got));
                    if (n == 0) break;
                    got += n;
                }
                if (got == 0) {
                    endSeen = true;
                    break;
                }
                ++m_pagesRead;
                ++filled;
                // The rest of a short page is filled as erased memory. A short page, or one whose
                // tail from 0xE000 holds an end run, stops further reads after this window.
                std::fill(page + got, page + kPageSize, 0xFF);
                if (got < kPageSize || HasEndRun(page, kPageEndTestOffset, kPageSize)) endSeen = true;
            }
            if (filled == 0) return m_pagesRead > 0 ? 1 : 0;
            // Bytes of the window that no page filled are erased memory.
            std::fill(window.begin() + static_cast<long>(filled * kPageSize), window.end(), 0xFF);
            // A non-negative result means the parser found the end of data.
            if (ParseMemoryImage(window.data(), kStagingSize) >= 0) return 1;
            if (endSeen || m_pagesRead >= kPageLimit) return 1;
        }
    } catch (const CFileException&) {
        // A file error after some pages keeps what was parsed; with none read it gives 0.
        return m_pagesRead > 0 ? 1 : 0;
    }
}

int CQirGestioneKVTSL::CountingPass() {
    if (RunPass(1) != 1) {
        m_refusal = PageFileRefusal::NoDataPage;
        return 0;
    }
    // The last lap may still be open at the end of the data.
    CloseFinalLap();
    return 1;
}

int CQirGestioneKVTSL::WritingPass() {
    // Frame numbers listed bad in the counting pass, for the lookup at each frame end.
    m_badSorted.assign(m_badFrames.begin(), m_badFrames.begin() + static_cast<long>(m_badWrite));
    std::sort(m_badSorted.begin(), m_badSorted.end());
    // The window-crossing state is reset, but not pass 1's counts, laps and runs, which the
    // headers and stream capacities already use.
    m_frameCounter = 1;
    m_seqIndex = 0;
    m_prevSum = m_sum = 0;
    m_pendingD1 = m_pendingSkip = m_pendingEvent = m_pendingD3 = 0;
    m_lapMarkerFlag = 0;
    // Sets m_frameValid for the first frame before any frame end is seen.
    CheckBadFrame();
    return RunPass(2);
}

void CQirGestioneKVTSL::CloseFinalLap() {
    // A lap mark as the last tag means the lap was already closed, so none is added.
    if (m_lapMarkerFlag == 1) return;
    trelvo::tagZOZ_LAP& lap = m_laps[static_cast<std::size_t>(m_lapIndex)];
    lap.kind = 10;
    // The first lap is number 1, any other is the previous lap's number plus one, and in a full
    // table it copies the second-to-last lap.
    if (m_lapIndex == 0)
        lap.number = 1;
    else if (m_lapIndex >= static_cast<int>(kLapSlots) - 1)
        lap.number = m_laps[kLapSlots - 2].number;
    else
        lap.number = static_cast<SHORT>(m_laps[static_cast<std::size_t>(m_lapIndex - 1)].number + 1);
    const DWORD time = TimeFromSamples(m_samplesInLap);
    lap.duration = time;
    lap.lapTime = time;
    lap.flags = 0;
    lap.count41 = m_badInLap;
    lap.sampleCount = m_samplesInLap;
    lap.start = static_cast<DWORD>(m_lapStart);
    // Every run file gets at least one run, 1 when no id was seen.
    if (m_runCount == 0) {
        if (m_currentRun == 0) m_currentRun = 1;
        m_runIds[0] = static_cast<SHORT>(m_currentRun);
        m_runCount = 1;
    }
    lap.runId = static_cast<SHORT>(m_currentRun);
    // The index then counts this lap as well.
    if (m_lapIndex < static_cast<int>(kLapSlots) - 1) ++m_lapIndex;
}

void CQirGestioneKVTSL::SelectBestLap() {
    // The shortest lapTime among laps of kind 1 wins, or the shortest of all laps when there is no
    // kind 1 lap. The strict comparison keeps the earliest lap on ties.
    DWORD best = 2147483647u, bestKind1 = 2147483647u;
    int index = -1, indexKind1 = -1;
    for (int i = 0; i < m_lapIndex; ++i) {
        const trelvo::tagZOZ_LAP& lap = m_laps[static_cast<std::size_t>(i)];
        if (lap.lapTime < best) {
            best = lap.lapTime;
            index = i;
        }
        if (lap.kind == 1 && lap.lapTime < bestKind1) {
            bestKind1 = lap.lapTime;
            indexKind1 = i;
        }
    }
    const int chosen = indexKind1 >= 0 ? indexKind1 : index;
    if (chosen < 0) {
        m_bestLap = 0;
        m_bestRunId = 0;
        m_bestTime = 2147483647u;
        return;
    }
    const trelvo::tagZOZ_LAP& lap = m_laps[static_cast<std::size_t>(chosen)];
    // Laps are numbered from 1. With no laps the number is 0 and the time 2147483647.
    m_bestLap = static_cast<WORD>(chosen + 1);
    m_bestRunId = static_cast<WORD>(lap.runId);
    m_bestTime = lap.lapTime;
}

void CQirGestioneKVTSL::EnableAllLaps() {
    // Every slot of the table is enabled, not only the laps in use.
    for (auto& lap : m_laps)
        lap.enabled = 1;
}

// ---------------------------------------------------------------------------
// Writer

CQirGestioneKVTSLChild::CQirGestioneKVTSLChild() {
    ClearTestInfo(m_testInfo);
    // -1 marks a slot without a stream, which StoreSample passes over.
    m_streamOfSlot.fill(-1);
}

CQirGestioneKVTSLChild::~CQirGestioneKVTSLChild() {
    ReleaseBuffers();
}

void CQirGestioneKVTSLChild::SetTestTexts(const std::string& vehicle, const std::string& track,
                                          const std::string& driver, const std::string& testName,
                                          const std::string& comment) {
    CopyFieldText(m_testInfo.vehicle, vehicle);
    CopyFieldText(m_testInfo.track, track);
    CopyFieldText(m_testInfo.driver, driver);
    CopyFieldText(m_testInfo.testName, testName);
    CopyFieldText(m_testInfo.comment, comment);
}

std::string CQirGestioneKVTSLChild::PageFileRefusalText() const {
    std::string why;
    switch (GetRefusal()) {
    case PageFileRefusal::CannotOpen:
        why = platform::Format("could not be opened (%s)", m_openError.c_str());
        break;
    case PageFileRefusal::NoConfigurationPage:
        why = "holds no whole configuration page";
        break;
    case PageFileRefusal::NoConfigurationObject:
        why = platform::Format("comes from logger model %lu, which keeps no configuration in its memory",
                               static_cast<unsigned long>(m_identification.ModelCode()));
        break;
    case PageFileRefusal::NoDataPage:
    case PageFileRefusal::None:
        why = "holds no logger data after its configuration page";
        break;
    case PageFileRefusal::ConfigurationUnreadable:
        // The database is named, with its fault, by its own opening's text.
        if (const CDbQir* database = GetConfigDb(); database && !database->GetFailureText().empty())
            return database->GetFailureText();
        return ConfigDbUnreadableText(AppDir() + "/DATABASE/" + kConfigDbFileName);
    }
    return platform::Format("The page file %s %s.\nNo ZOZ file was created.", m_imagePath.c_str(), why.c_str());
}

void CQirGestioneKVTSLChild::Warn(const std::string& text, UINT icon) {
    m_lastMessage = text;
    AfxMessageBox(text, MB_OK | icon);
}

int CQirGestioneKVTSLChild::EnabledChannelCount() const {
    int count = 0;
    for (std::size_t i = 0; i < kKvtLoggerChannels; ++i)
        if (m_config.general[i] != 0 && m_config.general[i] != 255) ++count;
    for (std::size_t j = 0; j < m_config.ExpansionSlots(); ++j) {
        const BYTE e = m_config.ExpansionByte(0, j);
        if (e != 0 && e != 255) ++count;
    }
    return count;
}

void CQirGestioneKVTSLChild::BuildChannelDescriptions() {
    XMapQir_LoggerData* configuration = GetLoggerConfigData();
    // Fills g_aMeasuresKvt so that the row matches the slot: logger channel i at row i, expansion
    // channel j at row 32 + j. Each record holds a 20-byte name (its last byte forced to 0), a
    // 10-byte unit, the sensor type at 30, two 32-bit values at 32 and 36, and five floats from
    // 40.
    auto describe = [&](std::size_t row, const BYTE* record, BYTE enable, BYTE second, BYTE third) {
        trelvo::tagZOZ_MEASURE& m = g_aMeasuresKvt[row];
        InitZozMeasure(m);
        // A row with no record keeps only its initial values.
        if (!record) return;
        std::memcpy(m.name.data(), record, 20);
        m.name[19] = 0;
        std::memcpy(m.unit.data(), record + 20, 10);
        m.value30 = (enable != 0 && enable != 255) ? 1 : 0;
        m.sensorType = le::I16(record, 30);
        if (configuration) {
            if (const CSensorConfigData* sensor = configuration->FindSensor(m.sensorType))
                m.secondSensorCode = static_cast<SHORT>(sensor->TIPO_SENSORE);
        }
        m.kind = enable;
        m.frequencyCode = third;
        m.value76 = le::U32(record, 32);
        m.value80 = le::U32(record, 36);
        for (std::size_t k = 0; k < 5; ++k)
            m.params[k] = le::F32(record, 40 + 4 * k);
        m.mathClass = second;
    };
    for (std::size_t i = 0; i < kKvtLoggerChannels; ++i)
        describe(i, m_config.channels.data() + i * kKvtChannelRecordSize, m_config.general[i],
                 m_config.general[24 + i], m_config.general[48 + i]);
    // The cap keeps expansion rows below kSlots.
    const std::size_t slots = std::min<std::size_t>(m_config.ExpansionSlots(), kSlots - 32);
    for (std::size_t j = 0; j < slots; ++j)
        describe(32 + j, m_config.ExpansionRecord(j), m_config.ExpansionByte(0, j),
                 m_config.ExpansionByte(1, j), m_config.ExpansionByte(2, j));
}

std::vector<BYTE> CQirGestioneKVTSLChild::BuildRunFileHeaders(BYTE headerCode) {
    const auto& g = m_config.general;
    trelvo::tagZOZ_FILE600 file;
    // Measures: logger channels, then expansion channels.
    int enabled = EnabledChannelCount();
    int skipped = 0;
    std::vector<trelvo::tagZOZ_MEASURE> records;
    for (std::size_t i = 0; i < kKvtLoggerChannels; ++i) {
        const BYTE third = g[48 + i];
        // Every logger channel whose third byte is 10 or 110 is counted as skipped, enabled or
        // not.
        if (third == 10 || third == 110) {
            ++skipped;
            continue;
        }
        if (g[i] == 0 || g[i] == 255) continue;
        trelvo::tagZOZ_MEASURE m = g_aMeasuresKvt[i];
        m.sampleCount = m_slotCount[i];
        m.gain = 1.0f;
        m.offset = 0.0f;
        // The first reserved byte keeps the measure's slot number.
        m.reserved660[0] = static_cast<BYTE>(i);
        records.push_back(m);
    }
    // For example, 10 enabled logger channels (2 of them marked 10) and 3 enabled expansion
    // channels give 11 measures: 8 logger and 3 expansion.
    const int measureCount = std::max(0, enabled - skipped);
    const std::size_t slots = std::min<std::size_t>(m_config.ExpansionSlots(), kSlots - 32);
    for (std::size_t j = 0; j < slots && static_cast<int>(records.size()) < measureCount; ++j) {
        const BYTE e = m_config.ExpansionByte(0, j);
        if (e == 0 || e == 255) continue;
        trelvo::tagZOZ_MEASURE m = g_aMeasuresKvt[32 + j];
        m.sampleCount = m_slotCount[32 + j];
        m.gain = 1.0f;
        m.offset = 0.0f;
        m.reserved660[0] = static_cast<BYTE>(32 + j);
        records.push_back(m);
    }
    records.resize(std::min<std::size_t>(records.size(), static_cast<std::size_t>(measureCount)));
    const bool prefixed = FindModelDescriptor(static_cast<LONG>(m_identification.ModelCode())) == 4001;
    for (auto& m : records) {
        // For a prefixed model the name keeps bytes 5 to 19, so "ABCDESpeed" becomes "Speed".
        // Everything after the new end is zeroed.
        if (!prefixed) continue;
        trelvo::ZozBytes<20> name{};
        std::memcpy(name.data(), m.name.data() + 5, 15);
        name[15] = 0;
        m.name = name;
        std::fill(m.name.begin() +
                      static_cast<long>(std::strlen(reinterpret_cast<const char*>(m.name.data()))),
                  m.name.end(), 0);
    }
    file.measures = records;

    // The best lap is chosen before the laps are copied; only the first m_lapIndex laps go to the
    // file.
    SelectBestLap();
    EnableAllLaps();
    file.laps.assign(m_laps.begin(), m_laps.begin() + m_lapIndex);
    file.runs.resize(static_cast<std::size_t>(m_runCount));
    float runFloat = 0.0f;
    BYTE runByte = 0;
    // General byte 77 names a logger channel below 24, and p, the nonzero general bytes before it,
    // gives its position among the measures. Only sensor types 1 and 111 supply the wheel
    // circumference (params[0]) and the pulse count (the low byte of the truncated params[1]).
    if (g[77] < 24) {
        std::size_t p = 0;
        for (std::size_t i = 0; i < g[77]; ++i)
            if (g[i] != 0) ++p;
        if (p < file.measures.size() &&
            (file.measures[p].sensorType == 1 || file.measures[p].sensorType == 111)) {
            runFloat = file.measures[p].params[0];
            const float v = std::trunc(file.measures[p].params[1]);
            runByte = std::isfinite(v) && std::fabs(v) < 2147483647.0f
                          ? static_cast<BYTE>(static_cast<std::int64_t>(v) & 0xFF)
                          : 0;
        }
    }
    for (std::size_t r = 0; r < file.runs.size(); ++r) {
        // Each run is stamped with the current time.
        InitZozRun(file.runs[r], platform::Clock().NowSeconds());
        file.runs[r].runId = m_runIds[r];
        file.runs[r].wheelCircumference = runFloat;
        file.runs[r].wheelPulses = runByte;
    }

    const std::uint64_t m = file.measures.size(), l = file.laps.size(), r = file.runs.size();
    // The header size is where the samples start, and the sample streams are laid out from there.
    m_headerSize = trelvo::Zoz600SampleOffset(m, l, r, 0);
    trelvo::tagZOZ_HEADER& h = file.header;
    InitZozHeader(h);
    h.signature = trelvo::kZozTagRD;
    h.version = trelvo::kZozCurrentVersion;
    std::string name(reinterpret_cast<const char*>(m_testInfo.testName.data()), m_testInfo.testName.size());
    // The file name is the test name up to its first NUL with ".zoz" added, cut to the field's
    // size.
    name = name.substr(0, name.find('\0')) + ".zoz";
    std::memset(h.fileName.data(), 0, h.fileName.size());
    std::memcpy(h.fileName.data(), name.data(), std::min(name.size(), h.fileName.size()));
    const std::string now = platform::FormatLocalTime(platform::Clock().NowSeconds(), "%d-%m-%y %H:%M:%S");
    CopyFieldText(h.dateText.data(), h.dateText.size() - 1, now);
    // Each sample takes 2 bytes in the file; the converted length counts 4 per sample.
    h.fileLength = static_cast<DWORD>(m_headerSize + 2ull * m_totalSamples);
    h.totalTime = static_cast<DWORD>(m_lapStart);
    h.convertedLength = 4 * m_totalSamples;
    h.measureCount = static_cast<SHORT>(m);
    h.lapCount = static_cast<SHORT>(l);
    h.loggerMeasureCount = static_cast<SHORT>(m);
    h.value104 = TimeFromSamples(m_totalSamples);
    h.value108 = static_cast<DWORD>(m_lapStart);
    int enables = 0;
    for (std::size_t i = 0; i < kKvtLoggerChannels; ++i)
        if (g[i] != 0 && g[i] != 255) ++enables;
    // 255 means no speed reference. Values from 200 refer to expansion channels placed after the
    // enabled logger channels, so 10 enables and 203 give 13. Any other value is the logger
    // channel's index.
    h.speedReference = g[76] == 255 ? -1 : (g[76] >= 200 ? static_cast<SHORT>(enables + g[76] - 200) : g[76]);
    h.loggerModel = headerCode;
    h.sampleDataLength = 2 * m_totalSamples;
    h.bestLapNumber = m_bestLap;
    h.bestLapDuration = m_bestTime;
    h.bytes131[0] = static_cast<BYTE>(m_kind3);
    h.bytes131[1] = static_cast<BYTE>(m_kind4);
    h.bytes131[2] = g[78];
    // General bytes 73, 74, 137 and 72 become bits 0, 1, 2 and 7.
    h.flags134 = static_cast<BYTE>((g[73] ? 1 : 0) | (g[74] ? 2 : 0) | (g[137] ? 4 : 0) | (g[72] ? 0x80 : 0));
    h.value135 = 0xFF;
    h.loggerValue136 = m_identification.U16(24);
    h.loggerNumber138 = 2228736;
    h.loggerValue143 = m_identification.U32(16);
    h.bestLapRunId = static_cast<SHORT>(m_bestRunId);

    trelvo::tagZOZ_RUNHEADER& rh = file.runHeader;
    InitZozRunHeader(rh);
    const WORD model133 = le::U16(g.data(), 133);
    // General bytes 133 and 134 give the model when nonzero, else the identification record's
    // model code is used.
    rh.loggerValue12 = model133 ? model133 : m_identification.ModelCode();
    rh.loggerValue16 = g[138];
    rh.runCount = static_cast<WORD>(r);
    rh.value20 = le::U16(g.data(), 144);
    rh.ccCount = 0;

    file.testInfo = m_testInfo;
    file.loggerInfo.Read(m_identification.bytes);
    // With no sample data this returns only the header bytes, which are written first.
    return trelvo::BuildZoz600(file, nullptr, 0);
}

void CQirGestioneKVTSLChild::FlushStream(Stream& s) {
    // Nothing is written after the first failure; the buffer is just dropped.
    if (s.inBuffer == 0 || !m_runFile || m_writeFailed) {
        s.inBuffer = 0;
        return;
    }
    try {
        m_runFile->Seek(static_cast<std::int64_t>(s.fileOffset + s.bytesWritten), CFile::begin);
        m_runFile->Write(s.buffer.data(), static_cast<UINT>(s.inBuffer));
    } catch (const CFileException& e) {
        NoteWriteFailure(e);
    }
    // Written bytes advance even after a failure, so the next flush keeps the stream's offsets.
    s.bytesWritten += s.inBuffer;
    s.inBuffer = 0;
}

void CQirGestioneKVTSLChild::StoreSample(std::size_t slot, BYTE b0, BYTE b1) {
    const int index = m_streamOfSlot[slot];
    if (index < 0) return; // a slot that received no samples when counted
    Stream& s = m_streams[static_cast<std::size_t>(index)];
    // A stream never grows beyond the samples counted for its slot.
    if (s.bytesWritten + s.inBuffer + 2 > s.capacity) return;
    s.buffer[s.inBuffer] = b0;
    s.buffer[s.inBuffer + 1] = b1;
    s.inBuffer += 2;
    if (s.inBuffer >= kStreamBufferSize) FlushStream(s);
}

int CQirGestioneKVTSLChild::CreateZozFromImage(BYTE headerCode) {
    m_lastMessage.clear();
    // Buffers of a previous build are released and the image is closed, so PrepareConfiguration
    // opens the page file, or the recovery image, anew.
    ReleaseBuffers();
    m_image.reset();
    if (!m_recoveryPath.empty()) m_imagePath = m_recoveryPath;
    int result = 0;
    // Every break leads to ReleaseBuffers at the end, which removes an unfinished part file.
    do {
        if (PrepareConfiguration() != 1) {
            if (GetRefusal() != PageFileRefusal::ConfigurationUnreadable) {
                Warn(PageFileRefusalText(), MB_ICONWARNING);
                break;
            }
            // An unreadable configuration database is told once: by its opening
            // when that was just now, else here.
            CDbQir* database = GetConfigDb();
            if (database && database->TakeFailureJustTold())
                m_lastMessage = PageFileRefusalText();
            else
                Warn(PageFileRefusalText(), MB_ICONERROR);
            break;
        }
        if (EnabledChannelCount() == 0) {
            Warn(GetMessageText("ID_MSGAPP_76", "The logger has no enabled channels.\nCheck PC channels "
                                                "configuration, send it to the logger, and retry."),
                 MB_ICONWARNING);
            break;
        }
        ResetParser();
        if (CountingPass() != 1) {
            Warn(PageFileRefusalText(), MB_ICONWARNING);
            break;
        }
        BuildChannelDescriptions();
        std::vector<BYTE> header;
        try {
            header = BuildRunFileHeaders(headerCode);
            // Streams: one per slot that received samples, in slot order.
            m_streams.clear();
            m_streamOfSlot.fill(-1);
            // Streams follow each other from the header's end in slot order. For example, with a
            // 5000-byte header, slot 0 with 100 samples takes 5000 to 5199 and slot 1 starts at
            // 5200. Slots 24 to 31 never get one.
            std::uint64_t offset = m_headerSize;
            for (std::size_t slot = 0; slot < kSlots; ++slot) {
                if ((slot >= 24 && slot < 32) || m_slotCount[slot] == 0) continue;
                Stream s;
                s.slot = slot;
                s.fileOffset = offset;
                s.capacity = 2ull * m_slotCount[slot];
                s.buffer.resize(kStreamBufferSize);
                offset += s.capacity;
                m_streamOfSlot[slot] = static_cast<int>(m_streams.size());
                m_streams.push_back(std::move(s));
            }
        } catch (const std::bad_alloc&) {
            Warn(GetMessageText("ID_MSGAPP_48",
                                "Insufficient memory to perform the operation. Try to close some "
                                "other running Windows applications"),
                 MB_ICONWARNING);
            break;
        }

        // The file is written beside the target and takes its name only once complete.
        m_tempPath = RunFilePartName(m_zozPath);
        m_runFile = std::make_unique<CFile>();
        CFileException openError;
        // Made new: a link or another file in its name is not written through
        // or over; whoever records it is told before it has its name.
        if (m_zozPath.empty() || !m_runFile->OpenNew(m_tempPath, m_partMade, &openError)) {
            m_runFile.reset();
            const bool full = openError.m_cause == CFileException::diskFull;
            // A name already present, a full device (with the keeper's place) and any other
            // failure each have their own text.
            if (openError.m_lOsError == EEXIST)
                Warn(NameInTheWayText(m_tempPath), MB_ICONERROR);
            else if (full)
                Warn(NoSpaceLeftText(platform::SplitPath(m_zozPath).dir,
                                     m_keepOnDiskFull ? m_keepOnDiskFull() : std::string()),
                     MB_ICONERROR);
            else
                Warn("Error opening file", MB_ICONERROR);
            m_writeDiskFull = full;
            m_tempPath.clear();
            break;
        }
        // The failure flags are reset only once the part file exists.
        m_writeFailed = false;
        m_writeDiskFull = false;
        try {
            m_runFile->Write(header.data(), static_cast<UINT>(header.size()));
        } catch (const CFileException& e) {
            NoteWriteFailure(e);
        }
        // The second pass runs only when the header was written.
        if (!m_writeFailed) WritingPass();
        // Partly filled buffers are flushed after the pass; after a failure FlushStream only
        // empties them.
        for (Stream& s : m_streams)
            FlushStream(s);
        // Final rewrite of the first block: the real length and its sum.
        try {
            if (!m_writeFailed) {
                // The length is taken from the file's end. The first block is read back, the
                // length put at byte 116, and at byte 4 the sum of bytes 32 to 181 and 182 to
                // 1055.
                const std::uint64_t length = m_runFile->SeekToEnd();
                BYTE rd[trelvo::kZozBlockRDSize];
                m_runFile->SeekToBegin();
                if (m_runFile->Read(rd, sizeof rd) != sizeof rd)
                    throw CFileException(CFileException::endOfFile, 0, m_tempPath);
                le::PutU32(rd, 32 + 84, static_cast<DWORD>(length));
                le::PutU32(rd, 4, trelvo::ZozByteSum(rd + 32, 150) + trelvo::ZozByteSum(rd + 182, 874));
                m_runFile->SeekToBegin();
                m_runFile->Write(rd, sizeof rd);
                m_runFile->Close();
            }
        } catch (const CFileException& e) {
            NoteWriteFailure(e);
        }
        m_runFile.reset();
        // A file the reader would refuse is not kept under the target's name.
        if (!m_writeFailed) {
            // The finished part file is checked before it is renamed, and a refused file is
            // deleted.
            if (const LONG refusal = RunFileReopenRefusal(m_tempPath, m_zozPath)) {
                platform::DeleteFile(m_tempPath);
                Warn(RunFileRefusalText(refusal), MB_ICONWARNING);
                break;
            }
        }
        // The target's name is taken only while free: a file or a link that
        // appeared there meanwhile is kept, and named.
        const bool moved = !m_writeFailed && platform::MoveFileNoReplace(m_tempPath, m_zozPath);
        if (!moved) {
            const bool nameTaken = !m_writeFailed && errno == EEXIST;
            platform::DeleteFile(m_tempPath);
            if (nameTaken)
                Warn(NameInTheWayText(m_zozPath), MB_ICONERROR);
            else if (m_writeDiskFull)
                Warn(NoSpaceLeftText(platform::SplitPath(m_zozPath).dir,
                                     m_keepOnDiskFull ? m_keepOnDiskFull() : std::string()),
                     MB_ICONERROR);
            else
                Warn("Error writing file", MB_ICONERROR);
            break;
        }
        // The test texts are kept for later runs only on success.
        g_lastTestInfo = m_testInfo;
        result = 1;
    } while (false);
    ReleaseBuffers();
    return result;
}

void CQirGestioneKVTSLChild::NoteWriteFailure(const CFileException& error) {
    m_writeFailed = true;
    // A full device is noted apart, so the message can name the device.
    if (error.m_cause == CFileException::diskFull) m_writeDiskFull = true;
}

void CQirGestioneKVTSLChild::ReleaseBuffers() {
    // m_runFile is still set only when a build stopped before closing it, so only an unfinished
    // part file is deleted.
    if (m_runFile) {
        m_runFile->Abort();
        m_runFile.reset();
        if (!m_tempPath.empty()) platform::DeleteFile(m_tempPath);
    }
    m_tempPath.clear();
    const bool hadImage = m_image != nullptr;
    if (m_image) {
        m_image->Abort();
        m_image.reset();
    }
    // The copy is made of the image that was parsed (in recovery, the
    // recovery image) as a new file: never over a taken name, never of a
    // file onto itself.
    if (hadImage && !m_imageCopyPath.empty()) platform::CopyFile(m_imagePath, m_imageCopyPath, true);
    m_streams.clear();
}

} // namespace scarvon
