// pdf_jpeg_source.cpp: checks JPEG files and streams them unchanged (see the header's rules).
#include "pdfbuilder/pdf_jpeg_source.h"

#include "pdfbuilder/pdf_file_util.h"
#include "pdfbuilder/pdf_lib.h"

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

namespace {

[[noreturn]] void FailImage(const std::string& path, const std::string& why)
{
    throw PdfLibException(kPdfErrImage, "JPEG file '" + path + "': " + why);
}

// Reads the file in large blocks; the marker walk asks for single bytes and runs of
// entropy-coded data.
class BlockReader {
public:
    explicit BlockReader(FILE* file) : m_file(file) {}

    int Get()
    {
        if (m_pos == m_len && !Fill()) return -1;
        return m_buf[m_pos++];
    }

    bool Skip(uint64_t n)
    {
        while (n > 0) {
            if (m_pos == m_len && !Fill()) return false;
            const size_t step = size_t(std::min<uint64_t>(n, m_len - m_pos));
            m_pos += step;
            n -= step;
        }
        return true;
    }

    // Past the entropy-coded data of a scan: returns the code of the marker that ends it,
    // or -1 at the end of the file. FF 00 (a stuffed byte) and FF D0..D7 (restart markers)
    // belong to the data; a run of FF is fill before a marker.
    int SkipEntropyData()
    {
        for (;;) {
            if (m_pos == m_len && !Fill()) return -1;
            const void* hit = std::memchr(m_buf + m_pos, 0xFF, m_len - m_pos);
            if (!hit) {
                m_pos = m_len;
                continue;
            }
            m_pos = size_t(static_cast<const unsigned char*>(hit) - m_buf) + 1;
            int c = Get();
            while (c == 0xFF) c = Get();
            if (c < 0) return -1;
            if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) continue;
            return c;
        }
    }

    bool ReadError() const { return m_error; }

private:
    bool Fill()
    {
        m_pos = 0;
        m_len = std::fread(m_buf, 1, sizeof m_buf, m_file);
        if (m_len == 0 && std::ferror(m_file)) m_error = true;
        return m_len > 0;
    }

    FILE* m_file;
    unsigned char m_buf[1 << 16];
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_error = false;
};

// The next marker code: bytes that are not FF before it are skipped as libjpeg does
// (it warns about them), a run of FF is fill. -1 at the end of the file.
int NextMarker(BlockReader& in)
{
    int c = in.Get();
    while (c >= 0 && c != 0xFF) c = in.Get();
    while (c == 0xFF) c = in.Get();
    return c;
}

