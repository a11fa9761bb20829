// Import of the text exports of other data-acquisition tools into a new
// version-600 run file. The first line chooses the reader: a data set of
// channel blocks ("PiToolboxASCIIDataSet", each block behind "{ChannelBlock}"
// with its own time column), a comma-separated export ("MoTeC": header lines,
// then the "Time" line of names, a line of units and the rows), or any other
// table (names, optionally units, rows; tab, semicolon or comma separated).
// Each channel becomes a logger measure of sensor type 70 (raw * P0) whose
// scale keeps the channel's largest value within the 16-bit samples.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "suite/runfile/RunDataRules.h"
#include "suite/runfile/SampleRates.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace trelvo {

namespace {

// The size is checked after the whole file has been read. The same cap applies to every format.
constexpr std::uint64_t kMaxImportBytes = 64ull << 20; // a text export larger than this is refused
// This caps both the table columns and the channel blocks.
constexpr std::size_t kMaxImportChannels = 1000;
constexpr SHORT kImportSensorType = 70;
// Scaling maps each channel's largest magnitude to this word, below the ±32767 clamp.
constexpr double kImportLargestWord = 32000.0;

using ImportedChannel = tagIMPORTED_CHANNEL;
using Z = CQirGestioneTestZOZ;

// The readers throw this with an error code. ImportTextFile and BuildImportedRun catch it and
// store the code in *error.
struct ImportFailure {
    LONG code;
};

std::string_view Trim(std::string_view s) {
    // Spaces, tabs, carriage returns and double quotes are stripped from both ends. Quoted cells
    // and CRLF line ends therefore compare as bare text; quotes inside a cell stay.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '"'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '"'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    // The lines are views into the text and stay valid only while its byte buffer lives. A final
    // newline adds no empty line, but "a\n\nb" gives "a", "", "b".
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::vector<std::string_view> SplitCells(std::string_view line, char separator) {
    // There is always at least one cell. A trailing separator gives a trailing empty cell: "1;2;"
    // gives "1", "2", "".
    std::vector<std::string_view> cells;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = line.find(separator, at);
        cells.push_back(
            Trim(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at)));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return cells;
}

bool IsBlank(std::string_view line) {
    return Trim(line).empty();
}

bool ParseNumber(std::string_view cell, double* value) {
    cell = Trim(cell);
    // from_chars does not accept a leading '+', so it is removed. The whole cell must be consumed
    // and the value finite, so "1.5x", "1,5", "nan" and "inf" all fail.
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    if (cell.empty()) return false;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), *value);
    return ec == std::errc() && end == cell.data() + cell.size() && std::isfinite(*value);
}

bool AnyNumber(const std::vector<std::string_view>& cells) {
    // A line with no parsable cell is read as a units line, not a data row.
    double v = 0;
    return std::any_of(cells.begin(), cells.end(), [&v](std::string_view c) { return ParseNumber(c, &v); });
}

bool IsTimeName(std::string_view name) {
    // The match ignores case. "Time", "TIME [s]" and "time[s]" match; "Timestamp" and "Lap Time"
    // do not.
    std::string lower(Trim(name));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "time" || lower.rfind("time ", 0) == 0 || lower.rfind("time[", 0) == 0;
}

// "Name [unit]" or "Name (unit)" into its two parts.
void SplitNameAndUnit(std::string_view text, ImportedChannel& channel) {
    // The last opening bracket is used, and the text must end with the matching closing one;
    // square brackets are tried before round ones. Example: "Speed [km/h]" gives "Speed" and
    // "km/h". Without brackets the unit is left as it was.
    text = Trim(text);
    for (auto [open, close] : {std::pair{'[', ']'}, {'(', ')'}}) {
        const std::size_t a = text.rfind(open);
        if (a != std::string_view::npos && !text.empty() && text.back() == close) {
            channel.name = std::string(Trim(text.substr(0, a)));
            channel.unit = std::string(Trim(text.substr(a + 1, text.size() - a - 2)));
            return;
        }
    }
    channel.name = std::string(text);
}

