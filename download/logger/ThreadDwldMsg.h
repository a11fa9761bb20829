#pragma once
// The download status record shared by the download worker and the progress
// control that polls it, the result codes the control turns it into, and the
// mapping of the worker's result onto the record.
//
// Every field is a 32-bit atomic written whole by one side, so the two
// threads read exactly what the other wrote without a lock; each handshake is
// a request written by one side and a "seen" flag written by the other.
#include <atomic>
#include <cstdint>

#include "platform/WinTypes.h"

namespace scarvon {

// Result codes sent with "WM_SCARICOPROCESS_RESULT".
enum : LONG {
    kDwldWorkerNotStarted = 1000, // the worker has not started after 10 ticks
    kDwldRequestUnanswered = 1001,
    kDwldUnused = 1002,
    kDwldTimeout = 1003,
    kDwldSuccess = 1004,
    kDwldMemoryEmpty = 1005,
    kDwldFailed = 1006,
    kDwldNoLogger = 1007,
    kDwldFirmwareTooOld = 1008,
};

// Results of the download worker (RunDownload).
enum : int {
    kWorkerOk = 0,
    kWorkerNoDownload = 2,
    kWorkerMemoryEmpty = 5,
    kWorkerFailed = 7,
    kWorkerCancelled = 8,
    kWorkerTimedOut = 9,
    kWorkerNoLogger = 10,
    kWorkerStartFailed = 11,
    kWorkerBlockReadFailed = 12,
    kWorkerBlockRequestFailed = 13,
    kWorkerMethodNotHandled = 15,
    kWorkerFirmwareTooOld = 16,
    kWorkerNotSaved = 17,
    kWorkerConfigUnreadable = 18, // the configuration database could not be read
    kWorkerDiskFull = 19,         // the downloaded data could not be written: no space left
};

class CThreadDwldMsg {
public:
    // The state of Reset; constant-initialised, so the process-wide record is
    // usable before any start-up code runs.
    constexpr CThreadDwldMsg() = default;
    virtual ~CThreadDwldMsg() = default;
    CThreadDwldMsg(const CThreadDwldMsg&) = delete;
    CThreadDwldMsg& operator=(const CThreadDwldMsg&) = delete;

    // Clears every field but the current index, which becomes -1.
    virtual void Reset();
    virtual void SetUiStarted(LONG v) { m_uiStarted.store(v); }
    virtual LONG GetUiStarted() const { return m_uiStarted.load(); }
    virtual void SetWorkerStarted(LONG v) { m_workerStarted.store(v); }
    virtual LONG GetWorkerStarted() const { return m_workerStarted.load(); }
    virtual void SetTimeoutRequest(LONG v) { m_timeoutRequest.store(v); }
    virtual LONG GetTimeoutRequest() const { return m_timeoutRequest.load(); }
    virtual void SetTimeoutSeen(LONG v) { m_timeoutSeen.store(v); }
    virtual LONG GetTimeoutSeen() const { return m_timeoutSeen.load(); }
    virtual void SetCancelRequest(LONG v) { m_cancelRequest.store(v); }
    virtual LONG GetCancelRequest() const { return m_cancelRequest.load(); }
    virtual void SetCancelSeen(LONG v) { m_cancelSeen.store(v); }
    virtual LONG GetCancelSeen() const { return m_cancelSeen.load(); }
    virtual void SetSpare(LONG v) { m_spare.store(v); }
    virtual LONG GetSpare() const { return m_spare.load(); }
    virtual void SetFinished(LONG v) { m_finished.store(v); }
    virtual LONG IsFinished() const { return m_finished.load(); }
    virtual void SetProgress(LONG v) { m_progress.store(v); }
    virtual LONG GetProgress() const { return m_progress.load(); }
    virtual void SetTicks(LONG v) { m_ticks.store(v); }
    virtual LONG GetTicks() const { return m_ticks.load(); }
    virtual void SetResult(LONG v) { m_result.store(v); }
    virtual LONG GetResult() const { return m_result.load(); }
    virtual void SetCurrentIndex(LONG v) { m_currentIndex.store(v); }
    virtual LONG GetCurrentIndex() const { return m_currentIndex.load(); }
    // Cancel seen becomes the cancel request; returns it.
    virtual LONG TakeCancelRequest();
    virtual LONG IncrementTicks() { return m_ticks.fetch_add(1) + 1; }
    virtual LONG DecrementTicks() { return m_ticks.fetch_sub(1) - 1; }

private:
    std::atomic<LONG> m_uiStarted{0};
    std::atomic<LONG> m_workerStarted{0};
    std::atomic<LONG> m_timeoutRequest{0};
    std::atomic<LONG> m_timeoutSeen{0};
    std::atomic<LONG> m_cancelRequest{0};
    std::atomic<LONG> m_cancelSeen{0};
    std::atomic<LONG> m_spare{0};
    std::atomic<LONG> m_result{0};
    std::atomic<LONG> m_finished{0};
    std::atomic<LONG> m_ticks{0};
    std::atomic<LONG> m_progress{0};
    std::atomic<LONG> m_currentIndex{-1};
};

// Writes the worker's end into the record: 0 -> 1004, 5 -> 1005, 10 -> 1007,
// 16 -> 1008, 8 -> cancel request (no result), 9 -> time-out seen (no
// result), every other value -> 1006; the finished flag in every case.
// The result is written before the finished flag, so a poller that sees the
// flag also sees the result.
void RecordWorkerResult(CThreadDwldMsg& status, int workerResult);

} // namespace scarvon
