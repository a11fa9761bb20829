#pragma once
// The run list as the download program opens it: where its runs come from
// and how a run reaches its memory image in the program folder.
//
// A logger on USB keeps its runs in a run table of 192 entries of 128 bytes
// at logger address 0x4000; the table is read when the list opens. A memory
// card carries its runs as memory images in its root ("*.imd", one run each);
// downloading a card run copies its image to the run's memory image in the
// program folder, whole or not at all.
#include <cstddef>
#include <string>
#include <vector>

#include "download/logger/LoggerInfo.h"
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

// One run of a memory card: its run-table entry (run number = position in
// the list from 1, the logger's id and model from the image) and its image.
struct CardRun {
    tagLOGGER_RUN entry;
    std::string image;
};
// The memory images in the card's root whose identification record reads,
// in name order.
std::vector<CardRun> ReadCardRuns(const std::string& root);

// The card's download worker: for every queued run (by its run number) the
// card image is copied to the run's memory image in folder; a run whose
// image is missing or unreadable ends the download as failed, a cancel as
// cancelled. The copy is written beside its name and renamed once whole.
void DownloadCardRuns(CThreadDwldMsg& status, const std::vector<CardRun>& runs, const std::string& folder);

// The run list dialog on a source (empty: the logger on USB), its runs read
// from the logger or the card.
class CRunListOpener : public IRunListOpener {
public:
    INT_PTR OpenRunList(CWnd* parent, const std::string& source, const tagZOZ_LOGGERINFO* record) override;
};

// Installs the program's run list opener (one for the process).
void InstallRunListOpener();

} // namespace scarvon
