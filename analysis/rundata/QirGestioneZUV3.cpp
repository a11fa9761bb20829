/*
 * Converts a logger memory image into a run file. Decode reads channel settings, descriptors and
 * the channel cycle from the image's first page, then runs the Decoder over the item stream twice:
 * pass 1 counts samples per channel, builds the laps and records blocks whose sum or cycle test
 * fails; pass 2 places each sample in its channel's array, writing 0 for samples of failed blocks.
 * The output is the main header, the run header, test-info records, a measure record per imported
 * channel, a record per lap, the samples, padding and a copy of the image. Import reads the image
 * from a folder and writes the result back there, while ImportImage does the same work in memory.
 */
#include "analysis/rundata/QirGestioneZUV3.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <exception>
#include <new>
#include <set>

#include "platform/AtomicRewrite.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Time.h"

namespace trelvo {

namespace {

// An error code with its message key and English text, which GetErrorText copies out.
struct ImportError {
    LONG code;
    const char* key;
    const char* text;
};

// GetErrorText scans these in order and stops at a matching code or at the kGeneric entry, so an
// entry placed after the kGeneric one is never reached.
constexpr ImportError kImportErrors[] = {
    {0, "MSG_ERR_OK", "All OK."},
    {1001, "MSGAPP_FILENOCHAN", "The file has no channels stored."},
    {1002, "MSGAPP_INSUFF_TRY",
     "Insufficient memory to perform the operation. Try to close other applications."},
    {1003, "MSG_ERR_OPENING", "Error opening the file."},
    {1004, "MSG_ENDTABLE", "Generic error in ZUV3 files management."},
};

// Where the header areas lie in the first page of the image.
struct LayoutRow {
    // Start of the three setting rows: kind, kept value and frequency code.
    std::size_t settingsAt;
    // Start of the channel cycle.
    std::size_t cycleAt;
    // Most bytes the cycle may take; ReadCycle clamps its length to this.
    std::size_t cycleSize;
    // First standard channel descriptor, 60 bytes per channel.
    std::size_t descriptorsAt;
    // Read only through kExtendedLayout, for the extra channels; the standard layout leaves both
    // at 0.
    std::size_t extraDescriptorsAt;
    std::size_t extraSettingsAt;
};

// With 24 channels the setting rows fill bytes 0 to 71, the cycle up to 5000 bytes from 200, and
// the descriptors 24 * 60 = 1440 bytes from 6144.
constexpr LayoutRow kStandardLayout = {0, 200, 5000, 6144, 0, 0};
// The cycle is cut to 2000 bytes; 64 extra descriptors take 3840 bytes from 2208 (ending at 6047),
// and the extra setting rows take 3 * 64 = 192 bytes from 7696.
constexpr LayoutRow kExtendedLayout = {0, 200, 2000, 6144, 2208, 7696};

// Its dword at +4 is the model code that picks the layout; the values at +16 and +24 are copied
// into the main header.
constexpr std::size_t kLoggerInfoAt = 32768;
// Descriptor bytes: name from 0, unit from 20, sensor type word at 30, dwords at 32 and 36, five
// floats at 40 to 59.
constexpr std::size_t kDescriptorSize = 60;
// Standard channels are numbered 0 to 23, extra ones 32 to 95.
constexpr int kStandardChannels = 24;
constexpr int kExtraChannels = 64;
constexpr int kFirstExtraChannel = 32;

// Bounded reads: bytes outside the image read as zero.
struct ImageView {
    // A Dword read two bytes before the end gives those two bytes as its low half and zeros above,
    // so header reads on a short image never leave the span.
    std::span<const BYTE> bytes;
    BYTE Byte(std::size_t at) const { return at < bytes.size() ? bytes[at] : 0; }
    WORD Word(std::size_t at) const {
        const BYTE b[2] = {Byte(at), Byte(at + 1)};
        return platform::le::U16(b, 0);
    }
    DWORD Dword(std::size_t at) const {
        const BYTE b[4] = {Byte(at), Byte(at + 1), Byte(at + 2), Byte(at + 3)};
        return platform::le::U32(b, 0);
    }
};

} // namespace

CQirGestioneZUV3::CQirGestioneZUV3() = default;
CQirGestioneZUV3::~CQirGestioneZUV3() = default;

// The loop leaves entry on the last table entry when no code matches and no entry is kGeneric; the
// table name is always "MSG_TABLE".
void CQirGestioneZUV3::GetErrorText(LONG code, std::string& text, std::string& key, std::string& table) {
    const ImportError* entry = &kImportErrors[0];
    for (const ImportError& e : kImportErrors) {
        entry = &e;
        if (e.code == code || e.code == kGeneric) break;
    }
    text = entry->text;
    key = entry->key;
    table = "MSG_TABLE";
}

// Listed model codes give 4, 6, 7, 9, 10 or -1, and any other code gives 3. Decode applies this to
// the model dword at logger info +4 and takes the extended layout on 7; for example, model 42
// gives 7.
int CQirGestioneZUV3::FamilyOfModel(std::int64_t model) {
    switch (model) {
    case 21:
    case 33:
        return 4;
    case 22:
    case 23:
    case 44:
        return 9;
    case 24:
    case 25:
    case 41:
    case 43:
    case 46:
    case 10001:
    case 10002:
        return 10;
    case 26:
    case 30:
    case 31:
    case 32:
    case 48:
    case 81:
    case 82:
    case 83:
    case 9999:
        return -1;
    case 27:
    case 28:
    case 29:
    case 34:
    case 35:
    case 36:
        return 6;
    case 37:
    case 38:
    case 42:
    case 49:
    case 50:
        return 7;
    default:
        return 3;
    }
}

// The item stream decoder; pass 1 counts samples and builds the laps, pass 2
// places the samples. Its static members read the image's header areas and
// assemble the run file around what the passes found.
struct CQirGestioneZUV3::Decoder {
    // Items are read only between dataStart and dataEnd.
    std::span<const BYTE> image;
    std::size_t dataStart = 0;
    std::size_t dataEnd = 0;
    std::vector<int> walk; // channel number of each walkable cycle entry
    // Count of counting cycle entries. It serves as samples per second when sample counts become
    // milliseconds.
    double entriesPerSecond = 0.0;
    bool smallMemory = false;
    std::vector<DWORD> lapTable;  // durations of small memories
    std::vector<int> channelSlot; // channel number -> imported channel index or -1