bool IsFrameMarker(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the marker segments from SOI to EOI (rule 1) and checks the frame type (rule 3); the
// number of scans.
uint64_t WalkMarkers(FILE* file, const std::string& path)
{
    auto reader = std::make_unique<BlockReader>(file);
    BlockReader& in = *reader;
    const auto truncated = [&]() {
        if (in.ReadError()) throw PdfLibException(kPdfErrIO, "cannot read '" + path + "'");
        FailImage(path, "the file ends before its end marker (truncated)");
    };
    if (in.Get() != 0xFF || in.Get() != 0xD8) FailImage(path, "no JPEG start marker");

    bool sawFrame = false;
    uint64_t scans = 0;
    int marker = NextMarker(in);
    for (;;) {
        if (marker < 0) truncated();
        if (marker == 0xD9) {
            if (scans == 0) FailImage(path, "no image data before the end marker");
            return scans;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
            marker = NextMarker(in);
            continue;
        }
        if (marker == 0xD8) FailImage(path, "a second start marker");
        const int hi = in.Get();
        const int lo = in.Get();
        if (lo < 0) truncated();
        const int length = (hi << 8) | lo;
        if (length < 2) FailImage(path, "a marker segment with a bad length");
        if (IsFrameMarker(marker) && !sawFrame) {
            // Huffman baseline, extended sequential and progressive only.
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
                FailImage(path, "lossless, hierarchical or arithmetic-coded JPEG is not supported");
            sawFrame = true;
        }
        if (!in.Skip(uint64_t(length) - 2)) truncated();
        if (marker == 0xDA) {
            if (!sawFrame) FailImage(path, "a scan before the frame header");
            ++scans;
            marker = in.SkipEntropyData();
            continue;
        }
        marker = NextMarker(in);
    }
}

// ---- libjpeg reading -----------------------------------------------------------------------
// libjpeg reports errors through error_exit, which must not return. It jumps back here with
// longjmp; nothing between setjmp and longjmp has a destructor, and the C++ exception is
// thrown only after ReadPicture has returned.

struct JpegErrorTrap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void TrapErrorExit(j_common_ptr cinfo)
{
    JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

// Rule 5: the warnings by which libjpeg says that the coded data is damaged or ends early (it
// then fills in the rest) end the reading like errors; other warnings (bytes between segments,
// an unknown Adobe transform or JFIF version) and the trace messages leave the picture whole.
extern "C" void TrapDamage(j_common_ptr cinfo, int level)
{
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
        TrapErrorExit(cinfo);
    default:
        return;
    }
}

// Rule 5: libjpeg's working memory while it reads a picture (a progressive one holds the
// coefficients of every block): at least 64 MB, else at most 2 KiB per byte of the file (a
// Huffman-coded scan spends at least a bit per block, so a complete file needs at most 1 KiB of
// coefficients per byte), and never above 1 GiB. Beyond it libjpeg stops with an error.
constexpr uint64_t kMinWorkingMemory = uint64_t(64) << 20;
constexpr uint64_t kWorkingMemoryPerFileByte = 2048;
constexpr uint64_t kMaxWorkingMemory = uint64_t(1) << 30;
// Rule 5: all scans together walk the picture's blocks once and at most this many more per byte
// of the file (every scan walks its components' blocks whatever it codes).
constexpr uint64_t kBlockWalksPerFileByte = 128;

struct HeaderResult {
    bool ok;
    uint32_t width;
    uint32_t height;
    int components;
    int precision;
    bool arithmetic;
    bool adobe;
    char message[JMSG_LENGTH_MAX];
};

// Reads the header and, when it is one the rules take, decodes the whole picture once at an
// eighth of its size (every coded bit is read; little is computed) to see that it is whole.
void ReadPicture(FILE* file, uint64_t fileSize, uint64_t scans, HeaderResult* out)
{
    jpeg_decompress_struct cinfo;
    JpegErrorTrap trap;
    std::memset(out, 0, sizeof *out);
    cinfo.err = jpeg_std_error(&trap.pub);
    trap.pub.error_exit = TrapErrorExit;
    trap.pub.emit_message = TrapDamage;
    trap.message[0] = 0;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::memcpy(out->message, trap.message, sizeof out->message);
        out->ok = false;
        return;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = long(std::clamp(fileSize * kWorkingMemoryPerFileByte, kMinWorkingMemory, kMaxWorkingMemory));
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    out->width = cinfo.image_width;
    out->height = cinfo.image_height;
    out->components = cinfo.num_components;
    out->precision = cinfo.data_precision;
    out->arithmetic = cinfo.arith_code != FALSE;
    out->adobe = cinfo.saw_Adobe_marker != FALSE;
    out->ok = true;
    const bool taken = out->precision == 8 && !out->arithmetic && out->width > 0 && out->height > 0 &&
                       (out->components == 1 || out->components == 3 || out->components == 4);
    if (taken) {
        uint64_t blocks = 0;
        for (int c = 0; c < cinfo.num_components; ++c)
            blocks += uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
        if ((scans - 1) * blocks > kBlockWalksPerFileByte * fileSize) {
            std::snprintf(out->message, sizeof out->message, "%llu scans are more than its data can code",
                          static_cast<unsigned long long>(scans));
            out->ok = false;
        } else {
            cinfo.scale_num = 1;
            cinfo.scale_denom = 8;
            cinfo.dct_method = JDCT_IFAST;
            cinfo.do_fancy_upsampling = FALSE;
            jpeg_start_decompress(&cinfo);
            JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                        cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
            while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
            jpeg_finish_decompress(&cinfo);
        }
    }
    jpeg_destroy_decompress(&cinfo);
}

}  // namespace

JpegFacts InspectJpegFile(const std::string& path)
{
    UniqueFile file = OpenForReading(path);
    JpegFacts facts;
    facts.fileSize = FileSizeOf(file.get(), path);

    const uint64_t scans = WalkMarkers(file.get(), path);

    std::rewind(file.get());
    auto header = std::make_unique<HeaderResult>();
    ReadPicture(file.get(), facts.fileSize, scans, header.get());
    if (!header->ok) FailImage(path, header->message);
    if (header->precision != 8 || header->arithmetic)
        FailImage(path, "only 8-bit Huffman-coded JPEG is supported");
    if (header->width == 0 || header->height == 0) FailImage(path, "empty image");
    if (header->components != 1 && header->components != 3 && header->components != 4)
        FailImage(path, "unsupported number of colour components");
    facts.width = header->width;
    facts.height = header->height;
    facts.components = header->components;
    facts.adobeCmyk = header->components == 4 && header->adobe;
    return facts;
}

void StreamFileBytes(const std::string& path, uint64_t expectedSize, Pipeline* out)
{
    UniqueFile file = OpenForReading(path);
    if (FileSizeOf(file.get(), path) != expectedSize)
        throw PdfLibException(kPdfErrIO, "file '" + path + "' changed while the document was written");
    std::unique_ptr<unsigned char[]> block(new unsigned char[1 << 16]);
    uint64_t total = 0;
    for (;;) {
        const size_t n = std::fread(block.get(), 1, 1 << 16, file.get());
        if (n == 0) break;
        out->write(block.get(), n);
        total += n;
    }
    if (std::ferror(file.get()) || total != expectedSize)
        throw PdfLibException(kPdfErrIO, "cannot read '" + path + "'");
    out->finish();
}
