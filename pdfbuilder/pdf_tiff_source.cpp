// pdf_tiff_source.cpp: the first image of a TIFF file as PDF image data (see the header).
#include "pdfbuilder/pdf_tiff_source.h"

#include "kit/zlib_block.h"
#include "kit/codecs/tiff_expansion.h"
#include "pdfbuilder/pdf_file_util.h"
#include "pdfbuilder/pdf_lib.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Decoded images above this many pixels are refused before anything is allocated.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
// The largest single allocation libtiff may make for one strip or tile.
constexpr tmsize_t kMaxLibtiffAlloc = tmsize_t(1) << 30;
// The RGBA route decodes whole strips; its buffer is held below this size.
constexpr uint64_t kMaxRgbaChunkBytes = uint64_t(256) << 20;
// Converted pages up to this size are deflated whole (see FlateSink).
constexpr uint64_t kWholePageFlateBytes = uint64_t(64) << 20;

// libtiff calls these with the per-handle user data; they only record the text, and every
// decoding call is followed by a look at it (note 2 of the header's list of checks).
struct TiffErrorLog {
    std::string text;
    void Record(const char* module, const char* message)
    {
        if (!text.empty()) return;
        if (module && *module) text = std::string(module) + ": ";
        text += message;
    }
};

extern "C" int RecordTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    static_cast<TiffErrorLog*>(user)->Record(module, buf);
    return 1;  // handled: libtiff's global handler does not print it
}

// Most warnings are harmless (unknown tags, odd but readable values). A few are how a decoder
// says that the data it was given is damaged or ended early, after it filled the rest: libjpeg
// inside a JPEG strip, and the fax decoders. Those count as errors.
bool WarningMeansDamage(const char* module, const char* message)
{
    const std::string_view m = module ? module : "";
    if (m == "JPEGLib")
        return std::strstr(message, "Premature end of JPEG file") || std::strstr(message, "Corrupt JPEG data");
    if (m.starts_with("Fax3") || m.starts_with("Fax4"))
        return std::strstr(message, "Premature EOF") || std::strstr(message, "at line");
    return false;
}

extern "C" int RecordTiffWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    if (WarningMeansDamage(module, buf)) static_cast<TiffErrorLog*>(user)->Record(module, buf);
    return 1;
}

[[noreturn]] void FailImage(const std::string& path, const std::string& why)
{
    throw PdfLibException(kPdfErrImage, "TIFF file '" + path + "': " + why);
}

// An open TIFF file with its error log.
class TiffFile {
public:
    // mapped: let libtiff map the file. Reading is the safer default (a file cut short
    // while mapped would end the program), but libtiff 4.5's RGBA reader fails on
    // uncompressed tiles unless the file is mapped.
    explicit TiffFile(const std::string& path, bool mapped = false) : m_path(path)
    {
        // A missing or unreadable file is an I/O error, not a bad picture. libtiff reads the
        // file that was checked, never the name again, which may by then be a FIFO.
        UniqueFile file = OpenForReading(path);
        const int fd = ::fcntl(fileno(file.get()), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw PdfLibException(kPdfErrIO, "cannot open '" + path + "': " + std::strerror(errno));
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(opts, RecordTiffError, &m_log);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, RecordTiffWarning, &m_log);
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxLibtiffAlloc);
        m_tif = TIFFFdOpenExt(fd, path.c_str(), mapped ? "r" : "rm", opts);
        TIFFOpenOptionsFree(opts);
        if (!m_tif) {
            ::close(fd);  // closed by TIFFClose only once libtiff has taken it
            FailImage(path, m_log.text.empty() ? "not a readable TIFF file" : m_log.text);
        }
    }
    ~TiffFile() { TIFFClose(m_tif); }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() const { return m_tif; }
    [[noreturn]] void Fail(const std::string& fallback) const
    {
        FailImage(m_path, m_log.text.empty() ? fallback : m_log.text);
    }
    // Check 2: after every call that decodes pixels.
    void FailOnError(const std::string& where) const
    {
        if (!m_log.text.empty()) FailImage(m_path, m_log.text + " (" + where + ")");
    }

private:
    std::string m_path;
    TiffErrorLog m_log;
    TIFF* m_tif = nullptr;
};

bool IsGrey(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
}