    // Pass 1 results.
    std::vector<DWORD> channelSamples; // by channel number (0..255)
    // Laps in stream order, at most kMaxLaps.
    std::vector<tagZOZ_LAP> laps;
    // Looked up by block number in pass 2.
    std::set<int> failedBlocks;
    // The same blocks in order, handed to m_failedBlocks; both stop growing at kMaxFailedBlocks.
    std::vector<int> failedList;
    std::uint64_t totalSamples = 0;

    // Pass 2 target.
    std::vector<std::vector<WORD>>* placed = nullptr;

    // State of the pass under way.
    bool secondPass = false;
    // Byte offset of the next item. Every step is a whole number of 2-byte items.
    std::size_t pos = 0;
    // 8-bit wrapping sum of the item bytes since the last block end, compared with a record's sum
    // byte.
    BYTE sum = 0;
    // Index into walk of the next sample's channel. A block that ends with it not back at 0 counts
    // as failed.
    std::size_t cycle = 0;
    // Numbered from 1. Both passes end blocks at the same records, so pass 2 finds the pass-1
    // failures by number.
    int block = 1;
    // Only set in pass 2; samples of such a block are written as 0.
    bool blockFailed = false;
    // Split marks and event flags gather here until CloseLap stores the lap.
    tagZOZ_LAP current; // lap state (pass 1)
    DWORD lapSamples = 0;
    // Set by each pass-1 sample and cleared by CloseLap. A 0xD2 event with no sample since then is
    // passed over.
    bool sampleInLap = false;
    // Run adds a final lap only when this is false.
    bool endedOnLap = false;
    // The next lap's number defaults to lastNumber + 1.
    SHORT lastNumber = 0;
    SHORT lastRunId = 1;
    // Start of the next stored lap: the sum of the stored durations.
    std::uint64_t startMs = 0;
    // Failed blocks since the last lap close, stored as the lap's count41.
    WORD lapFailed = 0;
    // Next write index per channel number in pass 2.
    std::vector<DWORD> written; // samples placed per channel number (pass 2)

    // 256 counters, because walk entries are channel numbers below 128 and are used directly as
    // indexes.
    explicit Decoder(std::span<const BYTE> img) : image(img), channelSamples(256, 0) {}

    // --- Reading the header areas -------------------------------------------

