// The large blocks of kit/huge_pages.h: mapped on a 2 MiB boundary, handed over zeroed and
// given back to the last page, and the bitmaps made of them (AllocateLarge).
#include "kit/huge_pages.h"
#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

struct BlockCase {
    const char* name;
    size_t bytes;
};

class HugeBlocks : public ::testing::TestWithParam<BlockCase> {};

bool AllZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

TEST_P(HugeBlocks, MappedOnAHugePageBoundaryZeroedAndGivenBackWhole)
{
    const size_t bytes = GetParam().bytes;
    auto* block = static_cast<uint8_t*>(kitmem::MapHugePages(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t(2) << 20), 0u);
    EXPECT_TRUE(AllZero(block, bytes));
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    kitmem::UnmapHugePages(block, bytes);
    // Every page of it is given back, the last too.
    uint8_t* const pages[] = {block, block + ((bytes - 1) & ~size_t(4095))};
    for (uint8_t* page : pages) {
        errno = 0;
        EXPECT_EQ(msync(page, 4096, MS_ASYNC), -1);
        EXPECT_EQ(errno, ENOMEM);
    }

    // The same through AllocateLarge, whichever way the build takes it.
    auto* large = static_cast<uint8_t*>(kitmem::AllocateLarge(bytes));
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(AllZero(large, bytes));
    std::memset(large, 0x5A, bytes);
    kitmem::FreeLarge(large, bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeBlocks,
                         ::testing::Values(BlockCase{"OneByte", 1}, BlockCase{"BelowTheAdvice", (size_t(4) << 20) - 1},
                                           BlockCase{"WholeHugePages", size_t(4) << 20},
                                           BlockCase{"EndOnSmallPages", (size_t(4) << 20) + 4097},
                                           BlockCase{"PhotoWithHeader", size_t(36000000) + 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HugeBlocks, RefusesWhatCannotBeMapped)
{
    EXPECT_EQ(kitmem::MapHugePages(0), nullptr);
    EXPECT_EQ(kitmem::MapHugePages(SIZE_MAX - 100), nullptr);
    kitmem::UnmapHugePages(nullptr, 10);
    kitmem::FreeLarge(nullptr, size_t(8) << 20);
}

// A large bitmap starts zeroed however often the same size is made again, and keeps its rows
// when it moves to another image.
TEST(HugeBlocks, LargeBitmapsStartZeroedAndMoveWithTheirRows)
{
    RasterImage img;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(img.Create(3001, 1000, 24));
        ASSERT_TRUE(AllZero(img.Bits(), img.ImageSize()));
        std::memset(img.Bits(), round + 1, img.ImageSize());
    }
    RasterImage other;
    other.MoveFrom(img);
    EXPECT_FALSE(img.HasImage());
    ASSERT_TRUE(other.HasImage());
    EXPECT_EQ(other.Row(999)[3 * 3000 + 2], 3);
    RasterImage copy(other);
    EXPECT_EQ(std::memcmp(copy.Bits(), other.Bits(), other.ImageSize()), 0);
}

}  // namespace