// The palette as R, G, B bytes. Many writers store 8-bit values in the 16-bit colour map;
// when no entry exceeds 255 the values are taken as they are, otherwise their high bytes.
std::string ReadPalette(const TiffFile& file, int bitsPerSample)
{
    uint16_t* r = nullptr;
    uint16_t* g = nullptr;
    uint16_t* b = nullptr;
    if (!TIFFGetField(file.get(), TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
        file.Fail("palette image without a colour map");
    const size_t n = size_t(1) << bitsPerSample;
    bool eightBit = true;
    for (size_t i = 0; i < n; ++i)
        if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBit = false;
    const int shift = eightBit ? 0 : 8;
    std::string pal(3 * n, '\0');
    for (size_t i = 0; i < n; ++i) {
        pal[3 * i] = char(r[i] >> shift);
        pal[3 * i + 1] = char(g[i] >> shift);
        pal[3 * i + 2] = char(b[i] >> shift);
    }
    return pal;
}

// Check 3: every strip or tile lies inside the file and has bytes, and together they can give
// the picture under the compression's limit. Nothing is allocated for the picture before this.
void CheckImageData(const TiffFile& file, const std::string& path, uint32_t w, uint32_t h, uint16_t compression)
{
    TIFF* tif = file.get();
    struct stat st {};
    if (::fstat(TIFFFileno(tif), &st) != 0) FailImage(path, "cannot read the file's size");
    const uint64_t fileBytes = uint64_t(st.st_size);
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (count == 0) FailImage(path, "no image data");
    uint64_t present = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int err = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err || bytes == 0 || offset >= fileBytes || bytes > fileBytes - offset)
            FailImage(path, std::string("the image data is cut short (") + (tiled ? "tile " : "strip ") +
                                std::to_string(i) + " is missing or lies beyond the end of the file)");
        present += bytes;
    }
    uint64_t interchange = 0;  // old-style JPEG may keep its tables and first data apart
    if (compression == COMPRESSION_OJPEG && TIFFGetField(tif, TIFFTAG_JPEGIFBYTECOUNT, &interchange))
        present += std::min(interchange, fileBytes);
    const bool perRow = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
                        compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4 ||
                        compression == COMPRESSION_NEXT;
    const kitcodec::TiffExpansion most = kitcodec::MostTiffExpansion(compression, perRow ? uint64_t(TIFFScanlineSize64(tif)) : 0);
    if (most.most == 0) return;
    // What the strips or tiles decode to: tiles are whole, the last strip of each plane holds
    // only the rows left (ImageMagick's blank A4 page in PackBits is within 4% of its limit).
    uint64_t picture = uint64_t(w) * h;
    if (!most.pixels && tiled) {
        if (__builtin_mul_overflow(uint64_t(count), uint64_t(TIFFTileSize64(tif)), &picture))
            FailImage(path, "image too large");
    } else if (!most.pixels) {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        const uint64_t rps = std::clamp<uint64_t>(rowsPerStrip, 1, h);
        const uint64_t perPlane = (h + rps - 1) / rps;
        picture = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t first = (i % perPlane) * rps;
            const uint64_t rows = first < h ? std::min<uint64_t>(rps, h - first) : 0;
            picture += uint64_t(TIFFVStripSize64(tif, uint32_t(rows)));
        }
    }
    uint64_t possible = 0;
    if (__builtin_mul_overflow(present, most.most, &possible)) return;
    if (picture > possible) FailImage(path, "the image data is cut short (too few bytes for the picture)");
}

