// make_fixtures.cpp: writes the feature files of this folder with the libraries themselves
// (libpng, libjpeg, libtiff, giflib) and, for BMP and ICO, byte by byte, each BMP/ICO with a
// "<name>.expected.png" of the pixels it holds. The files are committed; this program only
// records how they were made:
//   g++ -std=c++20 make_fixtures.cpp -o /tmp/make_fixtures -lpng -ljpeg -ltiff -lgif && /tmp/make_fixtures
// (run inside this folder).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

// Deterministic test pattern shared by all formats: channel c changes both slopes and adds an
// offset, and the sum wraps at 256. Example: Px(1, 2, 0) is 11 + 10 = 21, and Px(1, 2, 1) is 18 +
// 36 + 40 = 94.
uint8_t Px(int x, int y, int c) { return uint8_t((x * (11 + c * 7) + y * (5 + c * 13) + c * 40) & 255); }

void WritePng(const char* name, int w, int h, int colorType, int depth, bool interlace,
              const std::vector<uint8_t>& rows, const png_color* pal = nullptr, int palCount = 0,
              const png_byte* trans = nullptr, int transCount = 0, const png_color_16* key = nullptr)
{
    // Writes one PNG from rows packed exactly to libpng's row size for the header. The palette,
    // transparency and key arguments are set only when given.
    FILE* f = std::fopen(name, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, colorType, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pal) png_set_PLTE(png, info, pal, palCount);
    // tRNS carries either per-entry palette alphas (trans) or a single colour key (key), and is
    // written when either one is present.
    if (trans || key) png_set_tRNS(png, info, trans, transCount, key);
    png_set_pHYs(png, info, 5906, 5906, PNG_RESOLUTION_METER);  // 150 dpi
    png_write_info(png, info);
    if (depth == 16) png_set_swap(png);  // rows hold little-endian 16-bit samples
    const size_t rowBytes = png_get_rowbytes(png, info);
    // libpng returns 7 passes for Adam7 and 1 otherwise, and picks each pass's pixels out of full
    // rows, so the whole image is fed once per pass.
    const int passes = png_set_interlace_handling(png);
    for (int p = 0; p < passes; ++p)
        for (int y = 0; y < h; ++y) png_write_row(png, const_cast<uint8_t*>(rows.data()) + size_t(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// An RGBA picture as an 8-bit RGBA PNG (the expected pixels of BMP and ICO files).
void WriteExpected(const std::string& name, int w, int h, const std::vector<uint8_t>& rgbaTopDown)
{
    WritePng((name + ".expected.png").c_str(), w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rgbaTopDown);
}

void Pngs()
{
    // Neither 23 nor 17 is a multiple of 8, so the packed rows of the low-depth images end in
    // partly used bytes.
    const int w = 23, h = 17;
    std::vector<uint8_t> rows;
    // 2-bit grey
    rows.assign(size_t((w * 2 + 7) / 8) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[size_t(y) * ((w * 2 + 7) / 8) + size_t(x / 4)] |= uint8_t(((x + y) % 4) << (6 - 2 * (x % 4)));
    WritePng("grey2.png", w, h, PNG_COLOR_TYPE_GRAY, 2, false, rows);
    // 16-bit grey, interlaced
    rows.assign(size_t(w) * 2 * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The largest value is 22 x 2800 + 16 x 97 = 63152, inside 16 bits. It is stored low
            // byte first, and png_set_swap in WritePng turns that into PNG's big-endian order.
            const uint16_t v = uint16_t(x * 2800 + y * 97);
            rows[size_t(y) * w * 2 + size_t(x) * 2] = uint8_t(v);
            rows[size_t(y) * w * 2 + size_t(x) * 2 + 1] = uint8_t(v >> 8);
        }
    WritePng("grey16_interlaced.png", w, h, PNG_COLOR_TYPE_GRAY, 16, true, rows);
    // grey + alpha
    rows.assign(size_t(w) * 2 * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Grey comes from channel 0 of the pattern and alpha from channel 1, two bytes per
            // pixel.
            rows[size_t(y) * w * 2 + size_t(x) * 2] = Px(x, y, 0);
            rows[size_t(y) * w * 2 + size_t(x) * 2 + 1] = Px(x, y, 1);
        }
    WritePng("grey_alpha.png", w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, rows);
    // palette 4 bits with partial tRNS, interlaced
    png_color pal[16];
    png_byte trans[16];
    for (int i = 0; i < 16; ++i) {
        // Sixteen entries are defined, but only the first 10 alphas (0, 17, ..., 153) are passed,
        // so entries 10 to 15 stay opaque.
        pal[i] = png_color{uint8_t(i * 16), uint8_t(255 - i * 9), uint8_t(i * 5)};
        trans[i] = uint8_t(i * 17);
    }
    // 4-bit rows take (23 + 1) / 2 = 12 bytes. Even columns go in the high nibble, and the indexes
    // cycle through all 16 entries.
    rows.assign(size_t((w + 1) / 2) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[size_t(y) * ((w + 1) / 2) + size_t(x / 2)] |= uint8_t(((x * 3 + y) % 16) << ((x % 2) ? 0 : 4));
    WritePng("palette4_alpha_interlaced.png", w, h, PNG_COLOR_TYPE_PALETTE, 4, true, rows, pal, 16, trans, 10);
    // palette 8 bits with one transparent entry
    rows.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[size_t(y) * w + size_t(x)] = uint8_t((x + y * 2) % 16);
    // Four tRNS values: entries 0 to 2 are opaque, entry 3 is fully transparent, and entries past
    // the fourth stay opaque.
    png_byte one[4] = {255, 255, 255, 0};
    WritePng("palette8_key.png", w, h, PNG_COLOR_TYPE_PALETTE, 8, false, rows, pal, 16, one, 4);
    // RGB with a colour key, and RGBA 16 bits interlaced
    rows.assign(size_t(w) * 3 * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rows[size_t(y) * w * 3 + size_t(x) * 3 + size_t(c)] = (x + y) % 5 == 0 ? 10 : Px(x, y, c);
    png_color_16 key{};
    key.red = key.green = key.blue = 10;
    WritePng("rgb_key.png", w, h, PNG_COLOR_TYPE_RGB, 8, false, rows, nullptr, 0, nullptr, 0, &key);
    rows.assign(size_t(w) * 8 * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // Each 16-bit sample is stored low byte first, the order png_set_swap expects.
                const uint16_t v = uint16_t(Px(x, y, c) * 257 + x);
                rows[size_t(y) * w * 8 + size_t(x) * 8 + size_t(c) * 2] = uint8_t(v);
                rows[size_t(y) * w * 8 + size_t(x) * 8 + size_t(c) * 2 + 1] = uint8_t(v >> 8);
            }
    WritePng("rgba16_interlaced.png", w, h, PNG_COLOR_TYPE_RGB_ALPHA, 16, true, rows);
}

void WriteJpeg(const char* name, int w, int h, J_COLOR_SPACE in, int comps, bool progressive, J_COLOR_SPACE as)
{
    // Compresses a w x h picture whose samples are given in colour space in, with comps samples
    // per pixel; as is the colour space stored in the file.
    FILE* f = std::fopen(name, "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = comps;
    c.in_color_space = in;
    jpeg_set_defaults(&c);
    // Only a different target changes the colour space chosen by jpeg_set_defaults, as for CMYK
    // stored as YCCK.
    if (as != in) jpeg_set_colorspace(&c, as);
    jpeg_set_quality(&c, 85, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    c.density_unit = 2;  // dots per cm
    // 118 dots per cm is about 300 dpi.
    c.X_density = 118;
    c.Y_density = 118;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * comps);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < comps; ++k) row[size_t(x) * comps + size_t(k)] = Px(x / 3, int(c.next_scanline) / 3, k);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

void Tiff(const char* name, int w, int h, int spp, int bps, int photometric, int compression, bool tiled,
          int planar = PLANARCONFIG_CONTIG, int extra = -1)
{
    // Writes a w x h TIFF with spp samples of bps bits at 200 dpi, in strips or in 16 x 16 tiles.
    // When extra is not negative, it declares the last sample as an extra sample of that kind.
    TIFF* t = TIFFOpen(name, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (extra >= 0) {
        const uint16_t e = uint16_t(extra);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &e);
    }
    // JPEG in YCbCr is fed RGB rows, and JPEGCOLORMODE_RGB makes libtiff convert them while
    // encoding.
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (photometric == PHOTOMETRIC_PALETTE) {
        // A colour map holds three 256-entry arrays of 16-bit values. Multiplying by 257 widens
        // 8-bit levels, so 255 becomes 65535.
        std::vector<uint16_t> map(3 * 256);
        for (int i = 0; i < 256; ++i) {
            map[size_t(i)] = uint16_t(i * 257);
            map[256 + size_t(i)] = uint16_t((255 - i) * 257);
            map[512 + size_t(i)] = uint16_t((i * 7 % 256) * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    }
    // 1-bit samples count as one byte here, since bps / 8 is 0; 8 bits give 1 and 16 bits give 2.
    const int bytesPerSample = bps / 8 ? bps / 8 : 1;
    auto sample = [&](int x, int y, int s) -> uint32_t {
        uint32_t v = Px(x, y, s);
        // Associated alpha: colours are premultiplied, so never above the alpha.
        if (extra == EXTRASAMPLE_ASSOCALPHA && s < 3) v = v * Px(x, y, 3) / 255;
        // 16-bit samples are v times 257 plus x, and 1-bit samples are 1 where x + y is a multiple
        // of 3. With associated alpha, v 200 and alpha 128 become 200 x 128 / 255 = 100.
        return bps == 16 ? v * 257 + uint32_t(x) : bps == 1 ? ((x + y) % 3 == 0) : v;
    };
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        // Tiles are always a full 16 x 16. Their parts beyond the image edge stay zero, because
        // each tile is cleared before it is filled.
        std::vector<uint8_t> tile(size_t(16) * 16 * spp * bytesPerSample);
        for (int ty = 0; ty < h; ty += 16)
            for (int tx = 0; tx < w; tx += 16) {
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = 0; y < 16 && ty + y < h; ++y)
                    for (int x = 0; x < 16 && tx + x < w; ++x)
                        for (int s = 0; s < spp; ++s) tile[(size_t(y) * 16 + size_t(x)) * spp + size_t(s)] = uint8_t(sample(tx + x, ty + y, s));
                TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
    } else {
        // Strips of 16 rows for JPEG and 5 otherwise, so a 13-row image ends in a strip of 3 rows.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, compression == COMPRESSION_JPEG ? 16 : 5);
        const size_t line = size_t(TIFFScanlineSize(t));
        std::vector<uint8_t> row(line);
        // Separate planes write each sample as its own pass of rows, with p as the plane number.
        // Contiguous data is one pass with all samples interleaved.
        const int planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y) {
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < w; ++x) {
                    if (bps == 1) {
                        // 1-bit rows are packed most significant bit first; in the MINISWHITE
                        // fixture a set bit is black.
                        if (sample(x, y, 0)) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                        continue;
                    }
                    const int n = planes > 1 ? 1 : spp;
                    for (int s = 0; s < n; ++s) {
                        const uint32_t v = sample(x, y, planes > 1 ? p : s);
                        const size_t at = (size_t(x) * n + size_t(s)) * bytesPerSample;
                        // Copies the first two bytes of v, which are its low 16 bits on a
                        // little-endian host, in the native byte order libtiff expects.
                        if (bps == 16) std::memcpy(&row[at], &v, 2);
                        else row[at] = uint8_t(v);
                    }
                }
                TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(p));
            }
    }
    TIFFClose(t);
}

void Gifs()
{
    // Interlaced single image with a 16-entry global table.
    int error = 0;
    GifFileType* g = EGifOpenFileName("interlaced.gif", false, &error);
    GifColorType colors[16];
    for (int i = 0; i < 16; ++i) colors[i] = GifColorType{uint8_t(i * 16), uint8_t(i * 3), uint8_t(255 - i * 16)};
    ColorMapObject* map = GifMakeMapObject(16, colors);
    // Logical screen 29 x 21, colour resolution 4, background index 0, with the 16-entry map as
    // the global table.
    EGifPutScreenDesc(g, 29, 21, 4, 0, map);
    // The image covers the whole screen, is flagged interlaced, and has no local table.
    EGifPutImageDesc(g, 0, 0, 29, 21, true, nullptr);
    // Interlaced order: rows 0,8,16, 4,12,20, 2,6,..., 1,3,...
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    std::vector<GifPixelType> line(29);
    // giflib stores lines in the order they are written, so they must come in pass order: 3 rows
    // in pass 0 (0, 8, 16), 3 in pass 1, 5 in pass 2, and the 10 odd rows last, 21 in all.
    for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < 21; y += step[p]) {
            // Each row cycles through the 16 indexes, shifted by 2 per row.
            for (int x = 0; x < 29; ++x) line[size_t(x)] = GifPixelType((x + 2 * y) % 16);
            EGifPutLine(g, line.data(), 29);
        }
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
}

// ---- BMP and ICO, byte by byte ----------------------------------------------------------------

void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    // Little-endian: Put32 of 0x12345678 gives the bytes 78 56 34 12.
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

void Save(const char* name, const std::vector<uint8_t>& bytes)
{
    // Writes the whole buffer to name in the current folder.
    FILE* f = std::fopen(name, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> BmpHead(uint32_t headerSize, int w, int h, int bpp, uint32_t compression, uint32_t colors,
                             size_t pixelBytes, size_t extra = 0)
{
    // Builds the 14-byte file header plus the info header: either a 12-byte OS/2 core header, or
    // the 40 bytes shared by the larger headers, which callers extend with masks and padding.
    std::vector<uint8_t> v = {'B', 'M'};
    // Pixel offset: file header, info header, any extra bytes, and the colour table at 3 bytes per
    // entry for the 12-byte header and 4 otherwise. Example: a 40-byte header and 16 colours give
    // 14 + 40 + 64 = 118.
    const uint32_t off = 14 + headerSize + uint32_t(extra) + colors * (headerSize == 12 ? 3 : 4);
    // The file size is the pixel offset plus the pixel bytes.
    Put32(v, uint32_t(off + pixelBytes));
    Put32(v, 0);
    Put32(v, off);
    Put32(v, headerSize);
    if (headerSize == 12) {
        // The core header has only 16-bit width, height, planes and bit count.
        Put16(v, uint32_t(w));
        Put16(v, uint32_t(h));
        Put16(v, 1);
        Put16(v, uint32_t(bpp));
        return v;
    }
    Put32(v, uint32_t(w));
    // A negative h is written in two's complement, so -9 becomes 0xFFFFFFF7, which marks a
    // top-down bitmap.
    Put32(v, uint32_t(h));
    Put16(v, 1);
    Put16(v, uint32_t(bpp));
    // Compression codes as used below: 0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4, 3 BI_BITFIELDS.
    Put32(v, compression);
    Put32(v, uint32_t(pixelBytes));
    Put32(v, 3780);  // 96 dpi
    Put32(v, 3780);
    // Colours used; colours important is left at 0.
    Put32(v, colors);
    Put32(v, 0);
    return v;
}

// Palette of the 16-colour fixtures; entry 15 is (240, 30, 105).
uint8_t PalR(int i) { return uint8_t(i * 16); }
uint8_t PalG(int i) { return uint8_t(255 - i * 15); }
uint8_t PalB(int i) { return uint8_t(i * 7); }

void Bmps()
{
    const int w = 13, h = 9;
    std::vector<uint8_t> expected(size_t(w) * h * 4);
    // Expected pixels are stored top row first, so bottom-up BMP row y is written at h - 1 - y.
    auto setExpected = [&](int x, int yTop, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        uint8_t* p = &expected[(size_t(yTop) * w + size_t(x)) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    };
    // RLE8: each row: a run of 5 of index (row), an absolute run of 4, then a run of 4 of 15,
    // end of line; row 7 is skipped with a delta (index 0 there).
    {
        std::vector<uint8_t> data;
        std::fill(expected.begin(), expected.end(), 0);
        for (int y = 0; y < h; ++y) {
            if (y == 7) {
                // Escape 0, 2 with offsets 0 right and 1 down: the row gets no pixels, so the
                // expected row holds index 0.
                data.insert(data.end(), {0, 2, 0, 1});  // delta: down one row
                continue;
            }
            // An encoded run of 5 pixels of index y, an absolute run of 4 literal indexes (even
            // length, so no pad byte), a run of 4 of index 15, then end of line: 5 + 4 + 4 = 13
            // pixels.
            data.insert(data.end(), {5, uint8_t(y)});
            data.insert(data.end(), {0, 4, 1, 2, 3, 4});
            data.insert(data.end(), {4, 15});
            data.insert(data.end(), {0, 0});
        }
        // End of bitmap.
        data.insert(data.end(), {0, 1});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int idx = 0;
                // Columns 0 to 4 take y, columns 5 to 8 take 1 to 4, and columns 9 to 12 take 15;
                // x 6 gives 2.
                if (y != 7) idx = x < 5 ? y : x < 9 ? x - 4 : 15;
                setExpected(x, h - 1 - y, PalR(idx), PalG(idx), PalB(idx));
            }
        // Compression 1 is BI_RLE8, and pixelBytes is the encoded length; 16 colours follow the
        // header in B, G, R, 0 order.
        std::vector<uint8_t> v = BmpHead(40, w, h, 8, 1, 16, data.size());
        for (int i = 0; i < 16; ++i) v.insert(v.end(), {PalB(i), PalG(i), PalR(i), 0});
        v.insert(v.end(), data.begin(), data.end());
        Save("rle8.bmp", v);
        WriteExpected("rle8.bmp", w, h, expected);
    }
    // RLE4: runs of alternating nibbles and absolute runs, no end-of-bitmap code.
    {
        std::vector<uint8_t> data;
        for (int y = 0; y < h; ++y) {
            // An encoded run of 7 nibbles alternating between y and 3, then an absolute run of 6
            // nibbles 1 to 6 packed in 3 bytes, plus a zero byte that keeps the run word aligned:
            // 7 + 6 = 13 pixels.
            data.insert(data.end(), {7, uint8_t(((y & 15) << 4) | 3)});
            data.insert(data.end(), {0, 6, 0x12, 0x34, 0x56, 0});
            data.insert(data.end(), {0, 0});
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Even x below 7 gives y, odd x below 7 gives 3, and x from 7 on gives 1 to 6; x 9
                // gives 3.
                const int idx = x < 7 ? ((x % 2) ? 3 : (y & 15)) : (x - 7 + 1);
                setExpected(x, h - 1 - y, PalR(idx), PalG(idx), PalB(idx));
            }
        std::vector<uint8_t> v = BmpHead(40, w, h, 4, 2, 16, data.size());
        for (int i = 0; i < 16; ++i) v.insert(v.end(), {PalB(i), PalG(i), PalR(i), 0});
        v.insert(v.end(), data.begin(), data.end());
        Save("rle4.bmp", v);
        WriteExpected("rle4.bmp", w, h, expected);
    }
    // 16-bit 5-6-5 with a 56-byte header (bit fields and an empty alpha mask), top-down.
    {
        // Rows are padded to 4 bytes: 13 x 2 = 26 becomes 28.
        const size_t stride = (size_t(w) * 2 + 3) / 4 * 4;
        // Height -h makes the file top-down, so file row y is expected row y; the four masks that
        // follow bring the header to 56 bytes.
        std::vector<uint8_t> v = BmpHead(56, w, -h, 16, 3, 0, stride * h);
        Put32(v, 0xF800);
        Put32(v, 0x07E0);
        Put32(v, 0x001F);
        Put32(v, 0);
        for (int y = 0; y < h; ++y) {  // file row y is the top row y
            for (int x = 0; x < w; ++x) {
                const uint32_t r = uint32_t(x * 2) & 31, g = uint32_t(y * 7) & 63, b = uint32_t(x + y) & 31;
                Put16(v, (r << 11) | (g << 5) | b);
                // 5- and 6-bit channels widen to 8 bits with rounding: r 16 gives (4080 + 15) / 31
                // = 132, and 31 gives 255.
                setExpected(x, y, uint8_t((r * 255 + 15) / 31), uint8_t((g * 255 + 31) / 63), uint8_t((b * 255 + 15) / 31));
            }
            for (size_t p = size_t(w) * 2; p < stride; ++p) v.push_back(0);
        }
        Save("rgb565_topdown.bmp", v);
        WriteExpected("rgb565_topdown.bmp", w, h, expected);
    }
    // 32-bit with alpha, V5 header (124 bytes) with masks.
    {
        // 40 header bytes come from BmpHead, then four masks, then zeros up to 14 + 124 bytes fill
        // the rest of the V5 header.
        std::vector<uint8_t> v = BmpHead(124, w, h, 32, 3, 0, size_t(w) * 4 * h);
        Put32(v, 0x00FF0000);
        Put32(v, 0x0000FF00);
        Put32(v, 0x000000FF);
        Put32(v, 0xFF000000);
        while (v.size() < 14 + 124) v.push_back(0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t r = Px(x, y, 0), g = Px(x, y, 1), b = Px(x, y, 2), a = uint8_t(x * 19 + y);
                // Bytes B, G, R, A in memory, which the masks describe as a 32-bit little-endian
                // ARGB value.
                v.insert(v.end(), {b, g, r, a});
                setExpected(x, h - 1 - y, r, g, b, a);
            }
        Save("argb32_v5.bmp", v);
        WriteExpected("argb32_v5.bmp", w, h, expected);
    }
    // 32-bit BI_RGB whose fourth bytes are all 0: opaque.
    {
        std::vector<uint8_t> v = BmpHead(40, w, h, 32, 0, 0, size_t(w) * 4 * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t r = Px(x, y, 2), g = Px(x, y, 0), b = Px(x, y, 1);
                v.insert(v.end(), {b, g, r, 0});
                setExpected(x, h - 1 - y, r, g, b, 255);
            }
        Save("xrgb32.bmp", v);
        WriteExpected("xrgb32.bmp", w, h, expected);
    }
    // OS/2 1.x: 12-byte header, 3-byte palette entries, 8 bits.
    {
        // Rows are padded from 13 bytes to 16.
        const size_t stride = (size_t(w) + 3) / 4 * 4;
        std::vector<uint8_t> v = BmpHead(12, w, h, 8, 0, 256, stride * h);
        // Core header palette entries are 3 bytes in B, G, R order, so entry i is blue i, green i
        // / 2, and red 255 - i.
        for (int i = 0; i < 256; ++i) v.insert(v.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)});
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int idx = (x * 20 + y * 3) % 256;
                v.push_back(uint8_t(idx));
                setExpected(x, h - 1 - y, uint8_t(255 - idx), uint8_t(idx / 2), uint8_t(idx));
            }
            for (size_t p = size_t(w); p < stride; ++p) v.push_back(0);
        }
        Save("os2_8.bmp", v);
        WriteExpected("os2_8.bmp", w, h, expected);
    }
}

void Icos()
{
    // A 16 x 16 4-bit entry with a mask and a 24 x 24 32-bit entry with alpha.
    std::vector<uint8_t> e1, e2;
    // Each entry is a DIB whose header height is double the icon's, 32 for 16 and 48 for 24,
    // covering the colour rows followed by the 1-bit mask.
    std::vector<uint8_t> exp1(16 * 16 * 4), exp2(24 * 24 * 4);
    Put32(e1, 40);
    Put32(e1, 16);
    Put32(e1, 32);
    Put16(e1, 1);
    Put16(e1, 4);
    // Six zero fields complete the 40-byte header: compression, image size, both resolutions, and
    // both colour counts.
    for (int i = 0; i < 6; ++i) Put32(e1, 0);
    for (int i = 0; i < 16; ++i) e1.insert(e1.end(), {PalB(i), PalG(i), PalR(i), 0});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; x += 2) {
            const int a = (x + y) % 16, b = (x + 1 + y) % 16;
            e1.push_back(uint8_t(a << 4 | b));
        }
    for (int y = 0; y < 16; ++y) {  // mask: a diagonal band is transparent
        // Each mask row is 16 bits padded to 4 bytes, and a set bit marks a transparent pixel,
        // here where x and y differ by less than 2.
        uint8_t bits[4] = {};
        for (int x = 0; x < 16; ++x)
            if (std::abs(x - y) < 2) bits[x / 8] |= uint8_t(0x80 >> (x % 8));
        e1.insert(e1.end(), bits, bits + 4);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int idx = (x + y) % 16;
            // DIB rows are bottom-up, so file row y is expected row 15 - y; the mask rows follow
            // the same order.
            uint8_t* p = &exp1[(size_t(15 - y) * 16 + size_t(x)) * 4];
            p[0] = PalR(idx);
            p[1] = PalG(idx);
            p[2] = PalB(idx);
            p[3] = std::abs(x - y) < 2 ? 0 : 255;
        }
    Put32(e2, 40);
    Put32(e2, 24);
    Put32(e2, 48);
    Put16(e2, 1);
    Put16(e2, 32);
    for (int i = 0; i < 6; ++i) Put32(e2, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const uint8_t r = Px(x, y, 0), g = Px(x, y, 1), b = Px(x, y, 2), a = uint8_t(x * 10 + y);
            e2.insert(e2.end(), {b, g, r, a});
            uint8_t* p = &exp2[(size_t(23 - y) * 24 + size_t(x)) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    // The 32-bit entry still carries a mask, 24 bits padded to 4 bytes per row. It is all zero, so
    // only the alpha channel decides transparency.
    for (int y = 0; y < 24; ++y) Put32(e2, 0);
    std::vector<uint8_t> v;
    // ICONDIR: reserved 0, type 1 for icons, and 2 entries.
    Put16(v, 0);
    Put16(v, 1);
    Put16(v, 2);
    // First directory entry: width, height, 16 colours and a reserved byte, then planes, bit
    // count, byte size, and offset 38, which lies past the 6-byte header and two 16-byte entries.
    v.insert(v.end(), {16, 16, 16, 0});
    Put16(v, 1);
    Put16(v, 4);
    Put32(v, uint32_t(e1.size()));
    Put32(v, 6 + 32);
    // Second entry: 24 x 24, with colour count 0 as for a 32-bit image, placed right after the
    // first entry's data.
    v.insert(v.end(), {24, 24, 0, 0});
    Put16(v, 1);
    Put16(v, 32);
    Put32(v, uint32_t(e2.size()));
    Put32(v, uint32_t(6 + 32 + e1.size()));
    v.insert(v.end(), e1.begin(), e1.end());
    v.insert(v.end(), e2.begin(), e2.end());
    Save("two_entries.ico", v);
    // The expected files become two_entries.ico.expected.png for the first entry and
    // two_entries.ico.1.expected.png for the second.
    WriteExpected("two_entries.ico", 16, 16, exp1);
    WriteExpected("two_entries.ico.1", 24, 24, exp2);
}

}  // namespace

int main()
{
    // All files are written to the current folder.
    Pngs();
    // RGB stored as progressive YCbCr, plain greyscale, and CMYK samples stored as YCCK.
    WriteJpeg("progressive.jpg", 61, 45, JCS_RGB, 3, true, JCS_YCbCr);
    WriteJpeg("grey.jpg", 61, 45, JCS_GRAYSCALE, 1, false, JCS_GRAYSCALE);
    WriteJpeg("ycck.jpg", 40, 32, JCS_CMYK, 4, false, JCS_YCCK);
    // Each TIFF covers one layout: tiled deflate, YCbCr JPEG strips, CMYK, 16-bit RGB, separate
    // planes, palette, 1-bit fax, 16-bit grey, and associated alpha.
    Tiff("tiled_deflate.tif", 37, 29, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, true);
    Tiff("ycbcr_jpeg.tif", 48, 32, 3, 8, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, false);
    Tiff("cmyk.tif", 21, 13, 4, 8, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW, false);
    Tiff("rgb16.tif", 21, 13, 3, 16, PHOTOMETRIC_RGB, COMPRESSION_NONE, false);
    Tiff("planar_rgb.tif", 21, 13, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, false, PLANARCONFIG_SEPARATE);
    Tiff("palette8.tif", 21, 13, 1, 8, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, false);
    Tiff("miniswhite_g3.tif", 67, 13, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, false);
    Tiff("grey16.tif", 21, 13, 1, 16, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false);
    Tiff("rgba_assoc.tif", 21, 13, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, false, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA);
    Gifs();
    Bmps();
    Icos();
    return 0;
}
