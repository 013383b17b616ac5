// dorvane_host.cpp: a small host program for libdorvane.so, for tests and for people.
//
//   dorvane-host SRC DST MAXSKEW FINDEDGES CROP [--lib PATH] [--repeat N] [--threads N] [--time]
//
// Loads the library with dlopen (by default libdorvane.so beside this program), looks up
// AutoDeskewImage by name and calls it. The three numbers are full 32-bit values, decimal or
// 0x-hexadecimal, negative allowed. Prints the result of each call; exits 0 when every call gave
// 1, 1 when a call gave -1, 2 for a host error (library or symbol missing, bad arguments).
//
// --repeat N    the same call N times; each must write the same bytes as the first (nothing is kept
//               between calls), else the host says so and exits 1
// --threads N   N concurrent calls on distinct file pairs: SRC and DST get ".<i>" inserted before
//               their extension (page.png -> page.0.png, ...); the caller prepares the sources
// --time        milliseconds per call
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using DeskewFn = int32_t (*)(const char*, const char*, int32_t, int32_t, int32_t);

bool ParseInt32(const char* s, int32_t& out)
{
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 0);
    if (errno != 0 || end == s || *end != 0) return false;
    // Values up to 0xFFFFFFFF are taken as their 32-bit pattern (a host may pass -1 as 0xFFFFFFFF).
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return false;
    out = int32_t(uint32_t(uint64_t(v)));
    return true;
}

std::string Indexed(const std::string& name, int i)
{
    const size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
    return name.substr(0, dot) + "." + std::to_string(i) + name.substr(dot);
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> v;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
        std::fclose(f);
    }
    return v;
}

std::string DefaultLibrary()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "libdorvane.so";
    std::string exe(buf, size_t(n));
    const size_t slash = exe.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/libdorvane.so";
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: dorvane-host SRC DST MAXSKEW FINDEDGES CROP [--lib PATH] [--repeat N] [--threads N] [--time]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> pos;
    std::string lib = DefaultLibrary();
    int repeat = 1, threads = 0;
    bool timeIt = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lib" && i + 1 < argc) {
            lib = argv[++i];
        } else if ((a == "--repeat" || a == "--threads") && i + 1 < argc) {
            int32_t v = 0;
            if (!ParseInt32(argv[++i], v) || v < 1 || v > 10000) return Usage();
            (a == "--repeat" ? repeat : threads) = v;
        } else if (a == "--time") {
            timeIt = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return Usage();
        } else {
            pos.push_back(argv[i]);
        }
    }
    if (pos.size() != 5) return Usage();
    int32_t maxSkew, findEdges, crop;
    if (!ParseInt32(pos[2], maxSkew) || !ParseInt32(pos[3], findEdges) || !ParseInt32(pos[4], crop)) return Usage();

    // RTLD_NODELETE: the OpenMP runtime that a codec library brings along leaves a small block
    // behind when it is unloaded, which the leak checker of the test build would report.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        std::fprintf(stderr, "dorvane-host: cannot load %s: %s\n", lib.c_str(), dlerror());
        return 2;
    }
    auto fn = reinterpret_cast<DeskewFn>(dlsym(handle, "AutoDeskewImage"));
    if (!fn) {
        std::fprintf(stderr, "dorvane-host: AutoDeskewImage not found in %s\n", lib.c_str());
        dlclose(handle);
        return 2;
    }

    bool allOk = true;
    std::vector<uint8_t> first;
    const auto timed = [&](const std::string& src, const std::string& dst) {
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t r = fn(src.c_str(), dst.c_str(), maxSkew, findEdges, crop);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return std::make_pair(r, ms);
    };
    for (int rep = 0; rep < repeat; ++rep) {
        if (threads > 0) {
            std::vector<std::pair<int32_t, double>> results(static_cast<size_t>(threads));
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t)
                pool.emplace_back([&, t] { results[size_t(t)] = timed(Indexed(pos[0], t), Indexed(pos[1], t)); });
            for (auto& th : pool) th.join();
            for (int t = 0; t < threads; ++t) {
                if (timeIt)
                    std::printf("%d %d %.1f ms\n", t, results[size_t(t)].first, results[size_t(t)].second);
                else
                    std::printf("%d %d\n", t, results[size_t(t)].first);
                allOk = allOk && results[size_t(t)].first == 1;
            }
        } else {
            const auto [r, ms] = timed(pos[0], pos[1]);
            if (timeIt)
                std::printf("%d %.1f ms\n", r, ms);
            else
                std::printf("%d\n", r);
            allOk = allOk && r == 1;
            if (repeat > 1) {
                // Every repetition must write the same bytes as the first.
                std::vector<uint8_t> now = FileBytes(pos[1]);
                if (rep == 0) {
                    first = std::move(now);
                } else if (now != first) {
                    std::printf("repetition %d wrote different bytes\n", rep + 1);
                    allOk = false;
                }
            }
        }
    }
    std::fflush(stdout);
    dlclose(handle);
    return allOk ? 0 : 1;
}