TiffPlan PlanFor(const TiffFile& file, const std::string& path)
{
    TIFF* tif = file.get();
    TiffPlan plan;
    uint32_t w = 0;
    uint32_t h = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
        file.Fail("no image size");
    if (w == 0 || h == 0) FailImage(path, "empty image");
    if (uint64_t(w) * h > kMaxPixels) FailImage(path, "image too large");
    plan.width = w;
    plan.height = h;

    uint16_t bps = 1, spp = 1, compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG;
    uint16_t fillOrder = FILLORDER_MSB2LSB, orientation = ORIENTATION_TOPLEFT, photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) file.Fail("no photometric interpretation");
    if (!TIFFIsCODECConfigured(compression)) FailImage(path, "unsupported compression");
    file.FailOnError("reading the directory");
    CheckImageData(file, path, w, h, compression);
    plan.photometric = photometric;
    plan.bitsPerSample = bps;
    plan.samplesPerPixel = spp;
    plan.compression = compression;
    plan.planarConfig = planar;
    plan.orientation = orientation;
    const bool tiled = TIFFIsTiled(tif) != 0;
    plan.tiled = tiled;
    // Upright as stored: libtiff's RGBA reader flips nothing for these either.
    const bool upright = orientation == ORIENTATION_TOPLEFT || orientation == ORIENTATION_LEFTTOP;

    // Route 1: one-strip G4 passed through.
    if (upright && compression == COMPRESSION_CCITTFAX4 && bps == 1 && spp == 1 && !tiled &&
        TIFFNumberOfStrips(tif) == 1 && fillOrder == FILLORDER_MSB2LSB && IsGrey(photometric)) {
        uint64_t* counts = nullptr;
        uint64_t* offsets = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts || counts[0] == 0 ||
            !TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) || !offsets)
            file.Fail("G4 image without data");
        // The count comes from the file: it must lie inside the file before it sizes a buffer.
        struct stat st {};
        if (::fstat(TIFFFileno(tif), &st) != 0 || offsets[0] > uint64_t(st.st_size) ||
            counts[0] > uint64_t(st.st_size) - offsets[0])
            FailImage(path, "the G4 data is cut short");
        uint32_t t6 = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP4OPTIONS, &t6);
        plan.route = TiffRoute::G4Raw;
        plan.colorSpace = PdfColorSpace::Gray;
        plan.bitsPerComponent = 1;
        plan.components = 1;
        plan.blackIs1 = photometric == PHOTOMETRIC_MINISBLACK;
        plan.g4Uncompressed = (t6 & GROUP4OPT_UNCOMPRESSED) != 0;
        plan.rawStripSize = counts[0];
        return plan;
    }

    // Route 2: scanlines as they are.
    const bool subByte = bps == 1 || bps == 2 || bps == 4;
    const bool wide = bps == 8 || bps == 16;
    const bool contig = planar == PLANARCONFIG_CONTIG || spp == 1;
    const bool scanlineOk = upright && !tiled && compression != COMPRESSION_OJPEG && contig;
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    if (scanlineOk) {
        if (IsGrey(photometric) && ((subByte && spp == 1) || wide)) {
            plan.route = TiffRoute::Rows;
            plan.colorSpace = PdfColorSpace::Gray;
            plan.components = 1;
            plan.bitsPerComponent = bps == 16 ? 8 : bps;
            plan.invertGray = photometric == PHOTOMETRIC_MINISWHITE;
            return plan;
        }
        if (photometric == PHOTOMETRIC_PALETTE && spp == 1 && (subByte || bps == 8)) {
            plan.route = TiffRoute::Rows;
            plan.colorSpace = PdfColorSpace::Indexed;
            plan.components = 1;
            plan.bitsPerComponent = bps;
            plan.palette = ReadPalette(file, bps);
            return plan;
        }
        if (photometric == PHOTOMETRIC_RGB && spp >= 3 && wide) {
            plan.route = TiffRoute::Rows;
            plan.colorSpace = PdfColorSpace::Rgb;
            plan.components = 3;
            plan.bitsPerComponent = 8;
            return plan;
        }
        if (photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && spp >= 4 && wide) {
            plan.route = TiffRoute::Rows;
            plan.colorSpace = PdfColorSpace::Cmyk;
            plan.components = 4;
            plan.bitsPerComponent = 8;
            return plan;
        }
    }

    // Route 3: through libtiff's RGBA reader.
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tif, why)) FailImage(path, why[0] ? why : "unsupported image");
    plan.route = TiffRoute::Rgba;
    plan.colorSpace = PdfColorSpace::Rgb;
    plan.components = 3;
    plan.bitsPerComponent = 8;
    uint32_t chunk = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &chunk);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &chunk);
    }
    // Whole strips (or rows of tiles) per call, so that each is decoded once; a single
    // huge strip is cut to keep the buffer bounded, at the price of decoding it again.
    const uint64_t maxRows = std::max<uint64_t>(1, kMaxRgbaChunkBytes / (uint64_t(w) * 4));
    plan.rowsPerChunk = uint32_t(std::clamp<uint64_t>(chunk == 0 ? h : chunk, 1, std::min<uint64_t>(h, maxRows)));
    plan.flipRows = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT ||
                    orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;
    return plan;
}

