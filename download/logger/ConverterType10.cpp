#include "download/logger/ConverterType10.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "download/logger/QirGestioneDatiZOZ.h"
#include "platform/ByteOrder.h"

namespace scarvon {

namespace le = platform::le;

int CQirConverterType10::ReadTables() {
    const int info = ReadLoggerInfo();
    if (info != 1) return info;
    CFile* file = GetFile();
    ImageBuffer area;
    if (ReadImageArea(*file, kImageMemoryOffset, sizeof m_config, area) < 0) return 0;
    std::memcpy(m_config, area.data(), sizeof m_config);
    if (ReadImageArea(*file, kImageMemoryOffset + kRunTableAddress, kRunEntries * 128, m_runTable) < 0) return 0;
    if (ReadImageArea(*file, kImageMemoryOffset + kLapTableAddress, kLapEntries * 64, m_lapTable) < 0) return 0;
    return 1;
}

int CQirConverterType10State::Convert(CFile* image, tagINFO_PROVA info, CQirGestioneDatiZOZ& zoz) {
    m_info = std::move(info);
    m_reader.AttachFile(image);
    if (m_reader.ReadTables() != 1) return 0;

    // Runs by number (the first record of a number stays) and their lap
    // entries by index, as the logger's tables give them.
    std::map<int, const BYTE*> runs;
    std::map<int, const BYTE*> laps;
    for (std::size_t r = 0; r < CQirConverterType10::kRunEntries; ++r) {
        const BYTE* run = m_reader.m_runTable.data() + 128 * r;
        const int number = le::U16(run, 0);
        if (number == 0) continue;
        runs.emplace(number, run);
        const std::size_t firstLap = le::U16(run, 2), lastLap = le::U16(run, 4);
        for (std::size_t i = firstLap; i <= lastLap && i < CQirConverterType10::kLapEntries; ++i) {
            const BYTE* lap = m_reader.m_lapTable.data() + 64 * i;
            if (le::U16(lap, 0) != 0) laps.emplace(static_cast<int>(i), lap);
        }
    }
    m_runs = static_cast<int>(runs.size());
    m_laps = static_cast<int>(laps.size());
    if (m_runs > zoz.m_capRuns || m_laps > zoz.m_capLaps) return kConvertOverCapacity;

    zoz.m_nMeasures = 0;
    zoz.m_nLaps = m_laps;
    zoz.m_nRuns = m_runs;
    zoz.m_nCc = 0;
    zoz.m_nWords = 0;
    DWORD total = 0;
    int i = 0;
    for (const auto& [index, e] : laps) {
        trelvo::tagZOZ_LAP& lap = zoz.laps[static_cast<std::size_t>(i++)];
        lap = trelvo::tagZOZ_LAP{};
        lap.number = static_cast<SHORT>(le::U16(e, 2));
        lap.runId = static_cast<SHORT>(le::U16(e, 0));
        lap.lapTime = le::U32(e, 4) * 10;
        lap.enabled = 1;
        total += lap.lapTime;
    }
    i = 0;
    for (const auto& [number, r] : runs) {
        trelvo::tagZOZ_RUN& run = zoz.runs[static_cast<std::size_t>(i++)];
        run = trelvo::tagZOZ_RUN{};
        run.runId = static_cast<SHORT>(number);
        run.driveGear = le::U16(r, 104);
        run.drivenGear = le::U16(r, 102);
        run.wheelCircumference = le::U16(r, 99);
        run.wheelPulses = r[101];
        run.dateTime = DecodeBcdDate(r[12], r[13], r[14], r[16], r[17]);
    }
    ZozCommonFill f;
    f.info = &m_info;
    f.logger = &m_reader.GetLoggerInfo();
    f.config = m_reader.m_config;
    f.sourceKind = 15;
    f.nameBytes = 35;
    f.totalTimeMs = total;
    f.byte133 = m_reader.m_config[16];
    FillCommonBlocks(zoz, f);
    return 1;
}

} // namespace scarvon
