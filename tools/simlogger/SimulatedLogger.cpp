/*
 * Plays a USB logger on the simulated bus: vendor control transfers choose what to answer, and the
 * next bulk read on the IN pipe delivers that answer from m_pending once. Writes take three steps:
 * command 12 announces a length, a bulk write of exactly that length fills m_written, and a
 * type-13 sub-command other than 7 or 13 stores it into the memory regions. Each public entry
 * locks m_mutex, and the private helpers run under that lock. Fault switches are matched against
 * the command, read and write counters, which count from construction or Reset.
 */
#include "tools/simlogger/SimulatedLogger.h"

#include <algorithm>
#include <thread>

#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace simlogger {

namespace {

// Pads with 0xFF past the end of the source: 4 bytes from offset 6 of an 8-byte vector give bytes
// 6 and 7, then FF FF. An offset past the end gives all 0xFF. A zero length gives an empty answer,
// which BulkIn turns into Timeout.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                                std::size_t length) {
    std::vector<std::uint8_t> out(length, 0xFF);
    for (std::size_t i = 0; i < length && offset + i < bytes.size(); ++i)
        out[i] = bytes[offset + i];
    return out;
}

} // namespace

SimulatedLogger::SimulatedLogger(imagegen::LoggerMemory memory, std::uint16_t vendorId,
                                 std::uint16_t productId)
    : m_memory(std::move(memory)), m_vendorId(vendorId), m_productId(productId) {
    // A logger without expansion answers its marker with status 1; its
    // memory-type answer is eight 0x5A bytes followed by 0xFF.
    m_slaveAnswer.assign(128, 0);
    m_slaveAnswer[0] = 0xCC;
    m_slaveAnswer[1] = 0x01;
    m_memoryTypeAnswer.assign(128, 0xFF);
    std::fill(m_memoryTypeAnswer.begin(), m_memoryTypeAnswer.begin() + 8, 0x5A);
}

void SimulatedLogger::SetSlaveAnswer(std::vector<std::uint8_t> answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_slaveAnswer = std::move(answer);
}

void SimulatedLogger::SetMemoryTypeAnswer(std::vector<std::uint8_t> answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_memoryTypeAnswer = std::move(answer);
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> SimulatedLogger::CommandLog() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

int SimulatedLogger::WriteCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

std::vector<std::uint8_t> SimulatedLogger::ReadMemory(std::uint32_t address, std::size_t length) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory.ReadRegion(address, length);
}

// Each written byte is checked against every region, so a byte inside several overlapping regions
// updates all of them.
void SimulatedLogger::StoreWritten(std::uint32_t address) {
    // Bytes inside a stored region change it in place; the rest become a
    // region of their own at the address (a later region wins on reading).
    std::vector<bool> covered(m_written.size(), false);
    for (auto& [start, bytes] : m_memory.regions) {
        for (std::size_t i = 0; i < m_written.size(); ++i) {
            const std::uint64_t a = static_cast<std::uint64_t>(address) + i;
            if (a >= start && a < static_cast<std::uint64_t>(start) + bytes.size()) {
                bytes[a - start] = m_written[i];
                covered[i] = true;
            }
        }
    }
    if (std::find(covered.begin(), covered.end(), false) != covered.end()) {
        // Keep the covered bytes in the new region too, so that it reads the same.
        auto it = m_memory.regions.find(address);
        // Reached only when some byte fell outside every region. A shorter region at the same
        // address is replaced by the whole written block.
        if (it == m_memory.regions.end() || it->second.size() < m_written.size())
            m_memory.regions[address] = m_written;
    }
    // Clearing the announcement means a further bulk write needs a new command 12.
    m_written.clear();
    m_writeAnnounced = 0;
}

bool SimulatedLogger::IsPresent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_present;
}

bool SimulatedLogger::IsHeldByAnotherProgram() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults.busy;
}

// Dropping the pending answer makes a read after replugging time out instead of delivering stale
// bytes.
void SimulatedLogger::Plug(bool present) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_present = present;
    m_pending.clear();
}

int SimulatedLogger::CommandCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

int SimulatedLogger::ReadCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reads;
}

int SimulatedLogger::EraseCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_erases;
}

// Leaves m_erases, the fault switches, the memory, the link pacing and the plugged state as they
// are.
void SimulatedLogger::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands = m_reads = m_writes = 0;
    m_writeAnnounced = 0;
    m_written.clear();
    m_log.clear();
    m_source = Source::None;
    m_area = Area::None;
    m_pending.clear();
}

