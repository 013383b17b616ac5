// Tests of the worker/poller protocol with a recording client and scripted waits: the
// order of the messages, progress read while the operation runs, failures, a close during
// a long operation, a missing image, the next command started within the last wait of the
// previous one, and the stopwatch.
#include "editor/worker/command_worker.h"

#include "tests/editor/worker/release_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Events = std::vector<std::string>;

class RecordingClient : public WorkerClient {
public:
    RasterImage* WorkerImage() override { return m_image; }
    bool PushUndoSnapshot(std::string* error) override
    {
        Record("snapshot");
        if (!m_snapshotOk && error) *error = "no memory for the copy";
        return m_snapshotOk;
    }
    bool RunWorkerCommand(RasterImage& img, WorkerCommandId id) override
    {
        Record("run " + std::to_string(id));
        return m_operation ? m_operation(img) : true;
    }
    void OperationTimer(bool stop) override { m_stopwatch.OperationTimer(stop); }
    void PostOperationProgress(WorkerRunId run, int percent) override
    {
        Record("progress " + std::to_string(percent), run);
        if (m_onProgress) m_onProgress(percent);
    }
    void PostOperationDone(WorkerRunId run) override { Record("done", run); }
    void PostOperationFailed(const std::string& text) override { Record("failed: " + text); }
    void OperationDoneNow() override
    {
        Record(m_threads && m_threads->IsWorkerRunning() ? "done now, while a worker runs" : "done now");
    }

    void Record(const std::string& e, WorkerRunId run = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(e);
        if (run) m_posted.emplace_back(e, run);
        m_changed.notify_all();
    }
    Events Snapshot()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // The progress and done messages posted so far, with their runs.
    std::vector<std::pair<std::string, WorkerRunId>> Posted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posted;
    }
    // Waits (without a time limit of its own: CTest's timeout guards the test) for an event.
    void WaitFor(const std::string& e)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] {
            for (const auto& x : m_events)
                if (x == e) return true;
            return false;
        });
    }

    RasterImage* m_image = nullptr;
    bool m_snapshotOk = true;
    std::function<bool(RasterImage&)> m_operation;
    std::function<void(int)> m_onProgress;
    OperationStopwatch m_stopwatch;
    const CommandWorkerThreads* m_threads = nullptr;  // to tell whether a worker runs

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Events m_events;
    std::vector<std::pair<std::string, WorkerRunId>> m_posted;
};

// The poller's waits: 333 returns once the worker has finished (or at once when told so),
// every wait is recorded, so the test sees where the 111 ms pause falls.
void ScriptWaits(CommandWorkerThreads& threads, RecordingClient& client, int immediatePolls = 0)
{
    auto remaining = std::make_shared<std::atomic<int>>(immediatePolls);
    threads.SetSleeper([&threads, &client, remaining](int ms) {
        client.Record("wait " + std::to_string(ms));
        if (ms == CommandWorkerThreads::kPollMs && remaining->fetch_sub(1) <= 0)
            while (threads.IsWorkerRunning()) std::this_thread::yield();
    });
}

bool Busy(const CommandWorkerThreads& threads)
{
    return threads.IsWorkerRunning() || threads.IsPollerRunning();
}

void WaitIdle(const CommandWorkerThreads& threads)
{
    while (Busy(threads)) std::this_thread::yield();
}

TEST(CommandWorker, ShortCommandPostsProgressTwiceThenDoneAfterTheShortWait)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    CommandWorkerThreads threads(client);
    ScriptWaits(threads, client);
    ASSERT_TRUE(threads.Start(32777));
    EXPECT_TRUE(Busy(threads));
    client.WaitFor("done");
    WaitIdle(threads);
    const Events expected = {"snapshot", "run 32777", "wait 333", "progress 100",
                             "progress 100", "wait 111", "done"};
    Events got = client.Snapshot();
    // The first wait may start before or after the operation runs: compare without it.
    auto withoutFirstWait = [](Events e) {
        for (auto it = e.begin(); it != e.end(); ++it)
            if (*it == "wait 333") {
                e.erase(it);
                break;
            }
        return e;
    };
    EXPECT_EQ(withoutFirstWait(got), withoutFirstWait(expected));
    EXPECT_EQ(img.ProgressPercent(), 100);
    EXPECT_FALSE(Busy(threads));
}

