// codec_pnm.cpp: portable any-map files PBM, PGM and PPM (format id 14), our own code.
//
//   PnmProbe    "P1" .. "P6" followed by white space or a comment
//   PnmDecode   P1 and P4 (1 bit), P2 and P5 (8-bit grey), P3 and P6 (24 bits); samples of up
//               to 16 bits reduced to 8
//   PnmEncode   P4 for black-and-white 1-bit images, P5 for grey-palette images of 8 bits or
//               less, P6 for everything else
//
// Notes:
//  1. A sample v of maxval m becomes (v * 255 + m / 2) / m (exact for m = 255); values above
//     m are clamped to m.
//  2. PBM: 1 is black. The decoded image has the palette {black, white}; bits are inverted.
//  3. A 1-bit image is written as P4 only when its palette is black and white in either
//     order; any other 1-bit palette goes as P5/P6 so that no colour is lost.
//  4. Header numbers are decimal, separated by white space; '#' starts a comment up to the
//     end of the line. Numbers above 2^31 - 1 are refused.
//  5. Plain (ASCII) files must hold every sample; binary files every row.
#include "kit/codecs/codec_common.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kitcodec {

namespace {

// A byte reader with one byte of look-ahead over a buffered stream.
class ByteReader {
public:
    explicit ByteReader(RasterStream& s) : m_s(s) {}
    int Peek()
    {
        if (m_pos == m_len) {
            m_len = m_s.Read(m_buf, sizeof m_buf);
            m_pos = 0;
            if (m_len == 0) return -1;
        }
        return m_buf[m_pos];
    }
    int Get()
    {
        const int c = Peek();
        if (c >= 0) ++m_pos;
        return c;
    }
    size_t Read(uint8_t* out, size_t count)
    {
        size_t done = 0;
        while (done < count) {
            if (m_pos == m_len && Peek() < 0) break;
            const size_t n = std::min(count - done, m_len - m_pos);
            std::memcpy(out + done, m_buf + m_pos, n);
            m_pos += n;
            done += n;
        }
        return done;
    }
    // Bytes buffered but not yet consumed, plus what the stream still holds (-1 unknown).
    int64_t Remaining() const
    {
        const int64_t rest = m_s.Remaining();
        return rest < 0 ? -1 : rest + int64_t(m_len - m_pos);
    }

private:
    RasterStream& m_s;
    uint8_t m_buf[16384];
    size_t m_pos = 0, m_len = 0;
};

// Note 4: skips white space and comments, then reads one decimal number.
bool ReadNumber(ByteReader& r, uint32_t& value)
{
    int c = r.Get();
    for (;;) {
        if (c == '#') {
            while (c >= 0 && c != '\n' && c != '\r') c = r.Get();
        } else if (c >= 0 && std::isspace(c)) {
            c = r.Get();
        } else {
            break;
        }
    }
    if (c < '0' || c > '9') return false;
    uint64_t v = 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + uint64_t(c - '0');
        if (v > 0x7FFFFFFF) return false;
        if (r.Peek() < '0' || r.Peek() > '9') break;
        c = r.Get();
    }
    value = uint32_t(v);
    return true;
}

uint8_t Scale(uint32_t v, uint32_t maxval)  // note 1
{
    if (v > maxval) v = maxval;
    return maxval == 255 ? uint8_t(v) : uint8_t((uint64_t(v) * 255 + maxval / 2) / maxval);
}

}  // namespace

bool PnmProbe(const uint8_t* head, size_t size)
{
    if (!head || size < 3 || head[0] != 'P' || head[1] < '1' || head[1] > '6') return false;
    return std::isspace(head[2]) || head[2] == '#';
}

