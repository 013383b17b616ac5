// codec_psd.cpp: Photoshop documents (PSD, and the large-document variant PSB), format id 20,
// read only, our own code. Only the merged composite picture is read; layers are not.
//
//   PsdProbe    "8BPS", version 1 or 2
//   PsdDecode   bitmap (1 bit), grey and duotone (8 and 16 bits, to 8-bit grey), indexed
//               (8 bits, the 768-byte colour table), RGB (8 and 16 bits, to 24 bits), CMYK
//               (8 and 16 bits, converted to 24 bits); raw or PackBits (RLE) data; the first
//               extra channel becomes the alpha plane; the resolution resource
//
// Notes:
//  1. 16-bit samples keep their high byte (v >> 8).
//  2. CMYK channels are stored as 255 - ink. R = C' * K' / 255 (C' = stored cyan, K' = stored
//     black), likewise G from magenta and B from yellow, rounded to nearest.
//  3. The first channel after the colour channels is alpha (for bitmap and indexed files
//     too). Files whose extra channel is all 0 are read without alpha.
//  4. PackBits: a count byte n; 0..127 copies n + 1 bytes, 129..255 repeats the next byte
//     257 - n times, 128 does nothing. Each row of each channel is packed on its own; the
//     table of packed row lengths (2 bytes each, 4 in PSB files) comes first. A row that
//     unpacks short is padded with 0.
//  5. Resolution: resource 0x03ED, horizontal and vertical resolution as 16.16 fixed point
//     in dots per inch (unit 1) or per centimetre (unit 2).
//  6. Zip-compressed composites (compression 2 and 3) and 32-bit or Lab files fail with a text.
//  7. PackBits gives at most 128 bytes per 2: when the used channels' packed rows are too short
//     for their length, the data ended early and the picture keeps its size (rows padded with
//     0, note 4) only within the truncation bound (TruncatedSizeAllowed); beyond it the decode
//     fails with "PSD: file is truncated" before anything is allocated.
#include "kit/codecs/codec_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kitcodec {

namespace {

enum PsdMode : uint16_t {
    kModeBitmap = 0, kModeGrey = 1, kModeIndexed = 2, kModeRgb = 3, kModeCmyk = 4,
    kModeMultichannel = 7, kModeDuotone = 8, kModeLab = 9,
};

bool ReadBE(RasterStream& s, uint64_t& v, int bytes)
{
    uint8_t b[8];
    if (!s.ReadExact(b, size_t(bytes))) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
    return true;
}

// Unpacks one PackBits row (note 4).
void UnpackRow(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen)
{
    size_t i = 0, o = 0;
    while (i < srcLen && o < dstLen) {
        const uint8_t n = src[i++];
        if (n < 128) {
            const size_t count = std::min<size_t>(size_t(n) + 1, std::min(srcLen - i, dstLen - o));
            std::memcpy(dst + o, src + i, count);
            i += size_t(n) + 1;
            o += count;
        } else if (n > 128) {
            if (i >= srcLen) break;
            const size_t count = std::min<size_t>(257 - size_t(n), dstLen - o);
            std::memset(dst + o, src[i++], count);
            o += count;
        }
    }
    if (o < dstLen) std::memset(dst + o, 0, dstLen - o);
}

}  // namespace

bool PsdProbe(const uint8_t* head, size_t size)
{
    return head && size >= 26 && std::memcmp(head, "8BPS", 4) == 0 && (GetBE16(head + 4) == 1 || GetBE16(head + 4) == 2);
}

