// parallel.h: splitting a loop over rows among a few threads of the calling call.
//
//   MaxWorkThreads                          how many threads a loop may use
//   ParallelRows(count, minPerThread, fn)   runs fn(begin, end) over disjoint ranges of 0..count
//
// Each range writes only its own rows, so the result is the same whatever the thread count.
// The threads live only for the loop (the library keeps no pool and no state between calls);
// an exception in any range is re-thrown on the calling thread after all ranges have ended.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

namespace dorvane {

// The most threads one loop uses. A call runs on its caller's thread alone unless the host
// opts in with the environment variable DORVANE_THREADS (1 to 64): a host that deskews pages on
// several threads of its own must not find each call starting more.
inline int MaxWorkThreads()
{
    if (const char* env = std::getenv("DORVANE_THREADS")) {
        const int v = std::atoi(env);
        if (v >= 1 && v <= 64) return v;
    }
    return 1;
}

template <class Fn>
void ParallelRows(int64_t count, int64_t minPerThread, Fn&& fn)
{
    if (count <= 0) return;
    int64_t threads = std::min<int64_t>(MaxWorkThreads(), count / std::max<int64_t>(minPerThread, 1));
    if (threads <= 1) {
        fn(int64_t(0), count);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads - 1));
    const auto bound = [&](int64_t t) { return count * t / threads; };
    try {
        for (int64_t t = 1; t < threads; ++t)
            pool.emplace_back([&, t] {
                try {
                    fn(bound(t), bound(t + 1));
                } catch (...) {
                    errors[size_t(t)] = std::current_exception();
                }
            });
    } catch (...) {
        // A thread could not be started: run the missing ranges here.
        for (int64_t t = int64_t(pool.size()) + 1; t < threads; ++t) {
            try {
                fn(bound(t), bound(t + 1));
            } catch (...) {
                errors[size_t(t)] = std::current_exception();
            }
        }
    }
    try {
        fn(bound(0), bound(1));
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (auto& th : pool) th.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace dorvane
