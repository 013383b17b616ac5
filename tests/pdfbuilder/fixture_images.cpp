// fixture_images.cpp: JPEG and TIFF fixtures written with libjpeg and libtiff.
#include "fixture_images.h"

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>

namespace {

// A small deterministic generator: fixtures differ by seed, never by run.
struct Lcg {
    // The generator's whole state. Next advances it by a linear congruential step that wraps
    // modulo 2^32 through unsigned arithmetic, so a seed fixes the entire sequence.
    uint32_t s;
    uint8_t Next()
    {
        s = s * 1664525u + 1013904223u;
        // The top byte is returned because the low bits of a power-of-two modulus generator repeat
        // with short periods.
        return uint8_t(s >> 24);
    }
};

// Smooth content with some noise, so that compressors have real work to do.
uint8_t Sample(uint32_t x, uint32_t y, uint32_t c, Lcg& rng)
{
    // Every call advances rng once, so the order of the calls fixes the content. For example, x=1,
    // y=2, c=0 gives 3+10=13 plus 0..15 of noise, and the sum wraps to a byte in the cast. The
    // c*70 term shifts each channel's ramp.
    return uint8_t((x * 3 + y * 5 + c * 70) + (rng.Next() & 15));
}

}  // namespace

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "plenwick-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
    // Throwing here means no TempDir exists without a folder.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing; a folder that can't be removed
    // is left silently.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::string> TempDir::Entries() const
{
    std::vector<std::string> names;
    // directory_iterator never yields "." or "..". Its order is unspecified and the names are not
    // sorted. It throws if the folder is gone.
    for (const auto& e : std::filesystem::directory_iterator(m_path)) names.push_back(e.path().filename().string());
    return names;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Reads the whole file; an empty file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that failed to open ignores the write and stays failed, so open errors are caught
    // by this one check too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteJpeg(const std::string& path, const JpegSpec& spec)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);  // fixtures are well formed: libjpeg's exit is fine here
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(spec.width);
    cinfo.image_height = JDIMENSION(spec.height);
    cinfo.input_components = spec.components;
    // Any component count other than 1 or 3 is taken as CMYK.
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults resets the compression parameters, so quality, progression and arithmetic
    // coding must be set after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    if (spec.progressive) jpeg_simple_progression(&cinfo);
    if (spec.arithmetic) cinfo.arith_code = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(spec.width) * spec.components);
    Lcg rng{spec.seed};
    // next_scanline advances with each row written, and rows are drawn top to bottom, so the same
    // spec always gives the same pixels.
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t y = cinfo.next_scanline;
        for (int x = 0; x < spec.width; ++x)
            for (int c = 0; c < spec.components; ++c)
                row[size_t(x) * spec.components + c] = Sample(uint32_t(x), y, uint32_t(c), rng);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

