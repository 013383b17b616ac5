// command_worker.cpp: the worker and the progress poller of a document.
#include "editor/worker/command_worker.h"

#include <QtGlobal>

#include <chrono>
#include <new>
#include <system_error>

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
    : m_client(client),
      m_h(handles),
      m_sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

CommandWorkerThreads::CommandWorkerThreads(WorkerClient& client)
    : m_client(client),
      m_own(std::make_unique<OwnHandles>()),
      m_h{m_own->hWorker, m_own->hProgressThread, m_own->worker, m_own->poller},
      m_sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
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
}

std::thread CommandWorkerThreads::MakeThread(int which, void (CommandWorkerThreads::*body)())
{
    if (m_failStart == which) {
        m_failStart = -1;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(body, this);
}

bool CommandWorkerThreads::Start(WorkerCommandId id, std::string* error)
{
    if (IsWorkerRunning()) {
        if (error) *error = "The document is busy.";
        return false;
    }
    JoinAll();  // note 8
    m_nCommandId.store(id);
    m_pollerMissing = false;
    m_nothingRan = false;
    m_aborted = false;
    m_started = false;
    // Without an image the worker's first step would end the run at once, and its poller
    // would have nothing to report: start neither.
    RasterImage* img = m_client.WorkerImage();
    if (!img) return true;
    img->SetProgressPercent(0);
    img->SetAbortFlag(0);
    m_h.hWorker.store(1, std::memory_order_release);
    m_h.hProgressThread.store(1, std::memory_order_release);
    // The poller first: the worker must know, before it ends, whether there is one.
    try {
        m_h.poller = MakeThread(1, &CommandWorkerThreads::ProgressPoller);
    } catch (const std::system_error&) {
        m_pollerMissing = true;
        m_h.hProgressThread.store(0, std::memory_order_release);
    }
    try {
        m_h.worker = MakeThread(0, &CommandWorkerThreads::CommandWorker);
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> lock(m_markerLock);
            m_nothingRan = true;
            m_h.hWorker.store(0, std::memory_order_release);
        }
        ReleasePoller();
        if (m_h.poller.joinable()) m_h.poller.join();
        if (error) *error = "Cannot start a thread for the command.";
        return false;
    }
    ReleasePoller();
    return true;
}

void CommandWorkerThreads::ReleasePoller()
{
    m_started.store(true);
    m_started.notify_all();
}

void CommandWorkerThreads::CommandWorker()
{
    RasterImage* img = m_client.WorkerImage();
    if (!img) {
        std::lock_guard<std::mutex> lock(m_markerLock);
        m_nothingRan = true;
        m_h.hWorker.store(0, std::memory_order_release);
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
            ok = m_client.RunWorkerCommand(*img, m_nCommandId.load());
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
    if (ending) m_aborted = true;
    if (!ok && !ending) m_client.PostOperationFailed(failure.empty() ? img->LastErrorText() : failure);
    {
        std::lock_guard<std::mutex> lock(m_markerLock);
        m_h.hWorker.store(0, std::memory_order_release);
    }
    if (m_pollerMissing && !ending) {
        m_client.PostOperationProgress(100);
        m_client.PostOperationDone();
    }
}

void CommandWorkerThreads::ProgressPoller()
{
    // Not before Start knows whether the worker is there.
    m_started.wait(false);
    bool workerRunning = true;
    do {
        m_sleep(kPollMs);
        int percent = 100;  // the worker's final value once it has finished
        {
            std::lock_guard<std::mutex> lock(m_markerLock);
            if (m_nothingRan) {
                m_h.hProgressThread.store(0, std::memory_order_release);
                return;
            }
            workerRunning = m_h.hWorker.load(std::memory_order_acquire) != 0;
            if (workerRunning) {
                RasterImage* img = m_client.WorkerImage();
                if (!img || img->AbortFlag() != 0) {
                    if (img) m_aborted = true;
                    break;
                }
                percent = img->ProgressPercent();
            }
        }
        if (m_aborted) break;
        m_client.PostOperationProgress(percent);
    } while (workerRunning);
    // A run stopped by the document's destruction has nobody left to tell.
    if (!m_aborted) {
        m_client.PostOperationProgress(100);
        m_sleep(kDoneDelayMs);
        m_client.PostOperationDone();
    }
    m_h.hProgressThread.store(0, std::memory_order_release);
}

void CommandWorkerThreads::Shutdown(RasterImage* img)
{
    if (img) img->SetAbortFlag(1);
    JoinAll();
}
