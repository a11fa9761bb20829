#pragma once
// The process-wide objects of the download engine: the download status
// record shared by the worker and the progress control, and the download
// queue (the runs the run list hands to the worker; it owns none of them).
//
// The status record is constant-initialised and valid from the start. The
// queue is created by InitDownloadEngineGlobals at start-up and destroyed by
// FreeDownloadEngineGlobals at the end, which first stops a running worker.
#include <functional>

#include "download/logger/ThreadDwldMsg.h"
#include "download/logger/XMapInfoRun.h"

namespace scarvon {

extern CThreadDwldMsg g_threadDwldMsg;
// Null before InitDownloadEngineGlobals and after FreeDownloadEngineGlobals.
extern XMapInfoRun* g_mapDownloadQueue;

// Resets the status record and creates the empty queue; repeating it is harmless.
void InitDownloadEngineGlobals();
// Asks a running worker to stop, waits for it (bounded by the transfers'
// own time-outs) and destroys the queue.
void FreeDownloadEngineGlobals();
// What a window leaves to a worker that has not ended (records it may still
// read): released once the worker has ended, at the next call here or by
// FreeDownloadEngineGlobals; kept for the process's life while it hangs.
void ReleaseAfterWorker(std::function<void()> release);
// The queue, created when still missing.
XMapInfoRun& DownloadQueue();

} // namespace scarvon
