// kit_bridge.cpp: Picture <-> RasterImage, and the kit's codecs from the page picture's side.
//
//   PictureFromRaster, RasterFromPicture, KitDecode, KitEncode
#include "deskew/kit_bridge.h"

#include "deskew/isolated_decode.h"
#include "deskew/quantise.h"
#include "kit/codecs/codec_registry.h"
#include "kit/huge_pages.h"
#include "kit/raster_image.h"

#include <algorithm>
#include <cstring>
#include <optional>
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

namespace {

// Converts the raster into a page picture. With consume, the raster's rows are used up bottom
// first and the pages they filled are given back as the picture's fill (page_buffer.h), so a
// large page is never held twice; the raster must then not be read again.
Picture ConvertRaster(const RasterImage& img, bool consume)
{
    if (!img.HasImage() || img.Width() < 1 || img.Height() < 1) return Picture();
    const int32_t W = img.Width(), H = img.Height();
    const int bpp = img.BitsPerPixel();
    const RgbQuad* pal = img.PaletteData();
    // Rows ky = 0 .. H - 1 of the raster (the page's bottom row first) go to page row H - 1 - ky;
    // done(ky) after each row gives back the rows below it in whole spans (kit/huge_pages.h).
    std::optional<kitmem::UsedUpSpans> usedUp;
    if (consume) usedUp.emplace(img.Row(0), img.Row(0) + img.ImageSize(), false);
    const auto done = [&](int32_t ky) {
        if (usedUp) usedUp->ReachedAt(img.Row(ky) + img.Stride());
    };

    // Rule 1: black-and-white 1-bit pictures stay bilevel.
    if (bpp == 1 && !img.HasAlpha() && pal && img.PaletteColorCount() >= 2 &&
        ((IsBlack(pal[0]) && IsWhite(pal[1])) || (IsWhite(pal[0]) && IsBlack(pal[1])))) {
        const bool invert = IsWhite(pal[0]);
        Picture pic = MakeBilevel(W, H);
        const uint32_t bytes = uint32_t((W + 7) / 8);
        const uint8_t lastMask = uint8_t(0xFF00u >> (((W - 1) & 7) + 1));
        for (int32_t ky = 0; ky < H; ++ky) {
            const uint8_t* s = img.Row(ky);
            uint8_t* d = pic.Row(H - 1 - ky);
            for (uint32_t i = 0; i < bytes; ++i) d[i] = invert ? uint8_t(~s[i]) : s[i];
            d[bytes - 1] &= lastMask;
            done(ky);
        }
        CopyResolution(img, pic);
        pic.wasGrey = true;
        return pic;
    }

    const uint8_t* alpha = img.HasAlpha() ? img.AlphaPlane() : nullptr;
    bool paletteGrey = bpp <= 8 && pal != nullptr;
    if (paletteGrey)
        for (uint32_t i = 0; i < img.PaletteColorCount(); ++i)
            if (pal[i].rgbRed != pal[i].rgbGreen || pal[i].rgbGreen != pal[i].rgbBlue) paletteGrey = false;
    // The common cases row by row: 24 bits without alpha, 8 bits through the palette. Grey
    // pictures (rule 2) are held in 8 bits.
    if (!alpha && bpp == 24) {
        bool grey = true;
        for (int32_t ky = 0; ky < H && grey; ++ky) {
            const uint8_t* s = img.Row(ky);
            for (int32_t x = 0; x < W; ++x, s += 3)
                if (s[0] != s[1] || s[1] != s[2]) {
                    grey = false;
                    break;
                }
        }
        Picture pic = grey ? MakeGrey8(W, H) : MakeRgb24(W, H);
        for (int32_t ky = 0; ky < H; ++ky) {
            const uint8_t* s = img.Row(ky);
            uint8_t* d = pic.Row(H - 1 - ky);
            if (grey)
                for (int32_t x = 0; x < W; ++x) d[x] = s[3 * x];
            else
                std::memcpy(d, s, size_t(W) * 3);
            done(ky);
        }
        CopyResolution(img, pic);
        pic.wasGrey = grey;
        return pic;
    }
    if (!alpha && bpp == 8 && pal) {
        uint8_t lut[256][3] = {};
        for (uint32_t i = 0; i < std::min<uint32_t>(256, img.PaletteColorCount()); ++i) {
            lut[i][0] = pal[i].rgbBlue;
            lut[i][1] = pal[i].rgbGreen;
            lut[i][2] = pal[i].rgbRed;
        }
        bool identity = paletteGrey;  // the usual grey palette: index i is grey i
        for (uint32_t i = 0; i < 256 && identity; ++i) identity = lut[i][0] == i;
        Picture pic = paletteGrey ? MakeGrey8(W, H) : MakeRgb24(W, H);
        for (int32_t ky = 0; ky < H; ++ky) {
            const uint8_t* s = img.Row(ky);
            uint8_t* d = pic.Row(H - 1 - ky);
            if (identity)
                std::memcpy(d, s, size_t(W));
            else if (paletteGrey)
                for (int32_t x = 0; x < W; ++x) d[x] = lut[s[x]][0];
            else
                for (int32_t x = 0; x < W; ++x, d += 3) std::memcpy(d, lut[s[x]], 3);
            done(ky);
        }
        CopyResolution(img, pic);
        pic.wasGrey = paletteGrey;
        return pic;
    }
    // The rest (other depths, alpha) in 24 bits; a grey result is then held in 8 bits.
    Picture pic = paletteGrey ? MakeGrey8(W, H) : MakeRgb24(W, H);
    const int step = paletteGrey ? 1 : 3;
    for (int32_t ky = 0; ky < H; ++ky) {
        const uint8_t* s = img.Row(ky);
        uint8_t* d = pic.Row(H - 1 - ky);
        for (int32_t x = 0; x < W; ++x, d += step) {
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
            if (step == 3) {
                d[1] = g;
                d[2] = r;
            }
        }
        done(ky);
    }
    CopyResolution(img, pic);
    pic.wasGrey = paletteGrey || (bpp == 24 && IsGreyPicture(pic));  // rule 2
    if (pic.IsRgb24() && pic.wasGrey) pic = ToGrey8(pic);
    return pic;
}

}  // namespace

