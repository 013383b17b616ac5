// raster_image_ops.cpp: whole-image operations of RasterImage.
//
//   IncreaseBpp   widen to 4, 8 or 24 bits
//   GrayScale     any depth to 8-bit grey
//   Negative      invert the colours
//   Mirror, Flip  left-right and upside-down, with or without the planes
//   Crop          a rectangle counted from the top, into a destination or in place
#include "kit/raster_image.h"

#include "kit/row_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void RasterImage::AdoptBitmap(RasterImage& donor)
{
    ReleaseBlock();
    m_dib = donor.m_dib;
    m_dibSize = donor.m_dibSize;
    m_palette = donor.m_palette;
    m_bits = donor.m_bits;
    m_stride = donor.m_stride;
    m_head = donor.m_head;
    m_head.biXPelsPerMeter = donor.m_head.biXPelsPerMeter;
    donor.m_dib = nullptr;
    donor.m_dibSize = 0;
    donor.m_palette = nullptr;
    donor.m_bits = nullptr;
    donor.m_stride = 0;
    donor.m_head = BitmapInfoHeader{};
    InvalidateNearestCache();
}

// Notes:
//  1. Same depth: true, nothing changes. A deeper image: false without a text.
//  2. 1/4 -> 4/8 bits: the old entries come first, the rest of the palette is black;
//     indices are carried over. -> 24 bits: each pixel gets its palette colour.
//  3. Planes, selection box and the whole record stay. Abort: false, image unchanged.
bool RasterImage::IncreaseBpp(int bpp)
{
    if (!m_dib) return Fail("No image");
    if (bpp != 4 && bpp != 8 && bpp != 24) return Fail("IncreaseBpp: 4, 8 or 24 bits only");
    const int current = BitsPerPixel();
    if (current == bpp) return true;
    if (current > bpp) return false;

    RasterImage tmp;
    tmp.m_info.xDpi = m_info.xDpi;
    tmp.m_info.yDpi = m_info.yDpi;
    if (!tmp.Create(Width(), Height(), bpp, m_info.formatId)) return Fail(tmp.LastErrorText());
    if (bpp != 24) std::memcpy(tmp.m_palette, m_palette, size_t(m_head.biClrUsed) * 4);
    const int32_t w = Width();
    const int32_t h = Height();
    for (int32_t y = 0; y < h; ++y) {
        if (!ReportRow(y, h)) return false;
        uint8_t* dst = tmp.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t index = PixelIndexAtFast(x, y);
            if (bpp == 24) {
                const RgbQuad& c = m_palette[index];
                dst[x * 3 + 0] = c.rgbBlue;
                dst[x * 3 + 1] = c.rgbGreen;
                dst[x * 3 + 2] = c.rgbRed;
            } else {
                tmp.SetPixelIndexFast(x, y, index);
            }
        }
    }
    const uint32_t important = m_head.biClrImportant;
    AdoptBitmap(tmp);
    if (bpp != 24 && important) SetImportantColors(important);
    return true;
}

