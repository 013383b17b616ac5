// codec_gif.cpp: GIF files; reading over giflib, writing ours.
//
//   GifProbe, GifDecode, GifEncode, GifEncodeMultipage   the registry's functions; a
//                                                        multi-image GIF is an animation that
//                                                        loops forever, each frame with its own
//                                                        delay, disposal and transparent index
//   RasterImageGIF::Decode                               decode keeping comment and loop count
//   RasterImageGIF::Encode (one image, frames)           our writer (gif_code_stream.cpp)
//
// Reading: image blocks are composited onto the logical screen as their disposal methods say.
//  1. Frames. A frame is a run of blocks shown together. A new frame starts at a block when
//     the block before it has a delay, or a disposal method 2 or 3, or when the new block
//     overlaps a block of the current run. So a mosaic of thousands of disjoint tiles with no
//     delay (the true-colour mosaic) is one picture, and every frame of an animation, even one
//     with delays of 0 whose frames cover the same area, is a frame of its own.
//  2. The picture of a frame is the whole logical screen after its last block. While every
//     block so far used the same colour table, frames are palette images with that table
//     (1, 4 or 8 bits by its size); from the first block with another table on, they are
//     24-bit images.
//  3. Transparency. Screen pixels no block has drawn are transparent when the first block has
//     a transparent index, else they have the background colour. A transparent pixel of a
//     block leaves the screen as it was. Palette frames: the transparent pixels take the
//     frame's last transparent index when no opaque pixel uses it, else the first unused
//     index (the image's transparent index); when every index is in use the frame becomes a
//     24-bit image. 24-bit frames: a never-drawn pixel takes the colour of the transparent
//     entry of the block that left it; when all transparent pixels have one colour that no
//     opaque pixel has, that colour is the image's transparent colour (index 0, colour
//     keying), else the transparent pixels go to an alpha plane.
//  4. Disposal 2 restores the block's area to transparent (when the block has a transparent
//     index) or to the background colour; 3 restores what was there before the block.
//  5. A file that ends early, or whose data breaks after the first block, gives the frames
//     read so far (the block that broke shows the rows it had), while the file has a byte for
//     every kTruncatedExpansion pixels of the screen (else "GIF: file is truncated"). Pixel
//     values beyond the colour table count as 0. The pixels of the screen that no block can
//     cover are fill as well: when they exceed kTruncatedExpansion per byte of the file the
//     decode fails with "GIF: the logical screen is far larger than its images".
//  6. The frame count is the number of frames in the file. The image is the frame of its frame
//     index; with the load-all flag every frame is kept as well (FrameAt), each with its delay
//     and the disposal of its last block.
//  7. Bounds (codec_common.h B1-B6). The screen is a bitmap at the depth of the frames (1, 4
//     or 8 bits, 24 after the switch to colours) with one bit per pixel for "clear"; the blocks
//     of the current frame are one more bit per pixel. Only the frames kept are made (the one of
//     the frame index, or every frame with the load-all flag, at most 1 GiB of them), and the
//     last one made takes the screen's bitmap over, so a single-frame decode peaks at about the
//     picture plus two bits per pixel. Marking, testing, drawing and restoring cost the block's
//     area; only making a kept frame costs the screen's.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/gif_code_stream.h"
#include "kit/codecs/raster_image_gif.h"
#include "kit/huge_pages.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kitcodec {

