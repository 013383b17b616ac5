// codec_jp2.cpp: JPEG-2000 over openjpeg: JP2 files (format id 11) and raw code streams
// (format id 12).
//
//   Jp2Probe, JpcProbe     the JP2 signature box / the code stream's SOC and SIZ markers
//   Jp2Decode, JpcDecode   either kind of data (the data decides, not the id): grey, grey plus
//                          alpha, RGB, RGB plus alpha, sYCC and CMYK, palette JP2 files (the
//                          library applies the palette), 1..31 bits per sample, subsampled
//                          components
//   Jpeg2000DecodeInBands  what both decoders do, with the size of a band of rows as a
//                          parameter (note 7)
//   Jp2Encode, JpcEncode   grey (images whose palette entries are all grey), RGB (every other
//                          depth), plus an alpha component for images with an alpha plane;
//                          8 bits per sample; the save quality sets the compression rate
//
// Notes:
//  1. Quality q (the image's save quality, 0..100) maps to the compression ratio
//     2^((100 - q) / 12.5) against the raw samples: 100 is lossless (the reversible 5/3
//     wavelet, no rate), 90 about 1.7:1, 75 4:1, 50 16:1, 25 64:1, 0 256:1 (all with the
//     irreversible 9/7 wavelet). One quality layer.
//  2. A sample v of precision p becomes (v * 255 + m / 2) / m with m = 2^p - 1 (exact at 8
//     bits); signed samples are offset by 2^(p - 1) first and clamped to 0..m.
//  3. sYCC (and any file whose second and third components are subsampled) is converted with
//     R = Y + 1.402 Cr, G = Y - 0.344136 Cb - 0.714136 Cr, B = Y + 1.772 Cb (Cb, Cr centred
//     on 128), rounded to nearest and clamped. CMYK: R = (255 - C)(255 - K) / 255, rounded.
//  4. A component flagged as alpha (JP2 cdef box), else the second of two or the fourth of
//     four components, becomes the alpha plane. Components beyond four are not decoded.
//  5. The library's messages are caught by handlers in this file; its first error becomes
//     the last-error text. openjpeg reports failures by results, never by jumps.
//  6. Resolutions of up to 6 levels, fewer for small pictures (each level halves the
//     smallest side, which must stay at least 1).
//  7. Bounds (codec_common.h B1-B7). openjpeg allocates for the sizes, tiles and components of
//     the SIZ marker while it reads the header, so the kit reads that marker first: the picture
//     within the caps, at most 65535 tiles (the tile-part header numbers them in 16 bits), and
//     tiles x components at most 65536 plus the file's length (every tile carries at least one
//     byte per component), and at most 4096 tiles more than the file could hold tile-parts of
//     14 bytes for (openjpeg sets up every declared tile while it reads the header, some
//     kilobytes each). The tile-part headers are walked too (a seek per tile-part). The coding
//     has no floor of bytes per pixel (a blank A4 page is some 200 bytes), so a complete file
//     is weighed under B7; when a tile has no tile-part or the last one is cut, the file is
//     truncated and keeps its size only under B3. Both are checked before openjpeg reads the
//     header, on the bitmap the header's components make.
//     openjpeg decodes into planes of 4 bytes per sample (at most 4 components, at most 1 GiB:
//     a grey picture of 2^28 pixels, a colour one of about 89 million), 12 bytes per RGB pixel
//     against the bitmap's 3. A picture of one tile, or one whose planes fit in kBandBytes
//     (16 MiB), is decoded at once, as openjpeg's own tools do: a window of rows of a tile
//     costs openjpeg the whole tile's packets and the code-blocks around the window again, so
//     that bands of one tile took twice to five times the whole decode, more the taller the
//     tile. The planes are then read once, top down, into the bitmap, and their memory goes
//     back in 2 MiB spans behind the rows read: the peak is openjpeg's own for the picture
//     (its planes, the code stream, the code-blocks of the tile) and, at most, the bitmap.
//     Several tiles whose planes exceed kBandBytes are decoded in bands of rows whose planes
//     fit in it, each by a codec of its own and converted into the bitmap's rows before the
//     next is decoded (progress and the abort flag per row as ever). Bands are whole rows of
//     tiles where tiles are that short (openjpeg decodes every tile whole and once); else
//     windows of rows that begin and end on a row of the coarsest resolution level (a multiple
//     of 2^(levels - 1) rows, times the vertical subsampling). There openjpeg's windowed
//     wavelet gives the whole tile's samples to the bit; a window of the irreversible 9/7
//     wavelet that begins elsewhere leaves a few samples 1 off. Band ends fall on whole
//     code-blocks of as many levels as fit. Peak of tiled pictures: the bitmap, the code
//     stream, and one band with the code-blocks around it (a row of code-blocks at each
//     resolution level). The band counts the header's components: a palette file's band holds
//     up to four times as much.
#include "kit/codecs/codec_common.h"
#include "kit/huge_pages.h"
#include "kit/row_ops.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kitcodec {

