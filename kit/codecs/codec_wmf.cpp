// codec_wmf.cpp: Windows metafiles (format id 10) over libwmf, read only.
//
//   WmfProbe    placeable metafiles (D7 CD C6 9A), standard metafiles (type 1 or 2, header of
//               9 words) and enhanced metafiles (EMR_HEADER with the " EMF" signature)
//   WmfDecode   a WMF rendered to a 24-bit picture; EMF data is handed to EmfDecode
//               (codec_emf.cpp)
//
// Notes:
//  1. The picture is the area the records draw on (libwmf's scanned bounding box), at the
//     metafile's own size at 96 dots per inch; parts of the frame that no record reaches are
//     not part of it. When the longer side exceeds kMaxSide pixels the picture is scaled down
//     to it, keeping the aspect. The size comes from the header alone, so a file of a few
//     bytes can ask for the largest picture; drawing it (libwmf's renderer, its PNG and our
//     reading of it) costs about a second per 16 million pixels, which is why the side is
//     capped at 4096 (42 inches at 96 dots per inch) rather than at the kit's pixel limit.
//  2. libwmf renders through its GD layer into a PNG written to a memory stream; the PNG is
//     decoded by the kit's own PNG decoder. Transparent parts are composed over white.
//  3. libwmf reports failures through its error state (no jumps); its error and debug
//     reports are switched off, and non-fatal glitches of a file are ignored.
//  4. Text is drawn with the fonts libwmf finds on the system; without them text records
//     draw nothing.
//  5. Enhanced metafiles (EMF) share the format id; codec_emf.cpp reads them.
//  6. The header's largest-record size must fit in the file: libwmf allocates a buffer of
//     that size before it reads any record.
#include "kit/codecs/codec_common.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace kitcodec {

bool PngDecode(RasterImage& img, RasterStream& stream);
bool EmfDecode(RasterImage& img, const uint8_t* data, size_t size);

namespace {

constexpr size_t kMaxWmfBytes = size_t(256) << 20;
constexpr unsigned kMaxSide = 4096;

bool IsPlaceable(const uint8_t* p, size_t size)
{
    return size >= 4 && GetLE32(p) == 0x9AC6CDD7;
}

bool IsStandard(const uint8_t* p, size_t size)
{
    return size >= 18 && (GetLE16(p) == 1 || GetLE16(p) == 2) && GetLE16(p + 2) == 9 &&
           (GetLE16(p + 4) == 0x0300 || GetLE16(p + 4) == 0x0100);
}

bool IsEmf(const uint8_t* p, size_t size)
{
    return size >= 44 && GetLE32(p) == 1 && GetLE32(p + 40) == 0x464D4520;
}

struct ApiCloser {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

// A C memory stream for libwmf's PNG output.
struct MemoryFile {
    char* data = nullptr;
    size_t size = 0;
    FILE* file = nullptr;
    MemoryFile() { file = open_memstream(&data, &size); }
    ~MemoryFile()
    {
        if (file) std::fclose(file);
        std::free(data);
    }
    bool Close()
    {
        const bool ok = file && std::fclose(file) == 0;
        file = nullptr;
        return ok;
    }
};

}  // namespace

bool WmfProbe(const uint8_t* head, size_t size)
{
    return head && (IsPlaceable(head, size) || IsStandard(head, size) || IsEmf(head, size));
}

bool WmfDecode(RasterImage& img, RasterStream& s)
{
    std::vector<uint8_t> file;
    if (!ReadWholeStream(s, file, kMaxWmfBytes)) return img.Fail("WMF: the file is too large or cannot be read");
    if (IsEmf(file.data(), file.size())) return EmfDecode(img, file.data(), file.size());  // note 5
    if (!IsPlaceable(file.data(), file.size()) && !IsStandard(file.data(), file.size()))
        return img.Fail("WMF: not a Windows metafile");

    // Note 6: libwmf allocates the largest record the header declares before reading any.
    const size_t standard = IsPlaceable(file.data(), file.size()) ? 22 : 0;
    if (file.size() < standard + 18 || !IsStandard(file.data() + standard, file.size() - standard))
        return img.Fail("WMF: the metafile header is damaged");
    const uint64_t maxRecordBytes = uint64_t(GetLE32(file.data() + standard + 12)) * 2;
    if (maxRecordBytes < 6 || maxRecordBytes > file.size() - standard - 18)
        return img.Fail("WMF: the metafile header is damaged");

    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;  // note 3
    wmfAPI* raw = nullptr;
    if (wmf_api_create(&raw, flags, &options) != wmf_E_None || !raw) {
        if (raw) wmf_api_destroy(raw);
        return img.Fail("WMF: cannot start the metafile renderer");
    }
    std::unique_ptr<wmfAPI, ApiCloser> api(raw);
    if (wmf_mem_open(api.get(), file.data(), long(file.size())) != wmf_E_None) return img.Fail("WMF: cannot read the file");
    wmfD_Rect bbox{};
    if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None) return img.Fail("WMF: the metafile is damaged");
    unsigned width = 0, height = 0;
    if (wmf_display_size(api.get(), &width, &height, 96, 96) != wmf_E_None || width == 0 || height == 0)
        return img.Fail("WMF: the metafile has no size");
    const unsigned longer = std::max(width, height);
    if (longer > kMaxSide) {  // note 1
        width = std::max(1u, unsigned(uint64_t(width) * kMaxSide / longer));
        height = std::max(1u, unsigned(uint64_t(height) * kMaxSide / longer));
    }
    if (!CheckDecodeSize(img, "WMF", width, height)) return false;
    if (SizeOnly(img)) return CreateHeaderOnly(img, int32_t(width), int32_t(height), 24, kFormatWmf);

