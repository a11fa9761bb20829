/*
 * Resets the status record shared by the download worker and its poller, and turns a worker's
 * result into that record. A cancel is acknowledged by copying the request into its seen flag. The
 * finished flag is always written last, after the result or handshake field.
 */
#include "download/logger/ThreadDwldMsg.h"

namespace scarvon {

void CThreadDwldMsg::Reset() {
    m_uiStarted.store(0);
    m_workerStarted.store(0);
    m_spare.store(0);
    m_timeoutRequest.store(0);
    m_cancelRequest.store(0);
    m_timeoutSeen.store(0);
    m_cancelSeen.store(0);
    m_finished.store(0);
    m_result.store(0);
    m_ticks.store(0);
    m_progress.store(0);
    m_currentIndex.store(-1);
}

LONG CThreadDwldMsg::TakeCancelRequest() {
    const LONG request = m_cancelRequest.load();
    m_cancelSeen.store(request);
    return request;
}

void RecordWorkerResult(CThreadDwldMsg& status, int workerResult) {
    switch (workerResult) {
    case kWorkerOk:
        status.SetResult(kDwldSuccess);
        break;
    case kWorkerMemoryEmpty:
        status.SetResult(kDwldMemoryEmpty);
        break;
    case kWorkerNoLogger:
        status.SetResult(kDwldNoLogger);
        break;
    case kWorkerFirmwareTooOld:
        status.SetResult(kDwldFirmwareTooOld);
        break;
    // A cancelled or timed-out worker leaves the result untouched, at 0 after Reset, and reports
    // only through a handshake field.
    case kWorkerCancelled:
        status.SetCancelRequest(1);
        break;
    case kWorkerTimedOut:
        status.SetTimeoutSeen(1);
        break;
    default:
        status.SetResult(kDwldFailed);
        break;
    }
    status.SetFinished(1);
}

} // namespace scarvon
