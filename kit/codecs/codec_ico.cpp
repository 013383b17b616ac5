// codec_ico.cpp: Windows icon and cursor files (ICO, CUR), our own code.
//
//   IcoProbe             reserved 0, type 1 (icon) or 2 (cursor), at least one entry, the first
//                        entry's data behind the directory
//   IcoDecode            one entry (the image's frame index) or every entry (load-all flag):
//                        1/4/8/24/32-bit bitmaps with their AND masks, PNG-compressed entries
//   IcoEncode            one image
//   IcoEncodeMultipage   one entry per image
//
// Notes:
//  1. Read: a 32-bit entry's fourth bytes are its alpha plane (when they are all 0, the AND
//     mask decides instead). The AND mask of other entries: when every masked pixel has one
//     palette index (24 bits: one colour) that no unmasked pixel has, that index (colour)
//     becomes the transparent index (colour key); otherwise the mask becomes an alpha plane
//     (0 masked, 255 not). A mask that sets no bit changes nothing.
//  2. Write: entries of 256 pixels in width or height are PNG-compressed (with their alpha
//     plane or transparent index, as the PNG writer keeps them); images with an alpha plane
//     are 32-bit entries whose AND mask marks alpha 0 (an 8-bit image with alpha thus reads
//     back as 24 bits with its alpha plane); palette images keep their depth and palette
//     with the transparent index as the AND mask; 24-bit images mask their transparent
//     colour. Images above 256 x 256 fail. Files are always written as icons (type 1).
//  3. Directory sizes and offsets are checked against the file; entries whose data does not
//     fit fail with a text. The frame count is the number of entries.
#include "kit/codecs/codec_common.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kitcodec {

bool PngProbe(const uint8_t* head, size_t size);
bool PngDecode(RasterImage& img, RasterStream& stream);
bool PngEncode(RasterImage& img, RasterStream& stream);

namespace {

constexpr size_t kMaxIcoFile = size_t(256) << 20;

struct IcoEntry {
    uint32_t width = 0, height = 0;
    uint32_t size = 0, offset = 0;
};

// Note 1: the AND mask as transparency.
bool ApplyMask(RasterImage& img, const uint8_t* mask, size_t maskStride)
{
    const int32_t w = img.Width(), h = img.Height();
    const bool paletted = img.BitsPerPixel() <= 8;
    bool any = false, single = true;
    uint32_t key = 0;
    auto valueAt = [&](int32_t x, int32_t y) -> uint32_t {
        if (paletted) return img.PixelIndexAtFast(x, y);
        const uint8_t* p = img.Row(y) + 3 * size_t(x);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    };
    auto masked = [&](int32_t x, int32_t y) { return (mask[size_t(y) * maskStride + size_t(x) / 8] >> (7 - x % 8)) & 1; };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (masked(x, y)) {
                const uint32_t v = valueAt(x, y);
                if (!any) key = v;
                else if (v != key) single = false;
                any = true;
            }
    if (!any) return true;
    if (single) {
        bool keyUsed = false;
        for (int32_t y = 0; y < h && !keyUsed; ++y)
            for (int32_t x = 0; x < w && !keyUsed; ++x)
                keyUsed = !masked(x, y) && valueAt(x, y) == key;
        if (!keyUsed) {
            if (paletted) {
                img.SetTransparentIndex(int32_t(key));
            } else {
                img.SetTransparentColor(RgbQuad{uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), 0});
                img.SetTransparentIndex(0);
            }
            return true;
        }
    }
    if (!img.AlphaAllocate()) return false;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (masked(x, y)) img.AlphaPlane()[size_t(y) * size_t(w) + size_t(x)] = 0;
    return true;
}

