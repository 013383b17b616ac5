// RasterMemoryFile as encoders use it: appends, overwrites of what is there (a header
// patched at the end), writes that run past the end, and a seek past the end that leaves
// a gap of zeros.
#include "kit/raster_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

TEST(RasterMemoryFileWrites, OverwritesExtendsAndFillsGapsWithZeros)
{
    RasterMemoryFile f;
    f.OpenEmpty();
    const uint8_t abc[] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(f.Write(abc, 4), 4u);
    ASSERT_TRUE(f.Seek(1, SEEK_SET));
    const uint8_t xy[] = {'X', 'Y'};
    EXPECT_EQ(f.Write(xy, 2), 2u);  // inside
    ASSERT_TRUE(f.Seek(3, SEEK_SET));
    const uint8_t pqr[] = {'P', 'Q', 'R'};
    EXPECT_EQ(f.Write(pqr, 3), 3u);  // over the last byte and on
    ASSERT_TRUE(f.Seek(8, SEEK_SET));
    EXPECT_EQ(f.Write(xy, 2), 2u);  // past the end
    EXPECT_EQ(f.Tell(), 10);
    const std::vector<uint8_t> want = {'a', 'X', 'Y', 'P', 'Q', 'R', 0, 0, 'X', 'Y'};
    EXPECT_EQ(f.TakeBuffer(), want);

    // Many small appends grow the buffer to the sum of what was written.
    RasterMemoryFile g;
    g.OpenEmpty();
    std::vector<uint8_t> all;
    for (int i = 0; i < 5000; ++i) {
        const uint8_t chunk[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i * 7)};
        ASSERT_EQ(g.Write(chunk, 3), 3u);
        all.insert(all.end(), chunk, chunk + 3);
    }
    EXPECT_EQ(g.TakeBuffer(), all);
}
