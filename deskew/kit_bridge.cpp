// kit_bridge.cpp: Picture <-> RasterImage, and the kit's codecs from the page picture's side.
//
//   PictureFromRaster, RasterFromPicture, KitDecode, KitEncode
#include "deskew/kit_bridge.h"

#include "deskew/quantise.h"
#include "kit/raster_image.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace dorvane {

namespace {

bool IsBlack(const RgbQuad& q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; }
bool IsWhite(const RgbQuad& q) { return q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255; }

inline uint8_t OverWhite(uint8_t c, uint8_t a) { return uint8_t((uint32_t(c) * a + 255u * (255u - a) + 127u) / 255u); }

void CopyResolution(const RasterImage& img, Picture& pic)
{
    pic.xDpi = img.ResolutionX();
    pic.yDpi = img.ResolutionY();
}

}  // namespace

Picture PictureFromRaster(const RasterImage& img)
{
    if (!img.HasImage() || img.Width() < 1 || img.Height() < 1) return Picture();
    const int32_t W = img.Width(), H = img.Height();
    const int bpp = img.BitsPerPixel();
    const RgbQuad* pal = img.PaletteData();

    // Rule 1: black-and-white 1-bit pictures stay bilevel.
    if (bpp == 1 && !img.HasAlpha() && pal && img.PaletteColorCount() >= 2 &&
        ((IsBlack(pal[0]) && IsWhite(pal[1])) || (IsWhite(pal[0]) && IsBlack(pal[1])))) {
        const bool invert = IsWhite(pal[0]);
        Picture pic = MakeBilevel(W, H);
        const uint32_t bytes = uint32_t((W + 7) / 8);
        const uint8_t lastMask = uint8_t(0xFF00u >> (((W - 1) & 7) + 1));
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* s = img.Row(H - 1 - y);
            uint8_t* d = pic.Row(y);
            for (uint32_t i = 0; i < bytes; ++i) d[i] = invert ? uint8_t(~s[i]) : s[i];
            d[bytes - 1] &= lastMask;
        }
        CopyResolution(img, pic);
        pic.wasGrey = true;
        return pic;
    }

    Picture pic = MakeRgb24(W, H);
    const uint8_t* alpha = img.HasAlpha() ? img.AlphaPlane() : nullptr;
    bool paletteGrey = bpp <= 8 && pal != nullptr;
    if (paletteGrey)
        for (uint32_t i = 0; i < img.PaletteColorCount(); ++i)
            if (pal[i].rgbRed != pal[i].rgbGreen || pal[i].rgbGreen != pal[i].rgbBlue) paletteGrey = false;
    // The common cases row by row: 24 bits without alpha, 8 bits through the palette.
    if (!alpha && bpp == 24) {
        for (int32_t y = 0; y < H; ++y) std::memcpy(pic.Row(y), img.Row(H - 1 - y), size_t(W) * 3);
        CopyResolution(img, pic);
        pic.wasGrey = IsGreyPicture(pic);  // rule 2
        return pic;
    }
    if (!alpha && bpp == 8 && pal) {
        uint8_t lut[256][3] = {};
        for (uint32_t i = 0; i < std::min<uint32_t>(256, img.PaletteColorCount()); ++i) {
            lut[i][0] = pal[i].rgbBlue;
            lut[i][1] = pal[i].rgbGreen;
            lut[i][2] = pal[i].rgbRed;
        }
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* s = img.Row(H - 1 - y);
            uint8_t* d = pic.Row(y);
            for (int32_t x = 0; x < W; ++x, d += 3) std::memcpy(d, lut[s[x]], 3);
        }
        CopyResolution(img, pic);
        pic.wasGrey = paletteGrey;
        return pic;
    }
    for (int32_t y = 0; y < H; ++y) {
        const int32_t ky = H - 1 - y;
        const uint8_t* s = img.Row(ky);
        uint8_t* d = pic.Row(y);
        for (int32_t x = 0; x < W; ++x, d += 3) {
            uint8_t b, g, r;
            if (bpp == 24) {
                b = s[3 * x];
                g = s[3 * x + 1];
                r = s[3 * x + 2];
            } else {
                uint32_t idx = 0;
                if (bpp == 8)
                    idx = s[x];
                else if (bpp == 4)
                    idx = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
                else
                    idx = (s[x >> 3] >> (7 - (x & 7))) & 1;
                RgbQuad q{};
                if (pal && idx < img.PaletteColorCount()) q = pal[idx];
                b = q.rgbBlue;
                g = q.rgbGreen;
                r = q.rgbRed;
            }
            if (alpha) {
                const uint8_t a = alpha[size_t(ky) * size_t(W) + size_t(x)];
                b = OverWhite(b, a);
                g = OverWhite(g, a);
                r = OverWhite(r, a);
            }
            d[0] = b;
            d[1] = g;
            d[2] = r;
        }
    }
    CopyResolution(img, pic);
    pic.wasGrey = paletteGrey || (bpp == 24 && IsGreyPicture(pic));  // rule 2
    return pic;
}