namespace {

constexpr uint64_t kMaxKeptFrameBytes = uint64_t(1) << 30;
constexpr uint64_t kLzwPixelsPerByte = 4 * 4096;  // note 5

struct GifInput {
    RasterStream* stream = nullptr;
};

int GifReadData(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    if (length <= 0) return 0;
    return int(in->stream->Read(buffer, size_t(length)));
}

struct GifHandle {
    GifFileType* gif = nullptr;
    ~GifHandle()
    {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

struct Gce {
    int disposal = 0;
    int delay = 0;
    int transparent = -1;
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct ColorTable {
    int count = 0;
    RgbQuad colors[256];

    bool operator==(const ColorTable& o) const
    {
        if (count != o.count) return false;
        for (int i = 0; i < count; ++i)
            if (colors[i].rgbRed != o.colors[i].rgbRed || colors[i].rgbGreen != o.colors[i].rgbGreen ||
                colors[i].rgbBlue != o.colors[i].rgbBlue)
                return false;
        return true;
    }
};

ColorTable TableOf(const ColorMapObject* map)
{
    ColorTable t;
    if (!map || !map->Colors) {  // no table at all: a grey ramp
        t.count = 256;
        for (int i = 0; i < 256; ++i) t.colors[i] = MakeRgbQuad(uint8_t(i), uint8_t(i), uint8_t(i));
        return t;
    }
    t.count = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < t.count; ++i)
        t.colors[i] = MakeRgbQuad(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    return t;
}

inline uint32_t Pack(RgbQuad c, uint8_t a)
{
    return uint32_t(c.rgbBlue) | (uint32_t(c.rgbGreen) << 8) | (uint32_t(c.rgbRed) << 16) | (uint32_t(a) << 24);
}

// One bit per screen pixel, allocated at the first bit set (until then every bit is 0). Work is
// proportional to the runs touched, never to the whole plane (codec_common.h B5).
class BitPlane {
public:
    bool Allocated() const { return !m_bits.empty(); }
    bool Allocate(size_t bits, bool value)
    {
        try {
            m_bits.assign((bits + 7) / 8, value ? 0xFF : 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    bool Get(size_t i) const { return !m_bits.empty() && ((m_bits[i >> 3] >> (i & 7)) & 1); }
    // Sets or clears n bits from bit i; clearing an unallocated plane does nothing.
    void SetRun(size_t i, size_t n, bool value)
    {
        if (m_bits.empty()) return;
        for (; n > 0 && (i & 7); ++i, --n) SetBit(i, value);
        if (n >= 8) {
            std::memset(m_bits.data() + (i >> 3), value ? 0xFF : 0, n >> 3);
            i += n & ~size_t(7);
            n &= 7;
        }
        for (; n > 0; ++i, --n) SetBit(i, value);
    }
    // Any bit set among n bits from bit i.
    bool AnyInRun(size_t i, size_t n) const
    {
        if (m_bits.empty()) return false;
        for (; n > 0 && (i & 7); ++i, --n)
            if (Get(i)) return true;
        for (; n >= 8; i += 8, n -= 8)
            if (m_bits[i >> 3]) return true;
        for (; n > 0; ++i, --n)
            if (Get(i)) return true;
        return false;
    }
    void Release()
    {
        m_bits.clear();
        m_bits.shrink_to_fit();
    }

private:
    void SetBit(size_t i, bool value)
    {
        const uint8_t mask = uint8_t(1u << (i & 7));
        m_bits[i >> 3] = value ? uint8_t(m_bits[i >> 3] | mask) : uint8_t(m_bits[i >> 3] & ~mask);
    }
    std::vector<uint8_t> m_bits;
};

// A block's rectangle clipped to the screen.
struct Span {
    int x0, x1, y0, y1;
};
inline Span Clip(const Rect& r, int w, int h)
{
    return {std::max(r.left, 0), std::min(r.left + r.width, w), std::max(r.top, 0), std::min(r.top + r.height, h)};
}

// The logical screen and everything the compositing of notes 1-4 needs. In palette mode a
// bitmap at the depth of the frame's table holds the indices; in colour mode a 24-bit bitmap
// holds the colours. A bit per pixel says "clear" (transparent: never drawn, or restored). The
// screen is the frame's bitmap in the making, so that the chosen frame takes it over without a
// copy (note 7).
class Screen {
public:
    Screen(int width, int height) : m_w(width), m_h(height) {}

    bool Start(RasterImage& img, const ColorTable& table, const ColorTable& global, bool hasGlobal,
               int transparent, int background)
    {
        m_table = table;
        const bool clear = transparent >= 0;
        const ColorTable& bgTable = hasGlobal ? global : table;
        m_backgroundIndex = background >= 0 && background < table.count ? background : 0;
        m_background = background >= 0 && background < bgTable.count ? bgTable.colors[background] : RgbQuad{};
        m_bpp = table.count <= 2 ? 1 : table.count <= 16 ? 4 : 8;
        if (!m_pixels.Create(m_w, m_h, m_bpp, kFormatGif)) return img.Fail(m_pixels.LastErrorText());
        if (m_backgroundIndex != 0) FillIndex(uint8_t(m_backgroundIndex));
        if (clear && !m_clear.Allocate(Pixels(), true)) return img.Fail("GIF: not enough memory for the picture");
        return true;
    }

    // Note 2: from the first block with another table on, the screen holds colours.
    bool UseTable(RasterImage& img, const ColorTable& table)
    {
        if (m_rgb || table == m_table) return true;
        RasterImage colours;
        if (!colours.Create(m_w, m_h, 24, kFormatGif)) return img.Fail(colours.LastErrorText());
        for (int32_t row = 0; row < m_h; ++row) {
            uint8_t* dst = colours.Row(row);
            for (int x = 0; x < m_w; ++x) PutColour(dst, x, Pack(TableColour(m_pixels.PixelIndexAtFast(x, row)), 0));
        }
        m_pixels.MoveFrom(colours, false);
        m_rgb = true;
        return true;
    }

    bool IsRgb() const { return m_rgb; }

    // One row of a block, clipped to the screen.
    void DrawRow(const uint8_t* line, const Rect& r, int row, const ColorTable& table, int transparent)
    {
        const int y = r.top + row;
        if (y < 0 || y >= m_h) return;
        const Span c = Clip(r, m_w, m_h);
        const int32_t storeRow = m_h - 1 - y;
        const size_t base = size_t(y) * size_t(m_w);
        if (!IsRgb()) {
            for (int x = c.x0; x < c.x1; ++x) {
                int v = line[x - r.left];
                if (v == transparent) continue;
                if (v >= table.count) v = 0;
                m_pixels.SetPixelIndexFast(x, storeRow, uint8_t(v));
                m_clear.SetRun(base + size_t(x), 1, false);
            }
            return;
        }
        const uint32_t clearColour = transparent >= 0 && transparent < table.count ? Pack(table.colors[transparent], 0) : 0;
        uint8_t* dst = m_pixels.Row(storeRow);
        for (int x = c.x0; x < c.x1; ++x) {
            int v = line[x - r.left];
            if (v == transparent) {
                if (m_clear.Get(base + size_t(x))) PutColour(dst, x, clearColour);  // note 3
                continue;
            }
            if (v >= table.count) v = 0;
            PutColour(dst, x, Pack(table.colors[v], 255));
            m_clear.SetRun(base + size_t(x), 1, false);
        }
    }

    // Note 4, disposal 2.
    bool Restore(RasterImage& img, const Rect& r, int transparent, const ColorTable& table)
    {
        const Span c = Clip(r, m_w, m_h);
        const bool clear = transparent >= 0;
        if (clear && !m_clear.Allocated() && !m_clear.Allocate(Pixels(), false))
            return img.Fail("GIF: not enough memory for the picture");
        const uint32_t colour = !IsRgb() ? 0
                                : clear  ? (transparent < table.count ? Pack(table.colors[transparent], 0) : 0)
                                         : Pack(m_background, 255);
        for (int y = c.y0; y < c.y1; ++y) {
            const int32_t storeRow = m_h - 1 - y;
            for (int x = c.x0; x < c.x1; ++x) {
                if (!IsRgb()) m_pixels.SetPixelIndexFast(x, storeRow, uint8_t(m_backgroundIndex));
                else PutColour(m_pixels.Row(storeRow), x, colour);
            }
            if (c.x1 > c.x0) m_clear.SetRun(size_t(y) * size_t(m_w) + size_t(c.x0), size_t(c.x1 - c.x0), clear);
        }
        return true;
    }

    // Note 4, disposal 3: the area before the block, and back.
    void Save(const Rect& r, std::vector<uint32_t>& saved) const
    {
        saved.clear();
        const Span c = Clip(r, m_w, m_h);
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x) saved.push_back(At(x, y));
    }
    bool Load(RasterImage& img, const Rect& r, const std::vector<uint32_t>& saved, bool savedRgb)
    {
        const Span c = Clip(r, m_w, m_h);
        size_t k = 0;
        for (int y = c.y0; y < c.y1; ++y) {
            const int32_t storeRow = m_h - 1 - y;
            for (int x = c.x0; x < c.x1 && k < saved.size(); ++x, ++k) {
                const size_t i = size_t(y) * size_t(m_w) + size_t(x);
                uint32_t v = saved[k];
                bool clear;
                if (!IsRgb()) {
                    m_pixels.SetPixelIndexFast(x, storeRow, uint8_t(v));
                    clear = ((v >> 8) & 1) != 0;
                } else {
                    if (!savedRgb) v = Pack(TableColour(uint8_t(v)), ((v >> 8) & 1) ? 0 : 255);  // saved before the switch
                    PutColour(m_pixels.Row(storeRow), x, v);
                    clear = (v >> 24) == 0;
                }
                if (clear && !m_clear.Allocated() && !m_clear.Allocate(Pixels(), false))
                    return img.Fail("GIF: not enough memory for the picture");
                m_clear.SetRun(i, 1, clear);
            }
        }
        return true;
    }

    // Notes 2 and 3: the picture of the screen as an image. preferred: the transparent index
    // of the frame's last block, used for the clear pixels when no opaque pixel has it. With
    // consume the frame takes the screen's bitmap over and the screen cannot be used again.
    bool MakeFrame(RasterImage& frame, int preferred, bool consume)
    {
        if (!IsRgb()) {
            bool used[256] = {};
            bool anyClear = false;
            for (int y = 0; y < m_h; ++y) {
                const int32_t storeRow = m_h - 1 - y;
                const size_t base = size_t(y) * size_t(m_w);
                for (int x = 0; x < m_w; ++x) {
                    if (m_clear.Get(base + size_t(x))) anyClear = true;
                    else used[m_pixels.PixelIndexAtFast(x, storeRow)] = true;
                }
            }
            const int slots = 1 << m_bpp;
            int key = -1;
            if (anyClear) {
                if (preferred >= 0 && preferred < slots && !used[preferred]) key = preferred;
                for (int i = 0; i < slots && key < 0; ++i)
                    if (!used[i]) key = i;
            }
            if (!anyClear || key >= 0) return MakePaletteFrame(frame, key, consume);
            // Every index is taken by an opaque pixel: the frame needs colours.
        }
        return MakeColourFrame(frame, consume);
    }

private:
    size_t Pixels() const { return size_t(m_w) * size_t(m_h); }

    RgbQuad TableColour(uint8_t v) const { return v < m_table.count ? m_table.colors[v] : RgbQuad{}; }

    static void PutColour(uint8_t* row, int x, uint32_t v)
    {
        row[3 * x] = uint8_t(v);
        row[3 * x + 1] = uint8_t(v >> 8);
        row[3 * x + 2] = uint8_t(v >> 16);
    }

    // Palette mode: index | clear << 8. Colour mode: BGR, alpha byte 0 when clear.
    uint32_t At(int x, int y) const
    {
        const int32_t storeRow = m_h - 1 - y;
        const bool clear = m_clear.Get(size_t(y) * size_t(m_w) + size_t(x));
        if (!IsRgb()) return uint32_t(m_pixels.PixelIndexAtFast(x, storeRow)) | (clear ? 0x100u : 0u);
        const uint8_t* p = m_pixels.Row(storeRow) + 3 * x;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (clear ? 0u : 0xFF000000u);
    }

    void FillIndex(uint8_t v)
    {
        const uint8_t byte = m_bpp == 8 ? v : m_bpp == 4 ? uint8_t(v * 0x11) : (v ? 0xFF : 0);
        std::memset(m_pixels.Bits(), byte, m_pixels.ImageSize());
    }

    // The frame's bitmap: the screen's own (consume) or a copy of it, with the record the
    // frame already has.
    bool TakeBitmap(RasterImage& frame, bool consume)
    {
        const RasterInfo record = frame.Info();
        if (consume) {
            frame.MoveFrom(m_pixels, false);
        } else if (!frame.Create(m_w, m_h, m_pixels.BitsPerPixel(), kFormatGif)) {
            return false;
        } else {
            std::memcpy(frame.Bits(), m_pixels.Bits(), m_pixels.ImageSize());
        }
        frame.Info() = record;
        frame.SetFormatId(kFormatGif);
        return true;
    }

    bool MakePaletteFrame(RasterImage& frame, int key, bool consume)
    {
        if (!TakeBitmap(frame, consume)) return false;
        for (int i = 0; i < m_table.count && uint32_t(i) < frame.PaletteColorCount(); ++i)
            frame.SetPaletteEntryQuad(uint32_t(i), m_table.colors[i]);
        if (key >= 0) {
            for (int y = 0; y < m_h; ++y) {
                const size_t base = size_t(y) * size_t(m_w);
                for (int x = 0; x < m_w; ++x)
                    if (m_clear.Get(base + size_t(x))) frame.SetPixelIndexFast(x, m_h - 1 - y, uint8_t(key));
            }
        }
        frame.SetTransparentIndex(key);
        return true;
    }

    bool MakeColourFrame(RasterImage& frame, bool consume)
    {
        if (IsRgb()) {
            if (!TakeBitmap(frame, consume)) return false;
        } else {
            if (!frame.Create(m_w, m_h, 24, kFormatGif)) return false;
            for (int32_t row = 0; row < m_h; ++row) {
                uint8_t* dst = frame.Row(row);
                for (int x = 0; x < m_w; ++x) PutColour(dst, x, Pack(TableColour(m_pixels.PixelIndexAtFast(x, row)), 0));
            }
        }
        // A clear pixel has the colour it was left with; the others are opaque.
        bool anyClear = false, oneColour = true;
        uint32_t clearColour = 0;
        for (int y = 0; y < m_h; ++y) {
            const uint8_t* p = frame.Row(m_h - 1 - y);
            const size_t base = size_t(y) * size_t(m_w);
            for (int x = 0; x < m_w; ++x) {
                if (!m_clear.Get(base + size_t(x))) continue;
                const uint32_t v = uint32_t(p[3 * x]) | (uint32_t(p[3 * x + 1]) << 8) | (uint32_t(p[3 * x + 2]) << 16);
                if (!anyClear) clearColour = v;
                else if (v != clearColour) oneColour = false;
                anyClear = true;
            }
        }
        if (!anyClear) return true;
        if (oneColour) {
            bool keyUsed = false;
            for (int y = 0; y < m_h && !keyUsed; ++y) {
                const uint8_t* p = frame.Row(m_h - 1 - y);
                const size_t base = size_t(y) * size_t(m_w);
                for (int x = 0; x < m_w && !keyUsed; ++x) {
                    const uint32_t v = uint32_t(p[3 * x]) | (uint32_t(p[3 * x + 1]) << 8) | (uint32_t(p[3 * x + 2]) << 16);
                    keyUsed = !m_clear.Get(base + size_t(x)) && v == clearColour;
                }
            }
            if (!keyUsed) {
                frame.SetTransparentColor(MakeRgbQuad(uint8_t(clearColour >> 16), uint8_t(clearColour >> 8),
                                                      uint8_t(clearColour)));
                frame.SetTransparentIndex(0);
                return true;
            }
        }
        if (!frame.AlphaAllocate()) return false;
        for (int y = 0; y < m_h; ++y) {
            uint8_t* a = frame.AlphaPlane() + size_t(m_h - 1 - y) * size_t(m_w);
            const size_t base = size_t(y) * size_t(m_w);
            for (int x = 0; x < m_w; ++x) a[x] = m_clear.Get(base + size_t(x)) ? 0 : 255;
        }
        return true;
    }

    int m_w, m_h;
    ColorTable m_table;
    int m_backgroundIndex = 0;
    RgbQuad m_background{};
    int m_bpp = 8;
    bool m_rgb = false;
    RasterImage m_pixels;  // row 0 is the bottom row, as in every bitmap of the kit
    BitPlane m_clear;
};

// Note 1: which pixels the blocks of the current run cover, one bit per pixel. Marking, testing
// and clearing cost the block's area only.
class Coverage {
public:
    Coverage(int width, int height) : m_w(width), m_h(height) {}
    bool Overlaps(const Rect& r) const
    {
        const Span c = Clip(r, m_w, m_h);
        if (!m_plane.Allocated() || c.x1 <= c.x0) return false;
        for (int y = c.y0; y < c.y1; ++y)
            if (m_plane.AnyInRun(size_t(y) * size_t(m_w) + size_t(c.x0), size_t(c.x1 - c.x0))) return true;
        return false;
    }
    bool Mark(const Rect& r)
    {
        if (!m_plane.Allocated() && !m_plane.Allocate(size_t(m_w) * size_t(m_h), false)) return false;
        const Span c = Clip(r, m_w, m_h);
        if (c.x1 > c.x0)
            for (int y = c.y0; y < c.y1; ++y) m_plane.SetRun(size_t(y) * size_t(m_w) + size_t(c.x0), size_t(c.x1 - c.x0), true);
        m_marked.push_back(r);
        return true;
    }
    void Clear()
    {
        for (const Rect& r : m_marked) {
            const Span c = Clip(r, m_w, m_h);
            if (c.x1 > c.x0)
                for (int y = c.y0; y < c.y1; ++y) m_plane.SetRun(size_t(y) * size_t(m_w) + size_t(c.x0), size_t(c.x1 - c.x0), false);
        }
        m_marked.clear();
    }

private:
    int m_w, m_h;
    BitPlane m_plane;
    std::vector<Rect> m_marked;
};

struct GifReadResult {
    std::string comment;
    bool hasComment = false;
    int loopCount = -1;
};

// Skips the data sub-blocks of an image block without decoding them.
bool SkipImageData(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

bool DecodeGif(RasterImage& img, RasterStream& s, GifReadResult& result)
{
    GifInput in;
    in.stream = &s;
    GifHandle h;
    int error = 0;
    h.gif = DGifOpen(&in, GifReadData, &error);
    if (!h.gif) {
        const char* text = GifErrorString(error);
        return CodecFail(img, "GIF: %s", text ? text : "cannot read the file");
    }
    GifFileType* gif = h.gif;
    const int64_t streamSize = s.Size();

    const int32_t wanted = img.FrameIndex();
    const bool keepAll = img.LoadAllFrames();
    if (wanted < 0) return img.Fail("GIF: invalid frame index");

    std::unique_ptr<Screen> screen;
    std::unique_ptr<Coverage> coverage;
    int screenW = gif->SWidth, screenH = gif->SHeight;
    const ColorTable globalTable = TableOf(gif->SColorMap);
    const bool hasGlobal = gif->SColorMap != nullptr;

    std::vector<std::unique_ptr<RasterImage>> frames;
    std::unique_ptr<RasterImage> chosen;
    uint64_t keptBytes = 0;
    int frameCount = 0;           // frames completed
    bool runOpen = false;         // blocks of the current frame seen
    Gce lastGce;                  // the last block of the current run
    Rect lastRect;
    ColorTable lastTable;
    std::vector<uint32_t> saved;  // disposal 3
    bool savedRgb = false;
    Gce pending;                  // graphic control extension for the next block
    bool broken = false;
    std::vector<uint8_t> line;
    uint64_t blockPixels = 0;  // the blocks' areas on the screen, summed (note 5)

    auto needPixels = [&](int frame) { return keepAll || frame <= wanted; };

    // Ends the current run: its picture is frame frameCount. Note 7: only the frames kept
    // are made; the last picture the screen gives takes the screen's bitmap over.
    auto endFrame = [&](bool last) -> bool {
        if (!runOpen) return true;
        if (screen && (keepAll || frameCount == wanted)) {
            auto frame = std::make_unique<RasterImage>();
            frame->CopyInfoRecord(img);
            const bool consume = last || !keepAll;
            if (!screen->MakeFrame(*frame, lastGce.transparent, consume)) return img.Fail(frame->LastErrorText());
            if (consume) screen.reset();
            frame->SetFrameIndex(frameCount);
            frame->SetFrameDuration(lastGce.delay);
            frame->SetGifDisposal(uint8_t(lastGce.disposal));
            if (keepAll) {
                if (frameCount == wanted) chosen = std::make_unique<RasterImage>(*frame, true, false, true);
                keptBytes += frame->DibSize() + (frame->HasAlpha() ? size_t(screenW) * size_t(screenH) : 0);
                if (keptBytes > kMaxKeptFrameBytes) return img.Fail("GIF: too many frames to keep in memory");
                frames.push_back(std::move(frame));
            } else {
                chosen = std::move(frame);
            }
        }
        if (screen) {
            if (lastGce.disposal == 2 && !screen->Restore(img, lastRect, lastGce.transparent, lastTable)) return false;
            if (lastGce.disposal == 3 && !saved.empty() && !screen->Load(img, lastRect, saved, savedRgb)) return false;
        }
        if (coverage) coverage->Clear();
        ++frameCount;
        runOpen = false;
        return true;
    };

    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            broken = true;  // note 5: no trailer, or garbage after the last block
            break;
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
                broken = true;
                break;
            }
            bool first = true, netscape = false;
            while (ext) {
                const int len = ext[0];
                if (code == GRAPHICS_EXT_FUNC_CODE && first && len >= 4) {
                    pending.disposal = (ext[1] >> 2) & 7;
                    pending.delay = ext[2] | (ext[3] << 8);
                    pending.transparent = (ext[1] & 1) ? ext[4] : -1;
                } else if (code == COMMENT_EXT_FUNC_CODE && !result.hasComment) {
                    if (result.comment.size() < 65536) result.comment.append(reinterpret_cast<char*>(ext + 1), size_t(len));
                } else if (code == APPLICATION_EXT_FUNC_CODE) {
                    if (first) netscape = len == 11 && (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 ||
                                                        std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0);
                    else if (netscape && len >= 3 && ext[1] == 1) result.loopCount = ext[2] | (ext[3] << 8);
                }
                first = false;
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                    broken = true;
                    break;
                }
            }
            if (code == COMMENT_EXT_FUNC_CODE) result.hasComment = true;
            if (broken) break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageHeader(gif) == GIF_ERROR) {
            broken = true;
            break;
        }
        const Rect r{gif->Image.Left, gif->Image.Top, gif->Image.Width, gif->Image.Height};
        const Gce gce = pending;
        pending = Gce{};
        if (r.width < 1 || r.height < 1 || uint64_t(r.width) * uint64_t(r.height) > MaxDecodePixels()) {
            if (!SkipImageData(gif)) {
                broken = true;
                break;
            }
            continue;
        }
        if (!screen && !coverage) {
            if (screenW < 1 || screenH < 1) {  // no logical screen size: the first block's extent
                screenW = r.left + r.width;
                screenH = r.top + r.height;
            }
            if (!CheckDecodeSize(img, "GIF", screenW, screenH)) return false;
            if (SizeOnly(img)) {  // codec_common.h B6: the depth the first block's table gives
                const int count = gif->Image.ColorMap ? gif->Image.ColorMap->ColorCount : hasGlobal ? globalTable.count : 256;
                return img.CreateHeaderOnly(screenW, screenH, count <= 2 ? 1 : count <= 16 ? 4 : 8, kFormatGif);
            }
            coverage = std::make_unique<Coverage>(screenW, screenH);
        }
        // Note 5: the screen beyond what the blocks can cover is fill, bounded like the fill of
        // a file that ends early. The blocks so far and whatever the rest of the file can still
        // code (an LZW code of at least 2 bits gives at most 4096 pixels) bound their union.
        if (streamSize > 0) {
            const Span c = Clip(r, screenW, screenH);
            if (c.x1 > c.x0 && c.y1 > c.y0) blockPixels += uint64_t(c.x1 - c.x0) * uint64_t(c.y1 - c.y0);
            const uint64_t screenPixels = uint64_t(screenW) * uint64_t(screenH);
            const uint64_t reach = blockPixels + kLzwPixelsPerByte * uint64_t(std::max<int64_t>(s.Remaining(), 0));
            if (screenPixels > reach && !TruncatedSizeAllowed(screenPixels - reach, uint64_t(streamSize)))
                return img.Fail("GIF: the logical screen is far larger than its images");
        }
        // Note 5: a block whose rows the data left cannot hold will break off (an LZW code of
        // at least 2 bits gives at most 4096 pixels); when the screen it would leave is too large
        // for the file, the decode fails before anything of the screen's size is allocated.
        const int64_t remaining = s.Remaining();
        if (remaining >= 0 && streamSize > 0 &&
            uint64_t(r.width) * uint64_t(r.height) > kLzwPixelsPerByte * uint64_t(remaining) + 4096 &&
            !TruncatedSizeAllowed(uint64_t(screenW) * uint64_t(screenH), uint64_t(streamSize)))
            return img.Fail("GIF: file is truncated");
        const ColorTable table = gif->Image.ColorMap ? TableOf(gif->Image.ColorMap) : (hasGlobal ? globalTable : TableOf(nullptr));

        // Note 1: does this block start a new frame?
        if (runOpen) {
            bool boundary = lastGce.delay > 0 || lastGce.disposal == 2 || lastGce.disposal == 3;
            if (!boundary) boundary = coverage->Overlaps(r);
            if (boundary && !endFrame(false)) return false;
        }
        if (!runOpen) saved.clear();
        runOpen = true;
        if (!coverage->Mark(r)) return img.Fail("GIF: not enough memory");
        lastGce = gce;
        lastRect = r;
        lastTable = table;

        if (!needPixels(frameCount)) {
            if (!SkipImageData(gif)) {
                broken = true;
                break;
            }
            continue;
        }
        if (!screen) {
            screen = std::make_unique<Screen>(screenW, screenH);
            if (!screen->Start(img, table, globalTable, hasGlobal, gce.transparent, gif->SBackGroundColor)) return false;
        }
        if (!screen->UseTable(img, table)) return false;
        if (gce.disposal == 3) {
            screen->Save(r, saved);
            savedRgb = screen->IsRgb();
        }
        line.resize(size_t(r.width));
        // Interlaced blocks send rows 0, 8, 16, ... then 4, 12, ... then 2, 6, ... then 1, 3, ...
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        const int passes = gif->Image.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes && !broken; ++pass) {
            const int first = passes == 1 ? 0 : kStart[pass], step = passes == 1 ? 1 : kStep[pass];
            for (int row = first; row < r.height; row += step) {
                if (DGifGetLine(gif, line.data(), r.width) == GIF_ERROR) {
                    broken = true;
                    break;
                }
                screen->DrawRow(line.data(), r, row, table, gce.transparent);
            }
        }
        if (broken) break;
        if (streamSize > 0 && !RowsDone(img, "GIF", s.Tell(), streamSize)) return false;
    }
    if (broken && frameCount == 0 && !runOpen) {
        const char* text = GifErrorString(gif->Error);
        return CodecFail(img, "GIF: %s", text ? text : "the file is damaged");
    }
    // Note 5 within codec_common.h B3: the screen of a file that breaks off is kept only while
    // the file holds enough bytes for it.
    if (broken && !TruncatedSizeAllowed(uint64_t(screenW) * uint64_t(screenH), uint64_t(std::max(streamSize, s.Tell()))))
        return img.Fail("GIF: file is truncated");
    if (!endFrame(true)) return false;
    if (frameCount == 0) return img.Fail("GIF: the file holds no image");
    if (wanted >= frameCount)
        return CodecFail(img, "GIF: frame %d does not exist (the file has %d)", int(wanted) + 1, frameCount);
    if (!chosen) return img.Fail("GIF: cannot decode the frame");

    // The image takes the chosen frame; its own record (frame index, flags) stays.
    const int32_t delay = chosen->FrameDuration();
    const uint8_t disposal = chosen->GifDisposal();
    img.MoveFrom(*chosen, false);
    img.SetFrameDuration(delay);
    img.SetGifDisposal(disposal);
    if (keepAll) {
        img.FramesCreate();
        for (auto& frame : frames) {
            frame->SetFrameCount(frameCount);
            img.FrameAdd(std::move(frame));
        }
    }
    img.SetFrameCount(frameCount);
    img.SetFrameIndex(wanted);
    return true;
}

// ---- writing ------------------------------------------------------------------------------

int TableBits(uint32_t entries)
{
    int bits = 1;
    while ((1u << bits) < entries && bits < 8) ++bits;
    return bits;
}

void WriteTable(StreamWriter& out, const RgbQuad* pal, uint32_t entries, int bits)
{
    for (uint32_t i = 0; i < (1u << bits); ++i) {
        const RgbQuad c = i < entries ? pal[i] : RgbQuad{};
        out.Byte(c.rgbRed);
        out.Byte(c.rgbGreen);
        out.Byte(c.rgbBlue);
    }
}

bool WriteComment(StreamWriter& out, const std::string& comment)
{
    if (comment.empty()) return true;
    if (comment.size() > 255) return false;
    out.Byte(0x21);
    out.Byte(0xFE);
    out.Byte(uint8_t(comment.size()));
    out.Bytes(comment.data(), comment.size());
    out.Byte(0);
    return true;
}

void WriteLoop(StreamWriter& out, int loopCount)
{
    if (loopCount < 0) return;
    static const uint8_t kHead[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01};
    out.Bytes(kHead, sizeof kHead);
    out.LE16(uint32_t(std::min(loopCount, 65535)));
    out.Byte(0);
}

// The palette indices of an image, rows from the top. They are as many bytes as an 8-bit bitmap:
// they are appended as the rows are read (no zeroed block beside the bitmap), and under
// RasterImage::EncodeConsuming the bitmap is given back as it is read, from its end.
void IndicesOf(const RasterImage& img, std::vector<uint8_t>& out)
{
    const int32_t w = img.Width(), h = img.Height();
    out.clear();
    out.reserve(size_t(w) * size_t(h));
    std::optional<kitmem::UsedUpSpans> usedUp;
    if (img.ConsumedByEncode()) usedUp.emplace(img.Row(0), img.Row(0) + img.ImageSize(), true);
    for (int32_t y = h - 1; y >= 0; --y) {
        if (img.BitsPerPixel() == 8) {
            out.insert(out.end(), img.Row(y), img.Row(y) + w);
        } else {
            for (int32_t x = 0; x < w; ++x) out.push_back(img.PixelIndexAtFast(x, y));
        }
        if (usedUp) usedUp->ReachedAt(img.Row(y));  // that row and those above it are read no more
    }
}

bool SamePalette(const RasterImage& a, const RasterImage& b)
{
    if (a.PaletteColorCount() != b.PaletteColorCount()) return false;
    for (uint32_t i = 0; i < a.PaletteColorCount(); ++i) {
        const RgbQuad p = a.PaletteData()[i], q = b.PaletteData()[i];
        if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
    }
    return true;
}

// One graphic control extension, descriptor, optional local table and image data.
void WriteBlock(StreamWriter& out, GifCodeStream& codes, RasterImage& img, bool local, bool withGce,
                int disposal, std::vector<uint8_t>& indices)
{
    const uint32_t entries = img.PaletteColorCount();
    const int bits = TableBits(entries);
    const int32_t ti = img.TransparentIndex();
    const bool transparent = ti >= 0 && uint32_t(ti) < entries;
    if (withGce || transparent || img.FrameDuration() > 0 || disposal) {
        out.Byte(0x21);
        out.Byte(0xF9);
        out.Byte(4);
        out.Byte(uint8_t(((disposal & 7) << 2) | (transparent ? 1 : 0)));
        out.LE16(uint32_t(std::clamp(img.FrameDuration(), 0, 65535)));
        out.Byte(transparent ? uint8_t(ti) : 0);
        out.Byte(0);
    }
    out.Byte(0x2C);
    out.LE16(uint32_t(std::max(img.Info().frameX, 0)));
    out.LE16(uint32_t(std::max(img.Info().frameY, 0)));
    out.LE16(uint32_t(img.Width()));
    out.LE16(uint32_t(img.Height()));
    out.Byte(local ? uint8_t(0x80 | (bits - 1)) : 0);
    if (local) WriteTable(out, img.PaletteData(), entries, bits);
    IndicesOf(img, indices);
    codes.Write(out, indices.data(), indices.size(), std::max(2, bits),
                GifCodingFromOptions(img.FormatOptions(kFormatGif)));
}

void WriteHeader(StreamWriter& out, uint32_t w, uint32_t h, const RasterImage* global)
{
    out.Bytes("GIF89a", 6);
    out.LE16(w);
    out.LE16(h);
    if (global) {
        const int bits = TableBits(global->PaletteColorCount());
        out.Byte(uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)));
    } else {
        out.Byte(0);
    }
    out.Byte(0);
    out.Byte(0);
    if (global) WriteTable(out, global->PaletteData(), global->PaletteColorCount(), TableBits(global->PaletteColorCount()));
}

}  // namespace

}  // namespace kitcodec