// The frequency code whose rate the time step gives (within 1 %).
SHORT FrequencyCodeOfStep(double stepSeconds) {
    // The negated test also refuses NaN. The first code whose positive rate lies within 1% of
    // 1/step wins. Example: a step of 0.0101 s gives 99.0 per second, which matches a code of rate
    // 100.
    if (!(stepSeconds > 0.0)) throw ImportFailure{Z::kImportFrequency};
    const double rate = 1.0 / stepSeconds;
    for (SHORT code = 0; code <= kLastZozFrequencyCode; ++code) {
        const SHORT r = ZozSampleRate(code);
        if (r > 0 && std::fabs(rate - r) <= 0.01 * r) return code;
    }
    throw ImportFailure{Z::kImportFrequency};
}

// Rows of numbers below a header: the time column t and the channels' columns.
void ReadRows(const std::vector<std::string_view>& lines, std::size_t from, char separator,
              std::size_t timeColumn, std::vector<std::size_t> columns,
              std::vector<ImportedChannel*> channels, std::vector<double>& times) {
    // Blank lines are skipped. A row lacking a number in the time column or in any channel column
    // fails the whole import. The channel pointers and columns go in parallel.
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (IsBlank(lines[i])) continue;
        const std::vector<std::string_view> cells = SplitCells(lines[i], separator);
        double t = 0;
        if (timeColumn >= cells.size() || !ParseNumber(cells[timeColumn], &t))
            throw ImportFailure{Z::kImportGenericError};
        if (!times.empty() && !(t > times.back())) throw ImportFailure{Z::kImportFrequency}; // time must grow
        times.push_back(t);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            double v = 0;
            if (columns[k] >= cells.size() || !ParseNumber(cells[columns[k]], &v))
                throw ImportFailure{Z::kImportGenericError};
            channels[k]->values.push_back(v);
        }
    }
    // At least two times are needed because the callers read times[1] - times[0].
    if (times.size() < 2) throw ImportFailure{Z::kImportTooFewSamples};
}

// A table: a line of names (one of them the time), perhaps a line of units, rows.
void ReadTable(const std::vector<std::string_view>& lines, std::size_t namesAt, char separator,
               std::vector<ImportedChannel>& channels) {
    // The first time-named column is the time; the other columns become channels in their order. A
    // missing time column is reported before too few columns; a lone "Time" column gives
    // kImportTooFewMeasures.
    const std::vector<std::string_view> names = SplitCells(lines[namesAt], separator);
    if (names.size() > kMaxImportChannels) throw ImportFailure{Z::kImportGenericError};
    std::size_t timeColumn = names.size();
    for (std::size_t c = 0; c < names.size(); ++c)
        if (IsTimeName(names[c])) {
            timeColumn = c;
            break;
        }
    if (timeColumn == names.size()) throw ImportFailure{Z::kImportNoReference};
    if (names.size() < 2) throw ImportFailure{Z::kImportTooFewMeasures};
    std::size_t rowsAt = namesAt + 1;
    while (rowsAt < lines.size() && IsBlank(lines[rowsAt]))
        ++rowsAt;
    std::vector<std::string_view> units;
    // A line without any number under the names holds their units.
    if (rowsAt < lines.size() && !AnyNumber(SplitCells(lines[rowsAt], separator)))
        units = SplitCells(lines[rowsAt++], separator);
    std::vector<std::size_t> columns;
    channels.clear();
    channels.reserve(names.size());
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (c == timeColumn) continue;
        ImportedChannel channel;
        SplitNameAndUnit(names[c], channel);
        // A non-empty unit from the units line overrides one taken from the name's brackets.
        if (c < units.size() && !units[c].empty()) channel.unit = std::string(units[c]);
        channels.push_back(channel);
        columns.push_back(c);
    }
    // The pointers are taken only after every push_back, so no later growth of the vector can move
    // the channels.
    std::vector<ImportedChannel*> targets;
    for (ImportedChannel& c : channels)
        targets.push_back(&c);
    std::vector<double> times;
    ReadRows(lines, rowsAt, separator, timeColumn, columns, targets, times);
    // Only the first step sets the rate, and every channel shares it.
    const SHORT code = FrequencyCodeOfStep(times[1] - times[0]);
    for (ImportedChannel& c : channels)
        c.frequencyCode = code;
}