Picture PictureFromRaster(const RasterImage& img) { return ConvertRaster(img, false); }

namespace {

void FillRaster(const Picture& pic, RasterDepth depth, RasterImage& out, bool consume)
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
    // With consume the page's rows are used up from the bottom (the raster's row 0) and given
    // back in whole spans as the raster fills, so that the page is not held twice.
    std::optional<kitmem::UsedUpSpans> usedUp;
    if (consume) usedUp.emplace(pic.bits.data(), pic.bits.data() + pic.bits.size(), true);
    const auto done = [&](int32_t y) {
        if (usedUp) usedUp->ReachedAt(pic.Row(y));
    };

    switch (depth) {
    case RasterDepth::Bilevel: {
        create(1);
        out.SetPaletteEntry(0, 0, 0, 0);
        out.SetPaletteEntry(1, 255, 255, 255);
        const Picture bl = pic.IsBilevel() ? Picture() : ToBilevel(pic, 128);
        const Picture& src = pic.IsBilevel() ? pic : bl;
        const size_t bytes = size_t((W + 7) / 8);
        for (int32_t y = H - 1; y >= 0; --y) {
            std::memcpy(out.Row(H - 1 - y), src.Row(y), bytes);
            if (&src == &pic) done(y);
        }
        return;
    }
    case RasterDepth::Grey8: {
        create(8);
        out.SetGrayscalePalette();
        for (int32_t y = H - 1; y >= 0; --y) {
            uint8_t* d = out.Row(H - 1 - y);
            const uint8_t* s = pic.Row(y);
            if (pic.IsBilevel()) {
                for (int32_t x = 0; x < W; ++x) d[x] = pic.BitAt(x, y) ? 255 : 0;
            } else if (pic.IsGrey8()) {
                std::memcpy(d, s, size_t(W));
            } else {
                for (int32_t x = 0; x < W; ++x, s += 3) d[x] = GreyOfBgr(s);
            }
            done(y);
        }
        return;
    }
    case RasterDepth::Palette8: {
        const QuantisedPicture q = QuantiseTo256(pic);
        // With consume the page is read no more, and the indices are given back as the raster fills.
        if (consume) DiscardPages(pic.Row(0), size_t(H) * pic.stride);
        create(8);
        for (size_t i = 0; i < q.palette.size(); ++i)
            out.SetPaletteEntry(uint32_t(i), q.palette[i][0], q.palette[i][1], q.palette[i][2]);
        std::optional<kitmem::UsedUpSpans> indicesUsedUp;
        if (consume) indicesUsedUp.emplace(q.indices.data(), q.indices.data() + q.indices.size(), false);
        for (int32_t y = 0; y < H; ++y) {
            std::memcpy(out.Row(H - 1 - y), &q.indices[size_t(y) * size_t(W)], size_t(W));
            if (indicesUsedUp) indicesUsedUp->ReachedAt(q.indices.data() + size_t(y + 1) * size_t(W));
        }
        return;
    }
    case RasterDepth::Rgb24:
    case RasterDepth::Auto: {
        create(24);
        for (int32_t y = H - 1; y >= 0; --y) {
            uint8_t* d = out.Row(H - 1 - y);
            const uint8_t* s = pic.Row(y);
            if (pic.IsRgb24()) {
                std::memcpy(d, s, size_t(W) * 3);
            } else {
                for (int32_t x = 0; x < W; ++x, d += 3) {
                    const uint8_t v = pic.IsGrey8() ? s[x] : ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
                    d[0] = d[1] = d[2] = v;
                }
            }
            done(y);
        }
        return;
    }
    }
}

}  // namespace

