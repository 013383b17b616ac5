// JPEG-2000 decoding in bands of rows: the same pixels as decoding the whole picture at once,
// for code streams written by openjpeg with the layouts files bring (tiles, origins, subsampled
// components, signed and deep samples, both wavelets, alpha), and a peak heap of about the
// bitmap plus one band of openjpeg's planes for tiled pictures; a picture of one tile is decoded
// at once, within openjpeg's own peak plus the bitmap.
#include "codecs2_support.h"
#include "heap_meter.h"

#include <openjpeg-2.5/openjpeg.h>  // the test program links openjpeg through the kit

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kitcodec {
bool Jpeg2000DecodeInBands(RasterImage& img, RasterStream& s, uint32_t formatId, uint64_t bandBytes);
}

using namespace codecs2;

namespace {

constexpr uint64_t kWhole = std::numeric_limits<uint64_t>::max();

// How openjpeg is asked to code a test picture.
struct Coding {
    const char* name;
    int w, h;
    int comps;       // 1..4
    int sub;         // horizontal and vertical subsampling of components 1 and 2
    int prec;        // bits per sample
    bool sgnd;       // signed samples
    bool irreversible;
    int tileW, tileH;  // 0: one tile
    int levels;        // resolutions
    int cblk;          // code-block side
    int x0, y0;        // the picture's origin on the grid
    bool jp2;
    bool alpha;  // the last component is flagged as alpha
    OPJ_COLOR_SPACE space;
};

// Where openjpeg's encoder writes: a growing vector it may seek back into.
struct Sink {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    if (s->bytes.size() < s->at + n) s->bytes.resize(s->at + n);
    std::memcpy(s->bytes.data() + s->at, buffer, n);
    s->at += n;
    return n;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    s->at = size_t(OPJ_OFF_T(s->at) + n);
    if (s->bytes.size() < s->at) s->bytes.resize(s->at);
    return n;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    s->at = size_t(n);
    if (s->bytes.size() < s->at) s->bytes.resize(s->at);
    return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

uint32_t CeilDiv(uint32_t a, uint32_t b)
{
    return (a + b - 1) / b;
}

// A picture with smooth parts and texture, so that every subband carries data.
std::vector<uint8_t> EncodeWithOpenjpeg(const Coding& k)
{
    opj_image_cmptparm_t parms[4];
    std::memset(parms, 0, sizeof parms);
    const uint32_t x1 = uint32_t(k.x0 + k.w), y1 = uint32_t(k.y0 + k.h);
    for (int i = 0; i < k.comps; ++i) {
        const uint32_t d = (i == 1 || i == 2) ? uint32_t(k.sub) : 1;
        parms[i].dx = parms[i].dy = d;
        parms[i].x0 = CeilDiv(uint32_t(k.x0), d);
        parms[i].y0 = CeilDiv(uint32_t(k.y0), d);
        parms[i].w = CeilDiv(x1, d) - parms[i].x0;
        parms[i].h = CeilDiv(y1, d) - parms[i].y0;
        parms[i].prec = uint32_t(k.prec);
        parms[i].sgnd = k.sgnd ? 1 : 0;
    }
    opj_image_t* image = opj_image_create(uint32_t(k.comps), parms, k.space);
    if (!image) return {};
    image->x0 = uint32_t(k.x0);
    image->y0 = uint32_t(k.y0);
    image->x1 = x1;
    image->y1 = y1;
    const int32_t range = 1 << k.prec, offset = k.sgnd ? range / 2 : 0;
    for (int i = 0; i < k.comps; ++i) {
        opj_image_comp_t& c = image->comps[i];
        if (k.alpha && i == k.comps - 1) c.alpha = 1;
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                const int32_t smooth = int32_t((x * 5 + y * 3 + uint32_t(i) * 40) * uint32_t(range) / 512);
                const int32_t texture = int32_t(((x * 7) ^ (y * 13) ^ uint32_t(i * 29)) % 23) * (range / 64 + 1);
                c.data[y * c.w + x] = (smooth + texture) % range - offset;
            }
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.cp_disto_alloc = 1;
    params.irreversible = k.irreversible ? 1 : 0;
    params.tcp_rates[0] = k.irreversible ? 6 : 0;
    params.numresolution = k.levels;
    params.cblockw_init = params.cblockh_init = k.cblk;
    params.tcp_mct = k.comps >= 3 && k.sub == 1 && k.space == OPJ_CLRSPC_SRGB ? 1 : 0;
    if (k.tileW > 0) {
        params.tile_size_on = OPJ_TRUE;
        params.cp_tdx = k.tileW;
        params.cp_tdy = k.tileH;
    }
    Sink sink;
    opj_codec_t* codec = opj_create_compress(k.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, SinkWrite);
    opj_stream_set_skip_function(stream, SinkSkip);
    opj_stream_set_seek_function(stream, SinkSeek);
    const bool ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);  // flushes into the sink
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) return {};
    return sink.bytes;
}

