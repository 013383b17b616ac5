// format_pnm.cpp: the portable bitmap, greymap and pixmap formats.
//
//   IsPnm, DecodePnm, EncodePnm
//
// Notes:
//  1. P1/P4 bitmaps: 1 is black. They load as bilevel pictures.
//  2. Greymaps and pixmaps scale samples from 0..maxval to 0..255 with rounding; greymaps load as
//     24-bit grey pictures marked grey.
//  3. Header numbers are checked before any allocation; comments (#) run to the end of the line.
//  4. Before the picture is allocated the data must hold at least what the header promises: the
//     rows of a binary file; a character per bitmap pixel, or a digit and a separator per sample,
//     of a plain file. A header with a few bytes of data cannot make a picture of gigabytes.
#include "deskew/own_formats.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace dorvane {

namespace {

// Cursor over the header and plain-format data; pos only moves forward and never passes size.
struct PnmReader {
    const uint8_t* p;
    size_t size;
    size_t pos = 0;

    // Skips white space and comments. A comment ends at a newline or a carriage return, which is
    // then skipped as white space.
    void SkipSpace()
    {
        while (pos < size) {
            if (p[pos] == '#') {
                while (pos < size && p[pos] != '\n' && p[pos] != '\r') ++pos;
            } else if (p[pos] == ' ' || p[pos] == '\t' || p[pos] == '\n' || p[pos] == '\r' || p[pos] == '\v' ||
                       p[pos] == '\f') {
                ++pos;
            } else {
                break;
            }
        }
    }
    // Reads one unsigned decimal number and raises PictureError if no digit is found or the value
    // exceeds limit. Checking after every digit keeps v small, so it cannot overflow.
    uint32_t Number(uint32_t limit)
    {
        SkipSpace();
        if (pos >= size || p[pos] < '0' || p[pos] > '9') throw PictureError("PNM: bad header");
        uint64_t v = 0;
        while (pos < size && p[pos] >= '0' && p[pos] <= '9') {
            v = v * 10 + uint64_t(p[pos++] - '0');
            if (v > limit) throw PictureError("PNM: number out of range");
        }
        return uint32_t(v);
    }
};

}  // namespace

bool IsPnm(const uint8_t* data, size_t size)
{
    // Accepts the magic numbers P1 to P6; anything after the second byte is checked by the
    // decoder.
    return size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6';
}

Picture DecodePnm(const uint8_t* data, size_t size)
{
    if (!IsPnm(data, size)) throw PictureError("PNM: not a portable anymap");
    const int kind = data[1] - '0';
    PnmReader rd{data, size, 2};
    // Each side is capped at 2^30 before the product is compared with kMaxPicturePixels, so the
    // 64-bit product cannot overflow.
    const uint32_t w = rd.Number(1u << 30), h = rd.Number(1u << 30);
    if (w < 1 || h < 1 || uint64_t(w) * h > kMaxPicturePixels) throw PictureError("PNM: invalid image size");
    const bool bitmap = kind == 1 || kind == 4;
    const uint32_t maxval = bitmap ? 1 : rd.Number(65535);
    if (maxval < 1) throw PictureError("PNM: bad maximum value");
    const bool plain = kind <= 3;
    if (!plain) {
        if (rd.pos >= size) throw PictureError("PNM: no data");
        // Binary formats have exactly one separator byte before the data; it is skipped without
        // being checked.
        ++rd.pos;  // the single white space after the header
    }
    const int channels = (kind == 3 || kind == 6) ? 3 : 1;
    const int bytesPerSample = maxval > 255 ? 2 : 1;
    // Note 4: the data must be there before the picture is allocated.
    const uint64_t samples = uint64_t(w) * h * uint64_t(channels);
    // Smallest possible data. For P4 with width 10 and height 3 that is 2 × 3 = 6 bytes. For P2
    // with three samples it is 5 bytes ("1 2 3"). Plain bitmaps need one character per pixel,
    // since their digits may run together.
    const uint64_t least = !plain ? (bitmap ? uint64_t((w + 7) / 8) * h : samples * uint64_t(bytesPerSample))
                                  : (bitmap ? samples : 2 * samples - 1);
    if (size - rd.pos < least) throw PictureError("PNM: truncated data");

    Picture pic = bitmap ? MakeBilevel(int32_t(w), int32_t(h))
                         : channels == 1 ? MakeGrey8(int32_t(w), int32_t(h)) : MakeRgb24(int32_t(w), int32_t(h));
    pic.wasGrey = channels == 1;
    // Scales with rounding: with maxval 65535 a value of 32768 gives (8355840 + 32767) / 65535 =
    // 128. The product v × 255 fits in 32 bits because v is at most 65535.
    const auto scale = [&](uint32_t v) { return uint8_t(std::min<uint32_t>(255, (v * 255 + maxval / 2) / maxval)); };

    if (bitmap) {
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* d = pic.Row(int32_t(y));
            if (plain) {
                for (uint32_t x = 0; x < w; ++x) {
                    rd.SkipSpace();
                    if (rd.pos >= size || (data[rd.pos] != '0' && data[rd.pos] != '1')) throw PictureError("PNM: truncated data");
                    // A '0' (white in the file) sets the picture's bit and a '1' leaves it clear;
                    // plain bitmap digits need no separators.
                    if (data[rd.pos++] == '0') d[x >> 3] |= uint8_t(0x80u >> (x & 7));  // note 1
                }
            } else {
                const size_t rowBytes = (w + 7) / 8;
                if (size - rd.pos < rowBytes) throw PictureError("PNM: truncated data");
                // Binary bitmap bytes are inverted because the file's 1 is black. Padding bits are
                // then cleared: width 10 gives the mask 0xFF00 >> 2, whose low byte 0xC0 keeps the
                // two real pixels.
                for (size_t i = 0; i < rowBytes; ++i) d[i] = uint8_t(~data[rd.pos + i]);
                if (w & 7) d[rowBytes - 1] &= uint8_t(0xFF00u >> (w & 7));
                rd.pos += rowBytes;
            }
        }
        return pic;
    }
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* d = pic.Row(int32_t(y));
        // Binary rows are checked one by one; plain data is checked as it is read, because Number
        // raises PictureError on a short file.
        if (!plain && size - rd.pos < size_t(w) * size_t(channels) * size_t(bytesPerSample))
            throw PictureError("PNM: truncated data");
        for (uint32_t x = 0; x < w; ++x, d += channels) {
            uint8_t s[3];
            for (int c = 0; c < channels; ++c) {
                uint32_t v;
                if (plain) {
                    // Plain samples may be up to 65535 whatever maxval is; values above maxval are
                    // clamped before scaling.
                    v = rd.Number(65535);
                } else if (bytesPerSample == 2) {
                    // Two-byte samples are big-endian.
                    v = uint32_t(data[rd.pos]) << 8 | data[rd.pos + 1];
                    rd.pos += 2;
                } else {
                    v = data[rd.pos++];
                }
                s[c] = scale(std::min(v, maxval));  // note 2
            }
            if (channels == 1) {
                d[0] = s[0];
            } else {
                // Samples arrive as red, green, blue and are stored as blue, green, red.
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
    }
    return pic;
}