namespace {

const uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kJ2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// Note 5: the first error message of one call.
struct Messages {
    std::string error;
};

void OnError(const char* msg, void* data)
{
    auto* m = static_cast<Messages*>(data);
    if (m && m->error.empty() && msg) {
        m->error = msg;
        while (!m->error.empty() && (m->error.back() == '\n' || m->error.back() == ' ')) m->error.pop_back();
    }
}
void OnQuiet(const char*, void*) {}

void CatchMessages(opj_codec_t* codec, Messages& messages)
{
    opj_set_error_handler(codec, OnError, &messages);
    opj_set_warning_handler(codec, OnQuiet, nullptr);
    opj_set_info_handler(codec, OnQuiet, nullptr);
}

// openjpeg starts as many workers as it is told, one included, and works on the caller's thread
// only when told nothing (or 0): one thread means no call at all.
void SetThreads(opj_codec_t* codec)
{
    if (!opj_has_thread_support()) return;
    const int threads = kitops::CapThreads(int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    if (threads > 1) opj_codec_set_threads(codec, threads);
}

// The kit stream seen by openjpeg; positions are relative to where the codec started.
struct StreamContext {
    RasterStream* stream;
    int64_t base;
};

OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* c = static_cast<StreamContext*>(user);
    const size_t got = c->stream->Read(buffer, size);
    return got == 0 ? OPJ_SIZE_T(-1) : got;
}

// openjpeg calls again for whatever a write left over and stops only on (OPJ_SIZE_T)-1, so a
// short count (a full disk: the kit's streams take nothing more after a failure) must be that
// value, or the encoder would spin for ever.
OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* c = static_cast<StreamContext*>(user);
    const size_t put = c->stream->Write(buffer, size);
    return put == size ? put : OPJ_SIZE_T(-1);
}

OPJ_OFF_T SkipFn(OPJ_OFF_T count, void* user)
{
    auto* c = static_cast<StreamContext*>(user);
    return c->stream->Seek(count, SEEK_CUR) ? count : -1;
}

OPJ_BOOL SeekFn(OPJ_OFF_T position, void* user)
{
    auto* c = static_cast<StreamContext*>(user);
    return c->stream->Seek(c->base + position, SEEK_SET) ? OPJ_TRUE : OPJ_FALSE;
}

StreamPtr MakeStream(StreamContext& context, bool input)
{
    StreamPtr s(opj_stream_create(1 << 20, input ? OPJ_TRUE : OPJ_FALSE));
    if (!s) return s;
    opj_stream_set_user_data(s.get(), &context, nullptr);
    if (input) {
        const int64_t remaining = context.stream->Remaining();
        opj_stream_set_user_data_length(s.get(), remaining > 0 ? OPJ_UINT64(remaining) : 0);
        opj_stream_set_read_function(s.get(), ReadFn);
    } else {
        opj_stream_set_write_function(s.get(), WriteFn);
    }
    opj_stream_set_skip_function(s.get(), SkipFn);
    opj_stream_set_seek_function(s.get(), SeekFn);
    return s;
}

