// heap_meter.h: the peak heap of a piece of work, for the tests of the decoders' bounds.
//
//   HeapMeter   counts every allocation and free of the process (the kit's and the libraries':
//               libpng, libjpeg, giflib, openjpeg, ...) while it lives, through the address
//               sanitizer's allocation hooks, and tells the highest total reached
//
// Counting happens only in sanitizer builds (the test preset); elsewhere Available() is false
// and the tests that need a figure skip it. Frees of blocks allocated before the meter started
// lower the total, so a figure can only be too low by what was freed, never too high.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define SUITE_HEAP_METER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_HEAP_METER 1
#endif
#endif

#ifdef SUITE_HEAP_METER
// The sanitizer runtime's allocator interface (GCC ships the functions without the header).
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace codectest {

class HeapMeter {
public:
    HeapMeter()
    {
#ifdef SUITE_HEAP_METER
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        m_available = installed;
#endif
        Current().store(0);
        Peak().store(0);
        On().store(m_available);
    }
    ~HeapMeter() { On().store(false); }
    HeapMeter(const HeapMeter&) = delete;
    HeapMeter& operator=(const HeapMeter&) = delete;

    bool Available() const { return m_available; }
    // The highest number of bytes held at once since the meter started.
    uint64_t PeakBytes() const { return uint64_t(std::max<int64_t>(Peak().load(), 0)); }

private:
    static std::atomic<bool>& On()
    {
        static std::atomic<bool> on{false};
        return on;
    }
    static std::atomic<int64_t>& Current()
    {
        static std::atomic<int64_t> current{0};
        return current;
    }
    static std::atomic<int64_t>& Peak()
    {
        static std::atomic<int64_t> peak{0};
        return peak;
    }
#ifdef SUITE_HEAP_METER
    static void OnMalloc(const volatile void*, size_t size)
    {
        if (!On().load(std::memory_order_relaxed)) return;
        const int64_t now = Current().fetch_add(int64_t(size)) + int64_t(size);
        int64_t peak = Peak().load();
        while (now > peak && !Peak().compare_exchange_weak(peak, now)) {
        }
    }
    static void OnFree(const volatile void* p)
    {
        if (!p || !On().load(std::memory_order_relaxed)) return;
        Current().fetch_sub(int64_t(__sanitizer_get_allocated_size(p)));
    }
#endif
    bool m_available = false;
};

}  // namespace codectest
