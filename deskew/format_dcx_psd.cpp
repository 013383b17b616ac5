// format_dcx_psd.cpp: the multi-page PCX container and the flattened Photoshop writer.
//
//   IsDcx, DecodeDcx, EncodeDcx, EncodePsd
//
// Notes:
//  1. DCX: a little-endian 32-bit magic 987654321, then up to 1023 page offsets ending with 0
//     (the table written is the full 1024 entries), then the pages as PCX files. The first page is
//     read; its end is the next offset or the end of the file.
//  2. PSD: version 1, one composite image; bilevel pictures in bitmap mode (1 = black), grey ones
//     in greyscale mode, others RGB; each channel's rows PackBits-compressed; the resolution is
//     stored in the resolution resource (1005) as pixels per inch.
#include "deskew/own_formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dorvane {

namespace {

constexpr uint32_t kDcxMagic = 987654321u;

uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutLE32(std::vector<uint8_t>& o, uint32_t v)
{
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void PutBE16(std::vector<uint8_t>& o, uint32_t v)
{
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
}
void PutBE32(std::vector<uint8_t>& o, uint32_t v)
{
    PutBE16(o, v >> 16);
    PutBE16(o, v & 0xFFFF);
}

// PackBits of one row.
void PackBits(const uint8_t* s, size_t n, std::vector<uint8_t>& o)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && s[i + run] == s[i]) ++run;
        if (run >= 2) {
            o.push_back(uint8_t(257 - run));
            o.push_back(s[i]);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && s[i + lit] == s[i + lit + 1])) ++lit;
        o.push_back(uint8_t(lit - 1));
        o.insert(o.end(), s + i, s + i + lit);
        i += lit;
    }
}

}  // namespace

bool IsDcx(const uint8_t* data, size_t size) { return size >= 8 && LE32(data) == kDcxMagic; }

Picture DecodeDcx(const uint8_t* data, size_t size, const PcxDecodeFn& decodePcx)
{
    if (!IsDcx(data, size)) throw PictureError("DCX: not a DCX file");
    const uint32_t first = LE32(data + 4);
    if (first < 8 || first >= size) throw PictureError("DCX: no page");
    size_t end = size;
    if (size >= 12) {
        const uint32_t second = LE32(data + 8);
        if (second > first && second <= size) end = second;
    }
    return decodePcx(data + first, end - first);
}

std::vector<uint8_t> EncodeDcx(const Picture& pic, const PcxEncodeFn& encodePcx)
{
    const std::vector<uint8_t> page = encodePcx(pic);
    std::vector<uint8_t> out;
    out.reserve(4 + 1024 * 4 + page.size());
    PutLE32(out, kDcxMagic);
    PutLE32(out, 4 + 1024 * 4);
    for (int i = 1; i < 1024; ++i) PutLE32(out, 0);
    out.insert(out.end(), page.begin(), page.end());
    return out;
}

std::vector<uint8_t> EncodePsd(const Picture& pic)
{
    if (pic.Empty()) throw PictureError("PSD: no picture");
    if (pic.width > 30000 || pic.height > 30000) throw PictureError("PSD: picture too large for version 1");
    const int32_t W = pic.width, H = pic.height;
    const bool bitmap = pic.IsBilevel();
    const bool grey = !bitmap && pic.wasGrey && IsGreyPicture(pic);
    const int channels = bitmap || grey ? 1 : 3;

    std::vector<uint8_t> o;
    o.insert(o.end(), {'8', 'B', 'P', 'S'});
    PutBE16(o, 1);
    o.insert(o.end(), 6, 0);
    PutBE16(o, uint32_t(channels));
    PutBE32(o, uint32_t(H));
    PutBE32(o, uint32_t(W));
    PutBE16(o, bitmap ? 1 : 8);
    PutBE16(o, bitmap ? 0 : grey ? 1 : 3);
    PutBE32(o, 0);  // colour mode data

    // Resources: the resolution (note 2).
    std::vector<uint8_t> res;
    res.insert(res.end(), {'8', 'B', 'I', 'M'});
    PutBE16(res, 1005);
    PutBE16(res, 0);  // empty name, padded
    PutBE32(res, 16);
    const auto fixed = [](int32_t dpi) { return uint32_t((dpi > 0 ? dpi : 72) << 16); };
    PutBE32(res, fixed(pic.xDpi));
    PutBE16(res, 1);
    PutBE16(res, 1);
    PutBE32(res, fixed(pic.yDpi));
    PutBE16(res, 1);
    PutBE16(res, 1);
    PutBE32(o, uint32_t(res.size()));
    o.insert(o.end(), res.begin(), res.end());
    PutBE32(o, 0);  // layer and mask information

    // Image data, PackBits: all row byte counts first, then the rows, channel after channel.
    const size_t rowBytes = bitmap ? size_t((W + 7) / 8) : size_t(W);
    std::vector<std::vector<uint8_t>> packed(size_t(channels) * size_t(H));
    std::vector<uint8_t> row(rowBytes);
    for (int c = 0; c < channels; ++c) {
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* s = pic.Row(y);
            if (bitmap) {
                for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(~s[i]);
                if (W & 7) row[rowBytes - 1] &= uint8_t(0xFF00u >> (W & 7));
            } else if (pic.IsGrey8()) {
                std::memcpy(row.data(), s, size_t(W));  // every channel of a grey pixel
            } else if (channels == 1) {
                for (int32_t x = 0; x < W; ++x) row[size_t(x)] = s[3 * x];
            } else {
                const int off = 2 - c;  // R, G, B planes from B, G, R bytes
                for (int32_t x = 0; x < W; ++x) row[size_t(x)] = s[3 * x + off];
            }
            PackBits(row.data(), rowBytes, packed[size_t(c) * size_t(H) + size_t(y)]);
        }
    }
    PutBE16(o, 1);
    for (const auto& p : packed) PutBE16(o, uint32_t(p.size()));
    for (const auto& p : packed) o.insert(o.end(), p.begin(), p.end());
    return o;
}

}  // namespace dorvane