uint8_t Clamp8(double v)
{
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// The component row (of `rows` over the whole picture) that picture row y of h reads.
uint32_t ComponentRow(uint32_t y, uint32_t rows, uint32_t h)
{
    return rows == h ? y : std::min<uint32_t>(uint32_t(uint64_t(y) * rows / h), rows - 1);
}

// One component scaled to 8 bits and sampled on the picture grid (note 2). A band holds
// `c.h` of the component's `rows` rows over the whole picture, from row `first` on; picture
// row y reads the component row it would read in the whole picture.
class Component {
public:
    Component(const opj_image_comp_t& c, uint32_t width, uint32_t height, uint32_t rows, uint32_t first)
        : m_c(c), m_w(width), m_h(height), m_rows(rows), m_first(first)
    {
        const uint32_t prec = std::clamp<uint32_t>(c.prec, 1, 31);
        m_max = (int64_t(1) << prec) - 1;
        m_offset = c.sgnd ? int64_t(1) << (prec - 1) : 0;
    }
    bool Usable() const { return m_c.data && m_c.w > 0 && m_c.h > 0 && m_rows > 0; }
    // The component row (over the whole picture) that picture row y reads.
    uint32_t RowOf(uint32_t y) const { return ComponentRow(y, m_rows, m_h); }
    // The band holds every row that picture rows y0..y1-1 read.
    bool Holds(uint32_t y0, uint32_t y1) const { return RowOf(y0) >= m_first && RowOf(y1 - 1) - m_first < m_c.h; }
    const OPJ_INT32* Row(uint32_t y) const { return m_c.data + size_t(RowOf(y) - m_first) * m_c.w; }
    uint8_t At(uint32_t x, uint32_t y) const
    {
        const uint32_t cx = m_c.w == m_w ? x : std::min<uint32_t>(uint32_t(uint64_t(x) * m_c.w / m_w), m_c.w - 1);
        const int64_t v = std::clamp<int64_t>(int64_t(Row(y)[cx]) + m_offset, 0, m_max);
        return m_max == 255 ? uint8_t(v) : uint8_t((v * 255 + m_max / 2) / m_max);
    }

private:
    const opj_image_comp_t& m_c;
    uint32_t m_w, m_h, m_rows, m_first;
    int64_t m_max = 255, m_offset = 0;
};

// Note 7.
constexpr uint64_t kMaxTiles = 65535;              // a tile-part header numbers tiles in 16 bits
constexpr uint64_t kTileComponentAllowance = 65536;
// openjpeg keeps some kilobytes of coding parameters per declared tile from the header on; a
// tile-part costs the file at least 14 bytes (its SOT marker segment and SOD), so a file may
// declare this many tiles beyond what it can hold.
constexpr uint64_t kTileAllowance = 4096;
constexpr uint64_t kLeastTilePartBytes = 14;
constexpr uint64_t kMaxOpenjpegBytes = uint64_t(1) << 30;  // the decoded components

// Note 7: what the main header's SIZ marker and the tile-part headers say, read before
// openjpeg sees the data.
struct CodestreamFacts {
    int64_t width = 0, height = 0;
    uint64_t tiles = 0;
    uint32_t components = 0;
    bool complete = false;  // every tile has a tile-part and the last one ends within the data
};

// The code stream's offset and length within the data from base: the data itself for a raw
// code stream, the contents of the first top-level jp2c box for a JP2 file.
// A box of a JP2 file at `at`: its type, the length of its header and of the whole box (a
// box that says 0 runs to `end`).
struct Box {
    uint8_t type[4];
    int64_t header;
    uint64_t length;
};

bool ReadBox(RasterStream& s, int64_t at, int64_t end, Box& b)
{
    uint8_t box[16];
    if (!s.Seek(at, SEEK_SET) || !s.ReadExact(box, 8)) return false;
    std::memcpy(b.type, box + 4, 4);
    b.length = GetBE32(box);
    b.header = 8;
    if (b.length == 1) {
        if (!s.ReadExact(box + 8, 8)) return false;
        b.length = (uint64_t(GetBE32(box + 8)) << 32) | GetBE32(box + 12);
        b.header = 16;
    } else if (b.length == 0) {
        b.length = uint64_t(end - at);
    }
    return b.length >= uint64_t(b.header);
}

bool FindCodestream(RasterStream& s, int64_t base, bool jp2, int64_t& start, int64_t& length)
{
    const int64_t size = s.Size();
    if (size < 0) return false;
    if (!jp2) {
        start = base;
        length = size - base;
        return true;
    }
    int64_t at = base;
    Box box;
    while (at + 8 <= size) {
        if (!ReadBox(s, at, size, box)) return false;
        const uint64_t left = uint64_t(size - at);
        if (std::memcmp(box.type, "jp2c", 4) == 0) {
            start = at + box.header;
            length = int64_t(std::min(box.length, left)) - box.header;
            return true;
        }
        if (box.length >= left) return false;
        at += int64_t(box.length);
    }
    return false;
}

bool ReadCodestreamFacts(RasterStream& s, int64_t start, int64_t length, CodestreamFacts& f)
{
    uint8_t m[4];
    if (length < 4 || !s.Seek(start, SEEK_SET) || !s.ReadExact(m, 4) || GetBE16(m) != 0xFF4F || GetBE16(m + 2) != 0xFF51)
        return false;
    uint8_t siz[38];
    if (!s.ReadExact(siz, sizeof siz)) return false;
    const uint32_t xsiz = GetBE32(siz + 4), ysiz = GetBE32(siz + 8), x0 = GetBE32(siz + 12), y0 = GetBE32(siz + 16);
    const uint32_t xt = GetBE32(siz + 20), yt = GetBE32(siz + 24), xt0 = GetBE32(siz + 28), yt0 = GetBE32(siz + 32);
    f.components = GetBE16(siz + 36);
    f.width = int64_t(xsiz) - int64_t(x0);
    f.height = int64_t(ysiz) - int64_t(y0);
    if (xt == 0 || yt == 0 || xt0 > x0 || yt0 > y0 || f.width < 1 || f.height < 1) return false;
    f.tiles = ((uint64_t(xsiz) - xt0 + xt - 1) / xt) * ((uint64_t(ysiz) - yt0 + yt - 1) / yt);
    if (f.tiles > kMaxTiles) return true;  // refused by the caller; no need to go on

    // The rest of the main header, then the tile-parts: SOT (FF90), Lsot, Isot, Psot, ...
    // Lsiz counts itself and the rest of the segment, not the SIZ marker before it.
    int64_t at = start + 4 + int64_t(GetBE16(siz));
    const int64_t end = start + length;
    std::vector<bool> seen(size_t(f.tiles), false);
    uint64_t tilesSeen = 0;
    bool inTiles = false;
    while (at + 4 <= end) {
        if (!s.Seek(at, SEEK_SET) || !s.ReadExact(m, 4)) return true;
        const uint16_t marker = GetBE16(m);
        if (marker == 0xFFD9) break;  // EOC
        if (marker != 0xFF90) {
            if (inTiles || (marker >> 8) != 0xFF || GetBE16(m + 2) < 2) return true;  // damaged
            at += 2 + int64_t(GetBE16(m + 2));  // another marker segment of the main header
            continue;
        }
        inTiles = true;
        uint8_t sot[8];
        if (!s.ReadExact(sot, sizeof sot)) return true;
        const uint16_t tile = GetBE16(sot);
        const uint32_t psot = GetBE32(sot + 2);
        if (tile < f.tiles && !seen[tile]) {
            seen[tile] = true;
            ++tilesSeen;
        }
        if (psot == 0) break;  // the last tile-part runs to the end of the code stream
        if (psot < 14 || int64_t(psot) > end - at) return true;  // cut inside this tile-part
        at += psot;
    }
    f.complete = tilesSeen == f.tiles;
    return true;
}

bool IsJp2(const uint8_t* head, size_t size)
{
    return head && size >= sizeof kJp2Signature && std::memcmp(head, kJp2Signature, sizeof kJp2Signature) == 0;
}

bool IsJ2k(const uint8_t* head, size_t size)
{
    return head && size >= sizeof kJ2kSignature && std::memcmp(head, kJ2kSignature, sizeof kJ2kSignature) == 0;
}

// One run of openjpeg over the data: its codec, stream and the header it read. The codec's
// handlers and the stream point into the object, so it stays where it was made.
struct Pass {
    Messages messages;
    StreamContext context{nullptr, 0};
    CodecPtr codec;
    StreamPtr stream;
    ImagePtr image;
};
using PassPtr = std::unique_ptr<Pass>;

// Starts a pass at the data's start and reads the main header; on failure `error` says why.
PassPtr ReadHeader(RasterStream& s, int64_t base, OPJ_CODEC_FORMAT kind, std::string& error)
{
    PassPtr p(new (std::nothrow) Pass);
    if (!p) {
        error = "not enough memory";
        return nullptr;
    }
    p->context = {&s, base};
    if (!s.Seek(base, SEEK_SET)) {
        error = "cannot seek in the data";
        return nullptr;
    }
    p->codec.reset(opj_create_decompress(kind));
    p->stream = MakeStream(p->context, true);
    if (!p->codec || !p->stream) {
        error = "not enough memory";
        return nullptr;
    }
    CatchMessages(p->codec.get(), p->messages);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(p->codec.get(), &params)) {
        error = "cannot set up the decoder";
        return nullptr;
    }
    SetThreads(p->codec.get());
    opj_image_t* rawImage = nullptr;
    const bool headerOk = opj_read_header(p->stream.get(), p->codec.get(), &rawImage);
    p->image.reset(rawImage);
    if (!headerOk || !p->image) {
        error = "invalid header" + (p->messages.error.empty() ? std::string() : ": " + p->messages.error);
        return nullptr;
    }
    return p;
}

