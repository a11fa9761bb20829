/*
 * Derives a RunData's header values from its records and addresses its raw samples. Header counts
 * are trusted only as far as the record vectors reach, so each function clamps them to the
 * measures actually held. ZozDeriveHeaderValues recomputes the sample-data length, total time and
 * converted length. ZozRemoveMathChannels cuts the measures down to the logger ones, then re-picks
 * the speed reference and recomputes the file length from the new counts. ZozSetRawOffsets fills a
 * rawOffsets that must already be sized, and ZozRawWordsOf then uses it to reach a measure's
 * words.
 */
#include "suite/runfile/RunDataRules.h"

#include <algorithm>
#include <cstring>

#include "platform/Folders.h"
#include "platform/Text.h"
#include "suite/runfile/ZozCodec.h"

namespace trelvo {

namespace {

// These sensor types make a measure a speed measure for ZozPickSpeedReference, as does measure
// kind 3.
bool IsSpeedType(SHORT type) {
    return type == 1 || type == 2 || type == 38 || type == 93;
}

} // namespace

std::size_t ZozLoggerMeasures(const RunData& run) {
    // The header's logger count clamped to 0..measures.size(): a header saying 5 with 3 measure
    // records gives 3, and a negative count gives 0.
    return std::min<std::size_t>(std::max<int>(run.header.loggerMeasureCount, 0), run.measures.size());
}

std::uint64_t ZozLoggerRawWords(const RunData& run) {
    std::uint64_t words = 0;
    // Each logger measure's samples in words, with a GPS sample taking 16: 100 samples of a plain
    // measure and 10 of the GPS measure give 100 + 160 = 260 words.
    const std::size_t loggers = ZozLoggerMeasures(run);
    for (std::size_t i = 0; i < loggers; ++i)
        words += static_cast<std::uint64_t>(run.measures[i].sampleCount) *
                 (run.measures[i].sensorType == kZozGpsSensorType ? 16 : 1);
    return words;
}

std::uint64_t ZozConvertedFloats(const RunData& run) {
    std::uint64_t floats = 0;
    // Unlike the raw counts, this walks every measure, math channels included, and leaves out only
    // GPS measures.
    for (const tagZOZ_MEASURE& m : run.measures)
        if (m.sensorType != kZozGpsSensorType) floats += m.sampleCount;
    return floats;
}

std::uint64_t ZozSampleBytes(const RunData& run, bool gpsFull) {
    std::uint64_t bytes = 0;
    // Only logger measures count, at 2 bytes per sample, or kZozGpsSampleSize per GPS sample when
    // gpsFull: 100 plain and 10 GPS samples give 200 + 20 bytes without gpsFull.
    const std::size_t loggers = ZozLoggerMeasures(run);
    for (std::size_t i = 0; i < loggers; ++i) {
        const tagZOZ_MEASURE& m = run.measures[i];
        bytes += static_cast<std::uint64_t>(m.sampleCount) *
                 ((gpsFull && m.sensorType == kZozGpsSensorType) ? kZozGpsSampleSize : 2);
    }
    return bytes;
}

std::uint64_t ZozRunFileLength(const RunData& run) {
    // Run and CC records count only from version 600 on, so older versions pass zero for them
    // whatever the run header holds.
    const bool current = run.header.version >= 600;
    return ZozExpectedFileLength(run.header.version, run.header.measureCount, run.header.lapCount,
                                 current ? run.runHeader.runCount : 0, current ? run.runHeader.ccCount : 0,
                                 run.header.sampleDataLength);
}

int ZozDeriveHeaderValues(RunData& run) {
    tagZOZ_HEADER& header = run.header;
    int changes = 0;
    // Clamped as in ZozLoggerMeasures, so header counts larger than the vectors never index past
    // them.
    const int measures = std::min<int>(std::max<int>(header.measureCount, 0), static_cast<int>(run.measures.size()));
    const int loggers = std::clamp<int>(header.loggerMeasureCount, 0, measures);
    // The math-channel count uses the raw header counts, not the clamped ones, floored at 0.
    header.mathChannelCount = static_cast<SHORT>(std::max(0, header.measureCount - header.loggerMeasureCount));

    std::uint64_t gpsSamples = 0;
    bool hasGps = false;
    for (int i = 0; i < measures; ++i)
        if (run.measures[static_cast<std::size_t>(i)].sensorType == kZozGpsSensorType) {
            hasGps = true;
            gpsSamples += run.measures[static_cast<std::size_t>(i)].sampleCount;
        }
    // GPS samples change the lengths only in version-600 files; earlier versions ignore hasGps.
    const bool gpsFile = header.version >= 600 && hasGps;

    if (header.version < 500) {
        // The flat layout's samples fill the file behind its records.
        const std::int64_t records =
            header.measureCount >= 0 && header.lapCount >= 0
                ? static_cast<std::int64_t>(ZozFlatRecordsLength(static_cast<std::uint64_t>(header.measureCount),
                                                                  static_cast<std::uint64_t>(header.lapCount)))
                : 510ll + 668ll * header.measureCount + 134ll * header.lapCount;
        // A 2000-byte file whose records take 1312 bytes holds 688 sample bytes; a fileLength
        // below the records' length gives 0, never a negative length.
        std::int64_t s = static_cast<std::int64_t>(header.fileLength) - records;
        if (s < 0) s = 0;
        if (static_cast<std::uint64_t>(s) != header.sampleDataLength) {
            header.sampleDataLength = static_cast<DWORD>(s);
            ++changes;
        }
    } else if (gpsFile) {
        // GPS samples are 32-byte records. A stored length short of them (one
        // that counts them with 2 bytes) becomes the length with them; one that
        // already holds them stays, so the value never grows with every open
        // and save.
        const std::uint64_t full = ZozSampleBytes(run, true);
        if (header.sampleDataLength < full) {
            header.sampleDataLength = static_cast<DWORD>(std::min<std::uint64_t>(full, 0xFFFFFFFFu));
            ++changes;
        }
    }

    if (loggers > 0) {
        // r sums the logger measures' rates and t the other measures' rates. A frequency code out
        // of range adds 0, and while r stays 0 neither total time nor converted length is touched,
        // so the divisions below never divide by zero.
        std::uint64_t r = 0, t = 0;
        for (int i = 0; i < measures; ++i) {
            SHORT rate = ZozSampleRate(run.measures[static_cast<std::size_t>(i)].frequencyCode);
            (i < loggers ? r : t) += static_cast<std::uint64_t>(rate);
        }
        if (r > 0) {
            // Bytes are halved to 16-bit words, divided by the summed rate and multiplied by 1000:
            // 20000 bytes at r = 100 give 10000 / 100 = 100, stored as 100000 and capped at
            // 0xFFFFFFFF.
            const double time = static_cast<double>(header.sampleDataLength) * 0.5 / static_cast<double>(r) * 1000.0;
            const DWORD total = time >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(time);
            if (total != header.totalTime) {
                header.totalTime = total;
                ++changes;
            }
            // Scales the logger data by (r + t) / r and doubles it: 20000 bytes with r = 100 and t
            // = 50 give 150 * 20000 / 100 * 2 = 60000, plus 60 bytes per GPS sample in version-600
            // files. Like the GPS length, it only ever grows.
            std::uint64_t need = ((r + t) * static_cast<std::uint64_t>(header.sampleDataLength)) / r * 2;
            if (gpsFile) need += 60 * gpsSamples;
            need = std::min<std::uint64_t>(need, 0xFFFFFFFFu);
            if (header.convertedLength < need) {
                header.convertedLength = static_cast<DWORD>(need);
                ++changes;
            }
        }
    }
    return changes;
}

bool ZozPickSpeedReference(RunData& run, bool keep) {
    const int measures = std::min<int>(std::max<int>(run.header.measureCount, 0), static_cast<int>(run.measures.size()));
    auto isSpeed = [&run](int i) {
        const tagZOZ_MEASURE& m = run.measures[static_cast<std::size_t>(i)];
        return IsSpeedType(m.sensorType) || m.kind == 3;
    };
    const int current = run.header.speedReference;
    // With keep, a current reference that is in range and still a speed measure stays; otherwise
    // the first speed measure wins, and -1 remains when there is none.
    if (keep && current >= 0 && current < measures && isSpeed(current)) return true;
    run.header.speedReference = -1;
    for (int i = 0; i < measures; ++i)
        if (isSpeed(i)) {
            run.header.speedReference = static_cast<SHORT>(i);
            return true;
        }
    return false;
}

void ZozRemoveMathChannels(RunData& run) {
    // Without math channels the converted length is just the logger sample bytes doubled: 20000
    // bytes give 40000.
    const std::uint64_t converted = 2ull * run.header.sampleDataLength;
    run.header.convertedLength = static_cast<DWORD>(std::min<std::uint64_t>(converted, 0xFFFFFFFFu));
    // The count must drop before ZozPickSpeedReference and ZozRunFileLength, because both read
    // header.measureCount.
    run.header.measureCount = std::max<SHORT>(run.header.loggerMeasureCount, 0);
    run.header.mathChannelCount = 0;
    const std::size_t measures = static_cast<std::size_t>(run.header.measureCount);
    if (run.measures.size() > measures) {
        run.measures.resize(measures);
        run.measureExts.resize(measures);
    }
    // A reference at or past the logger count pointed at a removed math channel, so a new one is
    // picked without keep.
    if (run.header.speedReference >= run.header.loggerMeasureCount) ZozPickSpeedReference(run, false);
    run.header.fileLength = static_cast<DWORD>(ZozRunFileLength(run));
}

const WORD* ZozRawWordsOf(const RunData& run, int measure) {
    // Null for an index outside rawOffsets or when no samples were read.
    if (measure < 0 || static_cast<std::size_t>(measure) >= run.rawOffsets.size() || run.rawSamples.empty())
        return nullptr;
    return run.rawSamples.data() + run.rawOffsets[static_cast<std::size_t>(measure)];
}

void ZozSetRawOffsets(RunData& run) {
    std::size_t offset = 0;
    // Fills only the entries rawOffsets already has, so the caller must size it first. Offsets add
    // up word counts: 100 plain samples, then a GPS measure of 10 samples, give offsets 0 and 100,
    // and a third measure starts at 260.
    for (std::size_t i = 0; i < run.measures.size() && i < run.rawOffsets.size(); ++i) {
        run.rawOffsets[i] = offset;
        const tagZOZ_MEASURE& m = run.measures[i];
        offset += static_cast<std::size_t>(m.sampleCount) * (m.sensorType == kZozGpsSensorType ? 16 : 1);
    }
}

void ZozPutFileName(RunData& run, const std::string& path) {
    platform::PathParts parts = platform::SplitPath(path);
    const std::string utf8 = parts.fname + parts.ext;
    // Bytes that already name this file in either code page stay as they are,
    // so a file from a program in another language keeps its header.
    const auto& field = run.header.fileName;
    // The held name runs to the first zero byte, or the whole field when it has none.
    const std::size_t held = std::find(field.begin(), field.end(), 0) - field.begin();
    const std::string_view heldBytes(reinterpret_cast<const char*>(field.data()), held);
    for (platform::CodePage codePage : {platform::CodePage::kWestern, platform::CodePage::kJapanese})
        if (platform::CodePageToUtf8(heldBytes, codePage) == utf8) return;
    // Converted into the run's own code page and cut to the field's size.
    const std::string name = platform::Utf8ToCodePage(utf8, run.codePage, run.header.fileName.size());
    // Zeroed first so that no bytes of a longer earlier name stay behind the new one.
    run.header.fileName.fill(0);
    std::memcpy(run.header.fileName.data(), name.data(), name.size());
}

} // namespace trelvo
