// row_ops.cpp: threads, regions and palette round trips shared by the kit's pixel operations.
#include "kit/row_ops.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace kitops {

namespace {

// The image whose progress and abort fields RunRows uses instead of the one it works on
// (set by WithTrueColour while an operation runs on its working copy).
thread_local RasterImage* t_control = nullptr;

std::atomic<int> g_rowThreads{0};

// The calling thread's cap on the kit's own threads (0: none).
thread_local int t_threadCap = 0;

struct ControlGuard {
    RasterImage* saved;
    explicit ControlGuard(RasterImage* c) : saved(t_control) { t_control = c; }
    ~ControlGuard() { t_control = saved; }
};

// Threads kept for the whole process, so that a call pays a wake-up instead of a thread start
// and a join. A call hands out its indices through one counter: the calling thread takes them
// too, so every index runs even when every kept thread is busy with other calls (two callers,
// or a call made from inside another), and nobody waits for a thread that has not joined in.
class SharedThreads {
public:
    static SharedThreads& Get()
    {
        static SharedThreads* threads = new SharedThreads;  // never destroyed: its threads sleep to exit
        return *threads;
    }

    void Run(int count, const std::function<void(int)>& work)
    {
        Call call(work, count);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Start(count - 1);
            m_calls.push_back(&call);
        }
        m_wake.notify_all();
        Take(call);
        std::unique_lock<std::mutex> hold(m_lock);
        m_calls.erase(std::find(m_calls.begin(), m_calls.end(), &call));
        m_done.wait(hold, [&] { return call.helpers == 0; });
        if (call.error) std::rethrow_exception(call.error);
    }

private:
    struct Call {
        Call(const std::function<void(int)>& w, int n) : work(&w), count(n) {}
        const std::function<void(int)>* work;
        int count;
        std::atomic<int> next{0};
        int helpers = 0;           // kept threads inside Take (guarded by m_lock)
        std::exception_ptr error;  // the first exception (guarded by m_lock)
    };

    static constexpr int kMostThreads = 64;

    // Takes indices until none is left.
    void Take(Call& call)
    {
        for (;;) {
            const int i = call.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= call.count) return;
            try {
                (*call.work)(i);
            } catch (...) {
                std::lock_guard<std::mutex> hold(m_lock);
                if (!call.error) call.error = std::current_exception();
            }
        }
    }

    Call* Open() const
    {
        for (Call* c : m_calls)
            if (c->next.load(std::memory_order_relaxed) < c->count) return c;
        return nullptr;
    }

    // Called with m_lock held. A thread that cannot be started leaves its share to the others.
    void Start(int wanted)
    {
        wanted = std::min(wanted, kMostThreads);
        try {
            for (; m_started < wanted; ++m_started) std::thread([this] { Serve(); }).detach();
        } catch (...) {
        }
    }

    void Serve()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            // Indices are taken without the lock, so the call found is the one joined.
            Call* call = nullptr;
            m_wake.wait(hold, [&] { return (call = Open()) != nullptr; });
            ++call->helpers;
            hold.unlock();
            Take(*call);
            hold.lock();
            if (--call->helpers == 0) m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::vector<Call*> m_calls;
    int m_started = 0;
};

}  // namespace

void RunOnThreads(int count, const std::function<void(int)>& work)
{
    if (count <= 0) return;
    if (count == 1) {
        work(0);
        return;
    }
    SharedThreads::Get().Run(count, work);
}

Region RegionOf(const RasterImage& img)
{
    Region r{0, 0, img.Width(), img.Height()};
    if (img.HasSelection()) {
        const SelectionBox& b = img.SelectionBounds();
        r.left = std::max(b.left, 0);
        r.bottom = std::max(b.bottom, 0);
        r.right = std::min(b.right, img.Width());
        r.top = std::min(b.top, img.Height());
    }
    return r;
}

bool IsGrey8(const RasterImage& img)
{
    return img.BitsPerPixel() == 8 && img.HasGrayPalette();
}

void SetRowThreads(int threads)
{
    g_rowThreads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

namespace {
std::atomic<bool> g_vectorUnits{true};
}  // namespace

bool HasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool cpu = __builtin_cpu_supports("avx2");
    return cpu && g_vectorUnits.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

bool HasAvx2Fma()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool cpu = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return cpu && g_vectorUnits.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void SetVectorUnits(bool allowed)
{
    g_vectorUnits.store(allowed, std::memory_order_relaxed);
}

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 4 : int(hw);
}

