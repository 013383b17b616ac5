// codec_test_util.h: small helpers of the codec tests.
//
//   MakeImage        a deterministic test picture at 1, 4, 8 or 24 bits (palette, pixels)
//   ColourDiff       the largest channel difference over all pixels (-1 for other sizes)
//   SameColours      equal size and every pixel's colour equal
//   SaveForInspection writes actual and expected images as PNG beside the test's output
//   ReadFile, WriteFile, DataPath
//   GifInMemory      giflib's own reader over bytes in memory (DGifSlurp done), closed with it
#pragma once

#include "kit/codecs/codec_registry.h"
#include "kit/raster_image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace codectest {

// Palette entry i of the colour test palettes: spread over the cube, all distinct.
inline RgbQuad PaletteColour(uint32_t i, uint32_t n)
{
    return MakeRgbQuad(uint8_t((i * 97 + 13) % 256), uint8_t((i * 57 + 200) % 256),
                       uint8_t(n <= 2 ? i * 255 : (i * 255) / (n - 1)));
}

// pattern 0: colour palette; pattern 1: grey ramp palette.
inline void MakeImage(RasterImage& img, int32_t w, int32_t h, int bpp, bool grey = false)
{
    ASSERT_TRUE(img.Create(w, h, bpp));
    const uint32_t n = img.PaletteColorCount();
    for (uint32_t i = 0; i < n; ++i) {
        if (grey) {
            const uint8_t v = uint8_t(i * 255 / (n - 1));
            img.SetPaletteEntry(i, v, v, v, 0);
        } else {
            img.SetPaletteEntryQuad(i, PaletteColour(i, n));
        }
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (bpp == 24) {
                img.SetPixelColorFast(x, y, MakeRgbQuad(uint8_t(x * 7 + y * 3), uint8_t(x * y + 11),
                                                        uint8_t(255 - x * 5 - y)));
            } else {
                img.SetPixelIndexFast(x, y, uint8_t((x * 3 + y * 5 + x * y) % n));
            }
        }
}

inline int ColourDiff(const RasterImage& a, const RasterImage& b)
{
    if (!a.HasImage() || !b.HasImage() || a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int worst = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x) {
            const RgbQuad p = a.PixelColorAtFast(x, y), q = b.PixelColorAtFast(x, y);
            worst = std::max({worst, std::abs(p.rgbRed - q.rgbRed), std::abs(p.rgbGreen - q.rgbGreen),
                              std::abs(p.rgbBlue - q.rgbBlue)});
        }
    return worst;
}

inline std::string OutputDir()
{
    const char* dir = std::getenv("TEST_OUTPUT_DIR");
    std::string path = dir ? dir : (std::filesystem::temp_directory_path() / "codec_tests").string();
    std::filesystem::create_directories(path);
    return path;
}

// On failure: both pictures as PNG files, so the difference can be looked at.
inline void SaveForInspection(const std::string& name, RasterImage& actual, RasterImage& expected)
{
    const std::string dir = OutputDir();
    const std::string a = dir + "/" + name + ".actual.png", e = dir + "/" + name + ".expected.png";
    if (actual.HasImage()) actual.SaveToFile(a.c_str(), kFormatPng);
    if (expected.HasImage()) expected.SaveToFile(e.c_str(), kFormatPng);
    ADD_FAILURE() << "pictures differ; written to " << a << " and " << e;
}

inline bool SameColours(const RasterImage& a, const RasterImage& b)
{
    return ColourDiff(a, b) == 0;
}

inline std::string DataPath(const std::string& relative)
{
    return std::string(SUITE_TEST_DATA) + "/" + relative;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// giflib's reading of a whole GIF in memory: every block in SavedImages, de-interlaced.
class GifInMemory {
public:
    explicit GifInMemory(const std::vector<uint8_t>& bytes) : m_bytes(bytes)
    {
        int error = 0;
        m_gif = DGifOpen(this, [](GifFileType* g, GifByteType* buf, int n) -> int {
            auto* self = static_cast<GifInMemory*>(g->UserData);
            const size_t k = std::min(size_t(n), self->m_bytes.size() - self->m_pos);
            std::memcpy(buf, self->m_bytes.data() + self->m_pos, k);
            self->m_pos += k;
            return int(k);
        }, &error);
        if (m_gif && DGifSlurp(m_gif) != GIF_OK) {
            DGifCloseFile(m_gif, &error);
            m_gif = nullptr;
        }
    }
    ~GifInMemory()
    {
        int error = 0;
        if (m_gif) DGifCloseFile(m_gif, &error);
    }
    GifInMemory(const GifInMemory&) = delete;
    GifInMemory& operator=(const GifInMemory&) = delete;
    GifFileType* operator->() const { return m_gif; }
    GifFileType* get() const { return m_gif; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
    GifFileType* m_gif = nullptr;
};

}  // namespace codectest
