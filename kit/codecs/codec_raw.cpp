// codec_raw.cpp: camera RAW files (format id 19) over libraw, read only.
//
//   RawProbe    (codec_signatures.cpp) the signatures of the raw formats libraw reads (TIFF-based files, Canon CRW,
//               Fuji RAF, Minolta MRW, Sigma X3F, Panasonic, Olympus ORF)
//   RawDecode   the demosaiced picture at 8 bits per sample: 24 bits (8-bit grey for
//               monochrome sensors), turned as the camera says; the resolution of the file's
//               first TIFF directory, if any
//
// Notes:
//  1. The RAW option word (FormatOptions(19)) picks the demosaic method with libraw's own
//     numbering: 0 linear, 1 VNG, 2 PPG, 3 AHD; any other value is linear. White balance is the
//     camera's own; the output colour space is sRGB.
//  2. The whole file is read into memory (at most 1 GiB) because libraw seeks freely; the
//     sensor size is checked against the kit's pixel limit before any unpacking.
//  3. libraw reports failures by result codes (its C interface catches its own exceptions);
//     its memory and data error hooks print to the terminal by default and are replaced by
//     quiet ones here. The progress hook lets the abort flag stop a decode.
//  4. Resolution: XResolution, YResolution and ResolutionUnit (2 inch, 3 cm) of the first TIFF
//     directory of TIFF-based files, when they give 1..10000 dots per inch; else 96.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/codec_signatures.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace kitcodec {

namespace {

constexpr size_t kMaxRawFileBytes = size_t(1) << 30;

struct RawDeleter {
    void operator()(libraw_data_t* d) const { libraw_close(d); }
};
struct ProcessedDeleter {
    void operator()(libraw_processed_image_t* p) const { libraw_dcraw_clear_mem(p); }
};

void QuietMemory(void*, const char*, const char*) {}
void QuietData(void*, const char*, const int) {}
int Progress(void* data, enum LibRaw_progress, int, int)
{
    return static_cast<RasterImage*>(data)->AbortFlag() > 0 ? 1 : 0;
}

bool IsTiff(const uint8_t* p, size_t size) { return IsTiffBased(p, size); }

// Note 4: a rational or short value of the first directory.
struct Ifd0Resolution {
    double x = 0, y = 0;
    int unit = 2;
};

Ifd0Resolution ReadIfd0Resolution(const std::vector<uint8_t>& f)
{
    Ifd0Resolution r;
    if (!IsTiff(f.data(), f.size())) return r;
    const bool le = f[0] == 'I';
    auto u16 = [&](size_t at) -> uint32_t { return at + 2 <= f.size() ? (le ? GetLE16(&f[at]) : GetBE16(&f[at])) : 0; };
    auto u32 = [&](size_t at) -> uint32_t { return at + 4 <= f.size() ? (le ? GetLE32(&f[at]) : GetBE32(&f[at])) : 0; };
    const size_t ifd = u32(4);
    const uint32_t count = u16(ifd);
    if (ifd == 0 || ifd + 2 + size_t(count) * 12 > f.size()) return r;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + size_t(i) * 12;
        const uint32_t tag = u16(e), type = u16(e + 2);
        if ((tag == 282 || tag == 283) && type == 5) {
            const size_t at = u32(e + 8);
            const uint32_t num = u32(at), den = u32(at + 4);
            if (den) (tag == 282 ? r.x : r.y) = double(num) / den;
        } else if (tag == 296 && type == 3) {
            r.unit = int(u16(e + 8));
        }
    }
    return r;
}

int32_t ToDpi(double v, int unit)
{
    const double dpi = unit == 3 ? v * 2.54 : v;
    return dpi >= 1 && dpi <= 10000 ? int32_t(std::lround(dpi)) : 0;
}

}  // namespace

