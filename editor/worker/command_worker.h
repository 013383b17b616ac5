// command_worker.h: running one image command of a document on a thread of its own, with
// a second thread that reports its progress.
//
//   WorkerClient         what the threads need from a document: its image, the undo step,
//                        the dispatch, the stopwatch, and three messages to the user
//                        interface (progress, done, failure), each posted, never waited for
//   OperationStopwatch   a stopwatch with an exchangeable counter (OperationTimer)
//   WorkerHandles        the busy markers and thread objects (the document's m_hWorker,
//                        m_hProgressThread and its two std::thread members)
//   CommandWorkerThreads Start, the thread bodies CommandWorker and ProgressPoller, Shutdown
//
// The protocol:
//  1. Start runs on the user-interface thread while the document is idle. It sets the busy
//     marker m_hWorker, sets the image's progress to 0 and its abort flag to 0 (the image is
//     the worker's from the moment the marker is set), then starts ProgressPoller and
//     CommandWorker. Only the user-interface thread creates, joins and replaces the thread
//     objects, so the document's destructor can join them without racing a thread that is
//     still being stored.
//  2. CommandWorker: no image: clear the marker and end. Otherwise the undo step, stopwatch
//     on, the operation, stopwatch off, progress 100, the failure's text posted (not while
//     the document is being destroyed, which its destructor shows by setting the abort
//     flag), clear the marker.
//  3. ProgressPoller: wait 333 ms; while the worker runs, leave when the image is gone or
//     its abort flag is set, else post the image's progress; once the worker has finished,
//     post its final 100; go round again while the marker was set. Then post 100, wait
//     111 ms, post done, clear m_hProgressThread. A short command therefore shows 100, 100,
//     then done.
//  4. The poller reads the image only while the marker is set, under a lock the worker takes
//     to clear the marker: once the user-interface thread sees the document idle, the poller
//     no longer touches the image, whatever Undo or an edit then does with it.
//  5. Shutdown (and the document's destructor in the same order) sets the image's abort
//     flag, joins the poller, then the worker. Neither thread waits for the user-interface
//     thread, so the joins cannot deadlock. A run stopped this way posts nothing after its
//     operation.
//  6. A thread that cannot be started: a missing worker leaves the document idle and Start
//     says so (the poller, if it started, ends without a message); a missing poller leaves
//     the worker to post 100 and done itself. Without an image Start starts neither thread
//     and returns true: the worker would end at once, and nothing ran to report.
//  7. An exception out of the operation (out of memory in code that allocates) ends the
//     run as a failure with a text; nothing escapes a thread.
//  8. Start joins the threads of the previous run first; its poller may still be in its last
//     111 ms.
#pragma once

#include "kit/raster_image.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using WorkerCommandId = uint32_t;

class WorkerClient {
public:
    virtual ~WorkerClient() = default;
    // The document's current image (m_pImage); the user-interface thread neither swaps nor
    // frees it while the worker runs.
    virtual RasterImage* WorkerImage() = 0;
    // The undo step before the operation; false with a text when no copy could be made.
    virtual bool PushUndoSnapshot(std::string* error) = 0;
    // Runs the command's operation on img in place and returns its result (an id that no
    // row names runs nothing and succeeds).
    virtual bool RunWorkerCommand(RasterImage& img, WorkerCommandId id) = 0;
    // false starts the stopwatch, true stops it.
    virtual void OperationTimer(bool stop) = 0;
    // Messages to the user-interface thread (WM_OPERATION_PROGRESS, WM_OPERATION_DONE and
    // the failure's message box). Called from the threads: post, never wait.
    virtual void PostOperationProgress(int percent) = 0;
    virtual void PostOperationDone() = 0;
    virtual void PostOperationFailed(const std::string& text) = 0;
};

// The stopwatch: counts of a counter with m_qpcFrequency counts per second (0: none).
struct OperationStopwatch {
    OperationStopwatch();
    // Start (false) reads the counter into m_qpcStart; stop (true) into m_qpcStop and sets
    // m_fElapsed = (stop - start) / frequency in double, stored as float, or -1 when the
    // frequency is 0.
    void OperationTimer(bool stop);

    int64_t m_qpcFrequency;
    int64_t m_qpcStart = 0;
    int64_t m_qpcStop = 0;
    float m_fElapsed = 0.0f;
    // The counter (steady clock nanoseconds by default); tests put in their own.
    std::function<int64_t()> m_readCounter;
};

struct WorkerHandles {
    std::atomic<intptr_t>& hWorker;
    std::atomic<intptr_t>& hProgressThread;
    std::thread& worker;
    std::thread& poller;
};

class CommandWorkerThreads {
public:
    // With the document's handles, or with handles of its own (tests).
    CommandWorkerThreads(WorkerClient& client, WorkerHandles handles);
    explicit CommandWorkerThreads(WorkerClient& client);
    ~CommandWorkerThreads();  // Shutdown(nullptr): joins what is still running
    CommandWorkerThreads(const CommandWorkerThreads&) = delete;
    CommandWorkerThreads& operator=(const CommandWorkerThreads&) = delete;

    // Note 1: runs id on the worker. False when busy, or when the worker thread cannot be
    // started (error holds the text; the document stays idle).
    bool Start(WorkerCommandId id, std::string* error = nullptr);

    bool IsWorkerRunning() const { return m_h.hWorker.load(std::memory_order_acquire) != 0; }
    bool IsPollerRunning() const { return m_h.hProgressThread.load(std::memory_order_acquire) != 0; }
    WorkerCommandId CommandId() const { return m_nCommandId.load(); }

    // Note 5. img is the document's image (may be null).
    void Shutdown(RasterImage* img);
    // Waits for the run to end by itself (the abort flag untouched): joins the poller, then
    // the worker. The messages they posted are still queued when it returns.
    void Wait() { JoinAll(); }

    // The waits of the poller (333 and 111 ms); tests put in their own.
    void SetSleeper(std::function<void(int ms)> sleeper) { m_sleep = std::move(sleeper); }
    // Tests: make the next thread creation fail (0 worker, 1 poller), as when the system
    // has no threads left.
    void FailNextThreadStart(int which) { m_failStart = which; }

    static constexpr int kPollMs = 333;
    static constexpr int kDoneDelayMs = 111;

private:
    struct OwnHandles {
        std::atomic<intptr_t> hWorker{0};
        std::atomic<intptr_t> hProgressThread{0};
        std::thread worker;
        std::thread poller;
    };

    void CommandWorker();
    void ProgressPoller();
    void JoinAll();
    void ReleasePoller();
    std::thread MakeThread(int which, void (CommandWorkerThreads::*body)());

    WorkerClient& m_client;
    std::unique_ptr<OwnHandles> m_own;
    WorkerHandles m_h;
    std::function<void(int)> m_sleep;
    std::mutex m_markerLock;                    // note 4
    std::atomic<WorkerCommandId> m_nCommandId{0};
    std::atomic<bool> m_pollerMissing{false};   // note 6
    std::atomic<bool> m_nothingRan{false};      // no worker, or no image: no messages
    std::atomic<bool> m_started{false};         // Start has created (or failed) the worker
    std::atomic<bool> m_aborted{false};         // the run was stopped by the abort flag
    int m_failStart = -1;
};
