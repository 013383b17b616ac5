// codec_jpg.cpp: JPEG files over libjpeg-turbo.
//
//   JpgProbe    SOI followed by a marker
//   JpgDecode   grey (8-bit grey ramp), YCbCr/RGB (24 bits), CMYK and YCCK (converted to
//               24 bits); scaled decode by the image's JPEG scale (2, 4, 8); resolution from
//               JFIF; the EXIF summary of the image (RasterImageJPG::ReadExifRecord)
//   JpgEncode   grey palettes as one-component files, everything else as YCbCr; quality as a
//               float; the JPEG option word; JFIF resolution
//
// Notes:
//  1. Quality q (the image's SaveQuality, clamped to 1..100) scales the standard tables as
//     libjpeg does: scale = 5000 / q below 50, else 200 - 2q, entry = floor((basic * scale +
//     50) / 100) clamped to 1..255. For whole q the scale is computed in integers exactly like
//     jpeg_set_quality (5000 / 30 = 166), so whole qualities give libjpeg's own tables; a
//     fractional q (87.5) uses the real-valued scale and lies between its neighbours.
//  2. Option word: 0x08 optimized Huffman tables, 0x10 progressive, 0x1000 4:2:2 (luma 2 x 1),
//     0x2000 4:4:4 (no subsampling, wins over 0x1000), neither: 4:2:0 (luma 2 x 2).
//  3. CMYK: with an Adobe marker the samples are stored inverted (R = C * K / 255), without
//     one they are plain ink amounts (R = (255 - C) * (255 - K) / 255); rounded to nearest.
//  4. A truncated file decodes what it holds (libjpeg ends the data with a fake EOI and fills
//     the rest grey). Headers that stop before the first scan fail.
//  5. Hostile files: at most 2^28 pixels, 1 GiB of libjpeg working memory and 500 scans. Every
//     scan walks all blocks of its components however few bytes it holds (an end-of-band run
//     covers 32767 blocks in two bytes), so all scans together walk at most the picture's blocks
//     once, 4 Mi more and 128 more per byte of the file (a Huffman-coded first scan spends a bit
//     per block, so a file with a dozen full scans stays well within); beyond that the decode
//     fails with "JPEG: too many scans for the size of the file". A file of several scans is
//     first walked marker by marker to count them, before libjpeg allocates the coefficients.
//  6. libjpeg's error exit jumps back to the setjmp of the calling function; those functions
//     hold no object with a destructor that is created after their setjmp.
//  7. Bounds (codec_common.h B1-B7). A truncated file keeps its size only under B3: once the
//     data has ended, the decode fails with "JPEG: file is truncated" when the bitmap needs more
//     than kTruncatedExpansion bytes per byte of the file. The data has ended where the source
//     runs dry, where a marker comes that the scan did not expect (the Huffman decoder warns
//     when its bits stop at one; at the end of a restart interval any marker but the expected
//     RSTn goes to the resync), and where the arithmetic decoder meets a code it cannot use and
//     leaves the rest of the interval empty. Huffman-coded data is weighed against the bytes read
//     when it ends; when the file is that small against its declared size from the start, the
//     rows are first held one by one and the bitmap is made at the end, so that a cut file costs
//     only the rows its data gave. libjpeg's working memory (the coefficients of progressive and
//     multi-scan files) is capped at 2 KiB per byte of the file besides note 5: a Huffman-coded
//     scan spends at least a bit per 8 x 8 block, whose coefficients take 128 bytes.
//  8. Arithmetic coding has no floor of bytes per pixel: a blank A4 page is about 200 bytes,
//     and the encoder leaves out the zero bytes that end a scan or an interval, so its decoder
//     meets the next marker (RSTn, the next scan, EOI) early and goes on with zeros, as the
//     coding prescribes. Such a marker is data. Under B7 a complete arithmetic-coded file
//     decodes whatever its ratio while its bitmap block (header, grey ramp and rows, at full
//     size also when a scaled decode is asked for) is at most kUnflooredFreeBytes; above that it
//     needs the truncation bound against the whole file, else it fails with "JPEG: file is
//     truncated" before any row is decoded. Its bitmap is made before the rows, as a complete
//     file is the rule here. Its data that ends (note 7) is weighed against the whole file; when
//     that cannot hold the bitmap, the decode stops as soon as the data ends, before libjpeg
//     reads the rest of a progressive file's scans into its coefficients. Its scans cost no
//     bytes per block either: all scans together may walk the picture's blocks kArithmeticWalks
//     times (libjpeg's progression walks each block at most 6 times) besides note 5, and
//     libjpeg's working memory may hold the coefficients of the whole picture besides note 7's
//     2 KiB per byte.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/raster_image_jpg.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace kitcodec {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr int kMaxScans = 500;
constexpr long kMaxWorkingMemory = 1L << 30;
constexpr long kWorkingMemoryPerByte = 2048;  // note 7
constexpr long kWorkingMemoryBase = 16L << 20;
constexpr uint64_t kBlocksPerByte = 128;  // note 5
constexpr uint64_t kBlocksBase = uint64_t(1) << 22;
constexpr uint64_t kArithmeticWalks = 16;   // note 8
constexpr uint64_t kCoefficientBytes = 128;  // one 8 x 8 block of coefficients