// Note 4: components beyond four are not decoded.
bool LimitComponents(Pass& p)
{
    if (p.image->numcomps <= 4) return true;
    const OPJ_UINT32 first[4] = {0, 1, 2, 3};
    return opj_set_decoded_components(p.codec.get(), 4, first, OPJ_FALSE);
}

uint32_t CeilDiv(uint32_t a, uint32_t b)
{
    return uint32_t((uint64_t(a) + b - 1) / b);
}

// How decoded components become the bitmap's pixels (notes 2-4). Taken from the first band
// decoded; every later band must bring the same components.
struct Layout {
    uint32_t comps = 0;
    int alphaIndex = -1;
    bool colour = false, cmyk = false, ycc = false;
    bool plain = false;  // 8-bit unsigned samples on the full grid: rows are copied
    struct Comp {
        uint32_t dx, dy, prec, sgnd, w;
        uint32_t rows;   // over the whole picture
        uint32_t first;  // the whole picture's first row in openjpeg's numbering
    } c[4];
};

// whole: the image holds the whole picture (its rows are the component's rows); else the
// picture spans rows top..bottom-1 of the grid.
bool MakeLayout(const opj_image_t& image, bool colour, bool whole, uint32_t top, uint32_t bottom, Layout& l)
{
    l.comps = std::min<uint32_t>(image.numcomps, 4);
    l.colour = colour;
    if (l.comps < 1) return false;
    for (uint32_t i = 0; i < l.comps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (c.dx == 0 || c.dy == 0) return false;
        l.c[i] = {c.dx, c.dy, c.prec, c.sgnd, c.w, c.h, c.y0};
        if (!whole) {
            l.c[i].rows = CeilDiv(bottom, c.dy) - CeilDiv(top, c.dy);
            l.c[i].first = CeilDiv(top, c.dy);
        }
    }
    // Note 4: which component is alpha.
    for (uint32_t i = 1; i < l.comps; ++i)
        if (image.comps[i].alpha) l.alphaIndex = int(i);
    if (l.alphaIndex < 0 && (l.comps == 2 || (l.comps == 4 && image.color_space != OPJ_CLRSPC_CMYK)))
        l.alphaIndex = int(l.comps) - 1;
    if (colour != (l.comps - (l.alphaIndex >= 0 ? 1 : 0) >= 3)) {
        // Three components one of which is alpha: grey plus alpha plus one unknown; read as
        // colour without alpha.
        l.alphaIndex = -1;
    }
    l.cmyk = image.color_space == OPJ_CLRSPC_CMYK && l.comps == 4;
    l.ycc = colour && (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC ||
                       image.comps[1].dx > image.comps[0].dx || image.comps[1].dy > image.comps[0].dy);
    // The common case (8-bit unsigned samples on the full grid, RGB or grey) copies rows
    // without the per-sample scaling and sampling of Component.
    l.plain = !l.cmyk && !l.ycc;
    for (uint32_t i = 0; i < l.comps && l.plain; ++i)
        l.plain = l.c[i].prec == 8 && !l.c[i].sgnd && l.c[i].dx == 1 && l.c[i].dy == 1;
    return true;
}