bool PsdDecode(RasterImage& img, RasterStream& s)
{
    const int64_t start = std::max<int64_t>(s.Tell(), 0);
    uint8_t h[26];
    if (!s.ReadExact(h, sizeof h)) return img.Fail("PSD: file is truncated");
    if (std::memcmp(h, "8BPS", 4) != 0) return img.Fail("PSD: not a Photoshop file");
    const uint16_t version = GetBE16(h + 4);
    if (version != 1 && version != 2) return CodecFail(img, "PSD: version %u is not supported", version);
    const bool big = version == 2;
    const uint32_t channels = GetBE16(h + 12);
    const uint32_t height = GetBE32(h + 14), width = GetBE32(h + 18);
    const uint32_t depth = GetBE16(h + 22), mode = GetBE16(h + 24);
    if (channels < 1 || channels > 56) return CodecFail(img, "PSD: invalid channel count %u", channels);
    if (!CheckDecodeSize(img, "PSD", width, height)) return false;

    uint32_t colourChannels = 0;
    int bpp = 0;
    switch (mode) {
    case kModeBitmap:
        if (depth != 1) return img.Fail("PSD: bitmap files must have 1 bit");
        colourChannels = 1, bpp = 1;
        break;
    case kModeGrey: case kModeDuotone: case kModeMultichannel:
        colourChannels = 1, bpp = 8;
        break;
    case kModeIndexed:
        if (depth != 8) return img.Fail("PSD: indexed files must have 8 bits");
        colourChannels = 1, bpp = 8;
        break;
    case kModeRgb: colourChannels = 3, bpp = 24; break;
    case kModeCmyk: colourChannels = 4, bpp = 24; break;
    case kModeLab: return img.Fail("PSD: Lab colour files are not supported");
    default: return CodecFail(img, "PSD: colour mode %u is not supported", mode);
    }
    if (mode != kModeBitmap && depth != 8 && depth != 16)
        return CodecFail(img, "PSD: %u bits per channel are not supported", depth);  // note 6
    if (channels < colourChannels) return img.Fail("PSD: too few channels for the colour mode");
    const bool alpha = channels > colourChannels && mode != kModeMultichannel;

    // Colour mode data: the colour table of indexed files.
    uint64_t length = 0;
    if (!ReadBE(s, length, 4)) return img.Fail("PSD: file is truncated");
    std::vector<uint8_t> table;
    if (mode == kModeIndexed) {
        if (length < 768) return img.Fail("PSD: the colour table is missing");
        table.resize(768);
        if (!s.ReadExact(table.data(), 768) || !s.Seek(int64_t(length - 768), SEEK_CUR))
            return img.Fail("PSD: file is truncated");
    } else if (!s.Seek(int64_t(length), SEEK_CUR)) {
        return img.Fail("PSD: file is truncated");
    }
    // Image resources: the resolution (note 5).
    if (!ReadBE(s, length, 4)) return img.Fail("PSD: file is truncated");
    const int64_t resourcesEnd = s.Tell() + int64_t(length);
    int32_t xDpi = 0, yDpi = 0;
    while (s.Tell() + 12 <= resourcesEnd) {
        uint8_t rh[10];
        if (!s.ReadExact(rh, 6) || std::memcmp(rh, "8BIM", 4) != 0) break;
        const uint16_t id = GetBE16(rh + 4);
        uint8_t nameLength = 0;
        if (!s.ReadExact(&nameLength, 1)) break;
        const int64_t namePad = (int64_t(nameLength) + 2) & ~int64_t(1);  // length byte + name, even
        if (!s.Seek(namePad - 1, SEEK_CUR)) break;
        uint64_t size = 0;
        if (!ReadBE(s, size, 4) || s.Tell() + int64_t(size) > resourcesEnd) break;
        const int64_t next = s.Tell() + int64_t((size + 1) & ~uint64_t(1));
        if (id == 0x03ED && size >= 16) {
            uint8_t r[16];
            if (!s.ReadExact(r, 16)) break;
            const double hr = GetBE32(r) / 65536.0, vr = GetBE32(r + 8) / 65536.0;
            const bool cm = GetBE16(r + 4) == 2;
            xDpi = int32_t(std::lround(cm ? hr * 2.54 : hr));
            yDpi = int32_t(std::lround(cm ? vr * 2.54 : vr));
        }
        if (!s.Seek(next, SEEK_SET)) break;
    }
    if (!s.Seek(resourcesEnd, SEEK_SET)) return img.Fail("PSD: file is truncated");
    // Layer and mask information: skipped.
    if (!ReadBE(s, length, big ? 8 : 4) || !s.Seek(int64_t(length), SEEK_CUR)) return img.Fail("PSD: file is truncated");

    uint64_t compression = 0;
    if (!ReadBE(s, compression, 2)) return img.Fail("PSD: the composite picture is missing");
    if (compression > 1) return img.Fail("PSD: zip-compressed pictures are not supported");  // note 6
    const uint32_t used = std::min<uint32_t>(channels, colourChannels + (alpha ? 1 : 0));
    const size_t sampleBytes = depth == 16 ? 2 : 1;
    const size_t rowBytes = depth == 1 ? (size_t(width) + 7) / 8 : size_t(width) * sampleBytes;
    const uint64_t rowsTotal = uint64_t(height) * channels;
    std::vector<uint64_t> packed;
    const int64_t remaining = s.Remaining();
    if (compression == 1) {
        const int countBytes = big ? 4 : 2;
        if (remaining >= 0 && uint64_t(remaining) < rowsTotal * uint64_t(countBytes)) return img.Fail("PSD: file is truncated");
        packed.resize(size_t(rowsTotal));
        std::vector<uint8_t> counts(size_t(rowsTotal) * size_t(countBytes));
        if (!s.ReadExact(counts.data(), counts.size())) return img.Fail("PSD: file is truncated");
        uint64_t sum = 0, usedSum = 0;
        for (size_t i = 0; i < packed.size(); ++i) {
            packed[i] = big ? GetBE32(&counts[i * 4]) : GetBE16(&counts[i * 2]);
            sum += packed[i];
            if (i < size_t(used) * height) usedSum += packed[i];
        }
        if (remaining >= 0 && uint64_t(remaining) < sum) return img.Fail("PSD: file is truncated");
        // Note 7: rows that cannot unpack to their length.
        const uint64_t bitmapBytes = uint64_t(RasterImage::StrideFor(int32_t(width), bpp)) * height;
        const int64_t size = s.Size();
        if (size >= 0 && !SizeOnly(img) && usedSum * 64 < uint64_t(rowBytes) * used * height &&
            !TruncatedSizeAllowed(bitmapBytes, uint64_t(std::max<int64_t>(size - start, 0))))
            return img.Fail("PSD: file is truncated");
    } else if (remaining >= 0 && uint64_t(remaining) < uint64_t(rowBytes) * rowsTotal) {
        return img.Fail("PSD: file is truncated");
    }

    if (!CreateForDecode(img, int32_t(width), int32_t(height), bpp, kFormatPsd)) return false;
    img.SetFrameCount(1);
    if (xDpi > 0) img.SetResolutionX(xDpi);
    if (yDpi > 0) img.SetResolutionY(yDpi);
    if (mode == kModeBitmap) {
        img.SetPaletteEntry(0, 255, 255, 255, 0);  // 1 is black
        img.SetPaletteEntry(1, 0, 0, 0, 0);
    } else if (mode == kModeIndexed) {
        for (uint32_t i = 0; i < 256; ++i) img.SetPaletteEntry(i, table[i], table[256 + i], table[512 + i], 0);
    } else if (bpp == 8) {
        SetGreyRamp(img, 256);
    }
    if (SizeOnly(img)) return true;

    // Channels are stored one after the other; read the used ones into planes of 8 bits.
    const size_t plane = size_t(width) * height;
    std::vector<uint8_t> planes;
    try {
        planes.resize(plane * used);
    } catch (const std::bad_alloc&) {
        return img.Fail("PSD: not enough memory");
    }
    std::vector<uint8_t> row(rowBytes), packedRow;
    const int64_t totalRows = int64_t(used) * height;
    for (uint32_t c = 0; c < used; ++c) {
        for (uint32_t y = 0; y < height; ++y) {
            if (compression == 1) {
                const uint64_t n = packed[size_t(c) * height + y];
                packedRow.resize(size_t(n));
                if (!s.ReadExact(packedRow.data(), packedRow.size())) return img.Fail("PSD: file is truncated");
                UnpackRow(packedRow.data(), packedRow.size(), row.data(), row.size());
            } else if (!s.ReadExact(row.data(), row.size())) {
                return img.Fail("PSD: file is truncated");
            }
            uint8_t* dst = planes.data() + size_t(c) * plane + size_t(y) * width;
            if (depth == 1) std::memcpy(dst, row.data(), rowBytes);
            else if (depth == 16)
                for (uint32_t x = 0; x < width; ++x) dst[x] = row[2 * x];  // note 1
            else std::memcpy(dst, row.data(), width);
            if (!RowsDone(img, "PSD", int64_t(c) * height + y + 1, totalRows)) return false;
        }
    }

    bool anyAlpha = false;
    if (alpha) {
        const uint8_t* a = planes.data() + size_t(colourChannels) * plane;
        anyAlpha = std::any_of(a, a + plane, [](uint8_t v) { return v != 0; });
        if (anyAlpha && !img.AlphaAllocate()) return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const int32_t row_ = int32_t(height - 1 - y);
        uint8_t* dst = img.Row(row_);
        const size_t at = size_t(y) * width;
        if (bpp == 1) {
            std::memcpy(dst, planes.data() + at, rowBytes);
            if (width % 8) dst[rowBytes - 1] &= uint8_t(0xFF << (8 - width % 8));
        } else if (bpp == 8) {
            std::memcpy(dst, planes.data() + at, width);
        } else if (mode == kModeRgb) {
            const uint8_t *r = planes.data() + at, *g = r + plane, *b = g + plane;
            for (uint32_t x = 0; x < width; ++x) {
                dst[3 * x] = b[x];
                dst[3 * x + 1] = g[x];
                dst[3 * x + 2] = r[x];
            }
        } else {  // note 2
            const uint8_t *c = planes.data() + at, *m = c + plane, *ye = m + plane, *k = ye + plane;
            for (uint32_t x = 0; x < width; ++x) {
                dst[3 * x + 2] = uint8_t((c[x] * k[x] + 127) / 255);
                dst[3 * x + 1] = uint8_t((m[x] * k[x] + 127) / 255);
                dst[3 * x] = uint8_t((ye[x] * k[x] + 127) / 255);
            }
        }
        if (anyAlpha) std::memcpy(img.AlphaPlane() + size_t(row_) * width, planes.data() + size_t(colourChannels) * plane + at, width);
    }
    return true;
}

}  // namespace kitcodec