std::vector<uint8_t> EncodePnm(const Picture& pic, PnmKind kind, bool consume)
{
    if (pic.Empty()) throw PictureError("PNM: no picture");
    // Auto picks P4 for bilevel pictures, P5 for pictures marked grey that pass IsGreyPicture, and
    // P6 otherwise.
    if (kind == PnmKind::Auto)
        kind = pic.IsBilevel() ? PnmKind::Bitmap : (pic.wasGrey && IsGreyPicture(pic) ? PnmKind::Greymap : PnmKind::Pixmap);
    const char magic = kind == PnmKind::Bitmap ? '4' : kind == PnmKind::Greymap ? '5' : '6';
    std::string head = std::string("P") + magic + "\n" + std::to_string(pic.width) + " " + std::to_string(pic.height) + "\n";
    if (kind != PnmKind::Bitmap) head += "255\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    const int32_t W = pic.width, H = pic.height;
    if (kind == PnmKind::Bitmap) {
        // Non-bilevel pictures are converted with ToBilevel at 128; bl keeps the converted copy
        // alive while src refers to it.
        const Picture bl = pic.IsBilevel() ? Picture() : ToBilevel(pic, 128);
        const Picture& src = pic.IsBilevel() ? pic : bl;
        TopRowsUsedUp usedUp(src, consume);
        const size_t rowBytes = size_t((W + 7) / 8);
        out.reserve(out.size() + rowBytes * size_t(H));
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* s = src.Row(y);
            for (size_t i = 0; i < rowBytes; ++i) {
                // Inverted back to the file's 1-is-black convention, with the last byte's padding
                // cleared as in the decoder.
                uint8_t v = uint8_t(~s[i]);
                if (i + 1 == rowBytes && (W & 7)) v &= uint8_t(0xFF00u >> (W & 7));
                out.push_back(v);
            }
            usedUp.Done(y);
        }
        return out;
    }
    const int channels = kind == PnmKind::Greymap ? 1 : 3;
    out.reserve(out.size() + size_t(W) * size_t(H) * size_t(channels));
    TopRowsUsedUp usedUp(pic, consume);
    for (int32_t y = 0; y < H; ++y) {
        if (pic.IsBilevel()) {
            for (int32_t x = 0; x < W; ++x) {
                // A set bit (white) becomes 255 and a clear bit becomes 0, repeated for each
                // channel.
                const uint8_t v = pic.BitAt(x, y) ? 255 : 0;
                for (int c = 0; c < channels; ++c) out.push_back(v);
            }
        } else if (pic.IsGrey8()) {
            const uint8_t* s = pic.Row(y);
            for (int32_t x = 0; x < W; ++x)
                for (int c = 0; c < channels; ++c) out.push_back(s[x]);
        } else {
            const uint8_t* s = pic.Row(y);
            for (int32_t x = 0; x < W; ++x, s += 3) {
                if (channels == 1) {
                    // A greymap made from a 24-bit picture takes GreyOfBgr of each pixel.
                    out.push_back(GreyOfBgr(s));
                } else {
                    out.push_back(s[2]);
                    out.push_back(s[1]);
                    out.push_back(s[0]);
                }
            }
        }
        usedUp.Done(y);
    }
    return out;
}

}  // namespace dorvane
