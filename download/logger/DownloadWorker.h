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

// How long a new download waits for the worker of an earlier one (one that
// may hang in a transfer after a time-out) before it gives up: the interface
// thread never waits longer.
constexpr DWORD kEarlierWorkerWaitMs = 1000;

enum class WorkerStart {
    Started,
    EarlierStillRunning, // the earlier worker did not end within the wait: nothing started
    ThreadFailed,        // the thread could not be created
};
// Starts a download worker thread on the status record. The process keeps one
// worker at a time: a worker still running from an earlier download is
// waited for first, at most earlierWaitMs. worker must not be empty.
WorkerStart StartDownloadWorker(CThreadDwldMsg& status, DownloadWorkerProc worker,
                                DWORD earlierWaitMs = kEarlierWorkerWaitMs);
// Waits at most maxWaitMs for the running worker to end; true when none runs.
bool WaitForDownloadWorker(DWORD maxWaitMs);
// Sets the cancel request and waits, in 200 ms steps and at most maxWaitMs,
// until the worker has taken it over or finished. true when it did.
bool WaitForDownloadStop(CThreadDwldMsg& status, DWORD maxWaitMs = 30000);

} // namespace scarvon
