#pragma once
// The process-wide objects of the download engine: the download status
// record shared by the worker and the progress control, and the download
// queue (the runs the run list selected; it owns none of them). A worker
// never reads the queue: it is given a copy of its runs when it is made.
//
// The status record is constant-initialised and valid from the start. The
// queue is created by InitDownloadEngineGlobals at start-up and destroyed by
// FreeDownloadEngineGlobals at the end, which first stops a running worker.
#include <vector>

#include "download/logger/InfoRun.h"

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
// The queue, created when still missing (interface thread only).
XMapInfoRun& DownloadQueue();
// A copy of the queued runs, in key order: what a worker downloads.
std::vector<CInfoRun> CopyDownloadQueue();

} // namespace scarvon
