#pragma once
// The run list as the download program opens it, and where its runs come
// from: a logger on USB keeps its runs in a run table of 192 entries of 128
// bytes at logger address 0x4000, read when the list opens. A memory card
// (a source path) gives the list no runs: the dialog lists none for it.
#include <cstddef>
#include <string>
#include <vector>

#include "download/link/LoggerInfo.h"
#include "download/logger/LoggerRun.h"
#include "download/logger/ThreadDwldMsg.h"
#include "download/ui/ScarvonDlg.h"

namespace scarvon {

constexpr DWORD kLoggerRunTableAddress = 0x4000;
constexpr std::size_t kLoggerRunTableEntries = 192;
constexpr std::size_t kLoggerRunTableBytes = kLoggerRunTableEntries * kLoggerRunSize;

// The runs a run table lists, in table order: entries whose run number is
// neither 0 (never used) nor 0xFFFF (erased memory). An entry without a
// logger id or model gets the identification record's.
std::vector<tagLOGGER_RUN> RunsOfRunTable(const BYTE* table, std::size_t size,
                                          const tagZOZ_LOGGERINFO& record);

// Reads the run table of the logger on USB (the device is opened for the read
// and closed afterwards). False, with no runs, when the logger does not answer.
bool ReadLoggerRunTable(const tagZOZ_LOGGERINFO& record, std::vector<tagLOGGER_RUN>& runs);

// The run list dialog on a source (empty: the logger on USB, whose runs are
// read from its run table).
class CRunListOpener : public IRunListOpener {
public:
    INT_PTR OpenRunList(CScarvonDlg* owner, const std::string& source,
                        const tagZOZ_LOGGERINFO* record) override;
};

// Installs the program's run list opener (one for the process).
void InstallRunListOpener();

} // namespace scarvon