bool DecodeInBands(const std::vector<uint8_t>& bytes, uint64_t bandBytes, RasterImage& img)
{
    RasterMemoryFile memory(bytes.data(), bytes.size());
    kitcodec::PrepareDecode(img);
    if (kitcodec::Jpeg2000DecodeInBands(img, memory, kFormatJp2, bandBytes) && img.HasImage()) return true;
    img.Destroy();
    return false;
}

// Every byte of the bitmap, the palette and the alpha plane the same.
void ExpectSameBitmap(const RasterImage& whole, const RasterImage& bands)
{
    ASSERT_EQ(whole.Width(), bands.Width());
    ASSERT_EQ(whole.Height(), bands.Height());
    ASSERT_EQ(whole.BitsPerPixel(), bands.BitsPerPixel());
    ASSERT_EQ(whole.HasAlpha(), bands.HasAlpha());
    const size_t rowBytes = size_t(whole.Width()) * size_t(whole.BitsPerPixel() / 8);
    for (int y = 0; y < whole.Height(); ++y)
        ASSERT_EQ(std::memcmp(whole.Row(y), bands.Row(y), rowBytes), 0) << "row " << y << " from the bottom";
    if (whole.HasAlpha()) {
        const size_t plane = size_t(whole.Width()) * size_t(whole.Height());
        ASSERT_EQ(std::memcmp(whole.AlphaPlane(), bands.AlphaPlane(), plane), 0) << "alpha plane";
    }
}

}  // namespace

TEST(Jpeg2000Bands, BandsGiveTheWholePicturesPixels)
{
    // name, w, h, comps, sub, prec, sgnd, irreversible, tileW, tileH, levels, cblk, x0, y0, jp2, alpha, space
    const Coding cases[] = {
        {"one tile, reversible RGB", 67, 53, 3, 1, 8, false, false, 0, 0, 4, 8, 0, 0, false, false, OPJ_CLRSPC_SRGB},
        {"one tile, irreversible RGB", 67, 53, 3, 1, 8, false, true, 0, 0, 4, 8, 0, 0, false, false, OPJ_CLRSPC_SRGB},
        {"one tile, irreversible grey, 6 levels", 80, 97, 1, 1, 8, false, true, 0, 0, 6, 4, 0, 0, false, false,
         OPJ_CLRSPC_GRAY},
        {"one tile, reversible grey, 64-row code-blocks", 50, 150, 1, 1, 8, false, false, 0, 0, 3, 64, 0, 0, false,
         false, OPJ_CLRSPC_GRAY},
        {"tiles, reversible RGB", 67, 53, 3, 1, 8, false, false, 16, 12, 3, 4, 0, 0, false, false, OPJ_CLRSPC_SRGB},
        {"tiles, irreversible RGB", 67, 53, 3, 1, 8, false, true, 24, 20, 3, 8, 0, 0, false, false, OPJ_CLRSPC_SRGB},
        {"tiles taller than a band", 40, 90, 3, 1, 8, false, true, 20, 64, 3, 4, 0, 0, false, false, OPJ_CLRSPC_SRGB},
        {"tiles taller than a band, 5 levels", 72, 150, 3, 1, 8, false, true, 40, 128, 5, 8, 0, 3, false, false,
         OPJ_CLRSPC_SRGB},
        {"origin off the grid's corner, tiles", 45, 39, 3, 1, 8, false, false, 16, 16, 2, 4, 5, 7, false, false,
         OPJ_CLRSPC_SRGB},
        {"origin off the grid's corner, one tile, irreversible", 45, 39, 1, 1, 8, false, true, 0, 0, 3, 4, 3, 11,
         false, false, OPJ_CLRSPC_GRAY},
        {"JP2, RGB with alpha", 61, 47, 4, 1, 8, false, true, 0, 0, 4, 8, 0, 0, true, true, OPJ_CLRSPC_SRGB},
        {"JP2, grey with alpha, tiles", 61, 47, 2, 1, 8, false, false, 32, 16, 3, 8, 0, 0, true, true,
         OPJ_CLRSPC_GRAY},
        {"sYCC, chroma halved both ways, odd sizes", 63, 51, 3, 2, 8, false, true, 0, 0, 3, 4, 0, 0, true, false,
         OPJ_CLRSPC_SYCC},
        {"sYCC, chroma halved, odd origin", 40, 33, 3, 2, 8, false, false, 0, 0, 3, 4, 3, 5, false, false,
         OPJ_CLRSPC_SYCC},
        {"12-bit signed grey", 70, 41, 1, 1, 12, true, false, 0, 0, 3, 8, 0, 0, false, false, OPJ_CLRSPC_GRAY},
        {"16-bit RGB, irreversible", 33, 45, 3, 1, 16, false, true, 0, 0, 3, 8, 0, 0, false, false, OPJ_CLRSPC_SRGB},
        {"CMYK", 37, 29, 4, 1, 8, false, false, 0, 0, 3, 4, 0, 0, true, false, OPJ_CLRSPC_CMYK},
    };
    for (const Coding& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> bytes = EncodeWithOpenjpeg(k);
        ASSERT_FALSE(bytes.empty()) << "openjpeg could not write the picture";
        RasterImage whole;
        ASSERT_TRUE(DecodeInBands(bytes, kWhole, whole)) << whole.LastErrorText();
        // The codec's own entry point decodes a picture this small at once.
        RasterImage viaCodec;
        ASSERT_TRUE(DecodeInto(k.jp2 ? kitcodec::Jp2Decode : kitcodec::JpcDecode, bytes, viaCodec));
        ExpectSameBitmap(whole, viaCodec);
        // Bands of one row, of a few rows (not a multiple of the code-blocks) and of about half.
        const uint64_t rowBytes = uint64_t(k.w) * 4 * uint64_t(k.comps);
        for (uint64_t rows : {uint64_t(1), uint64_t(5), uint64_t(13), uint64_t(k.h / 2 + 1)}) {
            SCOPED_TRACE("bands of " + std::to_string(rows) + " rows");
            RasterImage bands;
            ASSERT_TRUE(DecodeInBands(bytes, rowBytes * rows, bands)) << bands.LastErrorText();
            ExpectSameBitmap(whole, bands);
        }
    }
}