bool DecodeEntry(RasterImage& img, const uint8_t* data, size_t size)
{
    if (size >= 8 && PngProbe(data, size)) {
        RasterMemoryFile png(data, size);
        if (!PngDecode(img, png)) return CodecFail(img, "ICO: %.240s", img.LastErrorText());
        img.SetFormatId(kFormatIco);
        return true;
    }
    if (size < 40) return img.Fail("ICO: entry is truncated");
    const uint32_t headerSize = GetLE32(data);
    if (headerSize < 40 || headerSize > size) return img.Fail("ICO: entry has an unknown header");
    const int64_t w = int32_t(GetLE32(data + 4));
    const int64_t h2 = int32_t(GetLE32(data + 8));
    const uint32_t bpp = GetLE16(data + 14);
    const uint32_t compression = GetLE32(data + 16);
    const uint32_t used = GetLE32(data + 32);
    const int64_t h = h2 / 2;
    if (!CheckDecodeSize(img, "ICO", w, h)) return false;
    if (w > 1024 || h > 1024) return img.Fail("ICO: entry too large");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return CodecFail(img, "ICO: %u bits per pixel are not supported", bpp);
    if (compression != 0) return img.Fail("ICO: compressed bitmap entries are not supported");
    const uint32_t entries = bpp <= 8 ? std::min<uint32_t>(used ? used : (1u << bpp), 1u << bpp) : 0;
    const size_t xorStride = size_t(((uint64_t(bpp) * uint64_t(w) + 31) / 32) * 4);
    const size_t andStride = size_t(((uint64_t(w) + 31) / 32) * 4);
    const size_t paletteAt = headerSize;
    const size_t xorAt = paletteAt + size_t(entries) * 4;
    const size_t andAt = xorAt + xorStride * size_t(h);
    if (andAt > size) return img.Fail("ICO: entry is truncated");
    const bool hasMask = andAt + andStride * size_t(h) <= size;

    if (!CreateForDecode(img, int32_t(w), int32_t(h), bpp <= 8 ? int(bpp) : 24, kFormatIco)) return false;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* p = data + paletteAt + 4 * size_t(i);
        img.SetPaletteEntry(i, p[2], p[1], p[0], 0);
    }
    if (SizeOnly(img)) return true;
    const size_t rowBytes = size_t((uint64_t(bpp) * uint64_t(w) + 7) / 8);
    bool anyAlpha = false;
    if (bpp == 32 && !img.AlphaAllocate()) return false;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = data + xorAt + size_t(y) * xorStride;
        uint8_t* dst = img.Row(y);
        if (bpp == 32) {
            uint8_t* a = img.AlphaPlane() + size_t(y) * size_t(w);
            for (int32_t x = 0; x < w; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
                a[x] = src[4 * x + 3];
                anyAlpha |= a[x] != 0;
            }
        } else {
            std::memcpy(dst, src, rowBytes);
            const int usedBits = int((uint64_t(bpp) * uint64_t(w)) % 8);
            if (usedBits) dst[rowBytes - 1] &= uint8_t(0xFF << (8 - usedBits));
        }
    }
    if (bpp == 32 && anyAlpha) return true;
    if (bpp == 32) img.RemoveAlpha();
    return hasMask ? ApplyMask(img, data + andAt, andStride) : true;
}

bool ReadDirectory(RasterImage& img, const std::vector<uint8_t>& file, std::vector<IcoEntry>& entries)
{
    if (file.size() < 6 || GetLE16(file.data()) != 0) return img.Fail("ICO: not an icon file");
    const uint32_t type = GetLE16(file.data() + 2);
    const uint32_t count = GetLE16(file.data() + 4);
    if (type != 1 && type != 2) return img.Fail("ICO: not an icon file");
    if (count == 0) return img.Fail("ICO: the file holds no image");
    if (6 + size_t(count) * 16 > file.size()) return img.Fail("ICO: the directory is truncated");
    entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = file.data() + 6 + 16 * size_t(i);
        entries[i].width = p[0] ? p[0] : 256;
        entries[i].height = p[1] ? p[1] : 256;
        entries[i].size = GetLE32(p + 8);
        entries[i].offset = GetLE32(p + 12);
    }
    return true;
}