TiffContent WriteTiff(const std::string& path, const TiffSpec& spec)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot write " + path);
    TiffContent first;
    const uint32_t w = spec.width;
    const uint32_t h = spec.height;
    const uint16_t spp = spec.samplesPerPixel;
    const uint16_t bps = spec.bitsPerSample;
    // Row size in whole bytes, with rows padded to a byte. Width 40 at 1 bit gives (40+7)/8 = 5; 3
    // samples at 16 bits give 40*48/8 = 240.
    const size_t rowBytes = (size_t(w) * spp * bps + 7) / 8;
    for (int page = 0; page < spec.pages; ++page) {
        // Page 0 uses spec.seed itself, and each later page is seeded apart by 7919 per page.
        Lcg rng{spec.seed + unsigned(page) * 7919u};
        // The fields are set for every page, because each TIFFWriteDirectory starts a new
        // directory.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, spec.planar);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, spec.orientation);
        if (spec.extraSamples > 0) {
            std::vector<uint16_t> kinds(spec.extraSamples, EXTRASAMPLE_UNASSALPHA);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, spec.extraSamples, kinds.data());
        }
        if (spec.compression == COMPRESSION_JPEG) {
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
            // With the RGB colour mode, libtiff takes RGB samples and does the YCbCr conversion
            // itself.
            if (spec.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        if (spec.pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(spec.pages));
        }
        TiffContent content;
        if (spec.photometric == PHOTOMETRIC_PALETTE) {
            // One entry per possible value in each of R, G and B. At 4 bits that is 16 each, 48 in
            // all. A byte times 257 spans 0..65535. The palette draws use up rng before the
            // samples do.
            const size_t n = size_t(1) << bps;
            content.palette.resize(3 * n);
            for (size_t i = 0; i < 3 * n; ++i) content.palette[i] = uint16_t(rng.Next() * 257u);
            TIFFSetField(tif, TIFFTAG_COLORMAP, content.palette.data(), content.palette.data() + n,
                         content.palette.data() + 2 * n);
        }
        // Contiguous samples of the whole image.
        content.samples.assign(rowBytes * h, 0);
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* row = content.samples.data() + y * rowBytes;
            if (bps < 8) {
                // Bilevel pictures need runs (like text) to give G4 something to code.
                for (uint32_t x = 0; x < w; ++x) {
                    // At 1 bit, diagonal runs are set where (x/5 + y/3 + page) % 4 == 0. Other
                    // sub-byte depths keep the top bps bits of a sample.
                    const uint32_t v = bps == 1 ? (((x / 5 + y / 3 + page) % 4 == 0) ? 1u : 0u)
                                                : uint32_t(Sample(x, y, 0, rng)) >> (8 - bps);
                    const size_t bit = size_t(x) * bps;
                    // Packs the leftmost sample into the high bits. For bps=4 and x=3, bit 12
                    // lands in byte 1 with shift 0, so it fills the low nibble.
                    row[bit / 8] |= uint8_t(v << (8 - bps - bit % 8));
                }
            } else if (bps == 8) {
                // Interleaved samples: i/spp is the pixel and i%spp the channel.
                for (size_t i = 0; i < size_t(w) * spp; ++i) row[i] = Sample(uint32_t(i / spp), y, uint32_t(i % spp), rng);
            } else {
                uint16_t* r16 = reinterpret_cast<uint16_t*>(row);
                for (size_t i = 0; i < size_t(w) * spp; ++i)
                    r16[i] = uint16_t(Sample(uint32_t(i / spp), y, uint32_t(i % spp), rng) * 257u + (rng.Next() & 0x7F));
            }
        }
        if (spec.tileSize > 0) {
            if (bps < 8) throw std::runtime_error("tiled fixtures need whole bytes per pixel");
            const uint32_t t = spec.tileSize;
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, t);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, t);
            // The copies below move whole pixels, hence the rule of whole bytes per pixel.
            const size_t bytesPerPixel = size_t(spp) * bps / 8;
            std::vector<uint8_t> tile(size_t(t) * t * bytesPerPixel);
            for (uint32_t ty = 0; ty < h; ty += t) {
                for (uint32_t tx = 0; tx < w; tx += t) {
                    // Edge tiles are zero-padded. With width 40 and tiles of 16, the tile at x 32
                    // holds 8 real columns.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t y = ty; y < std::min(h, ty + t); ++y)
                        for (uint32_t x = tx; x < std::min(w, tx + t); ++x)
                            std::memcpy(&tile[((y - ty) * t + (x - tx)) * bytesPerPixel],
                                        &content.samples[y * rowBytes + x * bytesPerPixel], bytesPerPixel);
                    TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
                }
            }
        } else {
            // A rowsPerStrip of 0 puts the whole image into one strip.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip ? spec.rowsPerStrip : h);
            if (spec.planar == PLANARCONFIG_SEPARATE && spp > 1) {
                const size_t bytesPerSample = bps / 8;
                std::vector<uint8_t> plane(size_t(w) * bytesPerSample);
                // Each sample is pulled out of the interleaved buffer into a row of its own plane.
                // Planes are written one after another, each from the top row down.
                for (uint16_t s = 0; s < spp; ++s) {
                    for (uint32_t y = 0; y < h; ++y) {
                        for (uint32_t x = 0; x < w; ++x)
                            std::memcpy(&plane[x * bytesPerSample],
                                        &content.samples[y * rowBytes + (size_t(x) * spp + s) * bytesPerSample],
                                        bytesPerSample);
                        TIFFWriteScanline(tif, plane.data(), y, s);
                    }
                }
            } else {
                for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(tif, content.samples.data() + y * rowBytes, y, 0);
            }
        }
        TIFFWriteDirectory(tif);
        // Only the first page's samples are returned.
        if (page == 0) first = std::move(content);
    }
    TIFFClose(tif);
    return first;
}