TEST(Jpeg2000Bands, BandDecodingStopsAndSizesAsWholeDecodingDoes)
{
    const Coding k = {"RGB", 64, 64, 3, 1, 8, false, false, 0, 0, 3, 8, 0, 0, false, false, OPJ_CLRSPC_SRGB};
    const std::vector<uint8_t> bytes = EncodeWithOpenjpeg(k);
    ASSERT_FALSE(bytes.empty());
    const uint64_t band = 64 * 4 * 3 * 8;  // eight rows
    {
        SCOPED_TRACE("the abort flag");
        RasterImage img;
        img.SetAbortFlag(1);
        EXPECT_FALSE(DecodeInBands(bytes, band, img));
        EXPECT_STREQ(img.LastErrorText(), "JPEG-2000: stopped");
    }
    {
        SCOPED_TRACE("size only");
        RasterImage img;
        img.SetAbortFlag(-1);
        RasterMemoryFile memory(bytes.data(), bytes.size());
        ASSERT_TRUE(kitcodec::Jpeg2000DecodeInBands(img, memory, kFormatJp2, band));
        EXPECT_EQ(img.Width(), 64);
        EXPECT_EQ(img.BitsPerPixel(), 24);
        EXPECT_FALSE(img.HasImage());
    }
    {
        SCOPED_TRACE("progress reaches the end");
        RasterImage img;
        ASSERT_TRUE(DecodeInBands(bytes, band, img));
        EXPECT_EQ(img.ProgressPercent(), 100);
    }
}