bool DecodeAt(RasterImage& img, const std::vector<uint8_t>& file, const IcoEntry& e)
{
    if (e.offset >= file.size() || e.size == 0) return img.Fail("ICO: entry lies outside the file");
    // Some writers put a size that runs past the end: keep what is there.
    const size_t size = std::min<size_t>(e.size, file.size() - e.offset);
    return DecodeEntry(img, file.data() + e.offset, size);
}

}  // namespace

bool IcoProbe(const uint8_t* head, size_t size)
{
    if (size < 22 || GetLE16(head) != 0) return false;
    const uint32_t type = GetLE16(head + 2), count = GetLE16(head + 4);
    if ((type != 1 && type != 2) || count == 0) return false;
    const uint32_t offset = GetLE32(head + 18);
    return head[9] == 0 && offset >= 6 + 16 * count;
}

bool IcoDecode(RasterImage& img, RasterStream& s)
{
    std::vector<uint8_t> file;
    if (!ReadWholeStream(s, file, kMaxIcoFile)) return img.Fail("ICO: file too large");
    std::vector<IcoEntry> entries;
    if (!ReadDirectory(img, file, entries)) return false;
    const int32_t count = int32_t(entries.size());
    const int32_t index = img.FrameIndex();
    if (index < 0 || index >= count)
        return CodecFail(img, "ICO: image %d does not exist (the file has %d)", int(index) + 1, int(count));
    if (!img.LoadAllFrames()) {
        if (!DecodeAt(img, file, entries[size_t(index)])) return false;
        img.SetFrameCount(count);
        return true;
    }
    std::vector<std::unique_ptr<RasterImage>> frames;
    for (int32_t i = 0; i < count; ++i) {
        auto frame = std::make_unique<RasterImage>();
        frame->CopyInfoRecord(img);
        frame->SetFrameIndex(i);
        if (!DecodeAt(*frame, file, entries[size_t(i)])) return img.Fail(frame->LastErrorText());
        frame->SetFrameCount(count);
        frames.push_back(std::move(frame));
    }
    if (!img.CopyFrom(*frames[size_t(index)], true, false, true)) return false;
    img.FramesCreate();
    for (auto& frame : frames) img.FrameAdd(std::move(frame));
    img.SetFrameCount(count);
    img.SetFrameIndex(index);
    return true;
}

namespace {

struct EncodedEntry {
    std::vector<uint8_t> data;
    uint32_t width = 0, height = 0;
    uint32_t bpp = 0;
    uint32_t colors = 0;
};

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    uint8_t b[4];
    PutLE32(b, x);
    v.insert(v.end(), b, b + 4);
}

void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    uint8_t b[2];
    PutLE16(b, x);
    v.insert(v.end(), b, b + 2);
}

