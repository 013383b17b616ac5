// make_seeds.cpp: writes the fuzzing seeds of this folder with the libraries themselves (libtiff,
// libjpeg) and, where no library writes the coding, byte by byte: a small TIFF page of every
// compression libtiff knows (those it cannot read too), GIF screens larger than their blocks,
// arithmetic-coded JPEG files and a progressive one of many scans. The files are committed; this
// program only records how they were made:
//   g++ -std=c++20 make_seeds.cpp -o /tmp/make_seeds -ljpeg -ltiff && /tmp/make_seeds
// (run inside this folder).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

constexpr uint32_t kW = 64, kH = 48;

uint8_t Px(uint32_t x, uint32_t y, int c) { return uint8_t((x * (11 + c * 7) + y * (5 + c * 13) + c * 40) & 255); }

void WriteBytes(const std::string& name, const std::vector<uint8_t>& v)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return;
    std::fwrite(v.data(), 1, v.size(), f);
    std::fclose(f);
}

struct Page {
    const char* name;
    uint16_t compression;
    uint16_t photometric;
    uint16_t bps, spp;
};

// A page written through libtiff's encoder (raw empty) or as one raw strip.
bool WriteTiff(const Page& p, const std::vector<uint8_t>& raw = {})
{
    const std::string name = std::string("compression_") + p.name + ".tif";
    TIFF* t = TIFFOpen(name.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    bool ok = TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression) == 1;
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, raw.empty() && p.compression != COMPRESSION_JBIG ? 16u : kH);
    if (p.compression == COMPRESSION_JPEG && p.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (p.compression == COMPRESSION_SGILOG && p.photometric == PHOTOMETRIC_LOGL)
        TIFFSetField(t, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_16BIT);
    std::vector<uint16_t> map(size_t(3) << p.bps);
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint16_t(i * 2731);
    if (p.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + (1 << p.bps), map.data() + (2 << p.bps));
    if (ok && raw.empty()) {
        const size_t rowBytes = (size_t(kW) * p.spp * p.bps + 7) / 8;
        std::vector<uint8_t> rows(rowBytes * kH);
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = Px(uint32_t(i % rowBytes), uint32_t(i / rowBytes), int(i % 3));
        if (p.compression == COMPRESSION_JBIG) {  // libtiff codes JBIG in whole strips only
            ok = TIFFWriteEncodedStrip(t, 0, rows.data(), tmsize_t(rows.size())) >= 0;
        } else {
            for (uint32_t y = 0; y < kH && ok; ++y) ok = TIFFWriteScanline(t, rows.data() + y * rowBytes, y, 0) == 1;
        }
    } else if (ok) {
        ok = TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(raw.data()), tmsize_t(raw.size())) == tmsize_t(raw.size());
    }
    TIFFClose(t);
    if (!ok) std::remove(name.c_str());
    std::printf("%s %s\n", name.c_str(), ok ? "written" : "FAILED");
    return ok;
}

// Rows of runs in the codings no library writes: NeXT (2 bits) and ThunderScan (4 bits).
std::vector<uint8_t> RunRows(bool next)
{
    std::vector<uint8_t> v;
    for (uint32_t y = 0; y < kH; ++y) {
        if (next) {
            if (y % 3 == 0) {  // a literal row
                v.push_back(0x00);
                for (uint32_t i = 0; i < kW / 4; ++i) v.push_back(Px(i, y, 0));
            } else {  // runs of two greys
                v.push_back(uint8_t(0x40 * (y % 4) | 40));
                v.push_back(uint8_t(0xC0 | 24));
            }
        } else {
            v.push_back(uint8_t(0xC0 | (y & 15)));  // a raw pixel
            v.push_back(0x3C);                       // a run of 60
            v.push_back(0x40 | 0x15);                // three two-bit deltas of +1
        }
    }
    return v;
}

std::vector<uint8_t> JpegFile(uint32_t w, uint32_t h, int components, bool arithmetic, bool progressive, int restartRows)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    c.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = restartRows;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * components);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = Px(uint32_t(i / components), c.next_scanline, int(i % components));
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return file;
}

