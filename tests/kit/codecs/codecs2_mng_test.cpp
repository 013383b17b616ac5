// MNG and JNG over libmng: still and animated round trips, frames and delays, a JNG built
// around a JPEG from the kit, malformed files.
#include "codecs2_support.h"

#include <zlib.h>

#include <cstring>

using namespace codecs2;
using namespace kitcodec;

namespace {

// Appends one PNG-style chunk: a four-byte big-endian length that counts only the data, then the
// four-letter type and the data, then a zlib CRC-32 over type and data. An empty chunk such as
// IEND therefore adds exactly 12 bytes.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    const uint32_t n = uint32_t(data.size());
    // Most significant byte first: shifts 24, 16, 8, 0, so a length of 16 is written as 0, 0, 0,
    // 16.
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(n >> s));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    // The checksum covers type and data but not the length, which is why they are gathered in body
    // before the CRC is taken.
    const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
}

}  // namespace

// Four cases: 4 and 24 bits, each without and with alpha. The trace value is bpp * 10 + alpha, so
// 241 means 24 bits with alpha. Every case must decode at 24 bits as a single frame.
TEST(Codecs2Mng, StillRoundTrip)
{
    for (bool alpha : {false, true})
        for (int bpp : {4, 24}) {
            SCOPED_TRACE(bpp * 10 + alpha);
            auto img = MakePatternImage(17, 9, bpp, alpha);
            const std::vector<uint8_t> bytes = Encoded(MngEncode, *img);
            ASSERT_FALSE(bytes.empty());
            EXPECT_TRUE(MngProbe(bytes.data(), bytes.size()));
            RasterImage back;
            ASSERT_TRUE(DecodeInto(MngDecode, bytes, back)) << back.LastErrorText();
            EXPECT_EQ(back.BitsPerPixel(), 24);
            EXPECT_EQ(back.FrameCount(), 1);
            if (!alpha) {
                EXPECT_FALSE(back.HasAlpha());
                ExpectSameColours(*img, back);
                continue;
            }
            // libmng composes onto a transparent canvas: colours of fully transparent pixels
            // are not kept, everything else is.
            ASSERT_TRUE(back.HasAlpha());
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 17; ++x) {
                    ASSERT_EQ(back.AlphaAt(x, y), img->AlphaAt(x, y));
                    // Alpha is compared at every pixel, but colour only where the source is fully
                    // opaque, since the colour of a fully transparent pixel is not kept.
                    if (img->AlphaAt(x, y) == 255) {
                        ASSERT_EQ(back.PixelColorAt(x, y), img->PixelColorAt(x, y));
                    }
                }
        }
}

TEST(Codecs2Mng, AnimationKeepsFramesAndDelays)
{
    // Three 6 x 4 frames whose red channel is 0, 80 and 160, so a frame read at the wrong index
    // shows a different colour.
    RasterImage anim(6, 4, 24);
    anim.FramesCreate();
    const int delays[] = {10, 25, 40};
    for (int i = 0; i < 3; ++i) {
        auto f = std::make_unique<RasterImage>(6, 4, 24);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) f->SetPixelColorFast(x, y, MakeRgbQuad(uint8_t(80 * i), uint8_t(x * 40), uint8_t(y * 60)));
        f->SetFrameDuration(delays[i]);
        anim.FrameAdd(std::move(f));
    }
    const std::vector<uint8_t> bytes = Encoded(MngEncode, anim);

    // With every frame kept, both the frame count and the frame array must be 3, and each frame
    // must keep its own pixels and its own delay.
    RasterImage all;
    all.SetLoadAllFrames(true);
    ASSERT_TRUE(DecodeInto(MngDecode, bytes, all)) << all.LastErrorText();
    EXPECT_EQ(all.FrameCount(), 3);
    ASSERT_EQ(all.FrameArraySize(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectSameColours(*anim.FrameAt(size_t(i)), *all.FrameAt(size_t(i)));
        EXPECT_EQ(all.FrameAt(size_t(i))->FrameDuration(), delays[i]);
    }

    RasterImage second;
    // Only the frame at index 1 is loaded, into the image itself; its delay must be the second
    // one, 25.
    second.SetFrameIndex(1);
    ASSERT_TRUE(DecodeInto(MngDecode, bytes, second));
    ExpectSameColours(*anim.FrameAt(1), second);
    EXPECT_EQ(second.FrameDuration(), 25);

    RasterImage beyond;
    // There are only three frames, so asking for index 5 must fail rather than give some other
    // frame.
    beyond.SetFrameIndex(5);
    EXPECT_FALSE(DecodeInto(MngDecode, bytes, beyond));
}

TEST(Codecs2Mng, JngAroundAKitJpeg)
{
    RasterImage picture(16, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture.SetPixelColorFast(x, y, MakeRgbQuad(200, 40, 40));
    picture.SetSaveQuality(95);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(picture.Encode(jpeg, kFormatJpg)) << picture.LastErrorText();

    // A JNG is built by hand around the kit's JPEG: the JNG signature, a JHDR whose first two
    // big-endian words give width and height 16 to match the JPEG, the JPEG itself as JDAT, then
    // IEND.
    std::vector<uint8_t> jng = {0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Chunk(jng, "JHDR", {0, 0, 0, 16, 0, 0, 0, 16, 10, 8, 8, 0, 0, 0, 0, 0});
    Chunk(jng, "JDAT", jpeg);
    Chunk(jng, "IEND", {});
    EXPECT_TRUE(MngProbe(jng.data(), jng.size()));
    RasterImage img;
    ASSERT_TRUE(DecodeInto(MngDecode, jng, img)) << img.LastErrorText();
    EXPECT_EQ(img.Width(), 16);
    const RgbQuad c = img.PixelColorAt(8, 8);
    // JPEG is lossy even at quality 95, so the centre pixel is allowed a difference of 4 per
    // channel.
    EXPECT_NEAR(c.rgbRed, 200, 4);
    EXPECT_NEAR(c.rgbGreen, 40, 4);
    EXPECT_NEAR(c.rgbBlue, 40, 4);
}

TEST(Codecs2Mng, MalformedFilesFail)
{
    auto img = MakePatternImage(20, 10, 24);
    const std::vector<uint8_t> good = Encoded(MngEncode, *img);
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    // A hand-made MNG whose MHDR gives 0x7FFFFFFF as both of its first two words, the canvas size
    // named in the row; the decoder must refuse it rather than try to allocate that much.
    std::vector<uint8_t> huge = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Chunk(huge, "MHDR", {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 1});
    Chunk(huge, "MEND", {});
    std::vector<uint8_t> badCrc = good;
    // Offset 44 is 8 signature bytes, 8 bytes of length and type, then 28 bytes of MHDR data, so
    // it lands on the first byte of the MHDR's CRC.
    badCrc[8 + 8 + 28] ^= 0xFF;  // the MHDR's CRC
    const std::pair<const char*, std::vector<uint8_t>> rows[] = {
        {"empty", {}},
        {"signature only", {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
        {"cut in half", cut},
        {"canvas of 2^31 squared", huge},
        {"header checksum wrong", badCrc},
    };
    // Every row must be refused; none may decode into a picture.
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        RasterImage back;
        EXPECT_FALSE(DecodeInto(MngDecode, bytes, back));
    }
}