// ---- RasterImageGIF ------------------------------------------------------------------------

using namespace kitcodec;

bool RasterImageGIF::Decode(RasterStream& stream, RasterImage& image)
{
    m_comment.clear();
    m_loopCount = -1;
    PrepareDecode(image);
    GifReadResult result;
    const bool ok = DecodeGif(image, stream, result);
    if (!ok) {
        image.Destroy();
        return false;
    }
    image.SetFormatId(kFormatGif);
    m_comment = result.comment;
    m_loopCount = result.loopCount;
    return true;
}

bool RasterImageGIF::Encode(RasterStream& stream, RasterImage& image)
{
    if (!image.HasImage()) return image.Fail("GIF: no image to save");
    if (image.BitsPerPixel() > 8) return EncodeTrueColorMosaic(stream, image);
    if (image.Width() > 65535 || image.Height() > 65535)
        return image.Fail("GIF: width and height must be at most 65535");
    if (m_comment.size() > 255) return image.Fail("GIF: the comment is longer than 255 bytes");
    StreamWriter out(stream);
    GifCodeStream codes;
    std::vector<uint8_t> indices;
    const uint32_t w = uint32_t(image.Width() + std::max(image.Info().frameX, 0));
    const uint32_t h = uint32_t(image.Height() + std::max(image.Info().frameY, 0));
    if (w > 65535 || h > 65535) return image.Fail("GIF: width and height must be at most 65535");
    WriteHeader(out, w, h, &image);
    WriteComment(out, m_comment);
    WriteLoop(out, m_loopCount);
    WriteBlock(out, codes, image, false, false, image.GifDisposal(), indices);
    out.Byte(0x3B);
    if (!out.Finish()) return image.Fail("GIF: write error");
    return true;
}

