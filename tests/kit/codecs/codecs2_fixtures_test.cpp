// Committed files of the read-side variants, each decoded with format id 0 (the codec chosen
// from the data) and compared with the PNG written beside it by the fixture script.
#include "codecs2_support.h"

using namespace codecs2;

TEST(Codecs2Fixtures, DecodeLikeTheirPng)
{
    struct Row {
        const char* file;
        uint32_t id;
        bool alpha;
    };
    const Row rows[] = {
        {"codecs2_rle16.tga", kFormatTga, true},           {"codecs2_planes.pcx", kFormatPcx, false},
        {"codecs2_12bit.pgx", kFormatPgx, false},          {"codecs2_plain.ppm", kFormatPnm, false},
        {"codecs2_rle.ras", kFormatRas, false},            {"codecs2_rgb16_alpha.psd", kFormatPsd, true},
        {"codecs2_image.wbmp", kFormatWbmp, false},        {"codecs2_image.ska", kFormatSka, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = DataPath(std::string("codecs/") + row.file);
        RasterImage expected((path + ".png").c_str(), kFormatPng);
        ASSERT_TRUE(expected.HasImage()) << expected.LastErrorText();
        for (uint32_t id : {uint32_t(0), row.id}) {
            RasterImage img(path.c_str(), id);
            ASSERT_TRUE(img.HasImage()) << img.LastErrorText();
            EXPECT_EQ(img.FormatId(), row.id);
            EXPECT_EQ(img.HasAlpha(), row.alpha);
            ExpectSameColours(expected, img, row.alpha);
        }
    }
}