// Resetting the free time and the carried nanoseconds makes pacing start afresh at the new rate.
void SimulatedLogger::SetLinkRate(std::uint64_t bytesPerSecond, bool realTime) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_linkRate = bytesPerSecond;
    m_linkRealTime = realTime;
    m_linkFree = {};
    m_linkPendingNs = 0;
}

std::uint64_t SimulatedLogger::LinkRate() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_linkRate;
}

void SimulatedLogger::PaceLink(std::uint32_t bytes) {
    if (m_linkRate == 0 || bytes == 0) return;
    // For example, 64 bytes at 1,200,000 B/s take 53,333 ns. The 64-bit product stays in range for
    // any 32-bit byte count.
    const std::uint64_t ns = static_cast<std::uint64_t>(bytes) * 1000000000ull / m_linkRate;
    if (m_linkRealTime) {
        // The link is busy until m_linkFree. Deadlines add up, so a late
        // wake-up or a short pause of the host is made good by the next
        // transfers (the controller keeps a few milliseconds of data queued);
        // a link idle for longer starts afresh.
        constexpr auto kQueued = std::chrono::milliseconds(5);
        const auto now = std::chrono::steady_clock::now();
        // A deadline more than 5 ms in the past counts as an idle link, so the deadlines restart
        // from now instead of letting a backlog pass unpaced.
        if (m_linkFree + kQueued < now) m_linkFree = now;
        m_linkFree += std::chrono::nanoseconds(ns);
        std::this_thread::sleep_until(m_linkFree);
        return;
    }
    // Only whole milliseconds are slept, and the rest carries over. At 53,333 ns per read, the
    // 19th read sleeps 1 ms and keeps 13,327 ns.
    m_linkPendingNs += ns;
    const std::uint64_t ms = m_linkPendingNs / 1000000;
    m_linkPendingNs -= ms * 1000000;
    if (ms) platform::Clock().SleepMs(static_cast<std::uint32_t>(ms));
}

std::vector<std::uint8_t> SimulatedLogger::Descriptors() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The older generation's interface has 8 endpoints and class 0; the newer
    // one two endpoints and the vendor class.
    const bool older = m_memory.generation == 0;
    const std::uint8_t endpoints = older ? 8 : 2;
    // Device descriptor: bcdUSB 2.00, control packet size 64, device release 1.00 and one
    // configuration; the vendor and product ids go in at offsets 8 and 10.
    std::vector<std::uint8_t> d = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 1};
    platform::le::PutU16(d.data(), 8, m_vendorId);
    platform::le::PutU16(d.data(), 10, m_productId);
    // Configuration, interface and endpoint descriptors together: 9 + 9 + 7 × 8 = 74 bytes for the
    // older generation, 32 for the newer. The total is written at offset 20, two bytes into the
    // configuration descriptor.
    const std::uint16_t total = static_cast<std::uint16_t>(9 + 9 + 7 * endpoints);
    // One interface, configuration value 1, bus-powered (0x80), maximum power 50 (100 mA in USB's
    // 2 mA units).
    d.insert(d.end(), {9, 2, 0, 0, 1, 1, 0, 0x80, 50});
    platform::le::PutU16(d.data(), 18 + 2, total);
    d.insert(d.end(), {9, 4, 0, 0, endpoints, static_cast<std::uint8_t>(older ? 0 : 0xFF), 0, 0, 0});
    for (std::uint8_t i = 0; i < endpoints; ++i) {
        // Even indices are IN endpoints and odd ones OUT, numbered in pairs: the older generation
        // gets 0x81, 0x01 … 0x84, 0x04, the newer 0x82, 0x02. These match Pipe() and the OUT pipe
        // BulkOut checks. Each is bulk (2) with 64-byte packets.
        const std::uint8_t address =
            static_cast<std::uint8_t>((i % 2 == 0 ? 0x80 : 0x00) | (i / 2 + (older ? 1 : 2)));
        d.insert(d.end(), {7, 5, address, 2, 64, 0, 0});
    }
    return d;
}

const std::vector<std::uint8_t>& SimulatedLogger::AreaBytes() const {
    static const std::vector<std::uint8_t> none;
    switch (m_area) {
    case Area::Sample:
        // A flat memory image, when present, stands for the sample area.
        return m_memory.memory.empty() ? m_memory.sampleArea : m_memory.memory;
    case Area::Record:
        return m_memory.recordArea;
    case Area::Names:
        return m_memory.namesArea;
    default:
        return none;
    }
}