int ThreadCap()
{
    return t_threadCap;
}

int CapThreads(int planned)
{
    if (planned < 1) planned = 1;
    return t_threadCap > 0 ? std::min(planned, t_threadCap) : planned;
}

ScopedThreadCap::ScopedThreadCap(int cap) : m_saved(t_threadCap)
{
    t_threadCap = cap < 0 ? 0 : cap;
}

ScopedThreadCap::~ScopedThreadCap()
{
    t_threadCap = m_saved;
}

int RowThreadCount(int64_t rows, int64_t bytesPerRow)
{
    const int forced = g_rowThreads.load(std::memory_order_relaxed);
    if (forced > 0) return CapThreads(int(std::clamp<int64_t>(rows, 1, forced)));
    // Below about half a megabyte the threads cost more than they save.
    if (rows < 16 || rows * bytesPerRow < (int64_t(1) << 19)) return 1;
    const int n = std::min(UsableCores(), 16);
    return CapThreads(int(std::clamp<int64_t>(rows / 8, 1, n)));
}

void RaiseProgress(RasterImage& img, int32_t p)
{
    std::atomic<int32_t>& field = img.Info().progress;
    int32_t cur = field.load(std::memory_order_relaxed);
    while (cur < p && !field.compare_exchange_weak(cur, p, std::memory_order_relaxed)) {
    }
}

RasterImage& ControlImage(RasterImage& img)
{
    return t_control ? *t_control : img;
}

bool RunRows(RasterImage& img, int32_t y0, int32_t y1, int64_t bytesPerRow,
             const std::function<void(int32_t)>& body, RunOptions opt)
{
    if (y1 <= y0) return true;
    RasterImage& ctl = ControlImage(img);
    const int64_t rows = int64_t(y1) - y0;
    const int threads = opt.threads > 0 ? CapThreads(opt.threads) : RowThreadCount(rows, bytesPerRow);

    if (threads <= 1) {
        for (int32_t y = y0; y < y1; ++y) {
            if (opt.checkAbort && ctl.Aborted()) return false;
            body(y);
            if (opt.progress) ctl.SetProgressPercent(int32_t((int64_t(y) - y0 + 1) * 100 / rows));
        }
        return true;
    }

    // Rows are handed out in small chunks so that threads stay busy to the end.
    const int32_t chunk = int32_t(std::clamp<int64_t>(rows / (int64_t(threads) * 16), 1, 64));
    std::atomic<int32_t> next{y0};
    std::atomic<int64_t> done{0};
    std::atomic<bool> stopped{false};
    auto worker = [&]() {
        for (;;) {
            int32_t start = next.fetch_add(chunk, std::memory_order_relaxed);
            if (start >= y1) return;
            int32_t end = int32_t(std::min<int64_t>(int64_t(start) + chunk, y1));
            for (int32_t y = start; y < end; ++y) {
                if (opt.checkAbort && (stopped.load(std::memory_order_relaxed) || ctl.Aborted())) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                body(y);
            }
            int64_t d = done.fetch_add(end - start, std::memory_order_relaxed) + (end - start);
            if (opt.progress) RaiseProgress(ctl, int32_t(d * 100 / rows));
        }
    };
    RunOnThreads(threads, [&](int) { worker(); });
    return !stopped.load();
}

bool WithTrueColour(RasterImage& img, const std::function<bool(RasterImage&)>& op)
{
    RasterImage work(img, true, true, false);
    if (!work.HasImage() || !work.IncreaseBpp(24))
        return img.Fail(work.LastErrorText()[0] ? work.LastErrorText() : "not enough memory for a working copy");
    bool ok;
    {
        ControlGuard guard(&img);
        ok = op(work);
    }
    if (!ok) {
        if (work.LastErrorText()[0]) img.Fail(work.LastErrorText());
        return false;
    }
    const Region r = RegionOf(img);
    if (r.Empty()) return true;
    // The result is written back even when the abort flag was raised meanwhile: op has already
    // returned true, so the copy is complete.
    RunRows(img, r.bottom, r.top, int64_t(r.Width()) * 3,
            [&](int32_t y) {
                PaletteMapper map(img);
                for (int32_t x = r.left; x < r.right; ++x) {
                    if (!img.SelectionContainsFast(x, y)) continue;
                    img.SetPixelIndexFast(x, y, map(work.PixelColorAtFast(x, y)));
                }
            },
            RunOptions{false, false, 0});
    return true;
}

}  // namespace kitops
