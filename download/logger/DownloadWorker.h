#pragma once
// The one download worker thread of the process: started on a status record,
// waited for, asked to stop.
#include <functional>

#include "download/logger/ThreadDwldMsg.h"
#include "platform/WinTypes.h"

namespace scarvon {

// The worker the control starts: the thread procedure of a download. Tests
// may put another in its place.
using DownloadWorkerProc = std::function<void(CThreadDwldMsg& status)>;

// Starts a download worker thread on the status record. The process keeps one
// worker at a time: a worker still running from an earlier download is
// waited for first. worker must not be empty. false when the thread cannot be
// started.
bool StartDownloadWorker(CThreadDwldMsg& status, DownloadWorkerProc worker);
// Waits at most maxWaitMs for the running worker to end; true when none runs.
bool WaitForDownloadWorker(DWORD maxWaitMs);
// Sets the cancel request and waits, in 200 ms steps and at most maxWaitMs,
// until the worker has taken it over or finished. true when it did.
bool WaitForDownloadStop(CThreadDwldMsg& status, DWORD maxWaitMs = 30000);

} // namespace scarvon
