// command_worker.cpp: the worker and the progress poller of a document.
#include "editor/worker/command_worker.h"

#include <QtGlobal>

#include <chrono>
#include <new>
#include <system_error>
#include <vector>

namespace {

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- stopwatch ---------------------------------------------------------------------------

OperationStopwatch::OperationStopwatch()
    : m_qpcFrequency(1000000000), m_readCounter(SteadyNanoseconds)
{
}

void OperationStopwatch::OperationTimer(bool stop)
{
    if (!stop) {
        m_qpcStart = m_readCounter();
        return;
    }
    m_qpcStop = m_readCounter();
    if (m_qpcFrequency == 0) {
        m_fElapsed = -1.0f;
        return;
    }
    m_fElapsed = float(double(m_qpcStop - m_qpcStart) / double(m_qpcFrequency));
}

// ---- threads -----------------------------------------------------------------------------

CommandWorkerThreads::CommandWorkerThreads(WorkerClient& client, WorkerHandles handles)
    : m_client(client), m_h(handles)
{
}

CommandWorkerThreads::CommandWorkerThreads(WorkerClient& client)
    : m_client(client),
      m_own(std::make_unique<OwnHandles>()),
      m_h{m_own->hWorker, m_own->hProgressThread, m_own->worker, m_own->poller}
{
}

CommandWorkerThreads::~CommandWorkerThreads()
{
    Shutdown(nullptr);
}

void CommandWorkerThreads::JoinAll()
{
    if (m_h.poller.joinable()) m_h.poller.join();
    if (m_h.worker.joinable()) m_h.worker.join();
    for (Retired& r : m_retired)
        if (r.thread.joinable()) r.thread.join();
    m_retired.clear();
}

// Note 8: only threads that have already ended are joined here, which returns at once.
void CommandWorkerThreads::JoinEnded()
{
    std::erase_if(m_retired, [](Retired& r) {
        if (!(r.poller ? r.run->pollerEnded : r.run->workerEnded).load()) return false;
        if (r.thread.joinable()) r.thread.join();
        return true;
    });
}

std::thread CommandWorkerThreads::MakeThread(int which, void (CommandWorkerThreads::*body)(std::shared_ptr<Run>),
                                             const std::shared_ptr<Run>& run)
{
    if (m_failStart == which) {
        m_failStart = -1;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(body, this, run);
}

void CommandWorkerThreads::Pause(Run& run, int ms)
{
    if (m_sleep) {
        m_sleep(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(run.waitLock);
    run.wake.wait_for(lock, std::chrono::milliseconds(ms), [&run] { return run.over.load(); });
}

// Notes 8 and 9: the previous run (its worker has finished: the document is idle) is over.
void CommandWorkerThreads::SettlePrevious()
{
    if (m_run) {
        Run& run = *m_run;
        const bool owesDone = !run.nothingRan && !run.aborted && !run.doneTaken.exchange(true);
        {
            std::lock_guard<std::mutex> lock(run.waitLock);
            run.over = true;
        }
        run.wake.notify_all();
        if (m_h.poller.joinable()) m_retired.push_back({std::move(m_h.poller), m_run, true});
        if (m_h.worker.joinable()) m_retired.push_back({std::move(m_h.worker), m_run, false});
        if (owesDone) m_client.OperationDoneNow();
    }
    JoinEnded();
}

bool CommandWorkerThreads::TakeProgress(WorkerRunId run) const
{
    return m_run && m_run->id == run && !m_run->doneTaken;
}

bool CommandWorkerThreads::TakeDone(WorkerRunId run)
{
    return m_run && m_run->id == run && !m_run->doneTaken.exchange(true);
}

bool CommandWorkerThreads::Start(WorkerCommandId id, std::string* error)
{
    if (IsWorkerRunning()) {
        if (error) *error = "The document is busy.";
        return false;
    }
    SettlePrevious();
    auto run = std::make_shared<Run>(++m_lastRunId, id);
    m_run = run;
    m_nCommandId.store(id);
    // Without an image the worker's first step would end the run at once, and its poller
    // would have nothing to report: start neither.
    RasterImage* img = m_client.WorkerImage();
    if (!img) {
        run->nothingRan = true;
        return true;
    }
    img->SetProgressPercent(0);
    img->SetAbortFlag(0);
    m_h.hWorker.store(run->id, std::memory_order_release);
    m_h.hProgressThread.store(run->id, std::memory_order_release);
    // The poller first: the worker must know, before it ends, whether there is one.
    try {
        m_h.poller = MakeThread(1, &CommandWorkerThreads::ProgressPoller, run);
    } catch (const std::system_error&) {
        run->pollerMissing = true;
        m_h.hProgressThread.store(0, std::memory_order_release);
    }
    try {
        m_h.worker = MakeThread(0, &CommandWorkerThreads::CommandWorker, run);
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> lock(run->markerLock);
            run->nothingRan = true;
            m_h.hWorker.store(0, std::memory_order_release);
        }
        // The poller ends as soon as it is let go (note 6); it is joined with the next run's
        // start or at shutdown.
        intptr_t mine = run->id;
        m_h.hProgressThread.compare_exchange_strong(mine, 0, std::memory_order_acq_rel);
        run->started.store(true);
        run->started.notify_all();
        if (error) *error = "Cannot start a thread for the command.";
        return false;
    }
    run->started.store(true);
    run->started.notify_all();
    return true;
}

void CommandWorkerThreads::CommandWorker(std::shared_ptr<Run> run)
{
    // Clears the marker if it is still this run's (note 8), under the lock of note 4.
    auto clearMarker = [this, &run] {
        std::lock_guard<std::mutex> lock(run->markerLock);
        intptr_t mine = run->id;
        m_h.hWorker.compare_exchange_strong(mine, 0, std::memory_order_acq_rel);
    };
    RasterImage* img = m_client.WorkerImage();
    if (!img) {
        {
            std::lock_guard<std::mutex> lock(run->markerLock);
            run->nothingRan = true;
        }
        clearMarker();
        run->workerEnded = true;
        return;
    }

    bool ok = false;
    // The worker's own texts are translated where the failure is shown (context CommandWorker).
    std::string failure;
    try {
        ok = m_client.PushUndoSnapshot(&failure);
    } catch (const std::bad_alloc&) {
        failure = QT_TRANSLATE_NOOP("CommandWorker", "Not enough memory for the undo step");
    }

    m_client.OperationTimer(false);
    if (ok) {
        failure.clear();
        try {
            ok = m_client.RunWorkerCommand(*img, run->commandId);
        } catch (const std::bad_alloc&) {
            ok = false;
            failure = QT_TRANSLATE_NOOP("CommandWorker", "Not enough memory for the operation");
        } catch (...) {
            ok = false;
            failure = QT_TRANSLATE_NOOP("CommandWorker", "The operation failed");
        }
    }
    m_client.OperationTimer(true);
    img->SetProgressPercent(100);

    // The destructor of the document sets the abort flag before it waits for this thread.
    const bool ending = img->AbortFlag() != 0;
    if (ending) run->aborted = true;
    if (!ok && !ending) m_client.PostOperationFailed(failure.empty() ? img->LastErrorText() : failure);
    clearMarker();
    // From here on the image is the user-interface thread's again: not touched.
    if (run->pollerMissing && !ending) {
        m_client.PostOperationProgress(run->id, 100);
        m_client.PostOperationDone(run->id);
    }
    run->workerEnded = true;
}

void CommandWorkerThreads::ProgressPoller(std::shared_ptr<Run> run)
{
    // Not before Start knows whether the worker is there.
    run->started.wait(false);
    bool workerRunning = !run->nothingRan;
    while (workerRunning) {
        Pause(*run, kPollMs);
        int percent = 100;  // the worker's final value once it has finished
        {
            std::lock_guard<std::mutex> lock(run->markerLock);
            if (run->nothingRan) break;
            workerRunning = m_h.hWorker.load(std::memory_order_acquire) == run->id;
            if (workerRunning) {
                RasterImage* img = m_client.WorkerImage();
                if (!img || img->AbortFlag() != 0) {
                    if (img) run->aborted = true;
                    break;
                }
                percent = img->ProgressPercent();
            }
        }
        if (run->aborted || run->over) break;
        m_client.PostOperationProgress(run->id, percent);
    }
    // A run stopped by the document's destruction has nobody left to tell, and one that a
    // later run has settled has told everything already.
    if (!run->nothingRan && !run->aborted && !run->over) {
        m_client.PostOperationProgress(run->id, 100);
        Pause(*run, kDoneDelayMs);
        if (!run->over) m_client.PostOperationDone(run->id);
    }
    intptr_t mine = run->id;
    m_h.hProgressThread.compare_exchange_strong(mine, 0, std::memory_order_acq_rel);
    run->pollerEnded = true;
}

void CommandWorkerThreads::Shutdown(RasterImage* img)
{
    if (img) img->SetAbortFlag(1);
    JoinAll();
}