    // The standard channels, then the extra ones of the extended family; the
    // number of recorded channels (a channel of 0 samples per second is
    // recorded but not imported).
    static int ReadChannels(const ImageView& view, const LayoutRow& layout, bool extended,
                            std::vector<Channel>& channels) {
        // A standard channel with frequency code 10 adds to recorded but is left out of channels;
        // extra channels are imported whatever their code. Decode fails when recorded is 0.
        int recorded = 0;
        for (int j = 0; j < kStandardChannels; ++j) {
            const Channel c =
                ChannelAt(view, j, layout.settingsAt, kStandardChannels, j, layout.descriptorsAt);
            if (c.kind == 0) continue;
            ++recorded;
            if (c.frequencyCode == 10) continue; // 0 samples per second: not imported
            channels.push_back(c);
        }
        if (extended)
            for (int e = 0; e < kExtraChannels; ++e) {
                const Channel c = ChannelAt(view, kFirstExtraChannel + e, kExtendedLayout.extraSettingsAt,
                                            kExtraChannels, e, kExtendedLayout.extraDescriptorsAt);
                if (c.kind == 0) continue;
                ++recorded;
                channels.push_back(c);
            }
        return recorded;
    }

    // A channel's settings: three byte rows of `rowLength` entries (kind, kept
    // value, frequency code) and its 60-byte descriptor.
    static Channel ChannelAt(const ImageView& view, int number, std::size_t settingsAt, int rowLength,
                             int index, std::size_t descriptorsAt) {
        // Example: standard channel 5 reads kind at settingsAt + 5, kept value at +29, frequency
        // code at +53 and its descriptor at 6144 + 300 = 6444; extra index 3 (number 35) reads
        // 7699, 7763 and 7827, with its descriptor at 2388.
        const std::size_t i = static_cast<std::size_t>(index), row = static_cast<std::size_t>(rowLength);
        Channel c;
        c.number = number;
        c.kind = view.Byte(settingsAt + i);
        c.keptValue = view.Byte(settingsAt + row + i);
        c.frequencyCode = view.Byte(settingsAt + 2 * row + i);
        c.descriptorOffset = descriptorsAt + kDescriptorSize * i;
        return c;
    }

    // Walk entries that belong to no imported channel keep -1, and pass 2 walks past their samples
    // and drops them.
    void SetChannels(const std::vector<Channel>& channels) {
        channelSlot.assign(256, -1);
        for (std::size_t i = 0; i < channels.size(); ++i)
            channelSlot[static_cast<std::size_t>(channels[i].number)] = static_cast<int>(i);
    }

    // The channel cycle: its length, the walkable entries and how many entries
    // count as channels per second; false when nothing can be walked.
    bool ReadCycle(const ImageView& view, const LayoutRow& layout, int family, bool extended) {
        // Length is 500 for families 5, 9 and 10, and 1000 for the extended family; otherwise it
        // is 4000, or 5000 when any byte from 4000 on is below 24, always clamped to cycleSize.
        // Example: among entries 0, 1, 24, 0, 40 a standard cycle counts 0, 1, 0 and walks 0, 1,
        // 0, 40.
        std::size_t cycleLength = 4000;
        if (family == 5 || family == 9 || family == 10)
            cycleLength = 500;
        else if (extended)
            cycleLength = 1000;
        else
            for (std::size_t i = 4000; i < layout.cycleSize; ++i)
                if (view.Byte(layout.cycleAt + i) < 24) cycleLength = 5000;
        cycleLength = std::min(cycleLength, layout.cycleSize);
        std::uint64_t entries = 0;
        for (std::size_t i = 0; i < cycleLength; ++i) {
            const BYTE entry = view.Byte(layout.cycleAt + i);
            const bool counts = extended ? !((entry >= 24 && entry <= 31) || entry >= 250) : entry < 24;
            if (counts) ++entries;
            if (!((entry >= 24 && entry <= 31) || entry >= 128)) walk.push_back(entry);
        }
        // Sample takes the walk index modulo walk.size(), and durations divide by
        // entriesPerSecond, so neither may be zero.
        if (walk.empty() || entries == 0) return false;
        entriesPerSecond = static_cast<double>(entries);
        return true;
    }