void RasterFromPicture(const Picture& pic, RasterDepth depth, RasterImage& out) { FillRaster(pic, depth, out, false); }

Picture KitDecode(const uint8_t* data, size_t size, uint32_t formatId)
{
    // The library's kit recognises camera raw, WMF and MNG files but leaves their libraries out;
    // the helper's whole kit decodes them (isolated_decode.h).
    if (size > 0)
        if (const CodecEntry* codec = ChooseCodec(data, std::min(size, kProbeBytes), formatId); codec && !codec->decode)
            return DecodeKitIsolated(formatId, data, size);
    RasterImage img;
    if (!img.Decode(data, size, formatId)) {
        // A reader that gave up after the picture was allocated leaves it partly decoded; the
        // kit drops such bitmaps, so any failure is a failure here.
        throw PictureError(std::string("cannot decode: ") + img.LastErrorText());
    }
    return ConvertRaster(img, true);  // the raster is dropped right after
}

std::vector<uint8_t> KitEncode(const Picture& pic, uint32_t formatId, const KitEncodeOptions& options)
{
    RasterImage img;
    FillRaster(pic, options.depth, img, options.consumePicture);
    if (options.jpegQuality > 0) img.SetSaveQuality(float(options.jpegQuality));
    if (options.hasFormatOption) img.SetFormatOptions(options.formatOption, formatId);
    // With consume the raster is the picture's only copy and is not needed after the call either:
    // a codec that makes a whole copy of its own (PNG, BMP) gives the raster back as that one fills.
    std::vector<uint8_t> out;
    const bool ok = options.consumePicture ? img.EncodeConsuming(out, formatId) : img.Encode(out, formatId);
    if (!ok) throw PictureError(std::string("cannot encode: ") + img.LastErrorText());
    return out;
}

}  // namespace dorvane