bool RasterImageGIF::Encode(RasterStream& stream, RasterImage* const* frames, int count,
                            bool localColorTables, bool localDisposal)
{
    if (!frames || count < 1 || !frames[0]) return false;
    RasterImage& first = *frames[0];
    uint32_t w = 0, h = 0;
    for (int i = 0; i < count; ++i) {
        const RasterImage* f = frames[i];
        if (!f || !f->HasImage()) return CodecFail(first, "GIF: frame %d has no pixels", i + 1);
        if (f->BitsPerPixel() > 8)
            return CodecFail(first, "GIF: frame %d has more than 8 bits per pixel", i + 1);
        w = std::max(w, uint32_t(f->Width() + std::max(f->Info().frameX, 0)));
        h = std::max(h, uint32_t(f->Height() + std::max(f->Info().frameY, 0)));
    }
    if (w > 65535 || h > 65535) return first.Fail("GIF: width and height must be at most 65535");
    if (m_comment.size() > 255) return first.Fail("GIF: the comment is longer than 255 bytes");
    StreamWriter out(stream);
    GifCodeStream codes;
    std::vector<uint8_t> indices;
    WriteHeader(out, w, h, &first);
    WriteComment(out, m_comment);
    WriteLoop(out, m_loopCount);
    for (int i = 0; i < count; ++i) {
        RasterImage& f = *frames[i];
        const bool local = localColorTables || !SamePalette(f, first);
        const int disposal = localDisposal ? f.GifDisposal() : m_disposal;
        WriteBlock(out, codes, f, local, true, disposal, indices);
        if (!RowsDone(first, "GIF", i + 1, count)) return false;
    }
    out.Byte(0x3B);
    if (!out.Finish()) return first.Fail("GIF: write error");
    return true;
}

// ---- registry functions ------------------------------------------------------------------

namespace kitcodec {

bool GifProbe(const uint8_t* head, size_t size)
{
    return size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

bool GifDecode(RasterImage& img, RasterStream& s)
{
    GifReadResult result;
    return DecodeGif(img, s, result);
}

bool GifEncode(RasterImage& img, RasterStream& s)
{
    RasterImageGIF gif;
    return gif.Encode(s, img);
}

bool GifEncodeMultipage(RasterImage& host, RasterStream& s, RasterImage* const* images, int count)
{
    RasterImageGIF gif;
    gif.SetLoopCount(0);
    if (gif.Encode(s, images, count, false, true)) return true;
    return host.Fail(images[0]->LastErrorText());
}

}  // namespace kitcodec
