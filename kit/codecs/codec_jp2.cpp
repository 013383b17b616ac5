// codec_jp2.cpp: JPEG-2000 over openjpeg: JP2 files (format id 11) and raw code streams
// (format id 12).
//
//   Jp2Probe, JpcProbe     the JP2 signature box / the code stream's SOC and SIZ markers
//   Jp2Decode, JpcDecode   either kind of data (the data decides, not the id): grey, grey plus
//                          alpha, RGB, RGB plus alpha, sYCC and CMYK, palette JP2 files (the
//                          library applies the palette), 1..31 bits per sample, subsampled
//                          components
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
//  7. Bounds (codec_common.h B1-B6). openjpeg allocates for the sizes, tiles and components of
//     the SIZ marker while it reads the header, so the kit reads that marker first: the picture
//     within the caps, at most 65535 tiles (the tile-part header numbers them in 16 bits), and
//     tiles x components at most 65536 plus the file's length (every tile carries at least one
//     byte per component), and at most 4096 tiles more than the file could hold tile-parts of
//     14 bytes for (openjpeg sets up every declared tile while it reads the header, some
//     kilobytes each). The tile-part headers are walked too (a seek per tile-part): when a
//     tile has none or the last one is cut, the file is truncated and keeps its size only under
//     B3, checked before openjpeg reads the header. The decode itself holds openjpeg's components (4 bytes per sample, at most 4
//     components), which may take at most 1 GiB (a grey picture of 2^28 pixels, a colour one of
//     about 89 million), and the bitmap.
#include "kit/codecs/codec_common.h"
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

uint32_t ThreadCount()
{
    if (!opj_has_thread_support()) return 1;
    return uint32_t(kitops::CapThreads(int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u))));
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

OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* c = static_cast<StreamContext*>(user);
    return c->stream->Write(buffer, size);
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

// One component scaled to 8 bits and sampled on the picture grid (note 2).
class Component {
public:
    Component(const opj_image_comp_t& c, uint32_t width, uint32_t height) : m_c(c), m_w(width), m_h(height)
    {
        const uint32_t prec = std::clamp<uint32_t>(c.prec, 1, 31);
        m_max = (int64_t(1) << prec) - 1;
        m_offset = c.sgnd ? int64_t(1) << (prec - 1) : 0;
    }
    bool Usable() const { return m_c.data && m_c.w > 0 && m_c.h > 0; }
    uint8_t At(uint32_t x, uint32_t y) const
    {
        const uint32_t cx = m_c.w == m_w ? x : std::min<uint32_t>(uint32_t(uint64_t(x) * m_c.w / m_w), m_c.w - 1);
        const uint32_t cy = m_c.h == m_h ? y : std::min<uint32_t>(uint32_t(uint64_t(y) * m_c.h / m_h), m_c.h - 1);
        const int64_t v = std::clamp<int64_t>(int64_t(m_c.data[size_t(cy) * m_c.w + cx]) + m_offset, 0, m_max);
        return m_max == 255 ? uint8_t(v) : uint8_t((v * 255 + m_max / 2) / m_max);
    }

private:
    const opj_image_comp_t& m_c;
    uint32_t m_w, m_h;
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
    uint8_t box[16];
    while (at + 8 <= size) {
        if (!s.Seek(at, SEEK_SET) || !s.ReadExact(box, 8)) return false;
        uint64_t boxLength = GetBE32(box);
        int64_t header = 8;
        if (boxLength == 1) {
            if (!s.ReadExact(box + 8, 8)) return false;
            boxLength = (uint64_t(GetBE32(box + 8)) << 32) | GetBE32(box + 12);
            header = 16;
        } else if (boxLength == 0) {
            boxLength = uint64_t(size - at);
        }
        if (boxLength < uint64_t(header)) return false;
        const uint64_t left = uint64_t(size - at);
        if (std::memcmp(box + 4, "jp2c", 4) == 0) {
            start = at + header;
            length = int64_t(std::min(boxLength, left)) - header;
            return true;
        }
        if (boxLength >= left) return false;
        at += int64_t(boxLength);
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
    int64_t at = start + 4 + 2 + int64_t(GetBE16(siz));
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

bool DecodeJpeg2000(RasterImage& img, RasterStream& s, uint32_t formatId)
{
    const char* name = formatId == kFormatJp2 ? "JPEG-2000" : "JPEG-2000 code stream";
    StreamContext context{&s, std::max<int64_t>(s.Tell(), 0)};
    uint8_t head[12] = {};
    const size_t got = s.Read(head, sizeof head);
    if (!s.Seek(context.base, SEEK_SET)) return CodecFail(img, "%s: cannot seek in the data", name);
    OPJ_CODEC_FORMAT kind;
    if (IsJp2(head, got)) kind = OPJ_CODEC_JP2;
    else if (IsJ2k(head, got)) kind = OPJ_CODEC_J2K;
    else return CodecFail(img, "%s: not a JPEG-2000 file", name);

    // Note 7: the sizes and the tile count before openjpeg allocates for them.
    int64_t csStart = 0, csLength = 0;
    CodestreamFacts facts;
    if (!FindCodestream(s, context.base, kind == OPJ_CODEC_JP2, csStart, csLength) ||
        !ReadCodestreamFacts(s, csStart, csLength, facts))
        return CodecFail(img, "%s: invalid header: no usable code stream", name);
    if (!s.Seek(context.base, SEEK_SET)) return CodecFail(img, "%s: cannot seek in the data", name);
    if (!CheckDecodeSize(img, name, facts.width, facts.height)) return false;
    const uint64_t fileBytes = uint64_t(std::max<int64_t>(s.Remaining(), 0));
    if (facts.tiles > kMaxTiles || facts.tiles > kTileAllowance + fileBytes / kLeastTilePartBytes ||
        facts.tiles * facts.components > kTileComponentAllowance + fileBytes)
        return CodecFail(img, "%s: too many tiles (%llu) or components (%u)", name, (unsigned long long)facts.tiles,
                         facts.components);
    // B3 before openjpeg reads the header (and sets up every tile).
    const uint64_t samples = uint64_t(facts.width) * uint64_t(facts.height) * (facts.components >= 3 ? 3 : 1);
    if (!SizeOnly(img) && !facts.complete && !TruncatedSizeAllowed(samples, fileBytes))
        return CodecFail(img, "%s: file is truncated", name);  // note 7

    CodecPtr codec(opj_create_decompress(kind));
    StreamPtr stream = MakeStream(context, true);
    if (!codec || !stream) return CodecFail(img, "%s: not enough memory", name);
    Messages messages;
    CatchMessages(codec.get(), messages);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params)) return CodecFail(img, "%s: cannot set up the decoder", name);
    opj_codec_set_threads(codec.get(), int(ThreadCount()));

