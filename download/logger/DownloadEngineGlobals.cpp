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

// Releases waiting for the worker's end (interface thread only).
std::vector<std::function<void()>>& PendingReleases() {
    static std::vector<std::function<void()>> pending;
    return pending;
}

void RunPendingReleases() {
    std::vector<std::function<void()>> pending;
    pending.swap(PendingReleases());
    for (auto& release : pending)
        release();
}
} // namespace

void ReleaseAfterWorker(std::function<void()> release) {
    if (WaitForDownloadWorker(0)) {
        RunPendingReleases();
        release();
        return;
    }
    PendingReleases().push_back(std::move(release));
}

void FreeDownloadEngineGlobals() {
    // A worker reads the queue and writes the record: it ends first. One
    // still stuck in a transfer after the wait keeps the queue: the process
    // ends without freeing what the worker may still read.
    if (!WaitForDownloadWorker(0)) {
        g_threadDwldMsg.SetCancelRequest(1);
        g_threadDwldMsg.SetTimeoutRequest(1);
        if (!WaitForDownloadWorker(kFreeWorkerWaitMs)) return;
    }
    RunPendingReleases();
    delete g_mapDownloadQueue;
    g_mapDownloadQueue = nullptr;
}

XMapInfoRun& DownloadQueue() {
    if (!g_mapDownloadQueue) g_mapDownloadQueue = new XMapInfoRun;
    return *g_mapDownloadQueue;
}

} // namespace scarvon
