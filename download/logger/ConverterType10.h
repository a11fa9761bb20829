#pragma once
// The converter of the loggers with a run table, a lap ring and a word stream
// (models 101 and 111). Their run-file sizing allows no records at all, so
// the converter reads the run and lap tables and refuses every image that
// holds a run: such a logger's runs cannot be carried by its run file.
#include <cstdint>
#include <vector>

#include "download/foundations/TestsDbRows.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"

namespace scarvon {

class CQirGestioneDatiZOZ;

class CQirConverterType10 : public CQirGestioneIMD {
public:
    static constexpr std::size_t kRunEntries = 192;
    static constexpr std::size_t kLapEntries = 1024;
    static constexpr DWORD kRunTableAddress = 0x4000;
    static constexpr DWORD kLapTableAddress = 0x10000;

    // Reads the configuration block, the run table and the lap table of the
    // attached image; 1, or the image's result.
    int ReadTables();

    BYTE m_config[72] = {};
    ImageBuffer m_runTable; // 192 x 128
    ImageBuffer m_lapTable; // 1024 x 64
};

class CQirConverterType10State {
public:
    // 1 with the runs and laps filled; kConvertOverCapacity when the image
    // holds more runs or laps than the run file may carry.
    int Convert(CFile* image, tagINFO_PROVA info, CQirGestioneDatiZOZ& zoz);

    int GetRunCount() const { return m_runs; }
    int GetLapCount() const { return m_laps; }

private:
    tagINFO_PROVA m_info;
    CQirConverterType10 m_reader;
    int m_runs = 0, m_laps = 0;
};

} // namespace scarvon