bool PnmDecode(RasterImage& img, RasterStream& s)
{
    ByteReader r(s);
    if (r.Get() != 'P') return img.Fail("PNM: not a PNM file");
    const int kind = r.Get() - '0';
    if (kind < 1 || kind > 6) return img.Fail("PNM: not a PBM, PGM or PPM file");
    const bool bits = kind == 1 || kind == 4;
    const bool colour = kind == 3 || kind == 6;
    const bool plain = kind <= 3;
    uint32_t w = 0, h = 0, maxval = 1;
    if (!ReadNumber(r, w) || !ReadNumber(r, h) || (!bits && !ReadNumber(r, maxval)))
        return img.Fail("PNM: invalid header");
    if (!CheckDecodeSize(img, "PNM", w, h)) return false;
    if (maxval < 1 || maxval > 65535) return CodecFail(img, "PNM: invalid maximum value %u", maxval);
    if (!plain && !std::isspace(r.Get())) return img.Fail("PNM: invalid header");

    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t channels = colour ? 3 : 1;
    const size_t rowBytes = bits ? (size_t(w) + 7) / 8 : size_t(w) * channels * sampleBytes;
    const int64_t remaining = r.Remaining();
    // Plain files need at least two characters per sample (a digit and a separator), save
    // the last; PBM digits need no separator.
    const uint64_t least = plain ? uint64_t(w) * h * channels * (bits ? 1 : 2) - (bits ? 0 : 1)
                                 : uint64_t(rowBytes) * h;
    if (remaining >= 0 && uint64_t(remaining) < least) return img.Fail("PNM: file is truncated");

    if (!CreateForDecode(img, int32_t(w), int32_t(h), bits ? 1 : colour ? 24 : 8, kFormatPnm)) return false;
    img.SetFrameCount(1);
    if (bits) {
        img.SetPaletteEntry(0, 0, 0, 0, 0);
        img.SetPaletteEntry(1, 255, 255, 255, 0);
    } else if (!colour) {
        SetGreyRamp(img, 256);
    }
    if (SizeOnly(img)) return true;

    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* dst = img.Row(int32_t(h - 1 - y));
        if (bits) {
            if (plain) {
                std::memset(row.data(), 0, row.size());
                for (uint32_t x = 0; x < w; ++x) {
                    int c = r.Get();
                    while (c >= 0 && (std::isspace(c) || c == '#')) {
                        if (c == '#')
                            while (c >= 0 && c != '\n' && c != '\r') c = r.Get();
                        c = r.Get();
                    }
                    if (c != '0' && c != '1') return img.Fail("PNM: file is truncated or invalid");
                    if (c == '1') row[x / 8] |= uint8_t(0x80 >> (x % 8));
                }
            } else if (r.Read(row.data(), row.size()) != row.size()) {
                return img.Fail("PNM: file is truncated");
            }
            for (size_t i = 0; i < row.size(); ++i) dst[i] = uint8_t(~row[i]);  // note 2
            if (w % 8) dst[row.size() - 1] &= uint8_t(0xFF << (8 - w % 8));
        } else {
            const size_t samples = size_t(w) * channels;
            if (!plain && r.Read(row.data(), row.size()) != row.size()) return img.Fail("PNM: file is truncated");
            for (size_t i = 0; i < samples; ++i) {
                uint32_t v = 0;
                if (plain) {
                    if (!ReadNumber(r, v)) return img.Fail("PNM: file is truncated or invalid");
                } else {
                    v = sampleBytes == 2 ? GetBE16(&row[2 * i]) : row[i];
                }
                const uint8_t b = Scale(v, maxval);
                if (!colour) dst[i] = b;
                else dst[(i / 3) * 3 + 2 - i % 3] = b;  // R, G, B -> B, G, R
            }
        }
        if (!RowsDone(img, "PNM", y + 1, h)) return false;
    }
    return true;
}

bool PnmEncode(RasterImage& img, RasterStream& s)
{
    const int32_t w = img.Width(), h = img.Height();
    const int bpp = img.BitsPerPixel();
    const RgbQuad* pal = img.PaletteData();
    const RgbQuad black{}, white = MakeRgbQuad(255, 255, 255);
    auto same = [](RgbQuad a, RgbQuad b) { a.rgbReserved = b.rgbReserved = 0; return a == b; };
    const bool bw = bpp == 1 && ((same(pal[0], black) && same(pal[1], white)) || (same(pal[0], white) && same(pal[1], black)));
    bool grey = bpp <= 8 && !bw;
    for (uint32_t i = 0; grey && i < img.PaletteColorCount(); ++i)
        grey = pal[i].rgbRed == pal[i].rgbGreen && pal[i].rgbGreen == pal[i].rgbBlue;
    const char kind = bw ? '4' : grey ? '5' : '6';

    char header[64];
    const int n = bw ? std::snprintf(header, sizeof header, "P4\n%d %d\n", w, h)
                     : std::snprintf(header, sizeof header, "P%c\n%d %d\n255\n", kind, w, h);
    StreamWriter out(s);
    out.Bytes(header, size_t(n));
    const size_t rowBytes = bw ? (size_t(w) + 7) / 8 : size_t(w) * (grey ? 1 : 3);
    std::vector<uint8_t> row(rowBytes);
    // P4: 1 is black; with the palette {white, black} the index bits are written as they are.
    const bool invert = bw && same(pal[0], black);
    for (int32_t r = 0; r < h; ++r) {
        const int32_t y = h - 1 - r;
        const uint8_t* src = img.Row(y);
        if (bw) {
            for (size_t i = 0; i < rowBytes; ++i) row[i] = invert ? uint8_t(~src[i]) : src[i];
            if (w % 8) row[rowBytes - 1] &= uint8_t(0xFF << (8 - w % 8));
        } else if (bpp == 24) {
            for (int32_t x = 0; x < w; ++x) {
                row[3 * size_t(x)] = src[3 * x + 2];
                row[3 * size_t(x) + 1] = src[3 * x + 1];
                row[3 * size_t(x) + 2] = src[3 * x];
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const RgbQuad c = pal[img.PixelIndexAtFast(x, y)];
                if (grey) {
                    row[size_t(x)] = c.rgbRed;
                } else {
                    row[3 * size_t(x)] = c.rgbRed;
                    row[3 * size_t(x) + 1] = c.rgbGreen;
                    row[3 * size_t(x) + 2] = c.rgbBlue;
                }
            }
        }
        out.Bytes(row.data(), row.size());
        if (!RowsDone(img, "PNM", r + 1, h)) return false;
    }
    if (!out.Finish()) return img.Fail("PNM: write error");
    return true;
}

}  // namespace kitcodec