// The converted rows of a page, deflated into the image stream at zlib's default level. A page of
// at most kWholePageFlateBytes (an A4 colour page at 300 dpi is 26 MB) is gathered and deflated
// in one call with libdeflate, two to three times faster than zlib and no larger; a larger one
// streams through zlib row by row, so that memory stays bounded whatever the page.
class FlateSink {
public:
    FlateSink(const char* name, Pipeline* out, uint64_t pageBytes) : out_(out)
    {
        if (pageBytes <= kWholePageFlateBytes) {
            try {
                page_.reserve(size_t(pageBytes));
                return;
            } catch (const std::bad_alloc&) {
                // Streamed instead.
            }
        }
        stream_ = std::make_unique<Pl_Flate>(name, out, Pl_Flate::a_deflate);
    }
    void write(const uint8_t* data, size_t size)
    {
        if (stream_) stream_->write(data, size);
        else page_.insert(page_.end(), data, data + size);
    }
    void finish()
    {
        if (!stream_) {
            std::vector<uint8_t> packed;
            if (kitz::ZlibCompress(page_.data(), page_.size(), kZlibDefaultLevel, packed)) {
                std::vector<uint8_t>().swap(page_);
                out_->write(packed.data(), packed.size());
                out_->finish();
                return;
            }
            // Short of memory for the whole stream: zlib takes the gathered rows instead.
            stream_ = std::make_unique<Pl_Flate>("tiff page", out_, Pl_Flate::a_deflate);
            stream_->write(page_.data(), page_.size());
        }
        stream_->finish();
    }

private:
    static constexpr int kZlibDefaultLevel = 6;  // what Pl_Flate asks of zlib by default
    Pipeline* out_;
    std::vector<uint8_t> page_;
    std::unique_ptr<Pl_Flate> stream_;
};

// Rows of the Rows route, converted to the written layout.
void WriteRows(const TiffFile& file, const TiffPlan& plan, Pipeline* out)
{
    TIFF* tif = file.get();
    const tmsize_t scanSize = TIFFScanlineSize(tif);
    if (scanSize <= 0) file.Fail("bad scanline size");
    const uint64_t outBytes = (uint64_t(plan.width) * plan.components * plan.bitsPerComponent + 7) / 8;
    const uint64_t inBytes = (uint64_t(plan.width) * plan.samplesPerPixel * plan.bitsPerSample + 7) / 8;
    if (uint64_t(scanSize) < inBytes) file.Fail("bad scanline size");
    std::vector<uint8_t> in(static_cast<size_t>(scanSize));
    std::vector<uint8_t> row(static_cast<size_t>(outBytes));
    const bool asIs = plan.samplesPerPixel == plan.components && plan.bitsPerSample <= 8;
    const size_t spp = plan.samplesPerPixel;
    const size_t keep = size_t(plan.components);
    FlateSink flate("tiff rows", out, outBytes * plan.height);
    for (uint32_t y = 0; y < plan.height; ++y) {
        if (TIFFReadScanline(tif, in.data(), y, 0) < 0) file.Fail("cannot decode row " + std::to_string(y));
        file.FailOnError("row " + std::to_string(y));
        if (asIs) {
            flate.write(in.data(), size_t(outBytes));
            continue;
        }
        uint8_t* dst = row.data();
        if (plan.bitsPerSample == 8) {
            for (size_t x = 0; x < plan.width; ++x)
                for (size_t c = 0; c < keep; ++c) *dst++ = in[x * spp + c];
        } else {
            // 16-bit samples in the machine's byte order after decoding; the high byte stays.
            const uint16_t* src = reinterpret_cast<const uint16_t*>(in.data());
            for (size_t x = 0; x < plan.width; ++x)
                for (size_t c = 0; c < keep; ++c) *dst++ = uint8_t(src[x * spp + c] >> 8);
        }
        flate.write(row.data(), row.size());
    }
    flate.finish();
}

// Frees the RGBA reader's state on every way out.
struct RgbaReader {
    TIFFRGBAImage img{};
    bool begun = false;
    ~RgbaReader()
    {
        if (begun) TIFFRGBAImageEnd(&img);
    }
};

void WriteRgba(const TiffFile& file, const std::string& path, const TiffPlan& plan, Pipeline* out)
{
    RgbaReader reader;
    char why[1024] = {};
    // Stop at the first strip or tile that does not decode (check 2) instead of leaving it black.
    if (!TIFFRGBAImageBegin(&reader.img, file.get(), 1, why)) FailImage(path, why);
    reader.begun = true;
    // Top row first, flipped as the orientation asks.
    reader.img.req_orientation = ORIENTATION_TOPLEFT;
    const uint32_t w = plan.width;
    std::vector<uint32_t> raster(size_t(w) * plan.rowsPerChunk);
    std::vector<uint8_t> rgb(size_t(w) * 3);
    FlateSink flate("tiff rgba", out, uint64_t(w) * 3 * plan.height);
    for (uint32_t y = 0; y < plan.height; y += plan.rowsPerChunk) {
        const uint32_t n = std::min(plan.rowsPerChunk, plan.height - y);
        // row_offset counts stored rows: for a file that stores its bottom row first, the
        // top rows of the page are the last ones stored (libtiff flips them inside the chunk).
        reader.img.row_offset = int(plan.flipRows ? plan.height - y - n : y);
        reader.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&reader.img, raster.data(), w, n))
            file.Fail("cannot decode rows from " + std::to_string(y));
        file.FailOnError("rows from " + std::to_string(y));
        for (uint32_t r = 0; r < n; ++r) {
            const uint32_t* px = raster.data() + size_t(r) * w;
            for (uint32_t x = 0; x < w; ++x) {
                rgb[3 * x] = uint8_t(TIFFGetR(px[x]));
                rgb[3 * x + 1] = uint8_t(TIFFGetG(px[x]));
                rgb[3 * x + 2] = uint8_t(TIFFGetB(px[x]));
            }
            flate.write(rgb.data(), rgb.size());
        }
    }
    flate.finish();
}

