#include "download/ui/RunListOpener.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "download/foundations/XWinApp_Zkt.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/InfoRun.h"
#include "download/logger/LoggerProtocol.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/logger/UsbTransport.h"
#include "download/ui/Dlg_InfoRun.h"
#include "download/ui/ScarvonApp.h"
#include "platform/File.h"
#include "platform/Folders.h"

namespace scarvon {

namespace {

constexpr DWORD kRunTableReadSize = 128; // one entry per chunked read, on both generations

bool EndsWithImd(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".imd";
}

} // namespace

std::vector<tagLOGGER_RUN> RunsOfRunTable(const BYTE* table, std::size_t size,
                                          const tagZOZ_LOGGERINFO& record) {
    std::vector<tagLOGGER_RUN> runs;
    if (!table) return runs;
    const std::size_t entries = std::min(size / kLoggerRunSize, kLoggerRunTableEntries);
    for (std::size_t i = 0; i < entries; ++i) {
        tagLOGGER_RUN entry;
        entry.Assign(table + i * kLoggerRunSize, kLoggerRunSize);
        const WORD number = entry.RunNumber();
        if (number == 0 || number == 0xFFFF) continue;
        if (entry.LoggerId() == 0) platform::le::PutU32(entry.bytes, 120, record.LoggerId());
        if (entry.LoggerModel() == 0) platform::le::PutU32(entry.bytes, 124, record.ModelCode());
        runs.push_back(entry);
    }
    return runs;
}

bool ReadLoggerRunTable(const tagZOZ_LOGGERINFO& record, std::vector<tagLOGGER_RUN>& runs) {
    runs.clear();
    if (!OpenLoggerDevice()) return false;
    const BYTE generation = GetUsbLinkState().protocolGeneration;
    std::vector<BYTE> table(kLoggerRunTableBytes);
    bool ok = true;
    for (std::size_t offset = 0; ok && offset < table.size(); offset += kRunTableReadSize)
        ok = ReadLoggerMemoryChunked(generation, 1, kLoggerRunTableAddress + static_cast<DWORD>(offset),
                                     kRunTableReadSize, table.data() + offset, kRunTableReadSize) != FALSE;
    // The download dialog opens the device again for itself.
    CloseLoggerDevice();
    if (!ok) return false;
    runs = RunsOfRunTable(table.data(), table.size(), record);
    return true;
}

std::vector<CardRun> ReadCardRuns(const std::string& root) {
    std::vector<CardRun> runs;
    if (root.empty()) return runs;
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        const std::string name = it->path().filename().string();
        if (EndsWithImd(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = platform::JoinPath(root, name);
        CQirGestioneIMD image;
        const bool read = image.Open(path, CFile::modeRead | CFile::typeBinary) == kImageOk &&
                          image.ReadLoggerInfo() == kImageOk;
        tagZOZ_LOGGERINFO record;
        if (read) record = image.GetLoggerInfo();
        image.Close();
        if (!read) continue;
        CardRun run;
        run.image = path;
        platform::le::PutU16(run.entry.bytes, 0, static_cast<std::uint16_t>(runs.size() + 1));
        platform::le::PutU32(run.entry.bytes, 120, record.LoggerId());
        platform::le::PutU32(run.entry.bytes, 124, record.ModelCode());
        runs.push_back(run);
        if (runs.size() == 0xFFFE) break; // run numbers stay below the erased value
    }
    return runs;
}

void DownloadCardRuns(CThreadDwldMsg& status, const std::vector<CardRun>& runs, const std::string& folder) {
    status.SetWorkerStarted(1);
    std::vector<const CInfoRun*> queued;
    for (const auto& [key, value] : DownloadQueue().GetItems())
        if (value) queued.push_back(static_cast<const CInfoRun*>(value));
    int result = kWorkerOk;
    for (std::size_t i = 0; i < queued.size() && result == kWorkerOk; ++i) {
        if (status.TakeCancelRequest() == 1) {
            result = kWorkerCancelled;
            break;
        }
        const CInfoRun& run = *queued[i];
        status.SetCurrentIndex(run.GetId());
        const int number = run.m_runNumber;
        if (number < 1 || static_cast<std::size_t>(number) > runs.size()) {
            result = kWorkerFailed;
            break;
        }
        // An image left under the run's name by an earlier program run goes
        // first, so a failed copy leaves no image that could be saved for it.
        const std::string target = MakeRunImdPath(folder, run);
        platform::DeleteFile(target);
        std::vector<unsigned char> bytes;
        if (!platform::ReadWholeFile(runs[static_cast<std::size_t>(number) - 1].image, bytes) ||
            !platform::AtomicRewrite(target, bytes)) {
            result = kWorkerFailed;
            break;
        }
        status.SetProgress(static_cast<LONG>((i + 1) * 100 / queued.size()));
    }
    RecordWorkerResult(status, result);
}

INT_PTR CRunListOpener::OpenRunList(CWnd* parent, const std::string& source,
                                    const tagZOZ_LOGGERINFO* record) {
    std::vector<tagLOGGER_RUN> entries;
    DownloadWorkerProc worker; // the logger's own download for a logger on USB
    if (source.empty()) {
        if (record) ReadLoggerRunTable(*record, entries);
    } else {
        std::vector<CardRun> runs = ReadCardRuns(source);
        for (const CardRun& run : runs)
            entries.push_back(run.entry);
        worker = [runs = std::move(runs), folder = AppFolder()](CThreadDwldMsg& status) {
            DownloadCardRuns(status, runs, folder);
        };
    }
    CDlg_InfoRun dlg(source, parent, std::move(worker));
    dlg.SetLoggerInfo(record);
    if (const CScarvonApp* app = CScarvonApp::Running()) dlg.SetAppFlags(*app);
    dlg.SetLoggerRuns(entries);
    return dlg.DoModal();
}

void InstallRunListOpener() {
    static CRunListOpener opener;
    SetRunListOpener(&opener);
}

} // namespace scarvon
