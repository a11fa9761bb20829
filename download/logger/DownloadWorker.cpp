#include "download/logger/DownloadWorker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Clock.h"

namespace scarvon {

namespace {

// The one download worker of the process.
struct WorkerSlot {
    std::mutex mutex;
    std::condition_variable ended;
    std::thread thread;
    bool running = false;
};

WorkerSlot& Slot() {
    static WorkerSlot slot; // function-local: built on first use, from any thread
    return slot;
}

} // namespace

bool WaitForDownloadWorker(DWORD maxWaitMs) {
    WorkerSlot& slot = Slot();
    std::unique_lock<std::mutex> lock(slot.mutex);
    if (!slot.ended.wait_for(lock, std::chrono::milliseconds(maxWaitMs), [&] { return !slot.running; }))
        return false;
    if (slot.thread.joinable()) slot.thread.join(); // it has ended: the join is immediate
    return true;
}

WorkerStart StartDownloadWorker(CThreadDwldMsg& status, DownloadWorkerProc worker, DWORD earlierWaitMs) {
    WorkerSlot& slot = Slot();
    std::unique_lock<std::mutex> lock(slot.mutex);
    // One worker at a time: an earlier one shares the status record and the
    // device. One that hangs in its transfer is not waited for without end.
    if (!slot.ended.wait_for(lock, std::chrono::milliseconds(earlierWaitMs), [&] { return !slot.running; }))
        return WorkerStart::EarlierStillRunning;
    if (slot.thread.joinable()) slot.thread.join();
    try {
        slot.running = true;
        slot.thread = std::thread([&slot, &status, worker] {
            worker(status);
            std::lock_guard<std::mutex> done(slot.mutex);
            slot.running = false;
            slot.ended.notify_all();
        });
    } catch (const std::system_error&) {
        slot.running = false;
        return WorkerStart::ThreadFailed;
    }
    return WorkerStart::Started;
}

bool WaitForDownloadStop(CThreadDwldMsg& status, DWORD maxWaitMs) {
    status.SetCancelRequest(1);
    for (DWORD waited = 0;; waited += 200) {
        if (status.GetCancelSeen() != 0 || status.IsFinished() != 0) return true;
        if (waited >= maxWaitMs) return false;
        Sleep(200);
    }
}

} // namespace scarvon