// Check 4: libtiff inflates a Deflate strip or tile only until the picture's bytes are there, so
// garbled data that still inflates to enough bytes passes unseen, and the checksum at the end of
// the stream is never looked at. Each strip or tile is inflated here to its end first, through a
// small window, and must end where its stream says, with the right checksum.
void CheckDeflateStreams(const TiffFile& file, const std::string& path)
{
    TIFF* tif = file.get();
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::vector<uint8_t> raw;
    std::vector<uint8_t> window(size_t(1) << 16);
    for (uint32_t i = 0; i < count; ++i) {
        int err = 0;
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err) file.Fail("no image data");
        raw.resize(size_t(bytes));  // within the file (check 3)
        const tmsize_t got = tiled ? TIFFReadRawTile(tif, i, raw.data(), tmsize_t(raw.size()))
                                   : TIFFReadRawStrip(tif, i, raw.data(), tmsize_t(raw.size()));
        if (got != tmsize_t(raw.size())) file.Fail("the image data is cut short");
        z_stream z{};
        if (inflateInit(&z) != Z_OK) throw PdfLibException(kPdfErrMemory, "out of memory");
        z.next_in = raw.data();
        uint64_t left = raw.size();
        int state = Z_OK;
        while (state == Z_OK) {
            if (z.avail_in == 0 && left > 0) {
                z.avail_in = uInt(std::min<uint64_t>(left, 1u << 30));
                left -= z.avail_in;
            }
            z.next_out = window.data();
            z.avail_out = uInt(window.size());
            state = inflate(&z, Z_NO_FLUSH);
            if (state == Z_BUF_ERROR && (z.avail_in > 0 || left > 0)) state = Z_OK;  // no progress yet
        }
        inflateEnd(&z);
        if (state != Z_STREAM_END)
            FailImage(path, std::string("the Deflate data of ") + (tiled ? "tile " : "strip ") + std::to_string(i) +
                                " is damaged");
    }
}

}  // namespace

TiffPlan InspectTiffFile(const std::string& path)
{
    TiffFile file(path);
    return PlanFor(file, path);
}

void WriteTiffImageData(const std::string& path, const TiffPlan& plan, Pipeline* out)
{
    TiffFile file(path, plan.route == TiffRoute::Rgba && plan.tiled);
    if (!(PlanFor(file, path) == plan))
        throw PdfLibException(kPdfErrIO, "file '" + path + "' changed while the document was written");
    if (plan.compression == COMPRESSION_ADOBE_DEFLATE || plan.compression == COMPRESSION_DEFLATE)
        CheckDeflateStreams(file, path);
    switch (plan.route) {
    case TiffRoute::G4Raw: {
        std::vector<uint8_t> strip(size_t(plan.rawStripSize));
        const tmsize_t got = TIFFReadRawStrip(file.get(), 0, strip.data(), tmsize_t(strip.size()));
        if (got != tmsize_t(strip.size())) file.Fail("the G4 data is cut short");
        {
            // Check 2: the bytes go into the document as they are, so they are decoded once here
            // (one bit per pixel): damaged data fails now rather than in the reader's viewer.
            const tmsize_t decodedSize = TIFFStripSize(file.get());
            if (decodedSize <= 0) file.Fail("bad strip size");
            std::vector<uint8_t> decoded(static_cast<size_t>(decodedSize));
            if (TIFFReadEncodedStrip(file.get(), 0, decoded.data(), decodedSize) != decodedSize)
                file.Fail("cannot decode the G4 data");
            file.FailOnError("the G4 data");
        }
        out->write(strip.data(), strip.size());
        out->finish();
        break;
    }
    case TiffRoute::Rows:
        WriteRows(file, plan, out);
        break;
    case TiffRoute::Rgba:
        WriteRgba(file, path, plan, out);
        break;
    }
}