// Notes:
//  1. Grey level = (R * 306 + G * 601 + B * 117) >> 10 of the pixel's colour (its palette
//     entry for paletted images); the result is 8 bits with entry i = (i, i, i).
//  2. An 8-bit image whose palette is already the grey ramp maps to itself.
//  3. Planes, selection box and record stay. Abort: false, image unchanged.
bool RasterImage::GrayScale()
{
    if (!m_dib) return Fail("No image");
    const int32_t w = Width();
    const int32_t h = Height();
    if (BitsPerPixel() == 8 && HasGrayPalette()) return true;

    RasterImage tmp;
    tmp.m_info.xDpi = m_info.xDpi;
    tmp.m_info.yDpi = m_info.yDpi;
    if (!tmp.Create(w, h, 8, m_info.formatId)) return Fail(tmp.LastErrorText());
    tmp.SetGrayscalePalette();
    uint8_t table[256] = {};
    if (m_palette) {
        for (uint32_t i = 0; i < m_head.biClrUsed; ++i) {
            const RgbQuad& c = m_palette[i];
            table[i] = uint8_t((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
        }
    }
    // Each row depends on its own source row only, so rows run on several threads.
    const int bpp = BitsPerPixel();
    const bool finished = kitops::RunRows(*this, 0, h, int64_t(m_stride), [&](int32_t y) {
        const uint8_t* src = Row(y);
        uint8_t* dst = tmp.Row(y);
        switch (bpp) {
        case 24:
            for (int32_t x = 0; x < w; ++x, src += 3)
                dst[x] = uint8_t((src[2] * 306 + src[1] * 601 + src[0] * 117) >> 10);
            break;
        case 8:
            for (int32_t x = 0; x < w; ++x) dst[x] = table[src[x]];
            break;
        default:
            for (int32_t x = 0; x < w; ++x) dst[x] = table[PixelIndexAtFast(x, y)];
            break;
        }
    });
    if (!finished) return false;
    AdoptBitmap(tmp);
    return true;
}

// Notes:
//  1. 24 bits: every B, G, R becomes 255 - v, only inside the selection when there is one.
//  2. Paletted images: the palette entries are inverted (the whole image changes).
bool RasterImage::Negative()
{
    if (!m_dib) return Fail("No image");
    if (m_palette) {
        for (uint32_t i = 0; i < m_head.biClrUsed; ++i) {
            RgbQuad& c = m_palette[i];
            c.rgbRed = uint8_t(255 - c.rgbRed);
            c.rgbGreen = uint8_t(255 - c.rgbGreen);
            c.rgbBlue = uint8_t(255 - c.rgbBlue);
        }
        InvalidateNearestCache();
        return true;
    }
    const SelectionBox box = RegionBox();
    const int32_t x0 = std::max(box.left, 0), x1 = std::min(box.right, Width());
    const int32_t y0 = std::max(box.bottom, 0), y1 = std::min(box.top, Height());
    for (int32_t y = y0; y < y1; ++y) {
        if (!ReportRow(y - y0, y1 - y0)) return false;
        uint8_t* row = Row(y);
        if (!m_selection) {
            for (size_t i = size_t(x0) * 3; i < size_t(x1) * 3; ++i) row[i] = uint8_t(255 - row[i]);
            continue;
        }
        for (int32_t x = x0; x < x1; ++x) {
            if (!SelectionContainsFast(x, y)) continue;
            for (int k = 0; k < 3; ++k) row[x * 3 + k] = uint8_t(255 - row[x * 3 + k]);
        }
    }
    return true;
}

namespace {

void MirrorPlane(uint8_t* plane, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y) std::reverse(plane + size_t(y) * w, plane + size_t(y + 1) * w);
}

void FlipPlane(uint8_t* plane, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h / 2; ++y)
        std::swap_ranges(plane + size_t(y) * w, plane + size_t(y + 1) * w,
                         plane + size_t(h - 1 - y) * w);
}

}  // namespace

bool RasterImage::Mirror(bool mirrorSelection, bool mirrorAlpha)
{
    if (!m_dib) return Fail("No image");
    const int32_t w = Width();
    const int32_t h = Height();
    const int bpp = BitsPerPixel();
    std::vector<uint8_t> line(m_stride);
    for (int32_t y = 0; y < h; ++y) {
        if (!ReportRow(y, h)) return false;
        uint8_t* row = Row(y);
        if (bpp == 24) {
            for (int32_t x = 0; x < w / 2; ++x)
                std::swap_ranges(row + x * 3, row + x * 3 + 3, row + (w - 1 - x) * 3);
        } else if (bpp == 8) {
            std::reverse(row, row + w);
        } else {
            std::memcpy(line.data(), row, m_stride);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t sx = w - 1 - x;
                uint8_t index;
                if (bpp == 4) index = (sx & 1) ? (line[sx >> 1] & 0x0F) : uint8_t(line[sx >> 1] >> 4);
                else index = (line[sx >> 3] >> (7 - (sx & 7))) & 1;
                SetPixelIndexFast(x, y, index);
            }
        }
    }
    if (mirrorAlpha && m_alpha) MirrorPlane(m_alpha.get(), w, h);
    if (mirrorSelection && m_selection) {
        MirrorPlane(m_selection.get(), w, h);
        SelectionRecomputeBounds();
    }
    return true;
}