void ReadChannelBlocks(const std::vector<std::string_view>& lines, std::vector<ImportedChannel>& channels) {
    std::vector<std::size_t> blocks;
    // The search starts after the first line, which holds the format marker. The end of the text
    // is appended as the last bound, so each block ends at the next marker.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (Trim(lines[i]) == "{ChannelBlock}") blocks.push_back(i);
    if (blocks.empty()) throw ImportFailure{Z::kImportTooFewMeasures};
    if (blocks.size() > kMaxImportChannels) throw ImportFailure{Z::kImportGenericError};
    blocks.push_back(lines.size());
    for (std::size_t b = 0; b + 1 < blocks.size(); ++b) {
        std::size_t at = blocks[b] + 1;
        while (at < blocks[b + 1] && IsBlank(lines[at]))
            ++at;
        if (at >= blocks[b + 1]) throw ImportFailure{Z::kImportTooFewSamples};
        // Each block's first non-blank line is tab-separated: the time name, the channel name with
        // optional brackets, and an optional unit.
        const std::vector<std::string_view> header = SplitCells(lines[at], '\t');
        if (header.size() < 2) throw ImportFailure{Z::kImportTooFewMeasures};
        if (!IsTimeName(header[0])) throw ImportFailure{Z::kImportNoReference};
        ImportedChannel channel;
        SplitNameAndUnit(header[1], channel);
        if (header.size() > 2 && !header[2].empty()) channel.unit = std::string(header[2]);
        // The rows are copied out so ReadRows stops at the block's end. Each block reads time in
        // column 0 and its value in column 1, at its own rate.
        const std::vector<std::string_view> rows(lines.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                                 lines.begin() + static_cast<std::ptrdiff_t>(blocks[b + 1]));
        std::vector<double> times;
        ReadRows(rows, 0, '\t', 0, {1}, {&channel}, times);
        channel.frequencyCode = FrequencyCodeOfStep(times[1] - times[0]);
        channels.push_back(std::move(channel));
    }
}

void ReadCommaExport(const std::vector<std::string_view>& lines, std::vector<ImportedChannel>& channels) {
    // Header lines are passed over until the first line whose first comma cell names the time.
    // From that line the text is read as a comma table.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string_view> cells = SplitCells(lines[i], ',');
        if (!cells.empty() && IsTimeName(cells[0])) return ReadTable(lines, i, ',', channels);
    }
    throw ImportFailure{Z::kImportNoReference};
}

} // namespace

BOOL CQirGestioneTestZOZ::ImportTextFile(const std::string& textPath, const std::string& runPath,
                                         const BYTE* settings, LONG* error) {
    // error is optional; a local scratch value stands in. settings is required because it is
    // passed on to OpenRunFile.
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    if (!settings) {
        *error = kBadParam;
        return FALSE;
    }
    std::vector<ImportedChannel> channels;
    try {
        // An existing file at runPath is never overwritten.
        if (platform::PathIsFile(runPath)) throw ImportFailure{kImportGenericError}; // never over a file
        std::vector<unsigned char> bytes;
        if (!platform::ReadWholeFile(textPath, bytes)) throw ImportFailure{kImportOpeningError};
        if (bytes.size() > kMaxImportBytes) throw ImportFailure{kImportGenericError};
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::vector<std::string_view> lines = SplitLines(text);
        // Blank lines at both ends are dropped, so lines[0] is the first real line for both format
        // detection and ReadTable's line of names.
        while (!lines.empty() && IsBlank(lines.back()))
            lines.pop_back();
        std::size_t first = 0;
        while (first < lines.size() && IsBlank(lines[first]))
            ++first;
        if (first == lines.size()) throw ImportFailure{kImportEmptyFile};
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
        if (lines[0].find("PiToolboxASCIIDataSet") != std::string_view::npos) {
            ReadChannelBlocks(lines, channels);
        } else if (lines[0].find("MoTeC") != std::string_view::npos) {
            ReadCommaExport(lines, channels);
        } else {
            // A tab wins over a semicolon, and a semicolon over a comma. Example: "Time;Speed,kmh"
            // is split on ';'.
            const char separator = lines[0].find('\t') != std::string_view::npos  ? '\t'
                                   : lines[0].find(';') != std::string_view::npos ? ';'
                                                                                  : ',';
            ReadTable(lines, 0, separator, channels);
        }
    } catch (const ImportFailure& failure) {
        *error = failure.code;
        return FALSE;
    } catch (const std::exception&) {
        *error = kImportGenericError;
        return FALSE;
    }
    // BuildImportedRun sets its own error code. The written file is then opened again, so the
    // loaded state comes from the file itself.
    if (!BuildImportedRun(channels, runPath, textPath, error)) return FALSE;
    return OpenRunFile(runPath, TRUE, FALSE, FALSE, error, settings);
}