TEST(CommandWorker, PollerReportsTheProgressTheOperationWrites)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    std::atomic<bool> release{false};
    client.m_operation = [&](RasterImage& image) {
        image.SetProgressPercent(37);
        while (!release) std::this_thread::yield();
        return true;
    };
    CommandWorkerThreads threads(client);
    // First poll: not before the operation has written 37. Second poll: let the operation
    // end, and return once the worker has finished.
    std::atomic<int> polls{0};
    threads.SetSleeper([&](int ms) {
        client.Record("wait " + std::to_string(ms));
        if (ms != CommandWorkerThreads::kPollMs) return;
        if (polls++ == 0) {
            while (img.ProgressPercent() != 37) std::this_thread::yield();
            return;
        }
        release = true;
        while (threads.IsWorkerRunning()) std::this_thread::yield();
    });
    ASSERT_TRUE(threads.Start(1));
    client.WaitFor("done");
    WaitIdle(threads);
    const Events expected = {"snapshot", "run 1", "wait 333", "progress 37", "wait 333",
                             "progress 100", "progress 100", "wait 111", "done"};
    Events got = client.Snapshot();
    // The first wait may come before the snapshot: sort it into place.
    std::erase(got, std::string("wait 333"));
    Events want = expected;
    std::erase(want, std::string("wait 333"));
    EXPECT_EQ(got, want);
}

TEST(CommandWorker, FailureTextIsPostedBeforeDone)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    client.m_operation = [](RasterImage& image) {
        return image.Fail("DecreaseBpp: target BPP greater than source BPP");
    };
    CommandWorkerThreads threads(client);
    ScriptWaits(threads, client);
    ASSERT_TRUE(threads.Start(32795));
    client.WaitFor("done");
    WaitIdle(threads);
    const Events got = client.Snapshot();
    const auto failed = std::find(got.begin(), got.end(),
                                  "failed: DecreaseBpp: target BPP greater than source BPP");
    ASSERT_NE(failed, got.end());
    EXPECT_LT(failed - got.begin(), std::find(got.begin(), got.end(), "done") - got.begin());
}

TEST(CommandWorker, FailedUndoCopyStopsTheCommandWithItsText)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    client.m_snapshotOk = false;
    CommandWorkerThreads threads(client);
    ScriptWaits(threads, client);
    ASSERT_TRUE(threads.Start(5));
    client.WaitFor("done");
    WaitIdle(threads);
    const Events got = client.Snapshot();
    EXPECT_EQ(std::count(got.begin(), got.end(), "run 5"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "failed: no memory for the copy"), 1);
}

TEST(CommandWorker, AnExceptionFromTheOperationEndsAsAFailure)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    client.m_operation = [](RasterImage&) -> bool { throw std::bad_alloc(); };
    CommandWorkerThreads threads(client);
    ScriptWaits(threads, client);
    ASSERT_TRUE(threads.Start(5));
    client.WaitFor("done");
    WaitIdle(threads);
    const Events got = client.Snapshot();
    EXPECT_EQ(std::count(got.begin(), got.end(), "failed: Not enough memory for the operation"), 1);
}

TEST(CommandWorker, MissingImageEndsAtOnceAndIdle)
{
    RecordingClient client;
    CommandWorkerThreads threads(client);
    threads.SetSleeper([](int) {});
    ASSERT_TRUE(threads.Start(5));
    WaitIdle(threads);
    // No undo step, no operation, and no progress or done message: nothing ran.
    EXPECT_TRUE(client.Snapshot().empty());
}

