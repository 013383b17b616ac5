// command_worker.h: running one image command of a document on a thread of its own, with
// a second thread that reports its progress.
//
//   WorkerClient         what the threads need from a document: its image, the undo step,
//                        the dispatch, the stopwatch, and three messages to the user
//                        interface (progress, done, failure), each posted, never waited for
//   OperationStopwatch   the stopwatch of operations and file loads (OperationTimer)
//   CommandWorkerThreads the busy markers and the two threads of one document:
//                        Start, the thread bodies CommandWorker and ProgressPoller, Shutdown
//
// The protocol:
//  1. Start sets the busy marker m_hWorker before the worker runs, because the worker
//     clears it as its last act and the poller loops only while it is set.
//  2. CommandWorker: no image: clear the marker and end. Otherwise progress 0 and abort 0,
//     the undo step, start ProgressPoller, stopwatch on, the operation, stopwatch off,
//     progress 100, a failure's text posted (not while the document is being destroyed),
//     clear the marker.
//  3. ProgressPoller: wait 333 ms, leave when the image is gone or its abort flag is set,
//     else post the image's progress; again while the marker is set (the first round always
//     runs, as the marker was set when the poller started). Then post 100, wait 111 ms,
//     post done, clear m_hProgressThread.
//  4. The document counts as busy while either thread runs (IsBusy), not only while the
//     worker does: the poller reads the image until its last message, so nothing may swap
//     or free the image before then. The done message is the poller's last post, so the
//     commands come back when the view refreshes.
//  5. Shutdown (the document's destructor) marks the run as ending, sets the image's abort
//     flag, joins the worker and then the poller. Neither thread ever waits for the user
//     interface thread, so the joins cannot deadlock. A worker that had not yet cleared the
//     abort flag when Shutdown set it sets it again (the ending mark is checked after the
//     clearing), so an operation started during the close stops at its next row as well.
//     An ending run posts no failure and no messages after the operation.
//  6. A worker thread that cannot be started leaves the document idle and Start says so;
//     a poller that cannot be started leaves the worker to post 100 and done itself.
//  7. An exception out of the operation (out of memory in code that allocates) ends the
//     run as a failure with a text; nothing escapes a thread.
#pragma once

#include "kit/raster_image.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

using WorkerCommandId = uint32_t;

class WorkerClient {
public:
    virtual ~WorkerClient() = default;
    // The document's current image (m_pImage); the user-interface thread neither swaps nor
    // frees it while the document is busy.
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
    // m_fElapsed = (stop - start) / frequency, or -1 when the frequency is 0.
    void OperationTimer(bool stop);

    int64_t m_qpcFrequency;
    int64_t m_qpcStart = 0;
    int64_t m_qpcStop = 0;
    float m_fElapsed = 0.0f;
    // The counter (steady clock nanoseconds by default); tests put in their own.
    std::function<int64_t()> m_readCounter;
};

class CommandWorkerThreads {
public:
    explicit CommandWorkerThreads(WorkerClient& client);
    ~CommandWorkerThreads();  // Shutdown(nullptr) when the owner has not called it
    CommandWorkerThreads(const CommandWorkerThreads&) = delete;
    CommandWorkerThreads& operator=(const CommandWorkerThreads&) = delete;

    // Note 1: runs id on the worker. False when busy or ending, or when the thread cannot
    // be started (error holds the text; the document stays idle).
    bool Start(WorkerCommandId id, std::string* error = nullptr);

    bool IsWorkerRunning() const { return m_hWorker.load(std::memory_order_acquire); }
    bool IsPollerRunning() const { return m_hProgressThread.load(std::memory_order_acquire); }
    // Note 4.
    bool IsBusy() const { return IsWorkerRunning() || IsPollerRunning(); }
    WorkerCommandId CommandId() const { return m_nCommandId.load(); }

    // Note 5. img is the document's image (may be null).
    void Shutdown(RasterImage* img);
    bool IsEnding() const { return m_ending.load(); }

    // The waits of the poller (333 and 111 ms); tests put in their own.
    void SetSleeper(std::function<void(int ms)> sleeper) { m_sleep = std::move(sleeper); }

    static constexpr int kPollMs = 333;
    static constexpr int kDoneDelayMs = 111;

private:
    void CommandWorker();
    void ProgressPoller();
    void JoinFinished();

    WorkerClient& m_client;
    std::function<void(int)> m_sleep;
    std::atomic<WorkerCommandId> m_nCommandId{0};
    std::atomic<bool> m_hWorker{false};
    std::atomic<bool> m_hProgressThread{false};
    std::atomic<bool> m_ending{false};
    std::thread m_worker;
    std::thread m_poller;  // assigned by the worker thread before it clears m_hWorker
};