    MemoryFile png;
    if (!png.file) return img.Fail("WMF: not enough memory");
    wmf_gd_t* gd = WMF_GD_GetData(api.get());
    gd->type = wmf_gd_png;
    gd->flags |= WMF_GD_OUTPUT_FILE;
    gd->file = png.file;
    gd->width = width;
    gd->height = height;
    gd->bbox = bbox;
    if (wmf_play(api.get(), 0, &bbox) != wmf_E_None) return img.Fail("WMF: the metafile cannot be drawn");
    api.reset();  // closes the device, which writes the PNG
    if (!png.Close() || png.size == 0) return img.Fail("WMF: the renderer gave no picture");

    // Note 2.
    RasterImage drawn;
    RasterMemoryFile memory(reinterpret_cast<const uint8_t*>(png.data), png.size);
    if (!PngDecode(drawn, memory) || !drawn.HasImage())
        return CodecFail(img, "WMF: the rendered picture cannot be read (%s)", drawn.LastErrorText());
    const int32_t w = drawn.Width(), h = drawn.Height();
    if (!img.Create(w, h, 24, kFormatWmf)) return false;
    img.SetFrameCount(1);
    const int bpp = drawn.BitsPerPixel();  // 24 (with an alpha plane when the drawing has one)
    const uint8_t* alpha = drawn.AlphaPlane();
    auto over = [](unsigned c, unsigned a) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* dst = img.Row(y);
        const uint8_t* a = alpha ? alpha + size_t(y) * size_t(w) : nullptr;
        if (bpp == 24) {
            const uint8_t* src = drawn.Row(y);
            if (!a) {
                std::memcpy(dst, src, size_t(w) * 3);
            } else {
                for (int32_t x = 0; x < w; ++x, src += 3) {
                    const unsigned k = a ? a[x] : 255;
                    dst[3 * x] = over(src[0], k);
                    dst[3 * x + 1] = over(src[1], k);
                    dst[3 * x + 2] = over(src[2], k);
                }
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const RgbQuad c = drawn.PixelColorAtFast(x, y);
                const unsigned k = a ? a[x] : 255;
                dst[3 * x] = over(c.rgbBlue, k);
                dst[3 * x + 1] = over(c.rgbGreen, k);
                dst[3 * x + 2] = over(c.rgbRed, k);
            }
        }
        if (!RowsDone(img, "WMF", y + 1, h)) return false;
    }
    return true;
}

}  // namespace kitcodec
