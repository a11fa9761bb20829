#pragma once
// A logger that answers the command protocol from a memory (tools/imagegen):
// descriptors of its protocol generation, identification, the status block,
// chunked memory reads, block and area reads, the memory header, configuration
// blocks, data pages and erasing; memory writes (command 12 announcing the
// length, a bulk write on the OUT pipe, then a type-13 sub-command storing the
// block at e * 256), the slave check 14/60, the memory-type probe 14/33 and the
// firmware commands, which it logs. Fault switches make it fail the way real
// loggers and cables do.
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/usb/SimulatedUsbBus.h"
#include "tools/imagegen/LoggerMemory.h"

namespace simlogger {

// Each switch names the transfer it hits: -1 never, 0 every one, n the n-th
// (counted from 1 since the logger was made or Reset).
struct FaultSwitches {
    int failCommand = -1; // the vendor command stalls
    int slowCommand = -1; // the vendor command takes slowCommandMs before it completes
    std::uint32_t slowCommandMs = 5000;
    int failRead = -1;            // the bulk read stalls
    int shortRead = -1;           // the bulk read delivers half of what was asked
    int emptyRead = -1;           // the bulk read completes with no data
    int failWrite = -1;           // the bulk write stalls
    int unplugAfterCommands = -1; // the logger is unplugged once it has served this many commands
    bool busy = false;            // another program holds the logger
};

class SimulatedLogger : public platform::ISimulatedUsbDevice {
public:
    explicit SimulatedLogger(imagegen::LoggerMemory memory, std::uint16_t vendorId = 0x11CC,
                             std::uint16_t productId = 0x0101);

    // platform::ISimulatedUsbDevice
    std::uint16_t VendorId() const override { return m_vendorId; }
    std::uint16_t ProductId() const override { return m_productId; }
    bool IsPresent() const override;
    bool IsHeldByAnotherProgram() const override;
    std::vector<std::uint8_t> Descriptors() override;
    platform::UsbResult ControlOut(const std::uint8_t setup[8], const std::uint8_t* data,
                                   std::uint32_t length, std::uint32_t* transferred,
                                   std::uint32_t timeoutMs) override;
    platform::UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                               std::uint32_t* transferred, std::uint32_t timeoutMs) override;
    platform::UsbResult BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t length,
                                std::uint32_t* transferred, std::uint32_t timeoutMs) override;

    // The answers of the slave check (14/60) and the memory-type probe (14/33);
    // they are delivered as set, whatever their length.
    void SetSlaveAnswer(std::vector<std::uint8_t> answer);
    void SetMemoryTypeAnswer(std::vector<std::uint8_t> answer);
    // The last commands served (at most 64), as type and sub-command.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> CommandLog() const;
    int WriteCount() const;
    // The memory bytes at a 24-bit address, as a chunk read sees them.
    std::vector<std::uint8_t> ReadMemory(std::uint32_t address, std::size_t length) const;

    FaultSwitches& Faults() { return m_faults; }
    // The link's speed for the data the logger sends: bulk reads take their
    // length / bytesPerSecond (0: no limit). With realTime they take it on the
    // steady clock (a link that keeps about 5 ms of data queued, so a late
    // wake-up or a short pause of the host costs no throughput); otherwise
    // they advance the platform clock by it.
    // Full-speed USB moves about 1.2 MB/s, high-speed about 35 MB/s.
    void SetLinkRate(std::uint64_t bytesPerSecond, bool realTime = true);
    std::uint64_t LinkRate() const;
    static constexpr std::uint64_t kFullSpeedRate = 1200000;
    static constexpr std::uint64_t kHighSpeedRate = 35000000;
    void Plug(bool present);
    int CommandCount() const;
    int ReadCount() const;
    int EraseCount() const;
    // Clears the counters and any half-done exchange.
    void Reset();
    const imagegen::LoggerMemory& Memory() const { return m_memory; }

private:
    enum class Source { None, Identification, Status, MemoryHeader, Chunk, DataBlock, ConfigBlock, Slave, MemoryType };
    enum class Area { None, Sample, Record, Names };

    void HandleType14(const std::uint8_t* d, std::uint32_t index);
    void HandleType13(const std::uint8_t* d);
    void Prepare(std::uint32_t addressWord, std::uint32_t length);
    void Erase();
    const std::vector<std::uint8_t>& AreaBytes() const;
    std::uint8_t Pipe() const { return m_memory.generation == 0 ? 0x81 : 0x82; }
    static bool Hits(int switchValue, int count) {
        return switchValue == 0 || (switchValue > 0 && switchValue == count);
    }

    mutable std::mutex m_mutex;
    imagegen::LoggerMemory m_memory;
    std::uint16_t m_vendorId, m_productId;
    FaultSwitches m_faults;
    bool m_present = true;
    int m_commands = 0, m_reads = 0, m_erases = 0;
    Source m_source = Source::None;
    Area m_area = Area::None;
    std::uint32_t m_address = 0;
    std::vector<std::uint8_t> m_pending; // what the next bulk read delivers
    std::uint32_t m_writeAnnounced = 0;  // bytes command 12 said a bulk write brings
    std::vector<std::uint8_t> m_written; // what the last bulk write brought, until stored
    int m_writes = 0;
    std::vector<std::uint8_t> m_slaveAnswer, m_memoryTypeAnswer;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> m_log;
    void StoreWritten(std::uint32_t address);
    void PaceLink(std::uint32_t bytes);
    std::uint64_t m_linkRate = 0;
    bool m_linkRealTime = true;
    std::chrono::steady_clock::time_point m_linkFree{};
    std::uint64_t m_linkPendingNs = 0;
};

} // namespace simlogger