void RasterFromPicture(const Picture& pic, RasterDepth depth, RasterImage& out)
{
    if (pic.Empty()) throw PictureError("no picture to write");
    const int32_t W = pic.width, H = pic.height;
    if (depth == RasterDepth::Auto)
        depth = pic.IsBilevel() ? RasterDepth::Bilevel
                                : (pic.wasGrey && IsGreyPicture(pic) ? RasterDepth::Grey8 : RasterDepth::Rgb24);
    if (depth == RasterDepth::Palette8) {
        if (pic.IsBilevel())
            depth = RasterDepth::Bilevel;
        else if (IsGreyPicture(pic))
            depth = RasterDepth::Grey8;
    }

    const auto create = [&](int bpp) {
        if (!out.Create(W, H, bpp)) throw PictureError(out.LastErrorText());
        if (pic.xDpi > 0) out.SetResolutionX(pic.xDpi);
        if (pic.yDpi > 0) out.SetResolutionY(pic.yDpi);
    };

    switch (depth) {
    case RasterDepth::Bilevel: {
        create(1);
        out.SetPaletteEntry(0, 0, 0, 0);
        out.SetPaletteEntry(1, 255, 255, 255);
        const Picture bl = pic.IsBilevel() ? Picture() : ToBilevel(pic, 128);
        const Picture& src = pic.IsBilevel() ? pic : bl;
        const size_t bytes = size_t((W + 7) / 8);
        for (int32_t y = 0; y < H; ++y) std::memcpy(out.Row(H - 1 - y), src.Row(y), bytes);
        return;
    }
    case RasterDepth::Grey8: {
        create(8);
        out.SetGrayscalePalette();
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* d = out.Row(H - 1 - y);
            if (pic.IsBilevel()) {
                for (int32_t x = 0; x < W; ++x) d[x] = pic.BitAt(x, y) ? 255 : 0;
            } else {
                const uint8_t* s = pic.Row(y);
                for (int32_t x = 0; x < W; ++x, s += 3) d[x] = GreyOfBgr(s);
            }
        }
        return;
    }
    case RasterDepth::Palette8: {
        const QuantisedPicture q = QuantiseTo256(pic);
        create(8);
        for (size_t i = 0; i < q.palette.size(); ++i)
            out.SetPaletteEntry(uint32_t(i), q.palette[i][0], q.palette[i][1], q.palette[i][2]);
        for (int32_t y = 0; y < H; ++y) std::memcpy(out.Row(H - 1 - y), &q.indices[size_t(y) * size_t(W)], size_t(W));
        return;
    }
    case RasterDepth::Rgb24:
    case RasterDepth::Auto: {
        create(24);
        const Picture rgb = pic.IsRgb24() ? Picture() : ToRgb24(pic);
        const Picture& src = pic.IsRgb24() ? pic : rgb;
        for (int32_t y = 0; y < H; ++y) std::memcpy(out.Row(H - 1 - y), src.Row(y), size_t(W) * 3);
        return;
    }
    }
}

Picture KitDecode(const uint8_t* data, size_t size, uint32_t formatId)
{
    RasterImage img;
    if (!img.Decode(data, size, formatId)) {
        // A reader that gave up after the picture was allocated leaves it partly decoded; the
        // kit drops such bitmaps, so any failure is a failure here.
        throw PictureError(std::string("cannot decode: ") + img.LastErrorText());
    }
    return PictureFromRaster(img);
}

std::vector<uint8_t> KitEncode(const Picture& pic, uint32_t formatId, const KitEncodeOptions& options)
{
    RasterImage img;
    RasterFromPicture(pic, options.depth, img);
    if (options.jpegQuality > 0) img.SetSaveQuality(float(options.jpegQuality));
    if (options.hasFormatOption) img.SetFormatOptions(options.formatOption, formatId);
    std::vector<uint8_t> out;
    if (!img.Encode(out, formatId)) throw PictureError(std::string("cannot encode: ") + img.LastErrorText());
    return out;
}

}  // namespace dorvane