void SimulatedLogger::Prepare(std::uint32_t addressWord, std::uint32_t length) {
    if (addressWord & 0x800000) {
        // Block k of the area being read: its bytes from (k - 1) * 256 on.
        const std::uint32_t k = (addressWord & 0x7FFFFF) / 256;
        m_pending = k == 0 || m_area == Area::None ? std::vector<std::uint8_t>()
                                                   : Slice(AreaBytes(), (k - 1) * 256, length);
        return;
    }
    switch (m_source) {
    case Source::Identification:
        m_pending = Slice(m_memory.identification, 0, length);
        break;
    case Source::Status:
        m_pending = Slice(m_memory.memory, 0, length);
        break;
    case Source::MemoryHeader:
        m_pending = Slice(m_memory.memoryHeader, 0, length);
        break;
    case Source::Chunk:
        m_pending = m_memory.ReadRegion(m_address, length);
        break;
    case Source::DataBlock:
        m_pending = Slice(m_memory.pages, m_address, length);
        break;
    case Source::ConfigBlock:
        m_pending = Slice(m_memory.configMemory, m_address, length);
        break;
    case Source::Slave:
        // The slave and memory-type answers are delivered whole, ignoring the announced length.
        m_pending = m_slaveAnswer;
        break;
    case Source::MemoryType:
        m_pending = m_memoryTypeAnswer;
        break;
    default:
        m_pending.clear();
        break;
    }
}

// The layout that exists decides the erase: data pages first, then the memory header, then the
// flat memory. The header path writes bytes 66–67 and 76–79, so it needs a header of at least 80
// bytes.
void SimulatedLogger::Erase() {
    ++m_erases;
    if (!m_memory.pages.empty()) {
        std::fill(m_memory.pages.begin(), m_memory.pages.end(), 0xFF);
    } else if (!m_memory.memoryHeader.empty()) {
        // Empty rings: the last record index meets the first, the sample end the start.
        auto& h = m_memory.memoryHeader;
        h[66] = h[64];
        h[67] = h[65];
        std::copy(h.begin() + 72, h.begin() + 76, h.begin() + 76);
    } else {
        std::fill(m_memory.memory.begin(), m_memory.memory.end(), 0xFF);
    }
}

void SimulatedLogger::HandleType14(const std::uint8_t* d, std::uint32_t index) {
    // The setup index supplies the high bits above the 16-bit field: index 0x12 with field 0x3456
    // gives 0x123456, and the chunk address keeps 24 bits of it.
    const std::uint32_t b = platform::le::U16(d, 1) | (index << 16);
    switch (d[0]) {
    case 1:
        m_source = Source::Chunk;
        m_address = b & 0xFFFFFF;
        break;
    case 7:
        m_source = Source::Identification;
        break;
    case 16:
        m_source = Source::Status;
        break;
    // Sub-commands 17, 21, 24 and 25 change only the area for block reads; the source chosen
    // earlier stays. Unknown sub-commands are ignored but still complete as Ok.
    case 17:
        m_area = Area::Sample;
        break;
    case 18:
        Erase();
        break;
    case 19:
        m_source = Source::MemoryHeader;
        break;
    case 21:
        m_area = Area::None;
        break;
    case 24:
        m_area = Area::Record;
        break;
    case 25:
        m_area = Area::Names;
        break;
    case 33:
        m_source = Source::MemoryType;
        break;
    case 60:
        m_source = Source::Slave;
        break;
    default:
        break;
    }
}

void SimulatedLogger::HandleType13(const std::uint8_t* d) {
    // The fields are read at data offsets 1, 3 and 7, which is why ControlOut demands at least 9
    // bytes for type 13.
    const std::uint32_t dd = platform::le::U16(d, 1), e = platform::le::U16(d, 3),
                        g = platform::le::U16(d, 7);
    if (d[0] == 7) {
        Erase();
        return;
    }
    if (d[0] != 13) {
        // Any other sub-command stores a block written since command 12.
        if (!m_written.empty()) StoreWritten(e * 256);
        return;
    }
    switch (g) {
    case 0:
        m_source = Source::DataBlock;
        m_address = e * 256;
        break;
    case 1:
        m_source = Source::None;
        // Page e is prepared right away as 64 KiB (page 2 starts at 0x20000). The source is
        // cleared so a later command 12 prepares nothing in its place.
        m_pending = Slice(m_memory.pages, static_cast<std::size_t>(e) * 0x10000, 0x10000);
        break;
    case 2:
    case 3:
    case 16:
    case 48:
        m_source = Source::ConfigBlock;
        m_address = dd;
        break;
    default:
        m_source = Source::None;
        break;
    }
}

