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
//     read so far (the block that broke shows the rows it had). Pixel values beyond the
//     colour table count as 0.
//  6. The frame count is the number of frames in the file. The image is the frame of its frame
//     index; with the load-all flag every frame is kept as well (FrameAt), each with its delay
//     and the disposal of its last block.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/gif_code_stream.h"
#include "kit/codecs/raster_image_gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kitcodec {

namespace {

constexpr uint64_t kMaxKeptFrameBytes = uint64_t(1) << 30;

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

// The logical screen and everything the compositing of notes 1-4 needs. In palette mode each
// pixel has an index and a "clear" flag (transparent: never drawn, or restored); in colour
// mode a BGRA word whose alpha byte 0 means clear.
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
        try {
            m_index.assign(size_t(m_w) * size_t(m_h), uint8_t(m_backgroundIndex));
            m_clear.assign(m_index.size(), clear ? 1 : 0);
        } catch (const std::bad_alloc&) {
            return img.Fail("GIF: not enough memory for the picture");
        }
        return true;
    }

    // Note 2: from the first block with another table on, the screen holds colours.
    bool UseTable(RasterImage& img, const ColorTable& table)
    {
        if (!m_rgb.empty() || table == m_table) return true;
        try {
            m_rgb.resize(m_index.size());
        } catch (const std::bad_alloc&) {
            return img.Fail("GIF: not enough memory for the picture");
        }
        for (size_t i = 0; i < m_index.size(); ++i) m_rgb[i] = IndexToRgb(m_index[i], m_clear[i]);
        m_index.clear();
        m_index.shrink_to_fit();
        m_clear.clear();
        m_clear.shrink_to_fit();
        return true;
    }

    bool IsRgb() const { return !m_rgb.empty(); }

    // One row of a block, clipped to the screen.
    void DrawRow(const uint8_t* line, const Rect& r, int row, const ColorTable& table, int transparent)
    {
        const int y = r.top + row;
        if (y < 0 || y >= m_h) return;
        const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, m_w);
        const size_t base = size_t(y) * size_t(m_w);
        if (!IsRgb()) {
            for (int x = x0; x < x1; ++x) {
                int v = line[x - r.left];
                if (v == transparent) continue;
                if (v >= table.count) v = 0;
                m_index[base + size_t(x)] = uint8_t(v);
                m_clear[base + size_t(x)] = 0;
            }
            return;
        }
        const uint32_t clearColour = transparent >= 0 && transparent < table.count ? Pack(table.colors[transparent], 0) : 0;
        for (int x = x0; x < x1; ++x) {
            int v = line[x - r.left];
            uint32_t& px = m_rgb[base + size_t(x)];
            if (v == transparent) {
                if ((px >> 24) == 0) px = clearColour;  // note 3
                continue;
            }
            if (v >= table.count) v = 0;
            px = Pack(table.colors[v], 255);
        }
    }

    // Note 4, disposal 2.
    void Restore(const Rect& r, int transparent, const ColorTable& table)
    {
        const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, m_w);
        const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, m_h);
        const bool clear = transparent >= 0;
        for (int y = y0; y < y1; ++y) {
            const size_t base = size_t(y) * size_t(m_w);
            for (int x = x0; x < x1; ++x) {
                if (!IsRgb()) {
                    m_index[base + size_t(x)] = uint8_t(m_backgroundIndex);
                    m_clear[base + size_t(x)] = clear ? 1 : 0;
                } else if (clear) {
                    m_rgb[base + size_t(x)] = transparent < table.count ? Pack(table.colors[transparent], 0) : 0;
                } else {
                    m_rgb[base + size_t(x)] = Pack(m_background, 255);
                }
            }
        }
    }

    // Note 4, disposal 3: the area before the block, and back.
    void Save(const Rect& r, std::vector<uint32_t>& saved) const
    {
        saved.clear();
        const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, m_w);
        const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, m_h);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = size_t(y) * size_t(m_w) + size_t(x);
                saved.push_back(IsRgb() ? m_rgb[i] : uint32_t(m_index[i]) | (uint32_t(m_clear[i]) << 8));
            }
    }
    void Load(const Rect& r, const std::vector<uint32_t>& saved, bool savedRgb)
    {
        const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, m_w);
        const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, m_h);
        size_t k = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1 && k < saved.size(); ++x, ++k) {
                const size_t i = size_t(y) * size_t(m_w) + size_t(x);
                if (!IsRgb()) {
                    m_index[i] = uint8_t(saved[k]);
                    m_clear[i] = uint8_t(saved[k] >> 8);
                } else if (savedRgb) {
                    m_rgb[i] = saved[k];
                } else {  // saved before the switch to colours
                    m_rgb[i] = IndexToRgb(uint8_t(saved[k]), uint8_t(saved[k] >> 8));
                }
            }
    }

    // Notes 2 and 3: the picture of the screen as an image. preferred: the transparent index
    // of the frame's last block, used for the clear pixels when no opaque pixel has it.
    bool MakeFrame(RasterImage& frame, int preferred) const
    {
        if (!IsRgb()) {
            bool used[256] = {};
            bool anyClear = false;
            for (size_t i = 0; i < m_index.size(); ++i) {
                if (m_clear[i]) anyClear = true;
                else used[m_index[i]] = true;
            }
            const int bpp = m_table.count <= 2 ? 1 : m_table.count <= 16 ? 4 : 8;
            const int slots = 1 << bpp;
            int key = -1;
            if (anyClear) {
                if (preferred >= 0 && preferred < slots && !used[preferred]) key = preferred;
                for (int i = 0; i < slots && key < 0; ++i)
                    if (!used[i]) key = i;
            }
            if (!anyClear || key >= 0) return MakePaletteFrame(frame, bpp, key);
            // Every index is taken by an opaque pixel: the frame needs colours.
        }
        return MakeColourFrame(frame);
    }