// A later band brings the components the layout was made of.
bool SameComponents(const opj_image_t& image, const Layout& l)
{
    if (std::min<uint32_t>(image.numcomps, 4) != l.comps) return false;
    for (uint32_t i = 0; i < l.comps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (c.dx != l.c[i].dx || c.dy != l.c[i].dy || c.prec != l.c[i].prec || c.sgnd != l.c[i].sgnd || c.w != l.c[i].w)
            return false;
    }
    return true;
}

// Picture rows y0..y1-1 (top down) from a decoded band into the bitmap.
bool ConvertRows(RasterImage& img, const char* name, const opj_image_t& band, const Layout& l, uint32_t y0,
                 uint32_t y1)
{
    const uint32_t w = uint32_t(img.Width()), h = uint32_t(img.Height());
    std::vector<Component> c;
    for (uint32_t i = 0; i < l.comps; ++i) {
        const opj_image_comp_t& bc = band.comps[i];
        c.emplace_back(bc, w, h, l.c[i].rows, bc.y0 - l.c[i].first);
        if (!c.back().Usable()) return CodecFail(img, "%s: component %u holds no data", name, i);
        if (bc.y0 < l.c[i].first || !c.back().Holds(y0, y1))
            return CodecFail(img, "%s: cannot decode the data: component %u misses rows", name, i);
    }
    // Note 7: each plane is read once, top down, while the bitmap fills; its pages go back
    // behind the rows read, so that the two hold about one copy of the picture at a time.
    std::vector<kitmem::UsedUpSpans> spent;
    spent.reserve(l.comps);
    for (uint32_t i = 0; i < l.comps; ++i) {
        const opj_image_comp_t& bc = band.comps[i];
        spent.emplace_back(bc.data, bc.data + size_t(bc.w) * size_t(bc.h), false);
    }
    const bool colour = l.colour, cmyk = l.cmyk, ycc = l.ycc;
    const int alphaIndex = l.alphaIndex;
    auto clamp8 = [](OPJ_INT32 v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (uint32_t r = y0; r < y1; ++r) {
        for (uint32_t i = 0; i < l.comps; ++i) spent[i].ReachedAt(c[i].Row(r));
        const int32_t y = int32_t(h - 1 - r);
        uint8_t* dst = img.Row(y);
        uint8_t* alpha = alphaIndex >= 0 ? img.AlphaPlane() + size_t(y) * w : nullptr;
        if (l.plain) {
            const OPJ_INT32* p0 = c[0].Row(r);
            if (colour) {
                const OPJ_INT32* p1 = c[1].Row(r);
                const OPJ_INT32* p2 = c[2].Row(r);
                for (uint32_t x = 0; x < w; ++x) {
                    dst[3 * x] = clamp8(p2[x]);
                    dst[3 * x + 1] = clamp8(p1[x]);
                    dst[3 * x + 2] = clamp8(p0[x]);
                }
            } else {
                for (uint32_t x = 0; x < w; ++x) dst[x] = clamp8(p0[x]);
            }
            if (alpha) {
                const OPJ_INT32* pa = c[size_t(alphaIndex)].Row(r);
                for (uint32_t x = 0; x < w; ++x) alpha[x] = clamp8(pa[x]);
            }
            if (!RowsDone(img, name, r + 1, h)) return false;
            continue;
        }
        for (uint32_t x = 0; x < w; ++x) {
            if (!colour) {
                dst[x] = c[0].At(x, r);
            } else if (cmyk) {
                const int k = 255 - c[3].At(x, r);
                dst[3 * x + 2] = uint8_t(((255 - c[0].At(x, r)) * k + 127) / 255);
                dst[3 * x + 1] = uint8_t(((255 - c[1].At(x, r)) * k + 127) / 255);
                dst[3 * x] = uint8_t(((255 - c[2].At(x, r)) * k + 127) / 255);
            } else if (ycc) {  // note 3
                const double Y = c[0].At(x, r), cb = c[1].At(x, r) - 128.0, cr = c[2].At(x, r) - 128.0;
                dst[3 * x + 2] = Clamp8(Y + 1.402 * cr);
                dst[3 * x + 1] = Clamp8(Y - 0.344136 * cb - 0.714136 * cr);
                dst[3 * x] = Clamp8(Y + 1.772 * cb);
            } else {
                dst[3 * x + 2] = c[0].At(x, r);
                dst[3 * x + 1] = c[1].At(x, r);
                dst[3 * x] = c[2].At(x, r);
            }
            if (alpha) alpha[x] = c[size_t(alphaIndex)].At(x, r);
        }
        if (!RowsDone(img, name, r + 1, h)) return false;
    }
    return true;
}

// Note 7: where bands of rows begin and end on the reference grid. A band ends every `step`
// rows from `origin` (at most `maxRows` when the picture allows), and a band's window always
// begins and ends at a multiple of `align` rows from `origin` or at the picture's edge.
struct BandGrid {
    uint64_t origin = 0, step = 1, align = 1;
};

// Whole rows of tiles when tiles are that short: openjpeg then decodes every tile whole, as it
// does for the whole picture. Else windows within tiles, which start and end on a row of the
// coarsest resolution level (a multiple of 2^(levels - 1) rows, times the largest vertical
// subsampling): the irreversible wavelet's lifting steps then meet the same samples in the
// same order as for the whole tile, so the pixels are the same to the bit; a window that
// starts elsewhere comes out 1 off at a few pixels. Band ends fall on whole code-blocks of as
// many resolution levels as fit, so that few code-blocks are decoded in two bands.
BandGrid MakeBandGrid(opj_codec_t* codec, uint32_t maxRows, uint32_t maxDy)
{
    BandGrid g;
    g.step = maxRows;
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (!info) return g;
    uint32_t levels = 1, cblkh = 0;  // resolutions, log2 of the code-block height
    const opj_tccp_info_t* tccp = info->m_default_tile_info.tccp_info;
    for (uint32_t i = 0; tccp && i < info->nbcomps; ++i) {
        levels = std::max(levels, std::min<uint32_t>(tccp[i].numresolutions, 33));
        cblkh = std::max(cblkh, std::min<uint32_t>(tccp[i].cblkh, 10));
    }
    if (info->th > 1 && info->tdy > 0 && info->tdy <= maxRows) {
        g.origin = info->ty0;
        g.align = info->tdy;
        g.step = uint64_t(info->tdy) * (maxRows / info->tdy);
    } else {
        g.align = uint64_t(std::max<uint32_t>(maxDy, 1)) << (levels - 1);
        g.step = g.align;
        for (uint32_t k = levels; k-- > 0;) {
            const uint64_t unit = uint64_t(1) << (cblkh + k);
            if (unit >= g.align && unit <= maxRows) {
                g.step = unit * (maxRows / unit);
                break;
            }
        }
        if (g.step == g.align && g.align < maxRows) g.step = g.align * (maxRows / g.align);
    }
    opj_destroy_cstr_info(&info);
    return g;
}

// Note 7: openjpeg's planes of one band of rows at most this many bytes.
constexpr uint64_t kBandBytes = uint64_t(16) << 20;

}  // namespace

