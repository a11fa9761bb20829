#pragma once
// Import of an older logger's memory image: decodes the image into a
// version-500 run file whose sample area holds the decoded samples of every
// recorded channel, followed by a copy of the image. In memory (ImportImage,
// what the run-file reader uses) or between the files "ANALYSIS.DAA" and
// "ANALYSIS.DRA" of a folder the caller chooses (Import).
// The importer also owns the error codes above 1000 and their texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <vector>

#include "suite/runfile/RunFileRecords.h"
#include "platform/WinTypes.h"

namespace trelvo {

// Gives the second sensor code of a sensor type from the configuration database.
class IZuv3SensorLookup {
public:
    virtual ~IZuv3SensorLookup() = default;
    // TRUE with the code when the sensor type has a row.
    virtual BOOL LookupSecondSensorCode(SHORT sensorType, SHORT* secondCode) = 0;
};

class CQirGestioneZUV3 {
public:
    enum ErrorCode : LONG {
        kOk = 0,
        kNoChannels = 1001,
        kNoMemory = 1002,
        kErrorOpening = 1003,
        kGeneric = 1004,
    };

    static constexpr const char* kImageName = "ANALYSIS.DAA";
    static constexpr const char* kOutputName = "ANALYSIS.DRA";
    static constexpr std::size_t kPageSize = 65536;
    static constexpr std::size_t kMaxPages = 512;
    static constexpr int kMaxLaps = 1024;
    static constexpr int kMaxFailedBlocks = 2000;
    static constexpr int kMaxLapFailedBlocks = 32000;

    CQirGestioneZUV3();
    ~CQirGestioneZUV3();
    CQirGestioneZUV3(const CQirGestioneZUV3&) = delete;
    CQirGestioneZUV3& operator=(const CQirGestioneZUV3&) = delete;

    // Decodes folder/ANALYSIS.DAA into folder/ANALYSIS.DRA. family: the layout
    // family the run file names (its main-header byte 120). sensors may be null
    // (no configuration database: second sensor codes stay 0).
    // 1 when ANALYSIS.DRA was written; 0 with *error set otherwise.
    BOOL Import(const std::string& folder, IZuv3SensorLookup* sensors, int family, LONG* error);
    // The same decoding in memory: the image's size bytes into output (the
    // bytes ANALYSIS.DRA would hold). 1 when decoded; 0 with *error set.
    BOOL ImportImage(const BYTE* image, std::size_t size, IZuv3SensorLookup* sensors, int family,
                     std::vector<BYTE>& output, LONG* error);

    // English text, language key and table of an import error code; a code
    // not in the table gets the texts of 1004.
    static void GetErrorText(LONG code, std::string& text, std::string& key, std::string& table);

    // The layout family of a logger model code.
    static int FamilyOfModel(std::int64_t modelCode);

    // After a successful import: where the samples of ANALYSIS.DRA start, and
    // what the decoder found.
    std::uint64_t GetSampleOffset() const { return m_sampleOffset; }
    const std::vector<int>& GetFailedBlocks() const { return m_failedBlocks; }

private:
    struct Decoder;
    struct Channel {
        int number = 0; // 0..23 standard, 32..95 extra
        BYTE kind = 0;
        BYTE keptValue = 0;
        BYTE frequencyCode = 0;
        std::size_t descriptorOffset = 0;
        DWORD samples = 0;
    };
    struct Lap {
        tagZOZ_LAP record;
        bool ended = false;
    };

    BOOL Decode(std::span<const BYTE> image, int family, LONG* error, std::vector<BYTE>& output,
                IZuv3SensorLookup* sensors);

    std::uint64_t m_sampleOffset = 0;
    std::vector<int> m_failedBlocks;
};

} // namespace trelvo