    opj_image_t* rawImage = nullptr;
    const bool headerOk = opj_read_header(stream.get(), codec.get(), &rawImage);
    ImagePtr image(rawImage);
    if (!headerOk || !image)
        return CodecFail(img, "%s: invalid header%s%s", name, messages.error.empty() ? "" : ": ", messages.error.c_str());
    const int64_t width = int64_t(image->x1) - int64_t(image->x0);
    const int64_t height = int64_t(image->y1) - int64_t(image->y0);
    if (!CheckDecodeSize(img, name, width, height)) return false;
    if (image->numcomps < 1) return CodecFail(img, "%s: no components", name);
    uint32_t comps = image->numcomps;
    if (comps > 4) {  // note 4
        const OPJ_UINT32 first[4] = {0, 1, 2, 3};
        if (!opj_set_decoded_components(codec.get(), 4, first, OPJ_FALSE))
            return CodecFail(img, "%s: cannot limit the components", name);
        comps = 4;
    }
    const bool colour = comps >= 3;
    if (uint64_t(width) * uint64_t(height) * 4 * comps > kMaxOpenjpegBytes)  // note 7
        return CodecFail(img, "%s: image too large (%lld x %lld, %u components)", name, (long long)width,
                         (long long)height, comps);
    if (!CreateForDecode(img, int32_t(width), int32_t(height), colour ? 24 : 8, formatId)) return false;
    img.SetFrameCount(1);
    if (!colour) SetGreyRamp(img, 256);
    if (SizeOnly(img)) return true;

    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return CodecFail(img, "%s: cannot decode the data%s%s", name, messages.error.empty() ? "" : ": ",
                         messages.error.c_str());
    comps = std::min<uint32_t>(image->numcomps, 4);
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    std::vector<Component> c;
    for (uint32_t i = 0; i < comps; ++i) {
        c.emplace_back(image->comps[i], w, h);
        if (!c.back().Usable()) return CodecFail(img, "%s: component %u holds no data", name, i);
    }
    // Note 4: which component is alpha.
    int alphaIndex = -1;
    for (uint32_t i = 1; i < comps; ++i)
        if (image->comps[i].alpha) alphaIndex = int(i);
    if (alphaIndex < 0 && (comps == 2 || (comps == 4 && image->color_space != OPJ_CLRSPC_CMYK)))
        alphaIndex = int(comps) - 1;
    if (colour != (comps - (alphaIndex >= 0 ? 1 : 0) >= 3)) {
        // Three components one of which is alpha: grey plus alpha plus one unknown; read as
        // colour without alpha.
        alphaIndex = -1;
    }
    if (alphaIndex >= 0 && !img.AlphaAllocate()) return false;
    const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && comps == 4;
    const bool ycc = colour && (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC ||
                                image->comps[1].dx > image->comps[0].dx || image->comps[1].dy > image->comps[0].dy);
    // The common case (8-bit unsigned samples on the full grid, RGB or grey) copies rows
    // without the per-sample scaling and sampling of Component.
    bool plain = !cmyk && !ycc;
    for (uint32_t i = 0; i < comps && plain; ++i)
        plain = image->comps[i].prec == 8 && !image->comps[i].sgnd && image->comps[i].w == w && image->comps[i].h == h;
    auto clamp8 = [](OPJ_INT32 v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (uint32_t r = 0; r < h; ++r) {
        const int32_t y = int32_t(h - 1 - r);
        uint8_t* dst = img.Row(y);
        uint8_t* alpha = alphaIndex >= 0 ? img.AlphaPlane() + size_t(y) * w : nullptr;
        if (plain) {
            const size_t at = size_t(r) * w;
            const OPJ_INT32* p0 = image->comps[0].data + at;
            if (colour) {
                const OPJ_INT32* p1 = image->comps[1].data + at;
                const OPJ_INT32* p2 = image->comps[2].data + at;
                for (uint32_t x = 0; x < w; ++x) {
                    dst[3 * x] = clamp8(p2[x]);
                    dst[3 * x + 1] = clamp8(p1[x]);
                    dst[3 * x + 2] = clamp8(p0[x]);
                }
            } else {
                for (uint32_t x = 0; x < w; ++x) dst[x] = clamp8(p0[x]);
            }
            if (alpha) {
                const OPJ_INT32* pa = image->comps[alphaIndex].data + at;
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
    opj_codec_set_threads(codec.get(), int(ThreadCount()));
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
    return DecodeJpeg2000(img, s, kFormatJp2);
}

bool JpcDecode(RasterImage& img, RasterStream& s)
{
    return DecodeJpeg2000(img, s, kFormatJpc);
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