// Note 2.
bool EncodeEntry(RasterImage& host, RasterImage& img, EncodedEntry& e)
{
    const int32_t w = img.Width(), h = img.Height();
    if (w > 256 || h > 256) return host.Fail("ICO: images must be at most 256 x 256 pixels");
    e.width = uint32_t(w);
    e.height = uint32_t(h);
    if (w == 256 || h == 256) {
        RasterMemoryFile png;
        png.OpenEmpty();
        if (!PngEncode(img, png)) return CodecFail(host, "ICO: %.240s", img.LastErrorText());
        e.data = png.TakeBuffer();
        e.bpp = 32;
        return true;
    }
    const bool alpha = img.HasAlpha();
    const uint32_t bpp = alpha ? 32 : uint32_t(img.BitsPerPixel());
    const uint32_t entries = bpp <= 8 ? img.PaletteColorCount() : 0;
    const size_t xorStride = ((size_t(bpp) * size_t(w) + 31) / 32) * 4;
    const size_t andStride = ((size_t(w) + 31) / 32) * 4;
    e.bpp = bpp;
    e.colors = bpp < 8 ? (1u << bpp) : 0;
    std::vector<uint8_t>& d = e.data;
    d.reserve(40 + entries * 4 + (xorStride + andStride) * size_t(h));
    Put32(d, 40);
    Put32(d, uint32_t(w));
    Put32(d, uint32_t(2 * h));
    Put16(d, 1);
    Put16(d, bpp);
    Put32(d, 0);
    Put32(d, uint32_t((xorStride + andStride) * size_t(h)));
    Put32(d, 0);
    Put32(d, 0);
    Put32(d, entries);
    Put32(d, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        const RgbQuad c = img.PaletteData()[i];
        d.push_back(c.rgbBlue);
        d.push_back(c.rgbGreen);
        d.push_back(c.rgbRed);
        d.push_back(0);
    }
    const int32_t ti = img.TransparentIndex();
    const RgbQuad key = img.TransparentColor();
    std::vector<uint8_t> mask(andStride * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        const size_t at = d.size();
        d.resize(at + xorStride, 0);
        uint8_t* dst = d.data() + at;
        const uint8_t* src = img.Row(y);
        uint8_t* m = mask.data() + size_t(y) * andStride;
        for (int32_t x = 0; x < w; ++x) {
            bool transparent = false;
            if (alpha) {
                const RgbQuad c = img.PixelColorAtFast(x, y);
                const uint8_t a = img.AlphaPlane()[size_t(y) * size_t(w) + size_t(x)];
                dst[4 * x] = c.rgbBlue;
                dst[4 * x + 1] = c.rgbGreen;
                dst[4 * x + 2] = c.rgbRed;
                dst[4 * x + 3] = a;
                transparent = a == 0;
            } else if (bpp == 24) {
                transparent = ti >= 0 && src[3 * x] == key.rgbBlue && src[3 * x + 1] == key.rgbGreen &&
                              src[3 * x + 2] == key.rgbRed;
            } else {
                transparent = ti >= 0 && img.PixelIndexAtFast(x, y) == ti;
            }
            if (transparent) m[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        if (!alpha) std::memcpy(dst, src, std::min<size_t>(xorStride, img.Stride()));
    }
    d.insert(d.end(), mask.begin(), mask.end());
    return true;
}

bool WriteIcons(RasterImage& host, RasterStream& s, RasterImage* const* images, int count)
{
    if (count > 65535) return host.Fail("ICO: too many images");
    std::vector<EncodedEntry> encoded(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!EncodeEntry(host, *images[i], encoded[size_t(i)])) return false;
    StreamWriter out(s);
    out.LE16(0);
    out.LE16(1);
    out.LE16(uint32_t(count));
    uint64_t offset = 6 + 16 * uint64_t(count);
    for (const EncodedEntry& e : encoded) {
        if (offset + e.data.size() > 0xFFFFFFFFull) return host.Fail("ICO: file too large");
        out.Byte(uint8_t(e.width & 0xFF));
        out.Byte(uint8_t(e.height & 0xFF));
        out.Byte(uint8_t(e.colors & 0xFF));
        out.Byte(0);
        out.LE16(1);
        out.LE16(e.bpp);
        out.LE32(uint32_t(e.data.size()));
        out.LE32(uint32_t(offset));
        offset += e.data.size();
    }
    for (const EncodedEntry& e : encoded) out.Bytes(e.data.data(), e.data.size());
    if (!out.Finish()) return host.Fail("ICO: write error");
    return true;
}

}  // namespace

bool IcoEncode(RasterImage& img, RasterStream& s)
{
    RasterImage* one[] = {&img};
    return WriteIcons(img, s, one, 1);
}

bool IcoEncodeMultipage(RasterImage& host, RasterStream& s, RasterImage* const* images, int count)
{
    return WriteIcons(host, s, images, count);
}

}  // namespace kitcodec
