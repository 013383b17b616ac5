// One load per reader group, from small files written independently of the suite's encoders
// (tests/data/deskew/make_fixtures.py holds their layouts and patterns).
#include "deskew/picture_io.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "kit/codecs/codec_registry.h"

namespace {

using dorvane::Picture;

// Every fixture is 19 x 7 pixels. The rows of one-bit data (19 bits) and of 24-bit data (57 bytes)
// end on neither a byte nor a four-byte boundary.
constexpr int W = 19, H = 7;

enum class Pattern { Bilevel, Grey, Colour };

// Gives the pixel the fixture files hold at x, y as red, green, blue. For bilevel, a value of (x +
// 2y) mod 5 below 2 is black: at x 3, y 1 that is 5 mod 5 = 0, so black. Grey and colour values
// wrap at 256, so at x 18, y 6 grey is (234 + 174) mod 256 = 152.
void Expected(Pattern p, int x, int y, uint8_t rgb[3])
{
    switch (p) {
    case Pattern::Bilevel:
        rgb[0] = rgb[1] = rgb[2] = (x + 2 * y) % 5 < 2 ? 0 : 255;
        break;
    case Pattern::Grey:
        rgb[0] = rgb[1] = rgb[2] = uint8_t((13 * x + 29 * y) % 256);
        break;
    case Pattern::Colour:
        rgb[0] = uint8_t(40 * x % 256);
        rgb[1] = uint8_t(36 * y % 256);
        rgb[2] = uint8_t(20 * (x + y) % 256);
        break;
    }
}

struct Fixture {
    const char* file;
    Pattern pattern;
    uint32_t kitFormat;  // 0: read by Dorvane's own code
};

class ReaderFixture : public testing::TestWithParam<Fixture> {};

TEST_P(ReaderFixture, LoadsThePattern)
{
    const Fixture& f = GetParam();
    // A kit format that this build's registry lacks skips the case instead of failing it. Fixtures
    // read by Dorvane's own code (0) always run.
    if (f.kitFormat != 0 && !FindCodec(f.kitFormat))
        GTEST_SKIP() << "the kit has no reader for " << f.file << " in this build";
    const std::string path = std::string(SUITE_TEST_DATA) + "/deskew/" + f.file;
    const Picture p = dorvane::LoadPicture(path.c_str());
    ASSERT_EQ(p.width, W);
    ASSERT_EQ(p.height, H);
    // Only the bilevel fixtures may load as bilevel. The grey ones must also load as 8-bit grey
    // and be flagged wasGrey.
    EXPECT_EQ(p.IsBilevel(), f.pattern == Pattern::Bilevel);
    if (f.pattern == Pattern::Grey) {
        EXPECT_TRUE(p.wasGrey);
        EXPECT_TRUE(p.IsGrey8()) << "grey pages are held in 8 bits";
    }
    // Grey and colour pictures are compared through a 24-bit copy, so both share one check.
    const Picture rgb = p.IsBilevel() ? Picture() : dorvane::ToRgb24(p);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t e[3];
            Expected(f.pattern, x, y, e);
            if (p.IsBilevel()) {
                // A set bit is white, so it must match an expected value of 255.
                ASSERT_EQ(p.BitAt(x, y), e[0] == 255) << x << "," << y;
            } else {
                // The copy stores each pixel's channels in the reverse order of rgb, so q[2] is
                // checked against e[0] and q[0] against e[2].
                const uint8_t* q = rgb.Row(y) + 3 * x;
                ASSERT_EQ(q[2], e[0]) << x << "," << y;
                ASSERT_EQ(q[1], e[1]) << x << "," << y;
                ASSERT_EQ(q[0], e[2]) << x << "," << y;
            }
        }
}

// Each character that is not a letter or digit becomes an underscore, so grey-rle8.rle is named
// grey_rle8_rle. Test parameter names accept only letters, digits and underscores.
std::string Name(const testing::TestParamInfo<Fixture>& i)
{
    std::string n = i.param.file;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// grey-plain.pgm is the one fixture read by Dorvane's own code. grey.dcx shares its kit format
// number with grey.pcx.
INSTANTIATE_TEST_SUITE_P(Readers, ReaderFixture,
                         testing::Values(Fixture{"bilevel.bmp", Pattern::Bilevel, 1}, Fixture{"grey-rle8.rle", Pattern::Grey, 1},
                                         Fixture{"grey.png", Pattern::Grey, 4}, Fixture{"colour-palette.png", Pattern::Colour, 4},
                                         Fixture{"bilevel.tif", Pattern::Bilevel, 6}, Fixture{"colour.gif", Pattern::Colour, 2},
                                         Fixture{"grey.pcx", Pattern::Grey, 8}, Fixture{"grey.dcx", Pattern::Grey, 8},
                                         Fixture{"colour.tga", Pattern::Colour, 7}, Fixture{"bilevel.wbmp", Pattern::Bilevel, 9},
                                         Fixture{"colour.ico", Pattern::Colour, 5}, Fixture{"grey-plain.pgm", Pattern::Grey, 0}),
                         Name);

}  // namespace
