// The resident memory of decoding a large PNG: the inflated rows give their pages back as the
// bitmap fills, so the decode holds about one picture, not two. Pages given back are resident
// memory, not heap, so the figure is the process's resident high-water mark, taken in a child
// process whose mark starts at what it inherits. A consuming encode gives the bitmap's pages back
// as the filtered rows (a BMP file, a GIF's indices) fill: it must still write the same file (its
// peak is measured by Dorvane's test of a whole call).
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace codectest;

namespace {

// VmRSS or VmHWM of this process in bytes, 0 when it cannot be read.
uint64_t StatusBytes(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long long kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') std::sscanf(line + n + 1, "%llu", &kb);
    std::fclose(f);
    return uint64_t(kb) * 1024;
}

struct ChildReport {
    int ok = 0;  // 1 decoded with the same pixels, 2 the mark could not be reset
    uint64_t growth = 0;
};

TEST(PngResident, LargeGreyDecodeHoldsAboutOnePicture)
{
    constexpr int32_t kSide = 6144;
    RasterImage source;
    ASSERT_TRUE(source.Create(kSide, kSide, 8));
    source.SetGrayscalePalette();
    // Gradients, flat paper and hard edges, so that the rows come with every filter.
    for (int32_t y = 0; y < kSide; ++y) {
        uint8_t* row = source.Row(y);
        for (int32_t x = 0; x < kSide; ++x) {
            const bool paper = ((x / 512) + (y / 384)) % 3 == 0;
            row[x] = paper ? 255 : uint8_t((x * 3 + y * 5 + ((x * y) >> 9)) & 255);
        }
    }
    std::vector<uint8_t> file;
    ASSERT_TRUE(source.Encode(file, kFormatPng));
    const uint64_t picture = uint64_t(kSide) * uint64_t(kSide);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        ChildReport report;
        FILE* reset = std::fopen("/proc/self/clear_refs", "w");
        const bool wasReset = reset && std::fputs("5", reset) >= 0 && std::fclose(reset) == 0;
        if (!wasReset) {
            report.ok = 2;
        } else {
            const uint64_t before = StatusBytes("VmRSS");
            RasterImage img;
            const bool decoded = img.Decode(file.data(), file.size(), kFormatPng);
            const uint64_t mark = StatusBytes("VmHWM");
            report.growth = mark > before ? mark - before : 0;
            bool same = decoded && img.Width() == kSide && img.Height() == kSide && img.BitsPerPixel() == 8;
            for (int32_t y = 0; same && y < kSide; ++y)
                same = std::memcmp(img.Row(y), source.Row(y), size_t(kSide)) == 0;
            report.ok = same ? 1 : 0;
        }
        const bool sent = ::write(fds[1], &report, sizeof report) == ssize_t(sizeof report);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    ChildReport report;
    const ssize_t got = ::read(fds[0], &report, sizeof report);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(got, ssize_t(sizeof report));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (report.ok == 2) GTEST_SKIP() << "the resident high-water mark cannot be reset here";
    EXPECT_EQ(report.ok, 1) << "the decoded pixels differ from the source";
    // The bitmap is one picture; the inflated rows held whole beside it would be a second. The
    // sanitizer's shadow of both blocks comes on top (about 1.5 pictures in all, 2.4 with the
    // rows held whole).
    EXPECT_LT(report.growth, picture * 7 / 4) << "grew " << report.growth << " bytes for a "
                                                     << picture << "-byte picture";
}

// A consuming encode writes the file that Encode writes, whatever the rows it gives back on the
// way, and leaves the image without pixels (with its record).
TEST(PngResident, ConsumingEncodeWritesTheSameFile)
{
    struct Case {
        const char* name;
        int32_t w, h;
        int bpp;
        bool grey;
    };
    // Each bitmap spans several 2 MiB pieces, so that rows are given back on the way.
    const Case cases[] = {{"rgb", 2048, 1536, 24, false},
                          {"grey", 4096, 2048, 8, true},
                          {"palette", 4096, 2048, 8, false},
                          {"bilevel", 8192, 4100, 1, true}};
    for (const uint32_t format : {kFormatPng, kFormatBmp, kFormatGif})  // the codecs that give rows back
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(FormatName(format)) + " " + c.name);
            RasterImage img;
            MakeImage(img, c.w, c.h, c.bpp, c.grey);
            img.SetResolutionX(300);
            std::vector<uint8_t> expected, consumed;
            ASSERT_TRUE(img.Encode(expected, format));
            EXPECT_TRUE(img.EncodeConsuming(consumed, format));
            EXPECT_TRUE(consumed == expected);
            EXPECT_FALSE(img.HasImage());
            EXPECT_EQ(img.ResolutionX(), 300);
            EXPECT_FALSE(img.EncodeConsuming(consumed, format));  // nothing left to write
            EXPECT_STREQ(img.LastErrorText(), "No image to save");
        }
}

}  // namespace