// Note 7: a row held until the bitmap is made (null when memory is short).
uint8_t* HoldRow(std::vector<std::vector<uint8_t>>& held, size_t bytes) noexcept
{
    try {
        held.emplace_back(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return held.back().data();
}

struct JpgError {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpgErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpgError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void JpgOutputMessage(j_common_ptr) {}

// Note 7: the Huffman decoder's bits stopped at a marker before the rows had what they needed,
// or the arithmetic decoder gave up the rest of an interval: libjpeg fills the rest as if the
// file were cut, so the data counts as ended.
void JpgEmitMessage(j_common_ptr cinfo, int level);

// ---- stream source and destination ------------------------------------------------------

struct JpgSource {
    jpeg_source_mgr pub;
    RasterStream* stream;
    uint64_t consumed = 0;  // bytes read from the stream
    bool ended = false;     // the data ended before libjpeg had what it needed (note 7)
    JOCTET buffer[kBufferSize];
};

void SourceInit(j_decompress_ptr) {}

void JpgEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) return;
    ++cinfo->err->num_warnings;
    const int code = cinfo->err->msg_code;
    if (cinfo->is_decompressor && (code == JWRN_HIT_MARKER || code == JWRN_ARITH_BAD_CODE)) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->src) reinterpret_cast<JpgSource*>(d->src)->ended = true;
    }
}

