// The download worker against the simulated logger with a timed link, for the
// three reachable families: the block image (model 301), the record-area image
// (model 320, a sample ring of nearly 8 MB) and the page file (model 398, 100 pages).
// Baseline, measured in the same run on the same logger: the bare transfers of
// the same data over the same link (the commands and bulk reads alone, no
// image, no file, no pauses).
// Reported counters: ratio = baseline time / worker time (the share of the
// link's rate the worker reaches) and ratio_to_link_rate = (bytes / link rate)
// / worker time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "download/foundations/DbQir.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "download/logger/ConfMemLogger.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/SampleRateLookup.h"
#include "download/logger/ThreadScarico.h"
#include "platform/ByteOrder.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/ShippedSql.h"
#include "tools/imagegen/LoggerMemory.h"
#include "tools/simlogger/SimulatedLogger.h"

namespace fs = std::filesystem;
using namespace scarvon;
using Clock = std::chrono::steady_clock;

namespace {

// Nearly the largest ring the image holds: the area reads' 24-bit address word
// reaches only blocks below 8 MB.
constexpr std::size_t kSampleRing = 0x7F0000;
constexpr std::size_t kDataPages = 100;

// A program folder with the shipped configuration database.
class ProgramFolder {
public:
    ProgramFolder() {
        m_folder = fs::temp_directory_path() / ("fenno-bench-dl-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(m_folder / "DATABASE", ec);
        setenv("FENNO_PROGRAM_FOLDER", m_folder.c_str(), 1);
        setenv("FENNO_SIMULATED_LOGGER", "", 1); // the simulated bus, with the loggers attached here
        m_ok = testsupport::BuildShippedDatabase((m_folder / "DATABASE/Configs_20800QIR.mdb").string(),
                                                 "DATABASE/Configs_20800QIR.mdb");
        InstallSampleRateLookup();
        InitScarvonGlobals();
        InitDownloadEngineGlobals();
    }
    ~ProgramFolder() {
        ReleaseConfMemFactory();
        FreeLoggerConfigData();
        FreeSlaveConfigData();
        FreeConfigDb();
        FreeDownloadEngineGlobals();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    bool Ok() const { return m_ok; }

private:
    fs::path m_folder;
    bool m_ok = false;
};

ProgramFolder& Folder() {
    static ProgramFolder folder;
    return folder;
}

imagegen::LoggerMemory Memory(int model) {
    auto m = imagegen::BuildLoggerMemory(imagegen::DefaultSession(model));
    if (model == 320) {
        m.sampleArea.assign(kSampleRing, 0);
        for (std::size_t i = 0; i < m.sampleArea.size(); ++i)
            m.sampleArea[i] = static_cast<std::uint8_t>(i * 31);
        platform::le::PutU32(m.memoryHeader.data(), 72, 0);
        platform::le::PutU32(m.memoryHeader.data(), 76, static_cast<std::uint32_t>(kSampleRing));
        platform::le::PutU32(m.memoryHeader.data(), 132, static_cast<std::uint32_t>(kSampleRing));
    } else if (model == 398) {
        m.pages.assign((kDataPages + 1) * 0x10000, 0xFF);
        std::fill(m.pages.begin(), m.pages.begin() + kDataPages * 0x10000, 0x44);
    }
    return m;
}

// The bare transfers of the family's data: its block or area reads, or its
// page reads. The payload bytes moved.
std::uint64_t BareTransfers(int model, const imagegen::LoggerMemory& m) {
    std::vector<BYTE> buffer(0x10000);
    std::uint64_t bytes = 0;
    CloseLoggerDevice();
    if (model == 398) {
        for (DWORD p = 0; p <= kDataPages; ++p)
            if (ReadMemoryBlock(buffer.data(), 0x10000, p, 1)) bytes += 0x10000;
        return bytes;
    }
    std::vector<std::pair<DWORD, std::uint64_t>> areas;
    if (model == 301)
        areas = {{kSubBeginSampleArea,
                  std::min<std::uint64_t>((platform::le::U32(m.memory.data(), 0) | 0xFFu) + 1ull, 0x20000)}};
    else
        areas = {{kSubBeginNamesArea, 1792}, {kSubBeginRecordArea, 512}, {kSubBeginSampleArea, kSampleRing}};
    for (auto [sub, size] : areas) {
        SendLoggerCommand(14, sub, 0, 0, 0, 0, 0, 0);
        for (std::uint64_t k = 1; k * 256 <= size; ++k) {
            SendLoggerCommand(12, 1, static_cast<DWORD>(k * 256) | 0x800000, 256, 0, 0, 0, 0);
            if (ReadPipe81(buffer.data(), 256) == 256) bytes += 256;
        }
        SendLoggerCommand(14, kSubEndAreaRead, 0, 0, 0, 0, 0, 0);
    }
    return bytes;
}

void BM_Download(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    const std::uint64_t rate = static_cast<std::uint64_t>(state.range(1));
    if (!Folder().Ok()) {
        state.SkipWithError("configuration database not built");
        return;
    }
    const auto memory = Memory(model);
    auto logger = std::make_shared<simlogger::SimulatedLogger>(memory);
    logger->SetLinkRate(rate, true);
    platform::SimulatedUsbBus::DetachAll();
    platform::SimulatedUsbBus::Attach(logger);

    auto t0 = Clock::now();
    const std::uint64_t bytes = BareTransfers(model, memory);
    const double baseline = std::chrono::duration<double>(Clock::now() - t0).count();

    double worker = 0;
    for (auto _ : state) {
        CThreadDwldMsg status;
        tagZOZ_LOGGERINFO record;
        CThreadScarico download;
        t0 = Clock::now();
        const int result = download.RunDownload(status, record);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        worker += seconds;
        if (result != kWorkerOk) state.SkipWithError("download failed");
    }
    worker /= static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["link_MBps"] = static_cast<double>(rate) / 1e6;
    state.counters["worker_MBps"] = static_cast<double>(bytes) / 1e6 / worker;
    state.counters["baseline_s"] = baseline;
    state.counters["ratio"] = baseline / worker;
    state.counters["ratio_to_link_rate"] = static_cast<double>(bytes) / static_cast<double>(rate) / worker;
    CloseLoggerDevice();
    platform::SimulatedUsbBus::DetachAll();
}

constexpr long kFull = static_cast<long>(simlogger::SimulatedLogger::kFullSpeedRate);
constexpr long kHigh = static_cast<long>(simlogger::SimulatedLogger::kHighSpeedRate);

} // namespace

// The small block image is timed over more downloads.
BENCHMARK(BM_Download)
    ->ArgNames({"model", "rate"})
    ->Args({301, kFull})
    ->Args({301, kHigh})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download)
    ->ArgNames({"model", "rate"})
    ->Args({320, kFull})
    ->Args({398, kFull})
    ->Args({320, kHigh})
    ->Args({398, kHigh})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
