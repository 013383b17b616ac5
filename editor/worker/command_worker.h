// command_worker.h: running one image command of a document on a thread of its own, with
// a second thread that reports its progress.
//
//   WorkerClient         what the threads need from a document: its image, the undo step,
//                        the dispatch, the stopwatch, and three messages to the user
//                        interface (progress, done, failure), each posted, never waited for;
//                        and the done message's answer given at once (note 9)
//   WorkerRunId          the number of one run, carried by its progress and done messages
//   OperationStopwatch   a stopwatch with an exchangeable counter (OperationTimer)
//   WorkerHandles        the busy markers and thread objects (the document's m_hWorker,
//                        m_hProgressThread and its two std::thread members)
//   CommandWorkerThreads Start, the thread bodies CommandWorker and ProgressPoller, Shutdown,
//                        and the user-interface side's TakeProgress and TakeDone
//
// The protocol:
//  1. Start runs on the user-interface thread while the document is idle. It settles the
//     previous run (note 9), sets the busy marker m_hWorker, sets the image's progress to 0
//     and its abort flag to 0 (the image is the worker's from the moment the marker is set),
//     then starts ProgressPoller and CommandWorker. Only the user-interface thread creates,
//     joins and replaces the thread objects, so the document's destructor can join them
//     without racing a thread that is still being stored.
//  2. CommandWorker: no image: clear the marker and end. Otherwise the undo step, stopwatch
//     on, the operation, stopwatch off, progress 100, the failure's text posted (not while
//     the document is being destroyed, which its destructor shows by setting the abort
//     flag), clear the marker.
//  3. ProgressPoller: wait 333 ms; while the worker runs, leave when the image is gone or
//     its abort flag is set, else post the image's progress; once the worker has finished,
//     post its final 100; go round again while the marker was set. Then post 100, wait
//     111 ms, post done, clear m_hProgressThread. A short command therefore shows 100, 100,
//     then done.
//  4. The poller reads the image only while its own run's worker holds the marker, under a
//     lock that worker takes to clear it: once the user-interface thread sees the document
//     idle, the poller no longer touches the image, whatever Undo or an edit then does with it.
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
//  8. The markers hold the number of the run that set them (never 0), and each thread clears
//     only its own run's number, so a thread of an earlier run can neither end nor extend a
//     later one. Start waits for no thread: the previous run's threads, which may still be in
//     the poller's last wait, are put aside and joined once they have ended (by a later Start,
//     or by Shutdown and Wait); the previous poller is told that its run is over, ends its
//     wait at once and posts nothing more.
//  9. The done message belongs to its run. The user-interface side hands each arriving
//     message to TakeProgress or TakeDone, which accept it only from the latest run, and a
//     done only once. A run whose done message had not been taken when the next Start comes
//     (the user started the next command within the poller's last wait) is settled by that
//     Start: it takes the done itself and calls OperationDoneNow while the image is still
//     the user-interface thread's, so the late message is refused and never reads an image
//     that the next run's worker now owns.
#pragma once

#include "kit/raster_image.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using WorkerCommandId = uint32_t;
using WorkerRunId = intptr_t;  // 1, 2, 3, ... per CommandWorkerThreads; 0 is no run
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
    // the failure's message box). Called from the threads: post, never wait. The side that
    // receives a progress or done message asks TakeProgress or TakeDone with its run first.
    virtual void PostOperationProgress(WorkerRunId run, int percent) = 0;
    virtual void PostOperationDone(WorkerRunId run) = 0;
    virtual void PostOperationFailed(const std::string& text) = 0;
    // Note 9: what the done message does, done now, on the user-interface thread, for a run
    // that Start settles.
    virtual void OperationDoneNow() = 0;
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

    // Note 9, on the user-interface thread: whether a progress or done message of run is to be
    // answered. TakeDone accepts the latest run's done once.
    bool TakeProgress(WorkerRunId run) const;
    bool TakeDone(WorkerRunId run);

    // Note 5. img is the document's image (may be null).
    void Shutdown(RasterImage* img);
    // Waits for the run to end by itself (the abort flag untouched): joins the poller, then
    // the worker. The messages they posted are still queued when it returns.
    void Wait() { JoinAll(); }

    // The waits of the poller (333 and 111 ms); tests put in their own, which a finished run
    // does not cut short.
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
    // One command's run, shared by its two threads and the user-interface thread.
    struct Run {
        Run(WorkerRunId number, WorkerCommandId command) : id(number), commandId(command) {}
        const WorkerRunId id;
        const WorkerCommandId commandId;
        std::mutex markerLock;                // note 4
        std::atomic<bool> started{false};     // Start has created (or failed) the worker
        std::atomic<bool> pollerMissing{false};  // note 6
        std::atomic<bool> nothingRan{false};  // no worker, or no image: no messages
        std::atomic<bool> aborted{false};     // the run was stopped by the abort flag
        std::atomic<bool> over{false};        // note 8: a later run began; post nothing more
        std::atomic<bool> doneTaken{false};   // note 9
        std::atomic<bool> workerEnded{false};
        std::atomic<bool> pollerEnded{false};
        std::mutex waitLock;                  // the poller's waits, ended early by over
        std::condition_variable wake;
    };
    // A thread of an earlier run, joined once it has ended (note 8).
    struct Retired {
        std::thread thread;
        std::shared_ptr<Run> run;
        bool poller;
    };

    void CommandWorker(std::shared_ptr<Run> run);
    void ProgressPoller(std::shared_ptr<Run> run);
    void Pause(Run& run, int ms);
    void SettlePrevious();
    void JoinEnded();
    void JoinAll();
    std::thread MakeThread(int which, void (CommandWorkerThreads::*body)(std::shared_ptr<Run>),
                           const std::shared_ptr<Run>& run);

    WorkerClient& m_client;
    std::unique_ptr<OwnHandles> m_own;
    WorkerHandles m_h;
    std::function<void(int)> m_sleep;             // empty: the real waits
    std::shared_ptr<Run> m_run;                   // the latest run (user-interface thread)
    std::vector<Retired> m_retired;               // user-interface thread
    WorkerRunId m_lastRunId = 0;
    std::atomic<WorkerCommandId> m_nCommandId{0};
    int m_failStart = -1;
};