std::vector<uint8_t> ExpectedPdfRows(const TiffSpec& spec, const TiffContent& content)
{
    const uint16_t spp = spec.samplesPerPixel;
    // Keeps the colour channels the photometric names; grey, palette and anything else keep 1.
    // Sub-byte data, and 8-bit data without extra samples, come back unchanged. RGB with spp=4 at
    // 8 bits keeps 3 and drops the alpha.
    const size_t keep = spec.photometric == PHOTOMETRIC_RGB ? 3 : spec.photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
    if (spec.bitsPerSample < 8 || (spec.bitsPerSample == 8 && keep == spp)) return content.samples;
    std::vector<uint8_t> out;
    const size_t count = size_t(spec.width) * spec.height;
    out.reserve(count * keep);
    for (size_t p = 0; p < count; ++p) {
        for (size_t c = 0; c < keep; ++c) {
            if (spec.bitsPerSample == 8) {
                out.push_back(content.samples[p * spp + c]);
            } else {
                uint16_t v;
                std::memcpy(&v, &content.samples[(p * spp + c) * 2], 2);
                // The high byte of the native-order 16-bit value.
                out.push_back(uint8_t(v >> 8));
            }
        }
    }
    return out;
}

void WriteTiffWithCutStrip(const std::string& path, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> b;
    // Little-endian, to match the "II" header.
    const auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    const uint32_t half = height / 2;
    // One byte per pixel. Width 10 and height 7 give half = 3, strip0 = 30 and strip1 = 40.
    const uint32_t strip0 = width * half;
    const uint32_t strip1 = width * (height - half);
    const uint16_t entries = 9;
    // The 8-byte header, the 2-byte entry count, 9 entries of 12 bytes and the 4-byte next offset
    // make 122. The two strip offsets and the two byte counts follow in 16 bytes, so the pixel
    // data starts at 138.
    const uint32_t arrays = 8 + 2 + entries * 12 + 4;
    const uint32_t data = arrays + 16;
    for (uint8_t c : {uint8_t('I'), uint8_t('I'), uint8_t(42), uint8_t(0)}) b.push_back(c);
    u32(8);
    u16(entries);
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        u16(tag); u16(type); u32(count);
        // A single SHORT sits left-justified in the 4-byte value field. Every other value fills
        // the field or points to an array.
        if (type == 3 && count == 1) { u16(value); u16(0); } else { u32(value); }
    };
    // Entries in ascending tag order: width, length, 8 bits, no compression, min-is-black, the
    // strip offsets array, 1 sample, half the rows per strip, then the byte counts array.
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(273, 4, 2, arrays);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, half);
    entry(279, 4, 2, arrays + 8);
    // A next-directory offset of 0 ends the chain.
    u32(0);
    u32(data);
    u32(data + strip0);
    u32(strip0);
    u32(strip1);
    // All of strip 0 but only a third of strip 1. Width 10 and height 7 write 30+13 = 43 data
    // bytes where 70 are declared.
    for (uint32_t i = 0; i < strip0 + strip1 / 3; ++i) b.push_back(uint8_t(i * 7));
    WriteFileBytes(path, b);
}

void WriteTiffWithDamagedData(const std::string& path, const TiffSpec& spec, bool lastFourBytesOnly)
{
    WriteTiff(path, spec);
    uint64_t offset = 0, count = 0;
    {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif) throw std::runtime_error("cannot read " + path);
        int err = 0;
        // These calls cover strips and tiles alike. A count under 8 is refused so that both ranges
        // below are nonempty.
        offset = TIFFGetStrileOffsetWithErr(tif, 0, &err);
        count = TIFFGetStrileByteCountWithErr(tif, 0, &err);
        TIFFClose(tif);
        if (err || count < 8) throw std::runtime_error("no data to damage in " + path);
    }
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // From a quarter into the first strip or tile to three quarters: the coding breaks there.
    const uint64_t from = lastFourBytesOnly ? offset + count - 4 : offset + count / 4;
    const uint64_t to = lastFourBytesOnly ? offset + count : offset + count * 3 / 4;
    // The mask varies with the position, so the damage is no constant pattern.
    for (uint64_t i = from; i < to; ++i) bytes[size_t(i)] = uint8_t(bytes[size_t(i)] ^ 0xA5 ^ (i * 13));
    WriteFileBytes(path, bytes);
}