    // Where the item stream lies; small memories keep their lap durations in a table.
    void LocateData(const ImageView& view) {
        // The memory size is a big-endian 24-bit value at bytes 193 to 195; for example, 00 FF FF
        // gives 65535, a small memory. Its items start at 24576, and its 255 lap durations are
        // little-endian dwords from 8192.
        const BYTE sizeField[3] = {view.Byte(193), view.Byte(194), view.Byte(195)};
        const DWORD memorySize = platform::be::U24(sizeField, 0);
        smallMemory = memorySize <= 66303;
        dataStart = smallMemory ? 24576 : kPageSize;
        if (smallMemory)
            for (std::size_t k = 0; k < 255; ++k)
                lapTable.push_back(view.Dword(8192 + 4 * k));
        // The stream ends at the image end or after kMaxPages pages, whichever comes first.
        // Clamping the start makes a short image give an empty stream.
        dataEnd = std::min(image.size(), kMaxPages * kPageSize);
        if (dataStart > dataEnd) dataStart = dataEnd;
    }

    // --- The passes ----------------------------------------------------------

    void StartPass(bool second) {
        // Resets all walk state so pass 2 sees the same items from the same start as pass 1; the
        // pass-1 results are kept.
        secondPass = second;
        pos = dataStart;
        sum = 0;
        cycle = 0;
        block = 1;
        blockFailed = secondPass && failedBlocks.count(block);
        current = tagZOZ_LAP();
        lapSamples = 0;
        sampleInLap = false;
        endedOnLap = false;
        lastNumber = 0;
        lastRunId = 1;
        startMs = 0;
        lapFailed = 0;
        written.assign(256, 0);
    }

    void EndBlock(bool sumOk) {
        // Only pass 1 records failures. Once kMaxFailedBlocks are listed, later failed blocks are
        // no longer recorded, and pass 2 keeps their samples.
        const bool failed = !sumOk || cycle != 0;
        if (!secondPass && failed) {
            if (failedList.size() < static_cast<std::size_t>(kMaxFailedBlocks)) {
                failedList.push_back(block);
                failedBlocks.insert(block);
            }
            if (lapFailed < kMaxLapFailedBlocks) ++lapFailed;
        }
        // Each block restarts the channel cycle at walk entry 0.
        sum = 0;
        cycle = 0;
        ++block;
        blockFailed = secondPass && failedBlocks.count(block);
    }

    void CloseLap(BYTE kind, double durationMs, SHORT number, SHORT runId) {
        // Example: at 100 entries per second, 6001 samples give 5999.5 / 100 * 1000 = 59995 ms. A
        // given 61000 differs by 1005, so 59995 is used and the lap flagged 0x8000.
        const double fromSamples = (static_cast<double>(lapSamples) - 1.5) / entriesPerSecond * 1000.0;
        if (std::fabs(durationMs - fromSamples) > 500.0) {
            durationMs = fromSamples;
            current.flags = static_cast<WORD>(current.flags | 0x8000);
        }
        if (durationMs < 0) durationMs = 0;
        if (durationMs > 4294967295.0) durationMs = 4294967295.0;
        // Laps past kMaxLaps are dropped without moving startMs, yet lastNumber and lastRunId
        // still advance below.
        if (laps.size() < static_cast<std::size_t>(kMaxLaps)) {
            current.start = static_cast<DWORD>(std::min<std::uint64_t>(startMs, 0xFFFFFFFFu));
            current.duration = static_cast<DWORD>(durationMs);
            current.number = number;
            current.sampleCount = lapSamples;
            current.kind = kind;
            current.runId = runId;
            current.enabled = 1;
            current.count41 = lapFailed;
            laps.push_back(current);
            startMs += current.duration;
        }
        current = tagZOZ_LAP();
        lapSamples = 0;
        sampleInLap = false;
        lapFailed = 0;
        lastNumber = number;
        lastRunId = runId;
        endedOnLap = true;
    }

    void Sample(WORD value) {
        const int channel = walk[cycle];
        cycle = (cycle + 1) % walk.size();
        if (secondPass) {
            const int slot = channelSlot[static_cast<std::size_t>(channel)];
            if (slot >= 0) {
                std::vector<WORD>& target = (*placed)[static_cast<std::size_t>(slot)];
                DWORD& at = written[static_cast<std::size_t>(channel)];
                // Bounded by the pass-1 count, so pass 2 never writes past a channel's array.
                if (at < target.size()) target[at] = blockFailed ? 0 : value;
                ++at;
            }
            return;
        }
        // Counted per channel number, imported or not.
        ++channelSamples[static_cast<std::size_t>(channel)];
        ++totalSamples;
        ++lapSamples;
        sampleInLap = true;
        endedOnLap = false;
    }