TEST(Jpeg2000Bands, PeakHeapIsAboutTheBitmapPlusOneBand)
{
    // openjpeg decodes into planes of 4 bytes per sample: 12 bytes per RGB pixel against the
    // bitmap's 3, so decoding a colour picture at once peaks at about 5 bitmaps. Tiles of 256
    // rows in bands of 1 MiB of planes are decoded whole, one row of tiles at a time: the peak
    // is the bitmap, the file's code-blocks and one band.
    const int w = 768, h = 3072;
    const double bitmap = double(w) * h * 3;
    const uint64_t band = uint64_t(1) << 20;
    const Coding k = {"RGB", w, h, 3, 1, 8, false, true, 256, 256, 6, 64, 0, 0, false, false, OPJ_CLRSPC_SRGB};
    const std::vector<uint8_t> bytes = EncodeWithOpenjpeg(k);
    ASSERT_GT(bytes.size(), size_t(1) << 20);
    RasterImage whole, bands;
    double wholePeak = 0, bandsPeak = 0;
    bool metered = false;
    {
        codectest::HeapMeter meter;
        ASSERT_TRUE(DecodeInBands(bytes, kWhole, whole));
        wholePeak = double(meter.PeakBytes()) / bitmap;
    }
    {
        codectest::HeapMeter meter;
        ASSERT_TRUE(DecodeInBands(bytes, band, bands));
        bandsPeak = double(meter.PeakBytes()) / bitmap;
        metered = meter.Available();
    }
    ExpectSameBitmap(whole, bands);
    if (!metered) GTEST_SKIP() << "the heap is metered in sanitizer builds only";
    EXPECT_GT(wholePeak, 4.5) << "the whole picture's planes";
    EXPECT_LT(bandsPeak, 2.0) << "in bands";
}

namespace {

struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

OPJ_SIZE_T SourceRead(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (s->at >= s->bytes->size()) return OPJ_SIZE_T(-1);
    const size_t k = std::min<size_t>(n, s->bytes->size() - s->at);
    std::memcpy(buffer, s->bytes->data() + s->at, k);
    s->at += k;
    return k;
}

OPJ_OFF_T SourceSkip(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Source*>(user);
    s->at = size_t(std::clamp<OPJ_OFF_T>(OPJ_OFF_T(s->at) + n, 0, OPJ_OFF_T(s->bytes->size())));
    return n;
}

OPJ_BOOL SourceSeek(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (n < 0 || size_t(n) > s->bytes->size()) return OPJ_FALSE;
    s->at = size_t(n);
    return OPJ_TRUE;
}

// openjpeg's own decode of the whole picture, as its tools run it.
bool DecodeWithOpenjpeg(const std::vector<uint8_t>& bytes, bool jp2)
{
    Source source{&bytes, 0};
    opj_stream_t* stream = opj_stream_create(1 << 20, OPJ_TRUE);
    opj_stream_set_user_data(stream, &source, nullptr);
    opj_stream_set_user_data_length(stream, bytes.size());
    opj_stream_set_read_function(stream, SourceRead);
    opj_stream_set_skip_function(stream, SourceSkip);
    opj_stream_set_seek_function(stream, SourceSeek);
    opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_image_t* image = nullptr;
    const bool ok = opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) &&
                    opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return ok;
}

}  // namespace

// A picture of one tile is decoded at once whatever the band (bands of one tile cost openjpeg
// far more time than the whole tile): its peak is openjpeg's own for the picture plus the bitmap.
TEST(Jpeg2000Bands, OneTilePeaksAtOpenjpegsOwnPlusTheBitmap)
{
    const int w = 768, h = 3072;
    const double bitmap = double(w) * h * 3;
    for (const bool jp2 : {true, false}) {
        SCOPED_TRACE(jp2 ? "JP2" : "code stream");
        const Coding k = {"RGB", w, h, 3, 1, 8, false, true, 0, 0, 6, 64, 0, 0, jp2, false, OPJ_CLRSPC_SRGB};
        const std::vector<uint8_t> bytes = EncodeWithOpenjpeg(k);
        ASSERT_GT(bytes.size(), size_t(1) << 20);
        double ownPeak = 0, kitPeak = 0;
        bool metered = false;
        {
            codectest::HeapMeter meter;
            ASSERT_TRUE(DecodeWithOpenjpeg(bytes, jp2));
            ownPeak = double(meter.PeakBytes());
        }
        RasterImage img;
        {
            codectest::HeapMeter meter;
            ASSERT_TRUE(DecodeInBands(bytes, uint64_t(1) << 20, img)) << img.LastErrorText();
            kitPeak = double(meter.PeakBytes());
            metered = meter.Available();
        }
        if (!metered) GTEST_SKIP() << "the heap is metered in sanitizer builds only";
        EXPECT_LE(kitPeak, ownPeak + bitmap * 1.02 + (1 << 20))
            << "openjpeg alone " << ownPeak / bitmap << " bitmaps, the kit " << kitPeak / bitmap;
    }
}
