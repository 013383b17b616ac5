// Storage of page-sized rasters: large blocks mapped directly, small ones from malloc.
#include "deskew/page_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

TEST(PageBuffer, BlocksOfEverySizeAreZeroedAndWholeUsable)
{
    for (size_t n : {size_t(0), size_t(1), size_t(4095), (size_t(1) << 18) - 1, size_t(1) << 18, (size_t(3) << 20) + 5,
                     size_t(4) << 20}) {
        SCOPED_TRACE(n);
        dorvane::PageVector<uint8_t> v(n);
        size_t nonzero = 0;
        for (uint8_t b : v) nonzero += b != 0;
        EXPECT_EQ(nonzero, 0u);
        for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i);  // every byte writable (the sanitizers watch)
        v.resize(n + 1000);                                 // growth copies into a new block
        for (size_t i = 0; i < n; i += 997) ASSERT_EQ(v[i], uint8_t(i));
    }
}

TEST(PageBuffer, RequestsNearTheTopOfTheAddressSpaceFail)
{
    // Rounding such a size up to whole huge pages would wrap to a tiny block.
    dorvane::PageBufferAllocator<uint8_t> a;
    EXPECT_THROW((void)a.allocate(SIZE_MAX - 100), std::bad_alloc);
    EXPECT_THROW((void)a.allocate(SIZE_MAX - (size_t(2) << 20)), std::bad_alloc);
    dorvane::PageBufferAllocator<uint32_t> w;
    EXPECT_THROW((void)w.allocate(SIZE_MAX / 2), std::bad_alloc);
}

}  // namespace
