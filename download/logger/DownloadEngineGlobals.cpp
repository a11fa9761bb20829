#include "download/logger/DownloadEngineGlobals.h"

#include <vector>

#include "download/logger/DownloadWorker.h"

namespace scarvon {

constinit CThreadDwldMsg g_threadDwldMsg;
XMapInfoRun* g_mapDownloadQueue = nullptr;

void InitDownloadEngineGlobals() {
    g_threadDwldMsg.Reset();
    if (!g_mapDownloadQueue) g_mapDownloadQueue = new XMapInfoRun;
}

namespace {
// How long the end of the program waits for a worker that has not ended.
constexpr DWORD kFreeWorkerWaitMs = 15000;
} // namespace

void FreeDownloadEngineGlobals() {
    // A worker writes the record: it ends first. One still stuck in a
    // transfer after the wait is left with it as the process ends.
    if (!WaitForDownloadWorker(0)) {
        g_threadDwldMsg.SetCancelRequest(1);
        g_threadDwldMsg.SetTimeoutRequest(1);
        if (!WaitForDownloadWorker(kFreeWorkerWaitMs)) return;
    }
    delete g_mapDownloadQueue;
    g_mapDownloadQueue = nullptr;
}

XMapInfoRun& DownloadQueue() {
    if (!g_mapDownloadQueue) g_mapDownloadQueue = new XMapInfoRun;
    return *g_mapDownloadQueue;
}

std::vector<CInfoRun> CopyDownloadQueue() {
    std::vector<CInfoRun> runs;
    if (g_mapDownloadQueue)
        for (const auto& [key, value] : g_mapDownloadQueue->GetItems())
            if (value) runs.push_back(*static_cast<const CInfoRun*>(value));
    return runs;
}

} // namespace scarvon