bool RasterImage::Flip(bool flipSelection, bool flipAlpha)
{
    if (!m_dib) return Fail("No image");
    const int32_t h = Height();
    for (int32_t y = 0; y < h / 2; ++y) {
        if (!ReportRow(y, h / 2)) return false;
        std::swap_ranges(Row(y), Row(y) + m_stride, Row(h - 1 - y));
    }
    if (flipAlpha && m_alpha) FlipPlane(m_alpha.get(), Width(), h);
    if (flipSelection && m_selection) {
        FlipPlane(m_selection.get(), Width(), h);
        SelectionRecomputeBounds();
    }
    return true;
}

// Notes:
//  1. top and bottom count rows from the picture's top edge; the rectangle is normalised,
//     right and bottom are excluded, and the edges are clamped to the picture.
//  2. The matching parts of the selection and alpha planes come along; the selection box
//     is recomputed from the plane.
//  3. An empty rectangle after clamping fails with a text.
bool RasterImage::Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, RasterImage* dest)
{
    if (!m_dib) return Fail("No image");
    const int32_t w = Width();
    const int32_t h = Height();
    int32_t x0 = std::clamp(std::min(left, right), 0, w);
    int32_t x1 = std::clamp(std::max(left, right), 0, w);
    int32_t t0 = std::clamp(std::min(top, bottom), 0, h);
    int32_t t1 = std::clamp(std::max(top, bottom), 0, h);
    if (x1 <= x0 || t1 <= t0) return Fail("Crop: empty rectangle");
    const int32_t nw = x1 - x0;
    const int32_t nh = t1 - t0;
    const int32_t y0 = h - t1;  // lowest stored row kept

    RasterImage tmp;
    tmp.m_info = m_info;
    if (!tmp.Create(nw, nh, BitsPerPixel(), m_info.formatId)) return Fail(tmp.LastErrorText());
    if (m_palette) std::memcpy(tmp.m_palette, m_palette, size_t(m_head.biClrUsed) * 4);
    tmp.m_head.biClrImportant = m_head.biClrImportant;
    tmp.SyncHeader();
    const int bpp = BitsPerPixel();
    for (int32_t y = 0; y < nh; ++y) {
        if (!ReportRow(y, nh)) return false;
        const uint8_t* src = Row(y0 + y);
        uint8_t* dst = tmp.Row(y);
        if (bpp == 24) {
            std::memcpy(dst, src + size_t(x0) * 3, size_t(nw) * 3);
        } else if (bpp == 8) {
            std::memcpy(dst, src + x0, size_t(nw));
        } else {
            for (int32_t x = 0; x < nw; ++x) tmp.SetPixelIndexFast(x, y, PixelIndexAtFast(x0 + x, y0 + y));
        }
    }
    auto cropPlane = [&](const uint8_t* plane, Plane& out) {
        const size_t bytes = size_t(nw) * size_t(nh);
        if (LargeAllocationRefused(bytes)) return false;
        out.reset(static_cast<uint8_t*>(std::malloc(bytes)));
        if (!out) return false;
        for (int32_t y = 0; y < nh; ++y)
            std::memcpy(out.get() + size_t(y) * nw, plane + size_t(y0 + y) * w + x0, size_t(nw));
        return true;
    };
    if (m_alpha && !cropPlane(m_alpha.get(), tmp.m_alpha)) return Fail("Not enough memory for the alpha channel");
    if (m_selection) {
        if (!cropPlane(m_selection.get(), tmp.m_selection)) return Fail("Not enough memory for the selection");
        tmp.SelectionRecomputeBounds();
    }
    RasterImage& target = dest ? *dest : *this;
    if (dest) {
        dest->Destroy();
        dest->m_info = tmp.m_info;
    } else {
        m_info.selectionBox = tmp.m_info.selectionBox;
    }
    target.AdoptBitmap(tmp);
    target.m_alpha = std::move(tmp.m_alpha);
    target.m_selection = std::move(tmp.m_selection);
    if (!target.m_selection) target.m_info.selectionBox = target.EmptySelectionBox();
    return true;
}
