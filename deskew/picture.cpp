// picture.cpp: allocation and the format conversions of the page picture.
//
//   MakePicture, FillPicture, ToRgb24, ToBilevel, ToGrey8, IsGreyPicture
#include "deskew/picture.h"

#include <cstring>

namespace dorvane {

// Dimensions are checked before anything is allocated, and the product is taken in 64 bits so that
// two large int32 sides cannot wrap below the limit. A width or height of 0 passes and gives an
// empty buffer that keeps its format.
Picture MakePicture(PixelFormat format, int32_t width, int32_t height)
{
    if (format == PixelFormat::None || width < 0 || height < 0)
        throw PictureError("picture: bad format or size");
    if (uint64_t(width) * uint64_t(height) > kMaxPicturePixels)
        throw PictureError("picture: too large");
    Picture pic;
    pic.format = format;
    pic.width = width;
    pic.height = height;
    // Each stride is the row's bit count rounded up to 32 bits, in bytes: for width 100 a bilevel
    // row is 16 bytes, a Grey8 row 100 and an Rgb24 row 300.
    pic.stride = format == PixelFormat::Bilevel ? BilevelStride(width)
                 : format == PixelFormat::Grey8 ? Grey8Stride(width)
                                                : Rgb24Stride(width);
    pic.bits.resize(size_t(pic.stride) * size_t(height));  // zero without writing (page_buffer.h)
    return pic;
}

void FillPicture(Picture& pic, uint8_t r, uint8_t g, uint8_t b)
{
    if (pic.Empty()) return;
    if (pic.IsBilevel()) {
        const uint8_t bgr[3] = {b, g, r};
        // The colour goes through the detector's weights, so a bilevel fill agrees with what
        // ToBilevel makes of that colour at its default threshold.
        const bool white = GreyOfBgr(bgr) >= 128;
        for (int32_t y = 0; y < pic.height; ++y) {
            uint8_t* row = pic.Row(y);
            std::memset(row, white ? 0xFF : 0x00, pic.stride);
            // Keep the padding bits clear (storage rule 4).
            const int32_t used = pic.width >> 3, rest = pic.width & 7;
            if (white) {
                if (rest) row[used] = uint8_t(0xFF00u >> rest);
                std::memset(row + used + (rest ? 1 : 0), 0, pic.stride - uint32_t(used) - (rest ? 1u : 0u));
            }
        }
        return;
    }
    if (pic.IsGrey8()) {
        const uint8_t bgr[3] = {b, g, r};
        // Only the width bytes of each row are written; the row padding is left as it is.
        for (int32_t y = 0; y < pic.height; ++y) std::memset(pic.Row(y), GreyOfBgr(bgr), size_t(pic.width));
        return;
    }
    for (int32_t y = 0; y < pic.height; ++y) {
        uint8_t* p = pic.Row(y);
        for (int32_t x = 0; x < pic.width; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

Picture ToRgb24(const Picture& pic)
{
    if (pic.IsRgb24() || pic.format == PixelFormat::None) return pic;
    Picture out = MakeRgb24(pic.width, pic.height);
    out.CopyAttributes(pic);
    for (int32_t y = 0; y < pic.height; ++y) {
        const uint8_t* s = pic.Row(y);
        uint8_t* d = out.Row(y);
        for (int32_t x = 0; x < pic.width; ++x, d += 3) {
            // For a bilevel source, pixel x lies in byte x >> 3 at bit 7 - (x & 7): x = 10 reads
            // bit 5 of byte 1.
            const uint8_t v = pic.IsGrey8() ? s[x] : ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            d[0] = d[1] = d[2] = v;
        }
    }
    return out;
}

Picture ToBilevel(const Picture& pic, int threshold)
{
    if (pic.IsBilevel() || pic.format == PixelFormat::None) return pic;
    // The new picture starts all black, so only white pixels need their bit set. A threshold above
    // 255 leaves it all black, and one of 0 or below makes it all white.
    Picture out = MakeBilevel(pic.width, pic.height);
    out.CopyAttributes(pic);
    for (int32_t y = 0; y < pic.height; ++y) {
        const uint8_t* s = pic.Row(y);
        uint8_t* d = out.Row(y);
        if (pic.IsGrey8()) {
            for (int32_t x = 0; x < pic.width; ++x)
                if (s[x] >= threshold) d[x >> 3] |= uint8_t(0x80u >> (x & 7));
            continue;
        }
        for (int32_t x = 0; x < pic.width; ++x, s += 3)
            if (GreyOfBgr(s) >= threshold) d[x >> 3] |= uint8_t(0x80u >> (x & 7));
    }
    return out;
}

Picture ToGrey8(const Picture& pic)
{
    if (pic.IsGrey8() || pic.format == PixelFormat::None) return pic;
    Picture out = MakeGrey8(pic.width, pic.height);
    out.CopyAttributes(pic);
    for (int32_t y = 0; y < pic.height; ++y) {
        const uint8_t* s = pic.Row(y);
        uint8_t* d = out.Row(y);
        if (pic.IsBilevel())
            for (int32_t x = 0; x < pic.width; ++x) d[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
        else
            for (int32_t x = 0; x < pic.width; ++x) d[x] = s[3 * x + 1];
    }
    return out;
}

bool IsGreyPicture(const Picture& pic)
{
    // Pictures of other formats, and a 24-bit one without rows or columns, count as grey. The scan
    // stops at the first pixel whose three bytes differ.
    if (!pic.IsRgb24()) return true;
    for (int32_t y = 0; y < pic.height; ++y) {
        const uint8_t* s = pic.Row(y);
        for (int32_t x = 0; x < pic.width; ++x, s += 3)
            if (s[0] != s[1] || s[1] != s[2]) return false;
    }
    return true;
}

}  // namespace dorvane