private:
    uint32_t IndexToRgb(uint8_t v, uint8_t clear) const
    {
        return Pack(v < m_table.count ? m_table.colors[v] : RgbQuad{}, clear ? 0 : 255);
    }

    bool MakePaletteFrame(RasterImage& frame, int bpp, int key) const
    {
        if (!frame.Create(m_w, m_h, bpp, kFormatGif)) return false;
        for (int i = 0; i < m_table.count && uint32_t(i) < frame.PaletteColorCount(); ++i)
            frame.SetPaletteEntryQuad(uint32_t(i), m_table.colors[i]);
        for (int y = 0; y < m_h; ++y) {
            const size_t base = size_t(y) * size_t(m_w);
            const int32_t row = m_h - 1 - y;
            uint8_t* dst = frame.Row(row);
            for (int x = 0; x < m_w; ++x) {
                const uint8_t v = key >= 0 && m_clear[base + size_t(x)] ? uint8_t(key) : m_index[base + size_t(x)];
                if (bpp == 8) dst[x] = v;
                else frame.SetPixelIndexFast(x, row, v);
            }
        }
        frame.SetTransparentIndex(key);
        return true;
    }

    bool MakeColourFrame(RasterImage& frame) const
    {
        if (!frame.Create(m_w, m_h, 24, kFormatGif)) return false;
        auto at = [&](size_t i) { return IsRgb() ? m_rgb[i] : IndexToRgb(m_index[i], m_clear[i]); };
        bool anyClear = false, oneColour = true;
        uint32_t clearColour = 0;
        for (int y = 0; y < m_h; ++y) {
            uint8_t* dst = frame.Row(m_h - 1 - y);
            for (int x = 0; x < m_w; ++x) {
                const uint32_t v = at(size_t(y) * size_t(m_w) + size_t(x));
                dst[3 * x] = uint8_t(v);
                dst[3 * x + 1] = uint8_t(v >> 8);
                dst[3 * x + 2] = uint8_t(v >> 16);
                if ((v >> 24) == 0) {
                    if (!anyClear) clearColour = v & 0xFFFFFF;
                    else if ((v & 0xFFFFFF) != clearColour) oneColour = false;
                    anyClear = true;
                }
            }
        }
        if (!anyClear) return true;
        const size_t n = size_t(m_w) * size_t(m_h);
        if (oneColour) {
            bool keyUsed = false;
            for (size_t i = 0; i < n && !keyUsed; ++i) {
                const uint32_t v = at(i);
                keyUsed = (v >> 24) != 0 && (v & 0xFFFFFF) == clearColour;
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
            for (int x = 0; x < m_w; ++x) a[x] = uint8_t(at(size_t(y) * size_t(m_w) + size_t(x)) >> 24);
        }
        return true;
    }

    int m_w, m_h;
    ColorTable m_table;
    int m_backgroundIndex = 0;
    RgbQuad m_background{};
    std::vector<uint8_t> m_index;
    std::vector<uint8_t> m_clear;
    std::vector<uint32_t> m_rgb;
};

