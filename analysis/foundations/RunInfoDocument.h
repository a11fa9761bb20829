#pragma once
// What the run-information setters need of the document: its loaded runs.
// The document implements this; the setters write the run records of a
// loaded run through it and mark the run changed so it is saved on unload.
#include <cstddef>
#include <span>
#include <string>

namespace trelvo {

// Size of one run record of a run file, and the offsets of the fields the
// run-information setters write (little-endian).
inline constexpr std::size_t kRunRecordSize = 4096;
namespace run_record {
inline constexpr std::size_t kRunId = 0;        // i16
inline constexpr std::size_t kDriveTeeth = 2;   // i32
inline constexpr std::size_t kDrivenTeeth = 6;  // i32
inline constexpr std::size_t kWheelCirc = 10;   // f32, millimetres
inline constexpr std::size_t kWheelPulses = 14; // u8
inline constexpr std::size_t kRunName = 64;     // char[40], zero-terminated
inline constexpr std::size_t kRunNameSize = 40;
inline constexpr std::size_t kRunType = 506;           // u8
inline constexpr std::size_t kDateTime = 557;          // i64, seconds since 1970 UTC
inline constexpr std::size_t kSkyType = 606;           // u8
inline constexpr std::size_t kWindSpeed = 607;         // f32
inline constexpr std::size_t kWindDirection = 611;     // i16
inline constexpr std::size_t kTempAir = 621;           // f32
inline constexpr std::size_t kHumidity = 625;          // f32
inline constexpr std::size_t kPressure = 629;          // f32
inline constexpr std::size_t kCorrectedAir = 633;      // f32
inline constexpr std::size_t kCorrectedAltitude = 637; // f32
inline constexpr std::size_t kAirDensityRatio = 641;   // f32
inline constexpr std::size_t kDewPoint = 645;          // f32
} // namespace run_record

class IRunInfoDocument {
public:
    virtual ~IRunInfoDocument() = default;
    // True when slot (0 to 3) holds a loaded run.
    virtual bool HasRun(int slot) = 0;
    // The run file's name as kept in its main header, and the folder that
    // holds it (with its trailing separator).
    virtual std::string GetRunFileName(int slot) = 0;
    virtual std::string GetRunFolder(int slot) = 0;
    // Number of run records of the slot's run.
    virtual int GetRunRecordCount(int slot) = 0;
    // The bytes of run record runIndex (kRunRecordSize of them), or an empty
    // span when there is no such record.
    virtual std::span<unsigned char> GetRunRecord(int slot, int runIndex) = 0;
    // Marks the slot's run as changed, so it is written back when unloaded.
    virtual void SetRunChanged(int slot) = 0;
};

} // namespace trelvo
