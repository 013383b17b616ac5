// gif_mosaic.cpp: RasterImageGIF::EncodeTrueColorMosaic, the true-colour GIF mosaic.
//
// File layout (GIF89a, 16-bit values little-endian):
//   "GIF89a", W, H, packed 0x11 (no global table), background 0, aspect 0
//   comment extension 21 FE len text 00, only with a comment text
//   per tile: 21 F9 04, packed (bit 0 = transparency, disposal 0), delay 0, transparent index
//             (0 with transparency, else FF), 00; 2C, x, y, w, h, packed 0x87; 256 x (R, G, B);
//             08, LZW sub-blocks, 00
//   trailer 3B
// The rules for tiles, tables and indices are numbered in raster_image_gif.h.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/gif_code_stream.h"
#include "kit/codecs/raster_image_gif.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kTileW = 17;
constexpr int kTileH = 15;

// Colour -> first index of a tile's table (rule 2). 512 slots for at most 256 colours; the
// generation number makes the per-tile reset O(1).
class FirstIndex {
public:
    void Reset() { ++m_generation; }
    // Adds colour at index unless an earlier index has it; returns the first index.
    uint8_t Add(uint32_t colour, uint8_t index)
    {
        uint32_t i = (colour * 2654435761u) >> 23;  // 9 bits
        for (;;) {
            Slot& s = m_slots[i];
            if (s.generation != m_generation) {
                s = Slot{colour, m_generation, index};
                return index;
            }
            if (s.colour == colour) return s.index;
            i = (i + 1) & 511;
        }
    }

private:
    struct Slot {
        uint32_t colour = 0;
        uint32_t generation = 0;
        uint8_t index = 0;
    };
    Slot m_slots[512];
    uint32_t m_generation = 1;
};

}  // namespace

using namespace kitcodec;

bool RasterImageGIF::EncodeTrueColorMosaic(RasterStream& stream, RasterImage& image)
{
    if (!image.HasImage()) return image.Fail("GIF: no image to save");
    if (image.BitsPerPixel() != 24) return image.Fail("GIF: the true-colour mosaic needs a 24-bit image");
    const int32_t W = image.Width(), H = image.Height();
    if (W < 1 || H < 1 || W > 65535 || H > 65535)
        return image.Fail("GIF: width and height must be 1 to 65535 for a true-colour GIF");
    if (m_comment.size() > 255) return image.Fail("GIF: the comment is longer than 255 bytes");

    StreamWriter out(stream);
    out.Bytes("GIF89a", 6);
    out.LE16(uint32_t(W));
    out.LE16(uint32_t(H));
    out.Byte(0x11);
    out.Byte(0);
    out.Byte(0);
    if (!m_comment.empty()) {
        out.Byte(0x21);
        out.Byte(0xFE);
        out.Byte(uint8_t(m_comment.size()));
        out.Bytes(m_comment.data(), m_comment.size());
        out.Byte(0);
    }

    const bool transparent = image.HasTransparency();
    const RgbQuad key = image.TransparentColor();
    const uint32_t keyColour = transparent ? (uint32_t(key.rgbRed) << 16) | (uint32_t(key.rgbGreen) << 8) | key.rgbBlue : 0;
    GifCodeStream codes;
    FirstIndex first;
    uint32_t entries[256];
    uint8_t table[768];
    uint8_t indices[kTileW * kTileH];
    for (int32_t y = 0; y < H; y += kTileH) {
        const int h = std::min(kTileH, H - y);
        for (int32_t x = 0; x < W; x += kTileW) {
            const int w = std::min(kTileW, W - x);
            // Rule 1: black everywhere, entry 0 the transparent colour, one entry per pixel.
            std::fill(entries, entries + 256, 0u);
            entries[0] = keyColour;
            for (int j = 0; j < h; ++j) {
                const uint8_t* row = image.Row(H - y - h + j) + 3 * size_t(x);
                for (int i = 0; i < w; ++i)
                    entries[1 + kTileW * j + i] =
                        (uint32_t(row[3 * i + 2]) << 16) | (uint32_t(row[3 * i + 1]) << 8) | row[3 * i];
            }
            // Rule 2: the lowest index of each colour, table entries added in index order.
            first.Reset();
            uint8_t lowest[256];
            for (int e = 0; e < 256; ++e) lowest[e] = first.Add(entries[e], uint8_t(e));
            // Indices from the tile's top row down.
            int n = 0;
            for (int j = h - 1; j >= 0; --j)
                for (int i = 0; i < w; ++i) indices[n++] = lowest[1 + kTileW * j + i];
            for (int e = 0; e < 256; ++e) {
                table[3 * e] = uint8_t(entries[e] >> 16);
                table[3 * e + 1] = uint8_t(entries[e] >> 8);
                table[3 * e + 2] = uint8_t(entries[e]);
            }
            const uint8_t gce[8] = {0x21, 0xF9, 0x04, uint8_t(transparent ? 1 : 0), 0, 0,
                                    uint8_t(transparent ? 0x00 : 0xFF), 0};
            out.Bytes(gce, sizeof gce);
            out.Byte(0x2C);
            out.LE16(uint32_t(x));
            out.LE16(uint32_t(y));
            out.LE16(uint32_t(w));
            out.LE16(uint32_t(h));
            out.Byte(0x87);
            out.Bytes(table, sizeof table);
            codes.Write(out, indices, size_t(n), 8, GifCoding::Lzw);
            if (!out.Ok()) return image.Fail("GIF: write error");
        }
        if (!RowsDone(image, "GIF", std::min(H, y + kTileH), H)) return false;
    }
    out.Byte(0x3B);
    if (!out.Finish()) return image.Fail("GIF: write error");
    return true;
}