// Decodes with openjpeg's planes for at most `bandBytes` at once (note 7); the codec's
// decoders pass kBandBytes, tests other sizes to compare bands with whole decoding.
bool Jpeg2000DecodeInBands(RasterImage& img, RasterStream& s, uint32_t formatId, uint64_t bandBytes)
{
    const char* name = formatId == kFormatJp2 ? "JPEG-2000" : "JPEG-2000 code stream";
    const int64_t base = std::max<int64_t>(s.Tell(), 0);
    uint8_t head[12] = {};
    const size_t got = s.Read(head, sizeof head);
    if (!s.Seek(base, SEEK_SET)) return CodecFail(img, "%s: cannot seek in the data", name);
    OPJ_CODEC_FORMAT kind;
    if (IsJp2(head, got)) kind = OPJ_CODEC_JP2;
    else if (IsJ2k(head, got)) kind = OPJ_CODEC_J2K;
    else return CodecFail(img, "%s: not a JPEG-2000 file", name);

    // Note 7: the sizes and the tile count before openjpeg allocates for them.
    int64_t csStart = 0, csLength = 0;
    CodestreamFacts facts;
    if (!FindCodestream(s, base, kind == OPJ_CODEC_JP2, csStart, csLength) ||
        !ReadCodestreamFacts(s, csStart, csLength, facts))
        return CodecFail(img, "%s: invalid header: no usable code stream", name);
    if (!s.Seek(base, SEEK_SET)) return CodecFail(img, "%s: cannot seek in the data", name);
    if (!CheckDecodeSize(img, name, facts.width, facts.height)) return false;
    const uint64_t fileBytes = uint64_t(std::max<int64_t>(s.Remaining(), 0));
    if (facts.tiles > kMaxTiles || facts.tiles > kTileAllowance + fileBytes / kLeastTilePartBytes ||
        facts.tiles * facts.components > kTileComponentAllowance + fileBytes)
        return CodecFail(img, "%s: too many tiles (%llu) or components (%u)", name, (unsigned long long)facts.tiles,
                         facts.components);
    // B3 and B7 before openjpeg reads the header (and sets up every tile). The bitmap as the
    // header's components make it (a fourth component counts as alpha, CMYK's too).
    const uint64_t bitmapBytes =
        uint64_t(RasterImage::StrideFor(int32_t(facts.width), facts.components >= 3 ? 24 : 8)) * uint64_t(facts.height) +
        (facts.components == 2 || facts.components >= 4 ? uint64_t(facts.width) * uint64_t(facts.height) : 0);
    if (!SizeOnly(img)) {
        if (!facts.complete && !TruncatedSizeAllowed(bitmapBytes, fileBytes))
            return CodecFail(img, "%s: file is truncated", name);
        if (facts.complete && !UnflooredSizeAllowed(bitmapBytes, fileBytes))
            return CodecFail(img, "%s: image too large for its data (%lld x %lld from %llu bytes)", name,
                             (long long)facts.width, (long long)facts.height, (unsigned long long)fileBytes);
    }

    std::string error;
    PassPtr pass = ReadHeader(s, base, kind, error);
    if (!pass) return CodecFail(img, "%s: %s", name, error.c_str());
    const opj_image_t& header = *pass->image;
    const int64_t width = int64_t(header.x1) - int64_t(header.x0);
    const int64_t height = int64_t(header.y1) - int64_t(header.y0);
    if (!CheckDecodeSize(img, name, width, height)) return false;
    if (header.numcomps < 1) return CodecFail(img, "%s: no components", name);
    if (!LimitComponents(*pass)) return CodecFail(img, "%s: cannot limit the components", name);
    const uint32_t comps = std::min<uint32_t>(header.numcomps, 4);
    const bool colour = comps >= 3;
    const uint64_t planeBytes = uint64_t(width) * uint64_t(height) * 4 * comps;
    if (planeBytes > kMaxOpenjpegBytes)  // note 7
        return CodecFail(img, "%s: image too large (%lld x %lld, %u components)", name, (long long)width,
                         (long long)height, comps);
    if (!CreateForDecode(img, int32_t(width), int32_t(height), colour ? 24 : 8, formatId)) return false;
    img.SetFrameCount(1);
    if (!colour) SetGreyRamp(img, 256);
    if (SizeOnly(img)) return true;

    const uint32_t w = uint32_t(width), h = uint32_t(height);
    const uint32_t gridLeft = header.x0, gridRight = header.x1, gridTop = header.y0, gridBottom = header.y1;
    auto decodeFailed = [&](const Pass& p) {
        return CodecFail(img, "%s: cannot decode the data%s%s", name, p.messages.error.empty() ? "" : ": ",
                         p.messages.error.c_str());
    };
    Layout layout;
    if (planeBytes <= bandBytes || facts.tiles == 1) {  // the whole picture at once (note 7)
        if (!opj_decode(pass->codec.get(), pass->stream.get(), pass->image.get()) ||
            !opj_end_decompress(pass->codec.get(), pass->stream.get()))
            return decodeFailed(*pass);
        if (!MakeLayout(*pass->image, colour, true, gridTop, gridBottom, layout))
            return CodecFail(img, "%s: component 0 holds no data", name);
        if (layout.alphaIndex >= 0 && !img.AlphaAllocate()) return false;
        return ConvertRows(img, name, *pass->image, layout, 0, h);
    }

    // Note 7: bands of rows of tiles, each decoded by a pass of its own over the data.
    const uint32_t maxRows = uint32_t(std::clamp<uint64_t>(bandBytes / (uint64_t(w) * 4 * comps), 1, h));
    // The rows each component needs, to widen a band for subsampled components (the pass that
    // read the header is replaced after the first band).
    uint32_t headerDy[4] = {1, 1, 1, 1}, maxDy = 1;
    for (uint32_t i = 0; i < comps; ++i) {
        headerDy[i] = std::max<uint32_t>(header.comps[i].dy, 1);
        maxDy = std::max(maxDy, headerDy[i]);
    }
    const BandGrid grid = MakeBandGrid(pass->codec.get(), maxRows, maxDy);
    for (uint32_t top = gridTop; top < gridBottom;) {
        const uint32_t bottom = uint32_t(
            std::min<uint64_t>(gridBottom, grid.origin + ((top - grid.origin) / grid.step + 1) * grid.step));
        const uint32_t y0 = top - gridTop, y1 = bottom - gridTop;  // picture rows
        uint64_t from = top, to = bottom;
        for (uint32_t i = 0; i < comps; ++i) {
            const uint32_t dy = headerDy[i];
            if (dy == 1) continue;
            const uint32_t rows = CeilDiv(gridBottom, dy) - CeilDiv(gridTop, dy), first = CeilDiv(gridTop, dy);
            from = std::min<uint64_t>(from, uint64_t(first + ComponentRow(y0, rows, h)) * dy);
            to = std::max<uint64_t>(to, uint64_t(first + ComponentRow(y1 - 1, rows, h)) * dy + 1);
        }
        from = std::max<uint64_t>(gridTop, grid.origin + (std::max(from, grid.origin) - grid.origin) / grid.align * grid.align);
        to = std::min<uint64_t>(gridBottom, grid.origin + (to - grid.origin + grid.align - 1) / grid.align * grid.align);
        if (top != gridTop) {
            pass = ReadHeader(s, base, kind, error);
            if (!pass) return CodecFail(img, "%s: %s", name, error.c_str());
            if (!LimitComponents(*pass)) return CodecFail(img, "%s: cannot limit the components", name);
        }
        if (!opj_set_decode_area(pass->codec.get(), pass->image.get(), OPJ_INT32(gridLeft), OPJ_INT32(from),
                                 OPJ_INT32(gridRight), OPJ_INT32(to)) ||
            !opj_decode(pass->codec.get(), pass->stream.get(), pass->image.get()) ||
            (bottom == gridBottom && !opj_end_decompress(pass->codec.get(), pass->stream.get())))
            return decodeFailed(*pass);
        if (top == gridTop) {
            if (!MakeLayout(*pass->image, colour, false, gridTop, gridBottom, layout))
                return CodecFail(img, "%s: component 0 holds no data", name);
            if (layout.alphaIndex >= 0 && !img.AlphaAllocate()) return false;
        } else if (!SameComponents(*pass->image, layout)) {
            return CodecFail(img, "%s: cannot decode the data: the components change", name);
        }
        if (!ConvertRows(img, name, *pass->image, layout, y0, y1)) return false;
        top = bottom;
    }
    return true;
}