BOOL CQirGestioneTestZOZ::BuildImportedRun(const std::vector<tagIMPORTED_CHANNEL>& channels,
                                           const std::string& runPath, const std::string& textPath,
                                           LONG* error) {
    // The channels become logger measures in their order, with raw samples stored back to back as
    // SetMeasureDataPointers lays them out. One run and one lap cover the whole import. Any
    // failure frees the run data.
    try {
        ResetForOpen();
        const std::size_t n = channels.size();
        std::uint64_t totalTime = 0;
        // The run lasts as long as its longest channel, samples times the period. Example: 500
        // samples with a period of 10 give 5000, which must fit a DWORD.
        for (const tagIMPORTED_CHANNEL& c : channels)
            totalTime = std::max<std::uint64_t>(
                totalTime, c.values.size() * static_cast<std::uint64_t>(ZozSamplePeriodMs(c.frequencyCode)));
        if (n == 0 || totalTime == 0 || totalTime > 0xFFFFFFFFu) throw ImportFailure{kImportGenericError};

        m_run.header.signature = kZozSignature;
        m_run.header.version = 600;
        m_run.header.measureCount = static_cast<SHORT>(n);
        m_run.header.loggerMeasureCount = static_cast<SHORT>(n);
        m_run.header.lapCount = 1;
        m_run.header.totalTime = static_cast<DWORD>(totalTime);
        m_run.header.speedReference = -1;
        SetZozText(m_run.header.dateText,
                   platform::FormatLocalTime(platform::Clock().NowSeconds(), "%d-%m-%y %H:%M:%S"), m_run.codePage);
        m_run.runHeader.runCount = 1;
        m_run.runHeader.previousVersion = 600;
        platform::PathParts source = platform::SplitPath(textPath);
        // The file's title, as much of it as the field holds in the run's code
        // page (39 bytes), cut at a whole character.
        SetZozText(m_run.testInfo.testName, source.fname, m_run.codePage);

        m_run.measures.assign(n, tagZOZ_MEASURE());
        m_run.measureExts.assign(n, tagZOZ_MEASURE_EXT());
        m_timing.assign(n, tagMEASURE_TIMING());
        std::uint64_t words = 0;
        for (const tagIMPORTED_CHANNEL& c : channels)
            words += c.values.size();
        m_run.rawSamples.assign(static_cast<std::size_t>(words) + kZozBufferSlack, 0);
        std::size_t at = 0;
        std::uint64_t rateSum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const tagIMPORTED_CHANNEL& c = channels[i];
            tagZOZ_MEASURE& m = m_run.measures[i];
            SetZozText(m.name, c.name.empty() ? platform::Format("ch_%d", static_cast<int>(i)) : c.name,
                       m_run.codePage);
            SetZozText(m.unit, c.unit, m_run.codePage);
            m.sensorType = kImportSensorType;
            m.kind = 1;
            m.value38 = 1;
            m.frequencyCode = c.frequencyCode;
            m.sampleCount = static_cast<DWORD>(c.values.size());
            m.gain = 1.0f;
            m.offset = 0.0f;
            double largest = 0.0;
            for (double v : c.values)
                largest = std::max(largest, std::fabs(v));
            // A channel of all zeros keeps scale 1. Example: largest 250.0 gives scale 0.0078125,
            // so 250 becomes 32000 and -125 becomes -16000.
            const float scale = largest > 0.0 ? static_cast<float>(largest / kImportLargestWord) : 1.0f;
            m.params = {scale, 0.0f, 0.0f, 0.0f, 0.0f};
            for (double v : c.values) {
                // Values are clamped to ±32767 and stored as two's-complement 16-bit words.
                const long word = std::clamp(std::lround(v / scale), -32767L, 32767L);
                m_run.rawSamples[at++] = static_cast<WORD>(static_cast<std::int16_t>(word));
            }
            // A speed channel (its unit km/h or mph) can give the distance.
            std::string unit = c.unit;
            std::transform(unit.begin(), unit.end(), unit.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            if (unit == "km/h" || unit == "kmh" || unit == "mph") {
                m.kind = 3;
                // The first channel with a speed unit becomes the speed reference. If there is
                // none, the reference stays -1.
                if (m_run.header.speedReference < 0) m_run.header.speedReference = static_cast<SHORT>(i);
            }
            // Negative rates count as 0. Example: channels at 100 and 10 over 5000 give 5000 * 110
            // / 1000 = 550 for the lap's sampleCount.
            rateSum += static_cast<std::uint64_t>(std::max<SHORT>(ZozSampleRate(c.frequencyCode), 0));
        }
        // The length comes from the measures just filled. Doubling it lets the converted buffer
        // hold one 4-byte float per 2-byte word.
        m_run.header.sampleDataLength = static_cast<DWORD>(ComputeSampleBytes(true));
        m_run.header.convertedLength = 2 * m_run.header.sampleDataLength;

        // The single lap is enabled and selected, and its run id 1 matches the only run record.
        tagZOZ_LAP lap;
        lap.duration = static_cast<DWORD>(totalTime);
        lap.lapTime = lap.duration;
        lap.number = 1;
        lap.kind = 1;
        lap.runId = 1;
        lap.enabled = 1;
        lap.selected = 1;
        lap.sampleCount =
            static_cast<DWORD>(std::min<std::uint64_t>(totalTime * rateSum / 1000, 0xFFFFFFFFu));
        m_run.laps.assign(1, lap);
        m_run.lapExts.assign(1, tagZOZ_LAP_EXT());
        m_run.runs.resize(1);
        SetRunDefaults(m_run.runs[0]);
        m_run.runs[0].runId = 1;
        m_runSummaries.assign(1, tagRUN_SUMMARY());
        ZozPutFileName(m_run, runPath);
        // The length is computed only once the header, measures, lap and run are set. FindBestLap
        // then fills the best and fastest fields before writing.
        m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
        m_openedPath = runPath;
        FindBestLap();
        LONG writeError = kAllOk;
        // The run is written as version 600 in the block layout; a failed write is reported as a
        // generic import error.
        if (!WriteChecked(runPath, ZozLayout::kBlocks, 600, &writeError)) throw ImportFailure{kImportGenericError};
        return TRUE;
    } catch (const ImportFailure& failure) {
        *error = failure.code;
    } catch (const std::exception&) {
        *error = kImportGenericError;
    }
    FreeRunData();
    return FALSE;
}

BOOL CQirGestioneTestZOZ::ImportOtherFormat(const std::string&, const std::string&, const BYTE*,
                                            LONG* error) {
    // No reader exists for this format: the caller learns of the failure from
    // the result; there is no run-file error behind it.
    if (error) *error = kAllOk;
    // Every argument is ignored, and the result is always FALSE.
    return FALSE;
}

} // namespace trelvo