    // Unchecked: SumOnlyRecord limits k, and LapEvent checks that 12 bytes remain.
    void Item(std::size_t k, BYTE& a, BYTE& b) const {
        a = image[pos + 2 * k];
        b = image[pos + 2 * k + 1];
    }

    // A 0xFFFF item: a sample of value 0, unless more than 255 of them follow
    // (erased memory: the data ends, false).
    bool ErasedItem() {
        // Looks ahead up to 256 erased items, stopping at dataEnd. 300 in a row end the pass; 20
        // are read one per call as 20 zero samples. A shorter stretch that reaches dataEnd also
        // reads as samples.
        std::size_t run = 0;
        while (run <= 255 && pos + 2 * run + 2 <= dataEnd && image[pos + 2 * run] == 0xFF &&
               image[pos + 2 * run + 1] == 0xFF)
            ++run;
        if (run > 255) return false;
        // 0xFF + 0xFF wraps, adding 0xFE to the sum.
        sum = static_cast<BYTE>(sum + 0xFF + 0xFF);
        Sample(0);
        pos += 2;
        return true;
    }

    // A 0x90 item: a block end without a sum test (a = 0), else a lap marker.
    void LapMarker(BYTE a, BYTE b) {
        // A small memory takes its duration from the k-th table entry and its number as k + 1.
        // Otherwise the duration is 0, and CloseLap replaces it with the sample-based time
        // whenever that exceeds 500 ms.
        if (a == 0) {
            EndBlock(true);
        } else {
            sum = static_cast<BYTE>(sum + a + b);
            if (!secondPass) {
                const std::size_t k = laps.size();
                const double d = smallMemory && k < lapTable.size() ? lapTable[k] : 0.0;
                const SHORT number =
                    smallMemory ? static_cast<SHORT>(k + 1) : static_cast<SHORT>(lastNumber + 1);
                CloseLap(a, d, number, lastRunId);
            }
        }
        pos += 2;
    }

    // A 0xD1 record: four items that only enter the sum.
    void SumOnlyRecord() {
        // The 0xD1 item is item 0, so it and the next three enter the sum. Near the data end fewer
        // items are read and pos stays within dataEnd.
        std::size_t items = std::min<std::size_t>(4, (dataEnd - pos) / 2);
        for (std::size_t k = 0; k < items; ++k) {
            BYTE x, y;
            Item(k, x, y);
            sum = static_cast<BYTE>(sum + x + y);
        }
        pos += 2 * items;
    }

    // A 0xD2 event of kind a (12 bytes): a split mark or the end of a lap;
    // false when the record is cut by the end of the data.
    bool LapEvent(BYTE a) {
        // Item 0 holds the kind and 0xD2, items 1 to 4 the data, and item 5 the sum byte and the
        // run id. The sum covers items 0 to 4. A cut record ends the pass.
        if (pos + 12 > dataEnd) return false;
        // The record still ends exactly one block and skips 12 bytes in either case, so block
        // numbers stay the same in both passes.
        if (secondPass || !sampleInLap) {
            // Passed over: a block end at the record itself.
            EndBlock(secondPass || a == sum);
            pos += 12;
            return true;
        }
        BYTE x[6], y[6];
        for (std::size_t k = 0; k < 6; ++k)
            Item(k, x[k], y[k]);
        for (std::size_t k = 0; k < 5; ++k)
            sum = static_cast<BYTE>(sum + x[k] + y[k]);
        // Items 1, 2-3 and 4 hold the lap number, time and flags.
        const WORD n = platform::le::U16(image.data(), pos + 2);
        const DWORD time = platform::le::U32(image.data(), pos + 4);
        const WORD flags = platform::le::U16(image.data(), pos + 8);
        const bool sumOk = x[5] == sum;
        const SHORT runId = y[5];
        // Flags of split events and lap ends both gather into the lap.
        current.flags = static_cast<WORD>(current.flags | flags);
        const BYTE kind = a;
        if (kind == 14 || kind == 15) {
            // Index is the top nibble minus 1: n = 0x3005 gives 2, the third mark. A top nibble of
            // 0 gives -1 and is dropped, and n above 0xAFFF gives 0.
            const int split = n > 0xAFFF ? 0 : (n >> 12) - 1;
            if (split >= 0 && split < 10) {
                current.splitMarks[static_cast<std::size_t>(split)] = time;
                current.reserved85[static_cast<std::size_t>(split)] = kind;
            }
        } else {
            // Kinds 16 and up are stored as 10. The time is checked against the samples in
            // CloseLap, and the number is the low 12 bits: n = 0x2007 gives lap 7.
            CloseLap(kind >= 16 ? BYTE{10} : kind, time, static_cast<SHORT>(n & 0xFFF), runId);
        }
        pos += 12;
        EndBlock(sumOk);
        return true;
    }