boolean SourceFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpgSource*>(cinfo->src);
    size_t n = src->stream->Read(src->buffer, kBufferSize);
    src->consumed += n;
    if (n == 0) {  // note 4
        src->ended = true;
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpgSource*>(cinfo->src);
    if (count <= 0) return;
    while (size_t(count) > src->pub.bytes_in_buffer) {
        count -= long(src->pub.bytes_in_buffer);
        SourceFill(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

// Note 7: an interval ended at a marker other than the RSTn that was due, so its data (or the
// next interval's) is missing.
boolean SourceResync(j_decompress_ptr cinfo, int desired)
{
    reinterpret_cast<JpgSource*>(cinfo->src)->ended = true;
    return jpeg_resync_to_restart(cinfo, desired);
}

void SourceTerm(j_decompress_ptr) {}

struct JpgDestination {
    jpeg_destination_mgr pub;
    RasterStream* stream;
    JOCTET buffer[kBufferSize];
};

void DestinationInit(j_compress_ptr cinfo)
{
    auto* dst = reinterpret_cast<JpgDestination*>(cinfo->dest);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
}

boolean DestinationEmpty(j_compress_ptr cinfo)
{
    auto* dst = reinterpret_cast<JpgDestination*>(cinfo->dest);
    if (dst->stream->Write(dst->buffer, kBufferSize) != kBufferSize) ERREXIT(cinfo, JERR_FILE_WRITE);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

void DestinationTerm(j_compress_ptr cinfo)
{
    auto* dst = reinterpret_cast<JpgDestination*>(cinfo->dest);
    const size_t n = kBufferSize - dst->pub.free_in_buffer;
    if (n && dst->stream->Write(dst->buffer, n) != n) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Scan limits and abort check while libjpeg reads the scans (notes 5 and 8).
struct JpgProgress {
    jpeg_progress_mgr pub;
    RasterImage* img;
    // Note 5: all scans together may walk the picture's blocks once (kArithmeticWalks times when
    // arithmetic-coded, note 8), kBlocksBase more and kBlocksPerByte more for each byte of the
    // file (or read so far when its size is unknown).
    uint64_t pictureBlocks = 0;
    uint64_t walks = 1;
    uint64_t fileBytes = 0;
    bool bounded = false;
    // Note 8: the whole file cannot hold the bitmap, so data that ends fails at once.
    bool cutAtOnce = false;
    uint64_t blocksWalked = 0;
    int countedScan = 0;  // the last scan whose blocks were counted

    uint64_t Budget(uint64_t bytesRead) const
    {
        return walks * pictureBlocks + kBlocksBase + kBlocksPerByte * std::max(fileBytes, bytesRead);
    }
};

void ProgressMonitor(j_common_ptr cinfo)
{
    auto* progress = reinterpret_cast<JpgProgress*>(cinfo->progress);
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const char* stop = nullptr;
    if (d->input_scan_number > kMaxScans) stop = "too many scans";
    else if (progress->img->AbortFlag() == 1) stop = "stopped";
    if (!stop && d->input_scan_number != progress->countedScan) {
        progress->countedScan = d->input_scan_number;
        for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
            const jpeg_component_info* c = d->cur_comp_info[i];
            if (c) progress->blocksWalked += uint64_t(c->width_in_blocks) * c->height_in_blocks;
        }
        const uint64_t read = d->src ? reinterpret_cast<JpgSource*>(d->src)->consumed : 0;
        if (progress->bounded && progress->blocksWalked > progress->Budget(read))
            stop = "too many scans for the size of the file";
    }
    if (!stop && progress->cutAtOnce && d->src && reinterpret_cast<JpgSource*>(d->src)->ended)
        stop = "file is truncated";
    if (!stop) return;
    auto* err = reinterpret_cast<JpgError*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", stop);
    std::longjmp(err->jump, 1);
}

// Note 5: the blocks all scans of the file walk together, and their number, from the markers
// alone (the entropy-coded data is skipped), so that a file of too many scans is refused before
// libjpeg allocates the coefficients they fill.
uint64_t BlocksOfAllScans(RasterStream& s, const jpeg_decompress_struct& cinfo, int& scans)
{
    BufferedByteReader in(s);
    uint64_t blocks = 0;
    bool marker = false;  // the byte before was 0xFF
    uint8_t b = 0;
    while (in.Byte(b)) {
        if (!marker || b == 0xFF) {
            marker = b == 0xFF;
            continue;
        }
        marker = false;
        // stuffed zero, restart markers, TEM and SOI stand alone
        if (b == 0x00 || (b >= 0xD0 && b <= 0xD8) || b == 0x01) continue;
        if (b == 0xD9) break;
        uint8_t hi = 0, lo = 0;
        if (!in.Byte(hi) || !in.Byte(lo)) break;
        uint32_t rest = (uint32_t(hi) << 8) | lo;
        if (rest < 2) break;
        rest -= 2;
        if (b == 0xDA) {
            ++scans;
            uint8_t count = 0;
            if (rest == 0 || !in.Byte(count)) break;
            --rest;
            for (int i = 0; i < count && rest >= 2; ++i, rest -= 2) {
                uint8_t id = 0, tables = 0;
                if (!in.Byte(id) || !in.Byte(tables)) return blocks;
                for (int c = 0; c < cinfo.num_components; ++c)
                    if (cinfo.comp_info[c].component_id == id) {
                        blocks += uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
                        break;
                    }
            }
        }
        for (; rest > 0; --rest)
            if (!in.Byte(b)) return blocks;
    }
    return blocks;
}

// ---- decoder ----------------------------------------------------------------------------

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    JpgError err{};
    JpgSource src{};
    JpgProgress progress{};
    bool created = false;
    ~Decompressor()
    {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

void CmykRow(const uint8_t* src, uint8_t* dst, int32_t w, bool inverted)
{
    for (int32_t x = 0; x < w; ++x) {
        int c = src[4 * x], m = src[4 * x + 1], y = src[4 * x + 2], k = src[4 * x + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        dst[3 * x] = uint8_t((y * k + 127) / 255);
        dst[3 * x + 1] = uint8_t((m * k + 127) / 255);
        dst[3 * x + 2] = uint8_t((c * k + 127) / 255);
    }
}

}  // namespace

bool JpgProbe(const uint8_t* head, size_t size)
{
    return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool JpgDecode(RasterImage& img, RasterStream& s)
{
    // The EXIF summary first: a scan of the markers only.
    const int64_t start = std::max<int64_t>(s.Tell(), 0);
    RasterImageJPG::ReadExifRecord(s, img.Exif());
    if (!s.Seek(start, SEEK_SET)) return img.Fail("JPEG: cannot read the file");

    Decompressor d;
    std::vector<uint8_t> row;
    std::vector<std::vector<uint8_t>> held;  // note 7
    jpeg_decompress_struct& cinfo = d.cinfo;
    cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = JpgErrorExit;
    d.err.pub.output_message = JpgOutputMessage;
    d.err.pub.emit_message = JpgEmitMessage;
    if (setjmp(d.err.jump)) return CodecFail(img, "JPEG: %s", d.err.message);

    jpeg_create_decompress(&cinfo);
    d.created = true;
    cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
    d.src.stream = &s;
    d.src.pub.init_source = SourceInit;
    d.src.pub.fill_input_buffer = SourceFill;
    d.src.pub.skip_input_data = SourceSkip;
    d.src.pub.resync_to_restart = SourceResync;
    d.src.pub.term_source = SourceTerm;
    cinfo.src = &d.src.pub;
    d.progress.pub.progress_monitor = ProgressMonitor;
    d.progress.img = &img;
    cinfo.progress = &d.progress.pub;

    jpeg_read_header(&cinfo, TRUE);
    if (!CheckDecodeSize(img, "JPEG", cinfo.image_width, cinfo.image_height)) return false;
    const uint8_t scale = img.JpegScale();
    if (scale == 2 || scale == 4 || scale == 8) {
        cinfo.scale_num = 1;
        cinfo.scale_denom = scale;
    }
    bool grey = false, cmyk = false;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        grey = true;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        cinfo.out_color_space = JCS_EXT_BGR;
        break;
    }
    jpeg_calc_output_dimensions(&cinfo);
    const int32_t w = int32_t(cinfo.output_width), h = int32_t(cinfo.output_height);
    if (cinfo.saw_JFIF_marker && cinfo.X_density && cinfo.Y_density) {
        if (cinfo.density_unit == 1) {
            img.SetResolutionX(cinfo.X_density);
            img.SetResolutionY(cinfo.Y_density);
        } else if (cinfo.density_unit == 2) {
            img.SetResolutionX(DpiFromPerCentimetre(cinfo.X_density));
            img.SetResolutionY(DpiFromPerCentimetre(cinfo.Y_density));
        }
    }
    if (SizeOnly(img)) return img.CreateHeaderOnly(w, h, grey ? 8 : 24, kFormatJpg);

    // Note 5: a scan walks every block of its components, however few bytes it has.
    for (int i = 0; i < cinfo.num_components; ++i)
        d.progress.pictureBlocks += uint64_t(cinfo.comp_info[i].width_in_blocks) * cinfo.comp_info[i].height_in_blocks;
    // Notes 7 and 8.
    const bool arithmetic = cinfo.arith_code;
    const int64_t size = s.Size();
    const uint64_t fileBytes = size >= 0 ? uint64_t(std::max<int64_t>(size - start, 0)) : 0;
    if (size >= 0) {
        uint64_t working = fileBytes * kWorkingMemoryPerByte;
        if (arithmetic) working = std::max(working, d.progress.pictureBlocks * kCoefficientBytes);
        cinfo.mem->max_memory_to_use = long(std::min<uint64_t>(uint64_t(kMaxWorkingMemory), working + kWorkingMemoryBase));
    }
    if (arithmetic) d.progress.walks = kArithmeticWalks;
    d.progress.fileBytes = fileBytes;
    d.progress.bounded = true;
    if (size >= 0 && jpeg_has_multiple_scans(&cinfo)) {
        const int64_t at = s.Tell();
        int scans = 0;
        if (!s.Seek(start, SEEK_SET)) return img.Fail("JPEG: cannot read the file");
        const uint64_t walked = BlocksOfAllScans(s, cinfo, scans);
        if (!s.Seek(at, SEEK_SET)) return img.Fail("JPEG: cannot read the file");
        if (scans > kMaxScans) return img.Fail("JPEG: too many scans");
        if (walked > d.progress.Budget(0)) return img.Fail("JPEG: too many scans for the size of the file");
    }
    const uint64_t bitmapBytes = uint64_t(RasterImage::StrideFor(w, grey ? 8 : 24)) * uint64_t(h);
    // Note 8: the block the whole picture's bitmap takes, its 40-byte header and grey ramp
    // included; a scaled decode still walks and may hold the coefficients of every block.
    const uint64_t blockBytes = 40 + (grey ? 256 * sizeof(RgbQuad) : 0) +
                                uint64_t(RasterImage::StrideFor(int32_t(cinfo.image_width), grey ? 8 : 24)) * cinfo.image_height;
    if (arithmetic && size >= 0 && !UnflooredSizeAllowed(blockBytes, fileBytes))
        return img.Fail("JPEG: file is truncated");
    const bool deferred = !arithmetic && size >= 0 && !TruncatedSizeAllowed(bitmapBytes, fileBytes);
    auto cut = [&] {
        if (!d.src.ended) return false;
        return !TruncatedSizeAllowed(bitmapBytes, arithmetic ? std::max(fileBytes, d.src.consumed) : d.src.consumed);
    };
    d.progress.cutAtOnce = arithmetic && size >= 0 && !TruncatedSizeAllowed(bitmapBytes, fileBytes);
    const size_t rowBytes = size_t(w) * (grey ? 1 : 3);
    if (!deferred && !img.Create(w, h, grey ? 8 : 24, kFormatJpg)) return false;

    jpeg_start_decompress(&cinfo);
    if (cmyk) row.resize(size_t(w) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (cut()) return img.Fail("JPEG: file is truncated");
        const int32_t y = h - 1 - int32_t(cinfo.output_scanline);
        uint8_t* out = deferred ? HoldRow(held, rowBytes) : img.Row(y);
        if (!out) return img.Fail("JPEG: not enough memory");
        JSAMPROW target = cmyk ? row.data() : out;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
        if (cmyk) CmykRow(row.data(), out, w, cinfo.saw_Adobe_marker);
        if (!RowsDone(img, "JPEG", cinfo.output_scanline, h)) return false;
    }
    if (cut()) return img.Fail("JPEG: file is truncated");
    jpeg_finish_decompress(&cinfo);
    // Note 8: a stream of unknown size is weighed once its data is read.
    if (arithmetic && size < 0 && !UnflooredSizeAllowed(blockBytes, d.src.consumed))
        return img.Fail("JPEG: file is truncated");
    if (deferred) {
        if (!img.Create(w, h, grey ? 8 : 24, kFormatJpg)) return false;
        for (size_t i = 0; i < held.size(); ++i) {
            std::memcpy(img.Row(h - 1 - int32_t(i)), held[i].data(), rowBytes);
            std::vector<uint8_t>().swap(held[i]);
        }
    }
    if (grey) SetGreyRamp(img, 256);
    img.SetFrameCount(1);
    return true;
}

// ---- encoder ----------------------------------------------------------------------------

namespace {

struct Compressor {
    jpeg_compress_struct cinfo{};
    JpgError err{};
    JpgDestination dst{};
    bool created = false;
    ~Compressor()
    {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

// Note 1.
void SetQuality(jpeg_compress_struct& cinfo, float quality)
{
    double q = quality;
    if (!(q >= 1)) q = 1;
    if (q > 100) q = 100;
    double scale;
    if (q == std::floor(q)) {
        const int iq = int(q);
        scale = iq < 50 ? double(5000 / iq) : double(200 - 2 * iq);
    } else {
        scale = q < 50 ? 5000.0 / q : 200.0 - 2.0 * q;
    }
    // Scale 100 leaves the standard tables as they are: read them back as the basis.
    jpeg_set_quality(&cinfo, 50, TRUE);
    for (int t = 0; t < 2; ++t) {
        JQUANT_TBL* table = cinfo.quant_tbl_ptrs[t];
        if (!table) continue;
        for (int i = 0; i < DCTSIZE2; ++i) {
            double v = std::floor((double(table->quantval[i]) * scale + 50.0) / 100.0);
            v = std::clamp(v, 1.0, 255.0);
            table->quantval[i] = UINT16(v);
        }
        table->sent_table = FALSE;
    }
}

bool AllGrey(const RgbQuad* pal, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (pal[i].rgbRed != pal[i].rgbGreen || pal[i].rgbGreen != pal[i].rgbBlue) return false;
    return count > 0;
}

}  // namespace

bool JpgEncode(RasterImage& img, RasterStream& s)
{
    Compressor c;
    std::vector<uint8_t> row;
    jpeg_compress_struct& cinfo = c.cinfo;
    cinfo.err = jpeg_std_error(&c.err.pub);
    c.err.pub.error_exit = JpgErrorExit;
    c.err.pub.output_message = JpgOutputMessage;
    if (setjmp(c.err.jump)) return CodecFail(img, "JPEG: %s", c.err.message);

    jpeg_create_compress(&cinfo);
    c.created = true;
    c.dst.stream = &s;
    c.dst.pub.init_destination = DestinationInit;
    c.dst.pub.empty_output_buffer = DestinationEmpty;
    c.dst.pub.term_destination = DestinationTerm;
    cinfo.dest = &c.dst.pub;

    const int32_t w = img.Width(), h = img.Height();
    const int bpp = img.BitsPerPixel();
    const RgbQuad* pal = img.PaletteData();
    const uint32_t entries = img.PaletteColorCount();
    const bool grey = bpp <= 8 && AllGrey(pal, entries);
    const bool directGrey = grey && bpp == 8 && IsGreyRamp(pal, 256);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    SetQuality(cinfo, img.SaveQuality());
    const uint32_t word = img.FormatOptions(kFormatJpg);
    cinfo.optimize_coding = (word & 0x08) ? TRUE : FALSE;
    if (!grey) {  // note 2
        int hs = 2, vs = 2;
        if (word & 0x2000) hs = vs = 1;
        else if (word & 0x1000) vs = 1;
        cinfo.comp_info[0].h_samp_factor = hs;
        cinfo.comp_info[0].v_samp_factor = vs;
        for (int i = 1; i < cinfo.num_components; ++i) {
            cinfo.comp_info[i].h_samp_factor = 1;
            cinfo.comp_info[i].v_samp_factor = 1;
        }
    }
    if (word & 0x10) jpeg_simple_progression(&cinfo);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(std::clamp(img.ResolutionX(), 1, 65535));
    cinfo.Y_density = UINT16(std::clamp(img.ResolutionY(), 1, 65535));

    jpeg_start_compress(&cinfo, TRUE);
    const bool direct = bpp == 24 || directGrey;
    if (!direct) row.resize(size_t(w) * (grey ? 1 : 3));
    for (int32_t y = 0; y < h; ++y) {
        const int32_t r = h - 1 - y;
        JSAMPROW source;
        if (direct) {
            source = img.Row(r);
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const RgbQuad q = pal[img.PixelIndexAtFast(x, r)];
                if (grey) {
                    row[size_t(x)] = q.rgbRed;
                } else {
                    row[3 * size_t(x)] = q.rgbBlue;
                    row[3 * size_t(x) + 1] = q.rgbGreen;
                    row[3 * size_t(x) + 2] = q.rgbRed;
                }
            }
            source = row.data();
        }
        jpeg_write_scanlines(&cinfo, &source, 1);
        if (!RowsDone(img, "JPEG", y + 1, h)) return false;
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace kitcodec
