#pragma once
// The progress control of a download, without its window: it starts the
// worker thread, polls the shared status record on its two timers and tells
// its owner by the registered messages "WM_SCARICOPROCESS_UPDATE" (progress)
// and "WM_SCARICOPROCESS_RESULT" (result codes 1000 to 1008).
//
// The window half is the host: a dialog maps SetTimer/KillTimer onto its real
// timers, calls OnTimer from them and delivers the messages; a test drives the
// ticks itself and records the messages.
#include <functional>

#include "download/logger/DownloadWorker.h"
#include "download/logger/ThreadDwldMsg.h"
#include "platform/WinTypes.h"

namespace scarvon {

class XMapInfoRun;

// What the control needs of its window and its owner.
class IDownloadRelayHost {
public:
    virtual ~IDownloadRelayHost() = default;
    // The owner window exists; messages are sent only then.
    virtual bool OwnerExists() = 0;
    // Sends (not posts) a message to the owner; runs the handler now.
    virtual LRESULT SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void SetTimer(UINT id, UINT elapseMs) = 0;
    virtual void KillTimer(UINT id) = 0;
    // The bar's position, 0..100.
    virtual void SetBarPosition(int percent) = 0;
};

// Timer ids.
constexpr UINT kFirstTickTimer = 12346; // once, after 10 ms
constexpr UINT kPollTimer = 12345;      // every 1000 ms
constexpr UINT kFirstTickMs = 10;
constexpr UINT kPollMs = 1000;

// Tick counts of the poll.
constexpr LONG kTicksWorkerStart = 10;
constexpr LONG kTicksUnanswered = 20;
constexpr LONG kTicksTimeout = 60;

class CScaricoDatiProcess {
public:
    // The control polls this status record (the process-wide one by default)
    // and starts this worker (the download worker by default). A record other
    // than the process-wide one must outlive the worker.
    explicit CScaricoDatiProcess(IDownloadRelayHost& host, CThreadDwldMsg* status = nullptr,
                                 DownloadWorkerProc worker = {});
    ~CScaricoDatiProcess();
    CScaricoDatiProcess(const CScaricoDatiProcess&) = delete;
    CScaricoDatiProcess& operator=(const CScaricoDatiProcess&) = delete;

    // Resets the status record and starts the worker with its first tick
    // timer; without a worker reports 1004 at once. Returns 1. A worker that
    // cannot be started ends the download with 1006 at once.
    int StartDownload(BOOL startWorker);
    // Asks the worker to stop and waits for its answer in 100 ms steps, at
    // most maxWaitMs (the caller never blocks longer). Returns 1.
    int CancelDownload(DWORD maxWaitMs = kDefaultCancelWaitMs);
    // The timer handler.
    void OnTimer(UINT id);
    // One poll: 1 when polling ends (the final code was sent), 0 to go on.
    int PollDownloadStatus();

    // The download queue: the selected runs of the map.
    static void SetRunsToDownload(XMapInfoRun& runs);
    static void ClearDownloadQueue();

    BOOL m_bDataReady = FALSE; // downloaded data is there to be saved
    static constexpr DWORD kDefaultCancelWaitMs = 5000;

    bool IsRunning() const { return m_bRunning; }
    int GetLastProgress() const { return m_nLastProgress; }
    CThreadDwldMsg& Status() { return *m_status; }

private:
    void SendResult(LONG code);
    void SendUpdate(LPARAM index);
    int FinalFromFinishedWorker();

    IDownloadRelayHost& m_host;
    CThreadDwldMsg* m_status;
    DownloadWorkerProc m_worker;
    LONG m_nSpare = 0;
    int m_nLastProgress = 0;
    bool m_bRunning = false;
    bool m_bEnded = false; // the final code was sent
};

} // namespace scarvon
