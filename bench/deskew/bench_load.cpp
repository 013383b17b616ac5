// bench_load.cpp: what loading libdorvane.so costs a host, against Leptonica's library.
//
// Each measurement is a fresh plain C process (load_timer.c) that opens the library with dlopen,
// so nothing is shared with an earlier load but the page cache. One benchmark alternates the two
// libraries in the same run and reports medians:
//   dorvane_ms, lept_ms   dlopen time of libdorvane.so and liblept.so.5
//   ratio                 dorvane_ms / lept_ms (the goal is 1.5 or less)
//   dorvane_libs, lept_libs   shared libraries mapped in the process after dlopen (goal: 25)
// Without liblept.so.5 (Debian's liblept5) only the library's own numbers are given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Load {
    double ms = 0;
    int libraries = 0;
    bool ok = false;
};

Load Measure(const std::string& library)
{
    Load load;
    const std::string cmd = std::string("'") + LOAD_TIMER + "' '" + library + "' 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        load.ok = std::fscanf(p, "%lf %d", &load.ms, &load.libraries) == 2;
        load.ok = pclose(p) == 0 && load.ok;
    }
    return load;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_LoadAgainstLeptonica(benchmark::State& state)
{
    const bool withLept = Measure("liblept.so.5").ok;
    std::vector<double> ours, theirs;
    int ourLibraries = 0, theirLibraries = 0;
    for (auto _ : state) {
        const Load a = Measure(DORVANE_LIBRARY);
        if (!a.ok) {
            state.SkipWithError("libdorvane.so does not load");
            return;
        }
        ours.push_back(a.ms);
        ourLibraries = a.libraries;
        state.SetIterationTime(a.ms / 1e3);
        if (withLept) {
            const Load b = Measure("liblept.so.5");
            theirs.push_back(b.ms);
            theirLibraries = b.libraries;
        }
    }
    state.counters["dorvane_ms"] = Median(ours);
    state.counters["dorvane_libs"] = ourLibraries;
    if (withLept) {
        state.counters["lept_ms"] = Median(theirs);
        state.counters["lept_libs"] = theirLibraries;
        state.counters["ratio"] = Median(ours) / Median(theirs);
    }
}
BENCHMARK(BM_LoadAgainstLeptonica)->UseManualTime()->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