TEST(CommandWorker, SecondStartWhileBusyIsRefused)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    std::atomic<bool> release{false};
    client.m_operation = [&](RasterImage&) {
        while (!release) std::this_thread::yield();
        return true;
    };
    CommandWorkerThreads threads(client);
    ScriptWaits(threads, client);
    ASSERT_TRUE(threads.Start(1));
    std::string error;
    EXPECT_FALSE(threads.Start(2, &error));
    EXPECT_FALSE(error.empty());
    release = true;
    client.WaitFor("done");
    WaitIdle(threads);
    ASSERT_TRUE(threads.Start(3));
    client.WaitFor("run 3");
    threads.Shutdown(&img);
}

// A long operation in the kit's manner: one check per row, stopping on the abort flag.
bool LongOperation(RasterImage& img, std::atomic<bool>& started)
{
    started = true;
    for (int64_t row = 0;; ++row) {
        if (!img.ReportRow(row % 100, 100)) return img.Fail("stopped");
        std::this_thread::yield();
    }
}

TEST(CommandWorker, ShutdownDuringALongOperationStopsItSilently)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    std::atomic<bool> started{false};
    client.m_operation = [&](RasterImage& image) { return LongOperation(image, started); };
    CommandWorkerThreads threads(client);
    // Real waits, as a closing document has them.
    ASSERT_TRUE(threads.Start(32794));
    while (!started) std::this_thread::yield();
    threads.Shutdown(&img);
    EXPECT_FALSE(Busy(threads));
    const Events got = client.Snapshot();
    for (const auto& e : got) {
        EXPECT_NE(e.rfind("failed", 0), 0u) << e;
        EXPECT_NE(e, "done");
    }
}

TEST(CommandWorker, ShutdownRightAfterStartNeverLeavesTheOperationRunning)
{
    // The close may come before the worker has cleared the abort flag: the operation must
    // still see it set. Repeated to meet the different interleavings.
    for (int round = 0; round < 50; ++round) {
        RasterImage img(4, 4, 24);
        RecordingClient client;
        client.m_image = &img;
        std::atomic<bool> started{false};
        client.m_operation = [&](RasterImage& image) { return LongOperation(image, started); };
        CommandWorkerThreads threads(client);
        threads.SetSleeper([](int) {});
        ASSERT_TRUE(threads.Start(1));
        threads.Shutdown(&img);
        EXPECT_FALSE(Busy(threads));
    }
}

TEST(CommandWorker, WorkerThatCannotStartLeavesTheDocumentIdleAndSilent)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    CommandWorkerThreads threads(client);
    threads.SetSleeper([](int) {});
    threads.FailNextThreadStart(0);
    std::string error;
    EXPECT_FALSE(threads.Start(7, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Busy(threads));
    EXPECT_TRUE(client.Snapshot().empty());
    // The next command runs normally.
    ScriptWaits(threads, client);
    ASSERT_TRUE(threads.Start(8));
    client.WaitFor("done");
    WaitIdle(threads);
}

TEST(CommandWorker, WithoutPollerTheWorkerReportsTheEndItself)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    CommandWorkerThreads threads(client);
    threads.FailNextThreadStart(1);
    ASSERT_TRUE(threads.Start(9));
    client.WaitFor("done");
    WaitIdle(threads);
    EXPECT_EQ(client.Snapshot(), (Events{"snapshot", "run 9", "progress 100", "done"}));
}

// The next command comes while the previous run's poller is still in its last waits (the user
// clicks again at once): Start neither waits for that thread nor lets its messages reach the
// next run. The poller is held at a gate that only the test opens, so a Start that waited for
// it would return only when the gate gave up by itself.
TEST(CommandWorker, TheNextStartWaitsForNoThreadOfThePreviousRun)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    CommandWorkerThreads threads(client);
    client.m_threads = &threads;
    ReleaseGate gate;
    threads.SetSleeper([&gate](int) { gate.Pass(); });
    ASSERT_TRUE(threads.Start(1));
    gate.WaitForAThread();
    while (threads.IsWorkerRunning()) std::this_thread::yield();
    ASSERT_TRUE(threads.Start(2));
    EXPECT_FALSE(gate.OpenedByItself()) << "Start waited for the previous run's poller";
    gate.Open();
    client.WaitFor("done");
    WaitIdle(threads);
    threads.Wait();
}