platform::UsbResult SimulatedLogger::ControlOut(const std::uint8_t setup[8], const std::uint8_t* data,
                                                std::uint32_t length, std::uint32_t* transferred,
                                                std::uint32_t timeoutMs) {
    (void)timeoutMs;
    std::lock_guard<std::mutex> lock(m_mutex);
    *transferred = 0;
    if (!m_present) return platform::UsbResult::NoDevice;
    // The unplug check runs before counting: with n = 3, three commands are served and the fourth
    // unplugs the logger.
    if (m_faults.unplugAfterCommands >= 0 && m_commands >= m_faults.unplugAfterCommands) {
        m_present = false;
        m_pending.clear();
        return platform::UsbResult::NoDevice;
    }
    ++m_commands;
    // The command is counted before it fails, so failCommand = 2 stalls the second command and
    // every later count goes on from there.
    if (Hits(m_faults.failCommand, m_commands)) return platform::UsbResult::Failed;
    const std::uint32_t wLength = platform::le::U16(setup, 6);
    // Only vendor host-to-device requests (0x40) whose wLength matches the data handed over are
    // accepted.
    if (setup[0] != 0x40 || wLength != length || !data) return platform::UsbResult::Failed;
    if (Hits(m_faults.slowCommand, m_commands)) platform::Clock().SleepMs(m_faults.slowCommandMs);
    const std::uint32_t index = platform::le::U16(setup, 4);
    if (length > 0) {
        // Keeps the latest 64 entries, dropping the oldest; each holds the request and the first
        // data byte.
        if (m_log.size() == 64) m_log.erase(m_log.begin());
        m_log.emplace_back(setup[1], data[0]);
    }
    switch (setup[1]) {
    case 12:
        if (length < 6) return platform::UsbResult::Failed;
        // A 24-bit address word at data bytes 0–2 and a 16-bit length at 3–4.
        Prepare(platform::le::U24(data, 0), platform::le::U16(data, 3));
        // The same announcement prepares a bulk write of that length.
        m_writeAnnounced = platform::le::U16(data, 3);
        m_written.clear();
        break;
    case 13:
        if (length < 9) return platform::UsbResult::Failed;
        HandleType13(data);
        break;
    case 14:
        if (length < 6) return platform::UsbResult::Failed;
        HandleType14(data, index);
        break;
    case 15:
        break; // understood, nothing to do
    default:
        return platform::UsbResult::Failed; // the logger stalls unknown requests
    }
    *transferred = length;
    return platform::UsbResult::Ok;
}

// The read is counted before any check. failRead also drops the prepared answer, so a retry
// without a new command times out. A read on the wrong endpoint times out but keeps the answer.
platform::UsbResult SimulatedLogger::BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                                            std::uint32_t* transferred, std::uint32_t timeoutMs) {
    (void)timeoutMs;
    std::lock_guard<std::mutex> lock(m_mutex);
    *transferred = 0;
    if (!m_present) return platform::UsbResult::NoDevice;
    ++m_reads;
    if (Hits(m_faults.failRead, m_reads)) {
        m_pending.clear();
        return platform::UsbResult::Failed;
    }
    if (endpoint != Pipe() || m_pending.empty()) return platform::UsbResult::Timeout;
    if (Hits(m_faults.emptyRead, m_reads)) {
        m_pending.clear();
        return platform::UsbResult::Ok;
    }
    std::uint32_t n = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(m_pending.size()));
    // The delivered bytes, after any halving, are what gets paced. Whatever the read does not take
    // is discarded, because one read consumes the whole answer.
    if (Hits(m_faults.shortRead, m_reads)) n /= 2;
    PaceLink(n);
    std::copy(m_pending.begin(), m_pending.begin() + n, data);
    m_pending.clear();
    *transferred = n;
    return platform::UsbResult::Ok;
}

platform::UsbResult SimulatedLogger::BulkOut(std::uint8_t endpoint, const std::uint8_t* data,
                                             std::uint32_t length, std::uint32_t* transferred,
                                             std::uint32_t timeoutMs) {
    (void)timeoutMs;
    std::lock_guard<std::mutex> lock(m_mutex);
    *transferred = 0;
    if (!m_present) return platform::UsbResult::NoDevice;
    // Counted even when the write is then refused.
    ++m_writes;
    // The OUT pipe of the generation takes exactly what command 12 announced.
    const std::uint8_t pipe = m_memory.generation == 0 ? 0x01 : 0x02;
    // One write per announcement: a second bulk write before the block is stored fails because
    // m_written is not empty. failWrite is only checked once these conditions pass.
    if (endpoint != pipe || !data || length == 0 || length != m_writeAnnounced || !m_written.empty())
        return platform::UsbResult::Failed;
    if (Hits(m_faults.failWrite, m_writes)) return platform::UsbResult::Failed;
    m_written.assign(data, data + length);
    *transferred = length;
    return platform::UsbResult::Ok;
}

} // namespace simlogger