// Note 1: which pixels the blocks of the current run cover.
class Coverage {
public:
    Coverage(int width, int height) : m_w(width), m_h(height) {}
    bool Overlaps(const Rect& r) const
    {
        if (m_plane.empty()) return false;
        const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, m_w);
        const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, m_h);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* p = m_plane.data() + size_t(y) * size_t(m_w);
            for (int x = x0; x < x1; ++x)
                if (p[x]) return true;
        }
        return false;
    }
    bool Mark(const Rect& r)
    {
        if (m_plane.empty()) {
            try {
                m_plane.assign(size_t(m_w) * size_t(m_h), 0);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, m_w);
        const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, m_h);
        for (int y = y0; y < y1; ++y)
            if (x1 > x0) std::memset(m_plane.data() + size_t(y) * size_t(m_w) + size_t(x0), 1, size_t(x1 - x0));
        m_marked.push_back(r);
        return true;
    }
    void Clear()
    {
        for (const Rect& r : m_marked) {
            const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, m_w);
            const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, m_h);
            for (int y = y0; y < y1; ++y)
                if (x1 > x0) std::memset(m_plane.data() + size_t(y) * size_t(m_w) + size_t(x0), 0, size_t(x1 - x0));
        }
        m_marked.clear();
    }

private:
    int m_w, m_h;
    std::vector<uint8_t> m_plane;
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

    auto needPixels = [&](int frame) { return keepAll || frame <= wanted; };

    // Ends the current run: its picture is frame frameCount.
    auto endFrame = [&]() -> bool {
        if (!runOpen) return true;
        if (screen && needPixels(frameCount)) {
            auto frame = std::make_unique<RasterImage>();
            frame->CopyInfoRecord(img);
            if (!screen->MakeFrame(*frame, lastGce.transparent)) return img.Fail(frame->LastErrorText());
            frame->SetFrameIndex(frameCount);
            frame->SetFrameDuration(lastGce.delay);
            frame->SetGifDisposal(uint8_t(lastGce.disposal));
            if (frameCount == wanted) chosen = std::make_unique<RasterImage>(*frame, true, false, true);
            if (keepAll) {
                keptBytes += frame->DibSize() + (frame->HasAlpha() ? size_t(screenW) * size_t(screenH) : 0);
                if (keptBytes > kMaxKeptFrameBytes) return img.Fail("GIF: too many frames to keep in memory");
                frames.push_back(std::move(frame));
            }
        }
        if (screen) {
            if (lastGce.disposal == 2) screen->Restore(lastRect, lastGce.transparent, lastTable);
            else if (lastGce.disposal == 3 && !saved.empty()) screen->Load(lastRect, saved, savedRgb);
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
            coverage = std::make_unique<Coverage>(screenW, screenH);
        }
        const ColorTable table = gif->Image.ColorMap ? TableOf(gif->Image.ColorMap) : (hasGlobal ? globalTable : TableOf(nullptr));

        // Note 1: does this block start a new frame?
        if (runOpen) {
            bool boundary = lastGce.delay > 0 || lastGce.disposal == 2 || lastGce.disposal == 3;
            if (!boundary) boundary = coverage->Overlaps(r);
            if (boundary && !endFrame()) return false;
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
    if (!endFrame()) return false;
    if (frameCount == 0) return img.Fail("GIF: the file holds no image");
    if (wanted >= frameCount)
        return CodecFail(img, "GIF: frame %d does not exist (the file has %d)", int(wanted) + 1, frameCount);
    if (!chosen) return img.Fail("GIF: cannot decode the frame");

    // The image takes the chosen frame; its own record (frame index, flags) stays.
    const int32_t delay = chosen->FrameDuration();
    const uint8_t disposal = chosen->GifDisposal();
    if (!img.CopyFrom(*chosen, true, false, true)) return false;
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

// The palette indices of an image, rows from the top.
void IndicesOf(const RasterImage& img, std::vector<uint8_t>& out)
{
    const int32_t w = img.Width(), h = img.Height();
    out.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* dst = out.data() + size_t(h - 1 - y) * size_t(w);
        if (img.BitsPerPixel() == 8) {
            std::memcpy(dst, img.Row(y), size_t(w));
        } else {
            for (int32_t x = 0; x < w; ++x) dst[x] = img.PixelIndexAtFast(x, y);
        }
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