// A progressive grey JPEG of side x side: a DC scan of a bit per block, then acScans scans of
// the coefficients 1 to 63 ending every block in end-of-band runs.
std::vector<uint8_t> ManyScanJpeg(int side, int acScans)
{
    std::vector<uint8_t> v = {0xFF, 0xD8};
    auto segment = [&](uint8_t marker, const std::vector<uint8_t>& body) {
        v.insert(v.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
        v.insert(v.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> dqt(65, 1);
    dqt[0] = 0;
    segment(0xDB, dqt);
    segment(0xC2, {8, uint8_t(side >> 8), uint8_t(side), uint8_t(side >> 8), uint8_t(side), 1, 1, 0x11, 0});
    std::vector<uint8_t> table(17, 0);
    table[1] = 1;
    table.push_back(0x00);
    segment(0xC4, table);
    table[0] = 0x10;
    table.back() = 0xE0;
    segment(0xC4, table);
    const size_t blocks = size_t(side / 8) * size_t(side / 8);
    segment(0xDA, {1, 1, 0x00, 0, 0, 0});
    v.insert(v.end(), (blocks + 7) / 8, 0);
    for (int i = 0; i < acScans; ++i) {
        segment(0xDA, {1, 1, 0x00, 1, 63, 0});
        v.insert(v.end(), {0x7F, 0xFF, 0x00});  // "0" and 14 ones: a run of 32767 blocks, padded
    }
    v.insert(v.end(), {0xFF, 0xD9});
    return v;
}

void Le16(std::vector<uint8_t>& v, int x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

std::vector<uint8_t> GifScreen(int w, int h)
{
    std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a'};
    Le16(v, w);
    Le16(v, h);
    v.insert(v.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    return v;
}

// A w x h block of index 1 at (x, y) (LZW: clear, then 1 repeated through the string table,
// which a 2-bit code size handles for small blocks; a 1 x 1 block is codes clear, 1, end).
void AddBlock(std::vector<uint8_t>& v, int x, int y, bool ownTable, bool interlaced, int transparent, int disposal)
{
    if (transparent >= 0 || disposal) {
        v.insert(v.end(), {0x21, 0xF9, 4, uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0)), 10, 0,
                           uint8_t(transparent >= 0 ? transparent : 0), 0});
    }
    v.push_back(0x2C);
    Le16(v, x);
    Le16(v, y);
    Le16(v, 1);
    Le16(v, 1);
    v.push_back(uint8_t((ownTable ? 0x80 : 0) | (interlaced ? 0x40 : 0)));
    if (ownTable) v.insert(v.end(), {255, 0, 0, 0, 255, 0});
    v.insert(v.end(), {2, 2, 0x4C, 0x01, 0});
}

}  // namespace

int main()
{
    // Every compression libtiff knows: written by libtiff where it has an encoder.
    const Page encoded[] = {
        {"none", COMPRESSION_NONE, PHOTOMETRIC_RGB, 8, 3},
        {"ccitt_rle", COMPRESSION_CCITTRLE, PHOTOMETRIC_MINISWHITE, 1, 1},
        {"ccitt_rlew", COMPRESSION_CCITTRLEW, PHOTOMETRIC_MINISWHITE, 1, 1},
        {"ccitt_g3", COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE, 1, 1},
        {"ccitt_g4", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 1},
        {"lzw", COMPRESSION_LZW, PHOTOMETRIC_RGB, 8, 3},
        {"jpeg", COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 8, 3},
        {"packbits", COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 8, 1},
        {"pixarlog", COMPRESSION_PIXARLOG, PHOTOMETRIC_RGB, 8, 3},
        {"deflate", COMPRESSION_DEFLATE, PHOTOMETRIC_MINISBLACK, 8, 1},
        {"adobe_deflate", COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_PALETTE, 4, 1},
        {"jbig", COMPRESSION_JBIG, PHOTOMETRIC_MINISBLACK, 1, 1},
        {"sgilog", COMPRESSION_SGILOG, PHOTOMETRIC_LOGL, 16, 1},
        {"lzma", COMPRESSION_LZMA, PHOTOMETRIC_MINISBLACK, 16, 1},
        {"zstd", COMPRESSION_ZSTD, PHOTOMETRIC_RGB, 8, 3},
        {"webp", COMPRESSION_WEBP, PHOTOMETRIC_RGB, 8, 3},
        {"lerc", COMPRESSION_LERC, PHOTOMETRIC_MINISBLACK, 8, 1},
    };
    for (const Page& p : encoded) WriteTiff(p);
    // The codings libtiff only reads, and those it does not read at all, as raw strips.
    WriteTiff({"next", COMPRESSION_NEXT, PHOTOMETRIC_MINISBLACK, 2, 1}, RunRows(true));
    WriteTiff({"thunderscan", COMPRESSION_THUNDERSCAN, PHOTOMETRIC_MINISBLACK, 4, 1}, RunRows(false));
    WriteTiff({"ojpeg", COMPRESSION_OJPEG, PHOTOMETRIC_MINISBLACK, 8, 1}, JpegFile(kW, kH, 1, false, false, 0));
    {
        // SGILog24: three bytes a pixel (LogLuv 24), one value for all.
        std::vector<uint8_t> raw;
        for (uint32_t i = 0; i < kW * kH; ++i) raw.insert(raw.end(), {0x80, uint8_t(i), 0x40});
        WriteTiff({"sgilog24", COMPRESSION_SGILOG24, PHOTOMETRIC_LOGLUV, 16, 3}, raw);
    }
    const Page unread[] = {
        {"t85", COMPRESSION_T85, PHOTOMETRIC_MINISWHITE, 1, 1},
        {"t43", COMPRESSION_T43, PHOTOMETRIC_RGB, 8, 3},
        {"it8ctpad", COMPRESSION_IT8CTPAD, PHOTOMETRIC_SEPARATED, 8, 4},
        {"it8lw", COMPRESSION_IT8LW, PHOTOMETRIC_SEPARATED, 8, 4},
        {"it8mp", COMPRESSION_IT8MP, PHOTOMETRIC_MINISBLACK, 8, 1},
        {"it8bl", COMPRESSION_IT8BL, PHOTOMETRIC_MINISWHITE, 1, 1},
        {"pixarfilm", COMPRESSION_PIXARFILM, PHOTOMETRIC_RGB, 8, 3},
        {"dcs", COMPRESSION_DCS, PHOTOMETRIC_RGB, 8, 3},
        {"jp2000", COMPRESSION_JP2000, PHOTOMETRIC_RGB, 8, 3},
        {"jxl", COMPRESSION_JXL, PHOTOMETRIC_RGB, 8, 3},
    };
    std::vector<uint8_t> noise(200);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = Px(uint32_t(i), 3, 1);
    for (const Page& p : unread) WriteTiff(p, noise);
    // An arithmetic-coded JPEG strip (no floor of bytes per block), and pages in tiles, which are
    // read at their own depth a tile at a time: libtiff-tools' tiffcp turns strips above into tiles.
    WriteTiff({"jpeg_arithmetic", COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 8, 1}, JpegFile(kW, kH, 1, true, false, 0));
    std::system("tiffcp -t -w 16 -l 16 compression_ccitt_g4.tif tiles_g4.tif");
    std::system("tiffcp -t -w 16 -l 16 compression_adobe_deflate.tif tiles_palette4.tif");
    std::system("tiffcp -t -w 32 -l 16 compression_lzw.tif tiles_rgb.tif");

    // GIF: screens larger than their blocks.
    {
        std::vector<uint8_t> g = GifScreen(64, 64);
        AddBlock(g, 10, 20, false, false, -1, 0);
        g.push_back(0x3B);
        WriteBytes("screen_one_dot.gif", g);
        g = GifScreen(96, 80);
        AddBlock(g, 1, 2, false, false, -1, 0);
        AddBlock(g, 40, 30, true, false, -1, 0);
        g.push_back(0x3B);
        WriteBytes("screen_dots_own_table.gif", g);
        g = GifScreen(120, 90);
        AddBlock(g, 0, 0, false, true, 0, 2);
        AddBlock(g, 60, 45, true, false, 1, 3);
        AddBlock(g, 119, 89, false, false, -1, 0);
        g.push_back(0x3B);
        WriteBytes("screen_frames_disposed.gif", g);
    }

    // JPEG: arithmetic coding, sequential and progressive, with restart markers; many scans.
    WriteBytes("arithmetic.jpg", JpegFile(kW, kH, 3, true, false, 0));
    WriteBytes("arithmetic_grey_restarts.jpg", JpegFile(kW, kH, 1, true, false, 1));
    WriteBytes("arithmetic_progressive.jpg", JpegFile(kW, kH, 3, true, true, 0));
    WriteBytes("many_scans.jpg", ManyScanJpeg(128, 120));
    return 0;
}
