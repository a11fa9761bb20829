#include "download/logger/ScaricoDatiProcess.h"

#include <utility>

#include "download/foundations/ScarvonGlobals.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/InfoRun.h"
#include "download/logger/ThreadScarico.h"
#include "download/logger/XMapInfoRun.h"
#include "platform/Clock.h"

namespace scarvon {

namespace {

void EnsureMessages() {
    if (g_uMsgScaricoUpdate == 0 || g_uMsgScaricoResult == 0) InitScarvonGlobals();
}

} // namespace

CScaricoDatiProcess::CScaricoDatiProcess(IDownloadRelayHost& host, CThreadDwldMsg* status,
                                         DownloadWorkerProc worker)
    : m_host(host), m_status(status ? status : &g_threadDwldMsg), m_worker(std::move(worker)) {}

CScaricoDatiProcess::~CScaricoDatiProcess() {
    if (m_bRunning && !m_bEnded) {
        m_host.KillTimer(kFirstTickTimer);
        m_host.KillTimer(kPollTimer);
    }
}

void CScaricoDatiProcess::SendResult(LONG code) {
    EnsureMessages();
    if (m_host.OwnerExists()) m_host.SendOwnerMessage(g_uMsgScaricoResult, static_cast<WPARAM>(code), 0);
}

void CScaricoDatiProcess::SendUpdate(LPARAM index) {
    EnsureMessages();
    if (m_host.OwnerExists())
        m_host.SendOwnerMessage(g_uMsgScaricoUpdate, static_cast<WPARAM>(m_nLastProgress), index);
}

int CScaricoDatiProcess::StartDownload(BOOL startWorker) {
    if (startWorker && !WaitForDownloadWorker(kEarlierWorkerWaitMs)) {
        // The worker of an earlier download still hangs in its transfer: the
        // status record and the device are its own. Nothing starts, and the
        // interface thread has waited no longer than the bound.
        m_bRunning = false;
        m_bEnded = true;
        m_bDataReady = FALSE;
        SendResult(kDwldWorkerNotStarted);
        return 1;
    }
    m_nLastProgress = 0;
    m_nSpare = 0;
    m_bEnded = false;
    m_host.SetBarPosition(0);
    m_status->Reset();
    m_status->SetUiStarted(1);
    if (startWorker) {
        m_bRunning = true;
        DownloadWorkerProc worker = m_worker;
        // The worker downloads its own copy of the queued runs, taken here.
        if (!worker)
            worker = [runs = CopyDownloadQueue()](CThreadDwldMsg& s) mutable {
                DownloadThreadProc(s, std::move(runs));
            };
        const WorkerStart started = StartDownloadWorker(*m_status, std::move(worker));
        if (started != WorkerStart::Started) {
            // No worker: the download ends here, as a failure; a worker of an
            // earlier download that still hangs keeps this one from starting.
            const LONG code = started == WorkerStart::EarlierStillRunning ? kDwldWorkerNotStarted : kDwldFailed;
            m_status->SetResult(code);
            m_status->SetFinished(1);
            m_bRunning = false;
            m_bEnded = true;
            m_bDataReady = FALSE;
            SendResult(code);
            return 1;
        }
        m_host.SetTimer(kFirstTickTimer, kFirstTickMs);
        return 1;
    }
    SendResult(kDwldSuccess);
    m_status->SetFinished(1);
    m_bDataReady = TRUE;
    m_bEnded = true;
    return 1;
}

int CScaricoDatiProcess::CancelDownload(DWORD maxWaitMs) {
    m_status->SetCancelRequest(1);
    for (DWORD waited = 0; m_bRunning; waited += 100) {
        if (m_status->GetCancelSeen() != 0 || m_bDataReady != 0 || m_status->IsFinished() != 0) break;
        if (waited >= maxWaitMs) break; // never hold the caller longer
        Sleep(100);
    }
    m_bRunning = false;
    return 1;
}

void CScaricoDatiProcess::OnTimer(UINT id) {
    m_host.KillTimer(id);
    if (id == kPollTimer) {
        if (!m_bEnded && PollDownloadStatus() == 0) m_host.SetTimer(kPollTimer, kPollMs);
        SendUpdate(-1);
    } else if (id == kFirstTickTimer) {
        if (!m_bEnded && PollDownloadStatus() == 0) m_host.SetTimer(kPollTimer, kPollMs);
        SendUpdate(m_status->GetCurrentIndex());
    } else {
        SendUpdate(-1);
    }
    m_host.SetBarPosition(m_nLastProgress);
}

// The final code of a worker that has ended: its result, 1003 when it
// answered the time-out request, and 1006 when it ended cancelled, so that
// every download ends with exactly one final code.
int CScaricoDatiProcess::FinalFromFinishedWorker() {
    const LONG result = m_status->GetResult();
    LONG code;
    if (m_status->GetTimeoutSeen() != 0 && (result == 0 || m_status->GetTimeoutRequest() != 0))
        code = kDwldTimeout;
    else if (result >= kDwldTimeout && result <= kDwldFirmwareTooOld)
        code = result;
    else
        code = kDwldFailed; // cancelled, or a value no worker writes
    switch (code) {
    case kDwldSuccess:
        m_nLastProgress = 100;
        m_bDataReady = TRUE;
        break;
    case kDwldMemoryEmpty:
        m_nLastProgress = 0;
        m_bDataReady = FALSE;
        break;
    case kDwldFirmwareTooOld:
        m_nLastProgress = 0;
        m_bDataReady = TRUE;
        break;
    default:
        m_bDataReady = FALSE;
        break;
    }
    SendResult(code);
    m_bEnded = true;
    return 1;
}

int CScaricoDatiProcess::PollDownloadStatus() {
    if (m_bEnded) return 1;
    const int previous = m_nLastProgress;
    m_nLastProgress = m_status->GetProgress();

    // A worker that has ended settles the download whatever requests stand.
    if (m_status->GetWorkerStarted() != 0 && m_status->IsFinished() != 0) return FinalFromFinishedWorker();

    if (m_status->GetUiStarted() != m_status->GetWorkerStarted()) {
        if (m_status->IncrementTicks() >= kTicksWorkerStart) SendResult(kDwldWorkerNotStarted);
        return 0;
    }
    if (m_status->GetTimeoutRequest() != m_status->GetTimeoutSeen() ||
        m_status->GetCancelRequest() != m_status->GetCancelSeen()) {
        if (m_status->IncrementTicks() >= kTicksUnanswered) {
            m_status->SetTicks(0);
            SendResult(kDwldRequestUnanswered);
        }
        return 0;
    }
    if (m_status->GetTimeoutRequest() == 1) {
        SendResult(kDwldTimeout);
        m_bDataReady = FALSE;
        m_bEnded = true;
        return 1;
    }
    const LONG result = m_status->GetResult();
    if (result != 0) {
        switch (result) {
        case kDwldSuccess:
        case kDwldMemoryEmpty:
        case kDwldFirmwareTooOld:
        case kDwldNoLogger:
        case kDwldFailed:
            return FinalFromFinishedWorker();
        default:
            return 0;
        }
    }
    if (m_nLastProgress != previous) {
        m_status->SetTicks(0);
        return 0;
    }
    if (m_status->IncrementTicks() >= kTicksTimeout) {
        m_status->SetTimeoutRequest(1);
        SendResult(kDwldTimeout);
    }
    return 0;
}

void CScaricoDatiProcess::SetRunsToDownload(XMapInfoRun& runs) {
    // The queue is the running worker's until it ends; one that still hangs
    // keeps it, and the download that follows does not start.
    if (!WaitForDownloadWorker(kEarlierWorkerWaitMs)) return;
    XMapInfoRun& queue = DownloadQueue();
    queue.Clear();
    runs.m_bRestart = 1;
    for (XMapPair_Zkt* pair = runs.Next(); pair && pair->value; pair = runs.Next()) {
        auto* run = static_cast<CInfoRun*>(pair->value);
        if (run->m_selected) queue.Add(pair->key, run);
    }
}

void CScaricoDatiProcess::ClearDownloadQueue() {
    DownloadQueue().Clear();
}

} // namespace scarvon