namespace {

// Note 6.
int Resolutions(int32_t w, int32_t h)
{
    int levels = 1;
    int32_t side = std::min(w, h);
    while (levels < 6 && side >= 2) {
        side /= 2;
        ++levels;
    }
    return levels;
}

bool EncodeJpeg2000(RasterImage& img, RasterStream& s, uint32_t formatId)
{
    const char* name = formatId == kFormatJp2 ? "JPEG-2000" : "JPEG-2000 code stream";
    const int32_t w = img.Width(), h = img.Height();
    const int bpp = img.BitsPerPixel();
    const RgbQuad* pal = img.PaletteData();
    bool grey = bpp <= 8;
    for (uint32_t i = 0; grey && i < img.PaletteColorCount(); ++i)
        grey = pal[i].rgbRed == pal[i].rgbGreen && pal[i].rgbGreen == pal[i].rgbBlue;
    const bool alpha = img.HasAlpha();
    const uint32_t colourComps = grey ? 1 : 3;
    const uint32_t comps = colourComps + (alpha ? 1 : 0);

    opj_image_cmptparm_t parms[4];
    std::memset(parms, 0, sizeof parms);
    for (uint32_t i = 0; i < comps; ++i) {
        parms[i].dx = parms[i].dy = 1;
        parms[i].w = uint32_t(w);
        parms[i].h = uint32_t(h);
        parms[i].prec = 8;
        parms[i].sgnd = 0;
    }
    ImagePtr image(opj_image_create(comps, parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!image) return CodecFail(img, "%s: not enough memory", name);
    image->x0 = image->y0 = 0;
    image->x1 = uint32_t(w);
    image->y1 = uint32_t(h);
    if (alpha) image->comps[comps - 1].alpha = 1;
    for (int32_t r = 0; r < h; ++r) {
        const int32_t y = h - 1 - r;
        const size_t base = size_t(r) * size_t(w);
        const uint8_t* src = img.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            if (bpp == 24) {
                image->comps[0].data[base + x] = src[3 * x + 2];
                image->comps[1].data[base + x] = src[3 * x + 1];
                image->comps[2].data[base + x] = src[3 * x];
            } else {
                const RgbQuad c = pal[img.PixelIndexAtFast(x, y)];
                image->comps[0].data[base + x] = c.rgbRed;
                if (!grey) {
                    image->comps[1].data[base + x] = c.rgbGreen;
                    image->comps[2].data[base + x] = c.rgbBlue;
                }
            }
        }
        if (alpha) {
            const uint8_t* a = img.AlphaPlane() + size_t(y) * size_t(w);
            for (int32_t x = 0; x < w; ++x) image->comps[comps - 1].data[base + x] = a[x];
        }
        if (!RowsDone(img, name, r + 1, int64_t(h) * 2)) return false;
    }

    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    const float quality = std::clamp(img.SaveQuality(), 0.0f, 100.0f);
    params.tcp_numlayers = 1;
    params.cp_disto_alloc = 1;
    if (quality >= 100.0f) {  // note 1
        params.irreversible = 0;
        params.tcp_rates[0] = 0;
    } else {
        params.irreversible = 1;
        params.tcp_rates[0] = float(std::pow(2.0, (100.0 - double(quality)) / 12.5));
    }
    params.numresolution = Resolutions(w, h);
    params.tcp_mct = colourComps == 3 ? 1 : 0;

    CodecPtr codec(opj_create_compress(formatId == kFormatJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    StreamContext context{&s, std::max<int64_t>(s.Tell(), 0)};
    StreamPtr stream = MakeStream(context, false);
    if (!codec || !stream) return CodecFail(img, "%s: not enough memory", name);
    Messages messages;
    CatchMessages(codec.get(), messages);
    if (!opj_setup_encoder(codec.get(), &params, image.get()))
        return CodecFail(img, "%s: cannot set up the encoder%s%s", name, messages.error.empty() ? "" : ": ",
                         messages.error.c_str());
    SetThreads(codec.get());
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        return CodecFail(img, "%s: cannot encode the image%s%s", name, messages.error.empty() ? "" : ": ",
                         messages.error.c_str());
    stream.reset();  // flushes the library's buffer into the kit stream
    if (s.WriteFailed()) return CodecFail(img, "%s: write error", name);
    img.ReportRow(1, 1);
    return true;
}

}  // namespace

bool Jp2Probe(const uint8_t* head, size_t size)
{
    return IsJp2(head, size);
}

bool JpcProbe(const uint8_t* head, size_t size)
{
    return IsJ2k(head, size);
}

bool Jp2Decode(RasterImage& img, RasterStream& s)
{
    return Jpeg2000DecodeInBands(img, s, kFormatJp2, kBandBytes);
}

bool JpcDecode(RasterImage& img, RasterStream& s)
{
    return Jpeg2000DecodeInBands(img, s, kFormatJpc, kBandBytes);
}

bool Jp2Encode(RasterImage& img, RasterStream& s)
{
    return EncodeJpeg2000(img, s, kFormatJp2);
}

bool JpcEncode(RasterImage& img, RasterStream& s)
{
    return EncodeJpeg2000(img, s, kFormatJpc);
}

}  // namespace kitcodec