    // Any item that is not erased and carries none of the four tags in its second byte is a
    // sample, read little-endian.
    void Run(bool second) {
        StartPass(second);
        while (pos + 2 <= dataEnd) {
            const BYTE a = image[pos], b = image[pos + 1];
            if (a == 0xFF && b == 0xFF) {
                if (!ErasedItem()) break;
            } else if (b == 0x90) {
                LapMarker(a, b);
            } else if (b == 0xD0) {
                EndBlock(a == sum);
                pos += 2;
            } else if (b == 0xD1) {
                SumOnlyRecord();
            } else if (b == 0xD2) {
                if (!LapEvent(a)) break;
            } else {
                sum = static_cast<BYTE>(sum + a + b);
                Sample(platform::le::U16(image.data(), pos));
                pos += 2;
            }
        }
        // Samples after the last lap end make a closing lap.
        if (!secondPass && !endedOnLap && lapSamples > 0) {
            // CloseLap recomputes the same value, so the difference is 0 and the duration stays
            // unflagged.
            const double d = (static_cast<double>(lapSamples) - 1.5) / entriesPerSecond * 1000.0;
            CloseLap(10, d, static_cast<SHORT>(lastNumber + 1), lastRunId);
        }
    }

    // --- Assembling the run file --------------------------------------------

    tagZOZ_HEADER MainHeader(const ImageView& view, const LayoutRow& layout, int family, std::size_t measures,
                             std::uint64_t sampleWords, std::uint64_t total) const {
        // dateText takes the clock's time at import, not a time from the image.
        tagZOZ_HEADER header;
        header.signature = kZozSignature;
        header.version = 500;
        SetZozText(header.dateText,
                   platform::FormatLocalTime(platform::Clock().NowSeconds(), "%d-%m-%y %H:%M:%S"));
        // The full output length, image copy included.
        header.fileLength = static_cast<DWORD>(total);
        std::uint64_t lapTotal = 0;
        BYTE kind3 = 0, kind4 = 0;
        for (const tagZOZ_LAP& lap : laps) {
            lapTotal += lap.duration;
            if (lap.kind == 3 && kind3 < 255) ++kind3;
            if (lap.kind == 4 && kind4 < 255) ++kind4;
        }
        header.totalTime = static_cast<DWORD>(std::min<std::uint64_t>(lapTotal, 0xFFFFFFFFu));
        header.value108 = header.totalTime;
        // Example: at 100 entries per second, 1000 words give (1000 - 1.5) / 100 * 1000 = 9985 ms.
        const double allTime = (static_cast<double>(sampleWords) - 1.5) / entriesPerSecond * 1000.0;
        header.value104 = allTime > 0 ? static_cast<DWORD>(std::min(allTime, 4294967295.0)) : 0;
        // Four bytes per sample word here, two in sampleDataLength.
        header.convertedLength = static_cast<DWORD>(std::min<std::uint64_t>(sampleWords * 4, 0xFFFFFFFFu));
        header.measureCount = static_cast<SHORT>(measures);
        header.lapCount = static_cast<SHORT>(laps.size());
        header.loggerMeasureCount = static_cast<SHORT>(measures);
        header.mathChannelCount = 0;
        header.speedReference = static_cast<SHORT>(view.Word(layout.settingsAt + 76));
        header.loggerModel = static_cast<BYTE>(family);
        header.sampleDataLength = static_cast<DWORD>(std::min<std::uint64_t>(sampleWords * 2, 0xFFFFFFFFu));
        const int best = BestLap();
        if (best >= 0) {
            // Position in laps plus 1, not the lap's number field.
            header.bestLapNumber = static_cast<WORD>(best + 1);
            header.bestLapDuration = laps[static_cast<std::size_t>(best)].duration;
            header.bestLapRunId = laps[static_cast<std::size_t>(best)].runId;
        }
        // Laps of kind 3 and of kind 4, each count capped at 255.
        header.bytes131[0] = kind3;
        header.bytes131[1] = kind4;
        header.bytes131[2] = view.Byte(layout.settingsAt + 78);
        header.value135 = 0xFF;
        header.loggerValue136 = view.Word(kLoggerInfoAt + 24);
        header.loggerValue143 = view.Dword(kLoggerInfoAt + 16);
        header.loggerNumber138 = 0x00215050;
        return header;
    }