bool RawDecode(RasterImage& img, RasterStream& s)
{
    std::vector<uint8_t> file;
    if (!ReadWholeStream(s, file, kMaxRawFileBytes)) return img.Fail("Camera RAW: the file is too large or cannot be read");
    if (file.size() < 16) return img.Fail("Camera RAW: file is truncated");

    std::unique_ptr<libraw_data_t, RawDeleter> raw(libraw_init(0));
    if (!raw) return img.Fail("Camera RAW: not enough memory");
    libraw_set_memerror_handler(raw.get(), QuietMemory, nullptr);
    libraw_set_dataerror_handler(raw.get(), QuietData, nullptr);
    libraw_set_progress_handler(raw.get(), Progress, &img);
    const uint32_t word = img.FormatOptions(kFormatRaw);  // note 1
    raw->params.user_qual = word <= 3 ? int(word) : 0;
    raw->params.output_bps = 8;
    raw->params.use_camera_wb = 1;
    raw->params.output_color = 1;

    int rc = libraw_open_buffer(raw.get(), file.data(), file.size());
    if (rc != LIBRAW_SUCCESS) return CodecFail(img, "Camera RAW: %s", libraw_strerror(rc));
    const libraw_image_sizes_t& sizes = raw->sizes;
    if (!CheckDecodeSize(img, "Camera RAW", sizes.raw_width, sizes.raw_height)) return false;
    int64_t w = sizes.iwidth, h = sizes.iheight;
    if (sizes.flip & 4) std::swap(w, h);
    if (!CheckDecodeSize(img, "Camera RAW", w, h)) return false;
    const bool grey = raw->idata.colors == 1;
    if (SizeOnly(img)) {
        return img.CreateHeaderOnly(int32_t(w), int32_t(h), grey ? 8 : 24, kFormatRaw);
    }

    rc = libraw_unpack(raw.get());
    if (rc == LIBRAW_SUCCESS) rc = libraw_dcraw_process(raw.get());
    if (rc == LIBRAW_CANCELLED_BY_CALLBACK) return img.Fail("Camera RAW: stopped");
    if (rc != LIBRAW_SUCCESS) return CodecFail(img, "Camera RAW: %s", libraw_strerror(rc));
    int errc = 0;
    std::unique_ptr<libraw_processed_image_t, ProcessedDeleter> out(libraw_dcraw_make_mem_image(raw.get(), &errc));
    if (!out) return CodecFail(img, "Camera RAW: %s", libraw_strerror(errc));
    if (out->type != LIBRAW_IMAGE_BITMAP || out->bits != 8 || (out->colors != 1 && out->colors != 3))
        return img.Fail("Camera RAW: unexpected output of the raw decoder");
    if (!CheckDecodeSize(img, "Camera RAW", out->width, out->height)) return false;
    const bool outGrey = out->colors == 1;
    const uint64_t need = uint64_t(out->width) * out->height * out->colors;
    if (out->data_size < need) return img.Fail("Camera RAW: unexpected output of the raw decoder");

    const int32_t ow = out->width, oh = out->height;
    if (!img.Create(ow, oh, outGrey ? 8 : 24, kFormatRaw)) return false;
    img.SetFrameCount(1);
    if (outGrey) SetGreyRamp(img, 256);
    const Ifd0Resolution res = ReadIfd0Resolution(file);
    if (const int32_t dpi = ToDpi(res.x, res.unit)) img.SetResolutionX(dpi);
    if (const int32_t dpi = ToDpi(res.y, res.unit)) img.SetResolutionY(dpi);
    for (int32_t r = 0; r < oh; ++r) {
        const uint8_t* src = out->data + size_t(r) * size_t(ow) * out->colors;
        uint8_t* dst = img.Row(oh - 1 - r);
        if (outGrey) {
            std::memcpy(dst, src, size_t(ow));
        } else {
            for (int32_t x = 0; x < ow; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        if (!RowsDone(img, "Camera RAW", r + 1, oh)) return false;
    }
    return true;
}

}  // namespace kitcodec