// The previous run's done is owed when the next Start comes: Start answers it at once, while
// no worker owns the image, and the message that arrives later (or any progress of that run)
// is refused, so it is never answered against the next run's image. The next run's own done
// is taken once.
TEST(CommandWorker, ADoneLeftFromThePreviousRunIsAnsweredAtTheNextStartAndRefusedLater)
{
    RasterImage img(4, 4, 24);
    RecordingClient client;
    client.m_image = &img;
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    client.m_operation = [&](RasterImage&) {
        if (runs++ == 0) return true;  // the first command is quick
        while (!release) std::this_thread::yield();
        return true;
    };
    CommandWorkerThreads threads(client);
    client.m_threads = &threads;
    ReleaseGate gate;
    threads.SetSleeper([&gate](int) { gate.Pass(); });
    ASSERT_TRUE(threads.Start(1));  // run 1
    gate.WaitForAThread();
    while (threads.IsWorkerRunning()) std::this_thread::yield();
    Events got = client.Snapshot();
    ASSERT_EQ(std::count(got.begin(), got.end(), "done now"), 0);

    ASSERT_TRUE(threads.Start(2));  // run 2, while run 1's poller still waits
    got = client.Snapshot();
    EXPECT_EQ(std::count(got.begin(), got.end(), "done now"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "done now, while a worker runs"), 0);
    while (runs < 2) std::this_thread::yield();

    // Run 1's poller goes on now: whatever it still posts is refused.
    gate.Open();
    EXPECT_FALSE(threads.TakeDone(1));
    EXPECT_FALSE(threads.TakeProgress(1));
    EXPECT_TRUE(threads.TakeProgress(2));
    release = true;
    client.WaitFor("done");
    WaitIdle(threads);
    threads.Wait();
    for (const auto& [message, run] : client.Posted()) {
        EXPECT_EQ(run, 2) << message << ": run 1 posts nothing once the next run has begun";
    }
    EXPECT_TRUE(threads.TakeDone(2));
    EXPECT_FALSE(threads.TakeDone(2)) << "a done is answered once";
    EXPECT_FALSE(threads.TakeProgress(2)) << "nothing of a run after its done";

    // Run 2's done was taken: the next Start owes nothing to it.
    ASSERT_TRUE(threads.Start(3));
    got = client.Snapshot();
    EXPECT_EQ(std::count(got.begin(), got.end(), "done now"), 1);
    threads.Wait();
}

struct StopwatchRow {
    const char* name;
    int64_t frequency;
    int64_t start, stop;
    float elapsed;
};

TEST(OperationStopwatch, ElapsedSecondsFromTheCounter)
{
    const StopwatchRow rows[] = {
        {"no counter gives -1", 0, 5, 900, -1.0f},
        {"nanosecond counter", 1000000000, 1000, 1500001000, 1.5f},
        {"full 64-bit values", 3579545, int64_t(1) << 40, (int64_t(1) << 40) + 3579545 * 2, 2.0f},
    };
    for (const StopwatchRow& row : rows) {
        SCOPED_TRACE(row.name);
        OperationStopwatch watch;
        watch.m_qpcFrequency = row.frequency;
        int64_t next = row.start;
        watch.m_readCounter = [&] { return next; };
        watch.OperationTimer(false);
        next = row.stop;
        watch.OperationTimer(true);
        EXPECT_EQ(watch.m_fElapsed, row.elapsed);
        EXPECT_EQ(watch.m_qpcStart, row.start);
        EXPECT_EQ(watch.m_qpcStop, row.stop);
    }
}

}  // namespace
