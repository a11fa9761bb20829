/*
 * Reads a USB logger's run table chunk by chunk, keeps the used entries and fills in their missing
 * identifiers from the identification record. It then opens the run list dialog on those runs.
 * OpenRunList reads the table only for an empty source with a record, so a card source opens the
 * dialog with no runs. InstallRunListOpener registers one opener for the main dialog's use.
 */
#include "download/ui/RunListOpener.h"

#include <algorithm>

#include "download/foundations/XWinApp_Zkt.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/InfoRun.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/ui/Dlg_InfoRun.h"
#include "download/ui/ScarvonApp.h"
#include "platform/File.h"
#include "platform/Folders.h"

namespace scarvon {

namespace {

constexpr DWORD kRunTableReadSize = 128; // one entry per chunked read, on both generations

} // namespace

std::vector<tagLOGGER_RUN> RunsOfRunTable(const BYTE* table, std::size_t size,
                                          const tagZOZ_LOGGERINFO& record) {
    std::vector<tagLOGGER_RUN> runs;
    if (!table) return runs;
    // Integer division drops a partial trailing entry, and the cap ignores anything past the
    // table's entries.
    const std::size_t entries = std::min(size / kLoggerRunSize, kLoggerRunTableEntries);
    for (std::size_t i = 0; i < entries; ++i) {
        tagLOGGER_RUN entry;
        entry.Assign(table + i * kLoggerRunSize, kLoggerRunSize);
        const WORD number = entry.RunNumber();
        if (number == 0 || number == 0xFFFF) continue;
        // The record's logger id goes in at byte offset 120 and its model at 124, both
        // little-endian.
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
    // The loop stops at the first failed chunk; runs then stays cleared and the function returns
    // false.
    for (std::size_t offset = 0; ok && offset < table.size(); offset += kRunTableReadSize)
        ok = ReadLoggerMemoryChunked(generation, 1, kLoggerRunTableAddress + static_cast<DWORD>(offset),
                                     kRunTableReadSize, table.data() + offset, kRunTableReadSize) != FALSE;
    // The download dialog opens the device again for itself.
    CloseLoggerDevice();
    if (!ok) return false;
    runs = RunsOfRunTable(table.data(), table.size(), record);
    return true;
}

INT_PTR CRunListOpener::OpenRunList(CScarvonDlg* owner, const std::string& source,
                                    const tagZOZ_LOGGERINFO* record) {
    std::vector<tagLOGGER_RUN> entries;
    // The read's result is ignored: a failed read still opens the dialog, with an empty run list.
    if (source.empty() && record) ReadLoggerRunTable(*record, entries);
    CDlg_InfoRun dlg(source, owner);
    dlg.SetLoggerInfo(record);
    if (const CScarvonApp* app = CScarvonApp::Running()) dlg.SetAppFlags(*app);
    dlg.SetLoggerRuns(entries);
    // Run by the main dialog, so that a second start brings this list forward.
    return owner ? owner->RunDownloadDialog(dlg) : dlg.DoModal();
}

void InstallRunListOpener() {
    // A function-local static, so repeated calls register the same object, which lives until the
    // process ends.
    static CRunListOpener opener;
    SetRunListOpener(&opener);
}

} // namespace scarvon