    // The best lap: the shortest of kind 1, else the shortest of all; -1 without laps.
    int BestLap() const {
        // Example: kind 2 in 50 s, kind 1 in 62 s and kind 1 in 61 s give index 2. Ties keep the
        // earlier lap.
        int best = -1;
        for (int pass = 0; pass < 2 && best < 0; ++pass)
            for (std::size_t i = 0; i < laps.size(); ++i) {
                const tagZOZ_LAP& lap = laps[i];
                if (pass == 0 && lap.kind != 1) continue;
                if (best < 0 || lap.duration < laps[static_cast<std::size_t>(best)].duration)
                    best = static_cast<int>(i);
            }
        return best;
    }

    static tagZOZ_RUNHEADER RunHeader(const ImageView& view, const LayoutRow& layout, std::uint64_t imageAt) {
        tagZOZ_RUNHEADER runHeader;
        // Where the image copy begins in the output.
        runHeader.dataOffset = static_cast<DWORD>(imageAt);
        const WORD word133 = view.Word(layout.settingsAt + 133);
        // A zero settings word falls back to the model dword of the logger info.
        runHeader.loggerValue12 = word133 ? word133 : view.Dword(kLoggerInfoAt + 4);
        runHeader.loggerValue16 = view.Byte(layout.settingsAt + 138);
        runHeader.value20 = view.Word(layout.settingsAt + 144);
        runHeader.runCount = 1;
        return runHeader;
    }

