#include "download/logger/DownloadEngineGlobals.h"

#include "download/logger/DownloadWorker.h"

namespace scarvon {

constinit CThreadDwldMsg g_threadDwldMsg;
XMapInfoRun* g_mapDownloadQueue = nullptr;

void InitDownloadEngineGlobals() {
    g_threadDwldMsg.Reset();
    if (!g_mapDownloadQueue) g_mapDownloadQueue = new XMapInfoRun;
}

void FreeDownloadEngineGlobals() {
    // A worker reads the queue and writes the record: it ends first. Every
    // step of a download has its own time-out, so the wait ends.
    if (!WaitForDownloadWorker(0)) {
        g_threadDwldMsg.SetCancelRequest(1);
        g_threadDwldMsg.SetTimeoutRequest(1);
        while (!WaitForDownloadWorker(1000)) {
        }
    }
    delete g_mapDownloadQueue;
    g_mapDownloadQueue = nullptr;
}

XMapInfoRun& DownloadQueue() {
    if (!g_mapDownloadQueue) g_mapDownloadQueue = new XMapInfoRun;
    return *g_mapDownloadQueue;
}

} // namespace scarvon
