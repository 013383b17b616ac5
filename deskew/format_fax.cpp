// format_fax.cpp: raw CCITT Group 3 fax data (.fax, .g3f, .g3n), through libtiff in memory.
//
//   DecodeFaxG3, EncodeFaxG3
//
// Raw fax data has no header. Reading first walks the coded lines (PageLines), then wraps them as
// the single strip of a TIFF built in memory (1728 pixels wide, one-dimensional Group 3,
// white = 0) and decodes rows until the lines end or a row fails to decode; writing lets libtiff
// encode such a TIFF in memory and keeps only its strip. Nothing touches the disk. libtiff's
// messages go to a handler of this handle, never to stderr.
#include "deskew/own_formats.h"

#include "deskew/resample.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>

namespace dorvane {

namespace {

constexpr int32_t kFaxWidth = 1728;

struct MemTiff {
    std::vector<uint8_t> buf;
    size_t pos = 0;
};

tmsize_t MemRead(thandle_t h, void* data, tmsize_t size)
{
    auto* m = static_cast<MemTiff*>(h);
    const size_t n = m->pos >= m->buf.size() ? 0 : std::min(size_t(size), m->buf.size() - m->pos);
    if (n) std::memcpy(data, m->buf.data() + m->pos, n);
    m->pos += n;
    return tmsize_t(n);
}
tmsize_t MemWrite(thandle_t h, void* data, tmsize_t size)
{
    auto* m = static_cast<MemTiff*>(h);
    try {
        if (m->pos + size_t(size) > m->buf.size()) m->buf.resize(m->pos + size_t(size));
    } catch (...) {
        return 0;  // no exception through libtiff's frames: a short write is its error
    }
    std::memcpy(m->buf.data() + m->pos, data, size_t(size));
    m->pos += size_t(size);
    return size;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemTiff*>(h);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->pos) : int64_t(m->buf.size());
    const int64_t p = base + int64_t(off);
    if (p < 0) return toff_t(-1);
    m->pos = size_t(p);
    return toff_t(p);
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return toff_t(static_cast<MemTiff*>(h)->buf.size()); }
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr OpenMem(MemTiff& mem, const char* mode)
{
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, QuietHandler, nullptr);
    TIFF* t = TIFFClientOpenExt("fax", mode, &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!t) throw PictureError("fax: cannot open the in-memory TIFF");
    return TiffPtr(t);
}

void SetFaxTags(TIFF* t, uint32_t rows)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kFaxWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX3));
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, uint32_t(0));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(t, TIFFTAG_FILLORDER, uint16_t(FILLORDER_MSB2LSB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
}

// The coded lines of one page. Notes:
//  1. An end-of-line code (EOL) is at least 11 zero bits and a one; the zeros before it are fill.
//     No run of codes inside a line holds 11 zeros, so every such pattern is an EOL.
//  2. Every row begins after an EOL: libtiff's decoder seeks an EOL before each row, so bits
//     before the first EOL make no row and are dropped here.
//  3. An EOL that directly follows another (an empty line) makes no row: libtiff would turn it
//     into a white row, so it is left out of the stream handed on.
//  4. Six EOLs in a row mark the end of the page (return to control): the page stops at the first
//     of them and nothing after it is read.
//  5. Everything else is copied bit for bit, fill included, so the data of each line (whose last
//     code may end in zeros that run into the next EOL) reaches the decoder unchanged.
struct FaxLines {
    std::vector<uint8_t> bits;  // the stream to decode, MSB first
    uint64_t count = 0;         // the rows it holds
};

FaxLines PageLines(const uint8_t* data, size_t size)
{
    FaxLines out;
    out.bits.reserve(size);
    uint64_t written = 0;
    auto bitAt = [&](uint64_t i) { return (data[i >> 3] >> (7 - (i & 7))) & 1; };
    auto copy = [&](uint64_t from, uint64_t to) {  // bits [from, to)
        for (uint64_t i = from; i < to; ++i, ++written) {
            if ((written & 7) == 0) out.bits.push_back(0);
            if (bitAt(i)) out.bits.back() |= uint8_t(0x80 >> (written & 7));
        }
    };
    const uint64_t n = uint64_t(size) * 8;
    bool sawEol = false, lineHasData = false;
    int eolsInARow = 0;
    for (uint64_t i = 0; i < n;) {
        uint64_t j = i;
        while (j < n && bitAt(j) == 0) ++j;
        if (j == n) {  // trailing zeros: fill, or the end of the last line's last code
            if (sawEol) copy(i, n);
            break;
        }
        if (j - i >= 11) {  // Note 1: an EOL ends at bit j
            if (sawEol && !lineHasData) {
                if (++eolsInARow == 6) break;  // Note 4
                i = j + 1;                     // Note 3
                continue;
            }
            if (lineHasData) ++out.count;
            copy(i, j + 1);
            sawEol = true;
            lineHasData = false;
            eolsInARow = 1;
        } else if (sawEol) {  // line data up to and including the one at j
            copy(i, j + 1);
            lineHasData = true;
            eolsInARow = 0;
        }  // Note 2: before the first EOL nothing is kept
        i = j + 1;
    }
    if (lineHasData) ++out.count;
    return out;
}

}  // namespace