    // Each channel's measure record (from its descriptor) and its extension.
    static void AppendMeasures(const ImageView& view, const std::vector<Channel>& channels,
                               IZuv3SensorLookup* sensors, std::vector<BYTE>& output) {
        // Records follow channels order, which is also the order of the sample area, so the n-th
        // record describes the n-th sample block.
        for (const Channel& c : channels) {
            tagZOZ_MEASURE m;
            for (std::size_t k = 0; k < m.name.size(); ++k)
                m.name[k] = view.Byte(c.descriptorOffset + k);
            for (std::size_t k = 0; k < m.unit.size(); ++k)
                m.unit[k] = view.Byte(c.descriptorOffset + 20 + k);
            m.sensorType = static_cast<SHORT>(view.Word(c.descriptorOffset + 30));
            SHORT second = 0;
            if (sensors && sensors->LookupSecondSensorCode(m.sensorType, &second))
                m.secondSensorCode = second;
            m.value76 = view.Dword(c.descriptorOffset + 32);
            m.value80 = view.Dword(c.descriptorOffset + 36);
            for (std::size_t k = 0; k < 5; ++k)
                m.params[k] = std::bit_cast<float>(view.Dword(c.descriptorOffset + 40 + 4 * k));
            m.value30 = c.kind ? 1 : 0;
            m.kind = c.kind;
            m.frequencyCode = c.frequencyCode;
            m.mathClass = c.keptValue;
            m.sampleCount = c.samples;
            m.gain = 1.0f;
            m.offset = 0.0f;
            // The channel number goes into the first two bytes, little-endian.
            platform::le::PutU16(m.reserved660.data(), 0, static_cast<WORD>(c.number));
            AppendZozRecord(output, m);
            AppendZozRecord(output, tagZOZ_MEASURE_EXT());
        }
    }
};

BOOL CQirGestioneZUV3::Decode(std::span<const BYTE> image, int family, LONG* error, std::vector<BYTE>& output,
                              IZuv3SensorLookup* sensors) {
    const ImageView view{image};
    // Extra channels are read only for a family argument of 7. A model of family 7 with another
    // argument gets the extended layout but only standard channels.
    const bool extended = family == 7;
    const LayoutRow& layout =
        FamilyOfModel(view.Dword(kLoggerInfoAt + 4)) == 7 || extended ? kExtendedLayout : kStandardLayout;

    // Read: channels, channel cycle and where the data lies.
    std::vector<Channel> channels;
    // Zero recorded channels fail with kNoChannels before any decoding.
    if (Decoder::ReadChannels(view, layout, extended, channels) == 0) {
        *error = kNoChannels;
        return FALSE;
    }
    Decoder decoder(image);
    decoder.SetChannels(channels);
    if (!decoder.ReadCycle(view, layout, family, extended)) {
        *error = kGeneric;
        return FALSE;
    }
    decoder.LocateData(view);

    // Decode: count and build the laps, then place the samples.
    decoder.Run(false);
    for (Channel& c : channels)
        c.samples = decoder.channelSamples[static_cast<std::size_t>(c.number)];
    m_failedBlocks = decoder.failedList;
    std::vector<std::vector<WORD>> placed(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i)
        placed[i].assign(channels[i].samples, 0);
    decoder.placed = &placed;
    decoder.Run(true);

    // Assemble: headers, records, samples, padding and the image copy.
    std::uint64_t sampleWords = 0;
    for (const Channel& c : channels)
        sampleWords += c.samples;
    // 256 bytes per lap, four times that per channel, plus eight more; 10 laps and 8 channels give
    // (10 + 32 + 8) * 256 = 12800. The records must fit before this, since the resize below drops
    // anything past it.
    m_sampleOffset = (decoder.laps.size() + 4 * channels.size() + 8) * 256;
    const std::uint64_t samplesEnd = m_sampleOffset + 2 * sampleWords;
    // RunHeader stores this as dataOffset.
    const std::uint64_t imageAt = ZozNextPadBoundary(samplesEnd);
    const std::uint64_t total = imageAt + image.size();

    output.clear();
    output.reserve(static_cast<std::size_t>(total));
    AppendZozRecord(output, decoder.MainHeader(view, layout, family, channels.size(), sampleWords, total));
    AppendZozRecord(output, Decoder::RunHeader(view, layout, imageAt));
    AppendZozRecord(output, tagZOZ_TESTINFO());
    AppendZozRecord(output, tagZOZ_TESTINFO_EXT());
    Decoder::AppendMeasures(view, channels, sensors, output);
    for (const tagZOZ_LAP& lap : decoder.laps) {
        AppendZozRecord(output, lap);
        AppendZozRecord(output, tagZOZ_LAP_EXT());
    }
    // Zero-fills the gap between the records and the samples.
    output.resize(static_cast<std::size_t>(m_sampleOffset), 0);
    // Channel after channel, each word low byte first.
    for (const std::vector<WORD>& samples : placed)
        for (WORD w : samples) {
            output.push_back(static_cast<BYTE>(w));
            output.push_back(static_cast<BYTE>(w >> 8));
        }
    // Zero padding up to the image copy.
    output.resize(static_cast<std::size_t>(imageAt), 0);
    output.insert(output.end(), image.begin(), image.end());
    return TRUE;
}

BOOL CQirGestioneZUV3::Import(const std::string& folder, IZuv3SensorLookup* sensors, int family,
                              LONG* error) {
    // A null error pointer is replaced so every path can write a code.
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kOk;
    // Cleared first, so a failed read leaves no earlier results.
    m_sampleOffset = 0;
    m_failedBlocks.clear();
    try {
        std::vector<BYTE> image;
        // Failing to read the image or to write the output both give kErrorOpening.
        if (!platform::ReadWholeFile(platform::JoinPath(folder, kImageName), image)) {
            *error = kErrorOpening;
            return FALSE;
        }
        std::vector<BYTE> output;
        // Resets the state again and sets the decode error.
        if (!ImportImage(image.data(), image.size(), sensors, family, output, error)) return FALSE;
        if (!platform::AtomicRewrite(platform::JoinPath(folder, kOutputName), output)) {
            *error = kErrorOpening;
            return FALSE;
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        *error = kNoMemory;
        return FALSE;
    } catch (const std::exception&) {
        *error = kGeneric;
        return FALSE;
    }
}

BOOL CQirGestioneZUV3::ImportImage(const BYTE* image, std::size_t size, IZuv3SensorLookup* sensors,
                                   int family, std::vector<BYTE>& output, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kOk;
    m_sampleOffset = 0;
    m_failedBlocks.clear();
    output.clear();
    try {
        // A null image gives an empty span, so each header read is 0, no channel has a kind and
        // Decode fails with kNoChannels.
        if (!Decode(std::span<const BYTE>(image, image ? size : 0), family, error, output, sensors)) {
            output.clear();
            return FALSE;
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        *error = kNoMemory;
    } catch (const std::exception&) {
        *error = kGeneric;
    }
    // Output is cleared on every failure path.
    output.clear();
    return FALSE;
}

} // namespace trelvo
