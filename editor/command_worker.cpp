// command_worker.cpp: the worker and the progress poller of a document.
#include "editor/command_worker.h"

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

CommandWorkerThreads::CommandWorkerThreads(WorkerClient& client)
    : m_client(client), m_sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

CommandWorkerThreads::~CommandWorkerThreads()
{
    Shutdown(nullptr);
}

void CommandWorkerThreads::JoinFinished()
{
    // Only called while idle: both threads have ended their work or are about to return.
    if (m_worker.joinable()) m_worker.join();
    if (m_poller.joinable()) m_poller.join();
}

bool CommandWorkerThreads::Start(WorkerCommandId id, std::string* error)
{
    if (IsBusy() || IsEnding()) {
        if (error) *error = "The document is busy.";
        return false;
    }
    JoinFinished();
    m_nCommandId.store(id);
    m_hWorker.store(true, std::memory_order_release);
    try {
        m_worker = std::thread(&CommandWorkerThreads::CommandWorker, this);
    } catch (const std::system_error&) {
        m_hWorker.store(false, std::memory_order_release);
        if (error) *error = "Cannot start a thread for the command.";
        return false;
    }
    return true;
}

void CommandWorkerThreads::CommandWorker()
{
    RasterImage* img = m_client.WorkerImage();
    if (!img) {
        m_hWorker.store(false, std::memory_order_release);
        return;
    }
    img->SetProgressPercent(0);
    img->Info().escape.store(0, std::memory_order_seq_cst);
    if (m_ending.load(std::memory_order_seq_cst)) img->Info().escape.store(1, std::memory_order_seq_cst);

    bool ok = false;
    std::string failure;
    try {
        ok = m_client.PushUndoSnapshot(&failure);
    } catch (const std::bad_alloc&) {
        failure = "Not enough memory for the undo step";
    }

    bool pollerStarted = true;
    m_hProgressThread.store(true, std::memory_order_release);
    try {
        m_poller = std::thread(&CommandWorkerThreads::ProgressPoller, this);
    } catch (const std::system_error&) {
        pollerStarted = false;
        m_hProgressThread.store(false, std::memory_order_release);
    }

    m_client.OperationTimer(false);
    if (ok) {
        failure.clear();
        try {
            ok = m_client.RunWorkerCommand(*img, m_nCommandId.load());
        } catch (const std::bad_alloc&) {
            ok = false;
            failure = "Not enough memory for the operation";
        } catch (...) {
            ok = false;
            failure = "The operation failed";
        }
    }
    m_client.OperationTimer(true);
    img->SetProgressPercent(100);

    const bool ending = m_ending.load();
    if (!ok && !ending) m_client.PostOperationFailed(failure.empty() ? img->LastErrorText() : failure);
    if (!pollerStarted) {
        m_hWorker.store(false, std::memory_order_release);
        if (!ending) {
            m_client.PostOperationProgress(100);
            m_client.PostOperationDone();
        }
        return;
    }
    m_hWorker.store(false, std::memory_order_release);
}

void CommandWorkerThreads::ProgressPoller()
{
    // The worker set the marker before starting this thread, so the first round always
    // runs: a command shorter than one poll still reports its final 100 from the image,
    // however late this thread got going.
    do {
        m_sleep(kPollMs);
        RasterImage* img = m_client.WorkerImage();
        if (!img || img->AbortFlag() != 0) break;
        m_client.PostOperationProgress(img->ProgressPercent());
    } while (m_hWorker.load(std::memory_order_acquire));
    if (!m_ending.load()) {
        m_client.PostOperationProgress(100);
        m_sleep(kDoneDelayMs);
        // The last post; a done message for a run that ended with the document is useless.
        if (!m_ending.load()) m_client.PostOperationDone();
    }
    m_hProgressThread.store(false, std::memory_order_release);
}

void CommandWorkerThreads::Shutdown(RasterImage* img)
{
    m_ending.store(true, std::memory_order_seq_cst);
    if (img) img->Info().escape.store(1, std::memory_order_seq_cst);
    // The worker first: it is the one that starts the poller, so only after it has ended
    // is the poller's thread object settled.
    if (m_worker.joinable()) m_worker.join();
    if (m_poller.joinable()) m_poller.join();
}