Picture DecodeFaxG3(const uint8_t* data, size_t size, int32_t yDpi)
{
    if (size == 0) throw PictureError("fax: empty file");
    FaxLines lines = PageLines(data, size);
    if (lines.count == 0) throw PictureError("fax: no decodable row");
    // The shortest coded row (a whole white row) takes 17 bits, which bounds the row count.
    const uint64_t maxRows =
        std::min({lines.count, uint64_t(size) * 8 / 17 + 1, uint64_t(kMaxPicturePixels / kFaxWidth)});
    MemTiff mem;
    {
        TiffPtr w = OpenMem(mem, "w");
        SetFaxTags(w.get(), uint32_t(maxRows));
        if (TIFFWriteRawStrip(w.get(), 0, lines.bits.data(), tmsize_t(lines.bits.size())) < 0)
            throw PictureError("fax: cannot wrap the data");
    }
    mem.pos = 0;
    TiffPtr r = OpenMem(mem, "r");
    std::vector<uint8_t> rows;
    const size_t rowBytes = kFaxWidth / 8;
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(r.get())) + 16);
    uint32_t got = 0;
    for (; got < maxRows; ++got) {
        if (TIFFReadScanline(r.get(), line.data(), got, 0) < 0) break;
        rows.insert(rows.end(), line.begin(), line.begin() + ptrdiff_t(rowBytes));
    }
    if (got == 0) throw PictureError("fax: no decodable row");
    Picture pic = MakeBilevel(kFaxWidth, int32_t(got));
    for (uint32_t y = 0; y < got; ++y)
        for (size_t i = 0; i < rowBytes; ++i) pic.Row(int32_t(y))[i] = uint8_t(~rows[y * rowBytes + i]);  // white = 0 in fax data
    pic.xDpi = 204;
    pic.yDpi = yDpi;
    pic.wasGrey = true;
    return pic;
}

std::vector<uint8_t> EncodeFaxG3(const Picture& page)
{
    if (page.Empty()) throw PictureError("fax: no picture");
    Picture pic;
    if (page.width == kFaxWidth) {
        pic = ToBilevel(page, 128);
    } else {
        const double f = double(kFaxWidth) / double(page.width);
        const int32_t h = std::max<int32_t>(1, int32_t(std::lround(page.height * f)));
        pic = ToBilevel(ResampleRgb24(page, kFaxWidth, h), 128);
        if (page.xDpi > 0) pic.xDpi = int32_t(std::lround(page.xDpi * f));
        if (page.yDpi > 0) pic.yDpi = int32_t(std::lround(page.yDpi * f));
    }
    MemTiff mem;
    {
        TiffPtr w = OpenMem(mem, "w");
        SetFaxTags(w.get(), uint32_t(pic.height));
        std::vector<uint8_t> line(kFaxWidth / 8);
        for (int32_t y = 0; y < pic.height; ++y) {
            const uint8_t* s = pic.Row(y);
            for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t(~s[i]);
            if (TIFFWriteScanline(w.get(), line.data(), uint32_t(y), 0) < 0) throw PictureError("fax: cannot encode");
        }
    }
    mem.pos = 0;
    TiffPtr r = OpenMem(mem, "r");
    const tmsize_t rawSize = TIFFRawStripSize(r.get(), 0);
    if (rawSize <= 0) throw PictureError("fax: nothing encoded");
    std::vector<uint8_t> out(static_cast<size_t>(rawSize));
    if (TIFFReadRawStrip(r.get(), 0, out.data(), rawSize) != rawSize) throw PictureError("fax: cannot read back");
    return out;
}

}  // namespace dorvane
