// codec_registry.cpp: the table of codecs and the RasterImage members that go through it.
//
//   RasterImage(path, formatId), LoadFromFile, SaveToFile, Decode, Encode, EncodeMultipage
//   FindCodec, DetectCodec, CodecTable, FormatName, LoadFromResource
//
// Adding a codec (TGA, PCX, WBMP, JPEG-2000, PGX, PNM, RAS, MNG, RAW, PSD, WMF, SKA, ...):
//  1. Write kit/codecs/codec_<name>.cpp shaped like the others (probe, header, rows per depth,
//     write per depth), defining in namespace kitcodec the functions <Name>Probe, <Name>Decode
//     and, when the format can be written, <Name>Encode and <Name>EncodeMultipage.
//  2. Add one line KIT_CODEC_FUNCTIONS(<Name>) to the declarations below and one row to
//     kCodecs: {format id, name, probe, decode, encode or nullptr, multi-image encode or nullptr}.
//     A null encode makes SaveToFile/Encode fail with "<name> files cannot be written".
//  3. Row order is the order in which format id 0 tries the probes: formats with a strong
//     signature (several fixed bytes) first, weak signatures (TGA, WBMP, RAW, ...) last.
// Nothing else changes: kit/CMakeLists.txt picks up every kit/codecs/*.cpp. A codec over a heavy
// library goes into KIT_HEAVY_SOURCES there instead, its probe into codec_signatures.cpp, and its
// row here into both forms of the table (the kit with KIT_HEAVY_CODECS, and the core without).
#include "kit/codecs/codec_registry.h"

#include "kit/codecs/codec_common.h"
#include "kit/codecs/codec_signatures.h"
#include "kit/regular_file.h"
#include "kit/safe_file.h"

#include <cerrno>
#include <cstring>

namespace kitcodec {

#define KIT_CODEC_FUNCTIONS(Name)                                                           \
    bool Name##Probe(const uint8_t* head, size_t size);                                    \
    bool Name##Decode(RasterImage& img, RasterStream& stream);                             \
    bool Name##Encode(RasterImage& img, RasterStream& stream);                             \
    bool Name##EncodeMultipage(RasterImage& host, RasterStream& stream,                    \
                               RasterImage* const* images, int count);

KIT_CODEC_FUNCTIONS(Png)
KIT_CODEC_FUNCTIONS(Jpg)
KIT_CODEC_FUNCTIONS(Gif)
KIT_CODEC_FUNCTIONS(Bmp)
KIT_CODEC_FUNCTIONS(Tif)
KIT_CODEC_FUNCTIONS(Ico)
KIT_CODEC_FUNCTIONS(Jp2)
KIT_CODEC_FUNCTIONS(Jpc)
KIT_CODEC_FUNCTIONS(Ras)
KIT_CODEC_FUNCTIONS(Pnm)
KIT_CODEC_FUNCTIONS(Pgx)
KIT_CODEC_FUNCTIONS(Pcx)
KIT_CODEC_FUNCTIONS(Ska)
KIT_CODEC_FUNCTIONS(Tga)
KIT_CODEC_FUNCTIONS(Wbmp)
KIT_CODEC_FUNCTIONS(Psd)
#if KIT_HEAVY_CODECS
KIT_CODEC_FUNCTIONS(Mng)
KIT_CODEC_FUNCTIONS(Raw)
KIT_CODEC_FUNCTIONS(Wmf)
#else
// Built without the codecs over heavy libraries (kit/CMakeLists.txt): their rows keep their
// probes (codec_signatures.h) and have no functions, so such files are still recognised in the
// same order and fail as not supported by this program.
#define HEAVY_ROW(Name) Name##Probe, nullptr, nullptr, nullptr
#endif

#undef KIT_CODEC_FUNCTIONS

namespace {

const CodecEntry kCodecs[] = {
    {kFormatPng, "PNG", PngProbe, PngDecode, PngEncode, nullptr},
    {kFormatJpg, "JPEG", JpgProbe, JpgDecode, JpgEncode, nullptr},
    {kFormatGif, "GIF", GifProbe, GifDecode, GifEncode, GifEncodeMultipage},
    {kFormatBmp, "BMP", BmpProbe, BmpDecode, BmpEncode, nullptr},
    {kFormatTif, "TIFF", TifProbe, TifDecode, TifEncode, TifEncodeMultipage},
    {kFormatIco, "ICO", IcoProbe, IcoDecode, IcoEncode, IcoEncodeMultipage},
    {kFormatJp2, "JPEG-2000", Jp2Probe, Jp2Decode, Jp2Encode, nullptr},
    {kFormatJpc, "JPEG-2000 code stream", JpcProbe, JpcDecode, JpcEncode, nullptr},
    {kFormatRas, "RAS", RasProbe, RasDecode, RasEncode, nullptr},
#if KIT_HEAVY_CODECS
    {kFormatMng, "MNG", MngProbe, MngDecode, MngEncode, nullptr},
#else
    {kFormatMng, "MNG", HEAVY_ROW(Mng)},
#endif
    {kFormatPsd, "PSD", PsdProbe, PsdDecode, nullptr, nullptr},
#if KIT_HEAVY_CODECS
    {kFormatWmf, "WMF/EMF", WmfProbe, WmfDecode, nullptr, nullptr},
#else
    {kFormatWmf, "WMF/EMF", HEAVY_ROW(Wmf)},
#endif
    {kFormatPnm, "PNM", PnmProbe, PnmDecode, PnmEncode, nullptr},
    {kFormatPgx, "PGX", PgxProbe, PgxDecode, PgxEncode, nullptr},
    {kFormatPcx, "PCX", PcxProbe, PcxDecode, PcxEncode, nullptr},
    // Weak signatures last; TGA before WBMP, whose probe would accept most TGA headers.
    {kFormatSka, "SKA", SkaProbe, SkaDecode, SkaEncode, nullptr},
    {kFormatTga, "TGA", TgaProbe, TgaDecode, TgaEncode, nullptr},
    {kFormatWbmp, "WBMP", WbmpProbe, WbmpDecode, WbmpEncode, nullptr},
    // TIFF-based raw files reach this row only by their id (the TIFF row accepts them first).
#if KIT_HEAVY_CODECS
    {kFormatRaw, "Camera RAW", RawProbe, RawDecode, nullptr, nullptr},
#else
    {kFormatRaw, "Camera RAW", HEAVY_ROW(Raw)},
#endif
};

// Cap for multi-image encodes: the count is a signed int from the caller.
constexpr int kMaxMultipageImages = 65535;

}  // namespace

}  // namespace kitcodec

using namespace kitcodec;

const CodecEntry* FindCodec(uint32_t formatId)
{
    for (const CodecEntry& codec : kCodecs)
        if (codec.formatId == formatId) return &codec;
    return nullptr;
}

const CodecEntry* DetectCodec(const uint8_t* head, size_t size)
{
    if (!head || size == 0) return nullptr;
    for (const CodecEntry& codec : kCodecs)
        if (codec.probe(head, size)) return &codec;
    return nullptr;
}

const CodecEntry* ChooseCodec(const uint8_t* head, size_t size, uint32_t formatId)
{
    if (formatId == kFormatUnknown) return DetectCodec(head, size);
    const CodecEntry* codec = FindCodec(formatId);
    if (!codec) return nullptr;
    if (!codec->probe(head, size))
        if (const CodecEntry* actual = DetectCodec(head, size)) return actual;
    return codec;
}

const CodecEntry* CodecTable(size_t* count)
{
    if (count) *count = sizeof kCodecs / sizeof kCodecs[0];
    return kCodecs;
}

const char* FormatName(uint32_t formatId)
{
    switch (formatId) {
    case kFormatBmp: return "BMP";
    case kFormatGif: return "GIF";
    case kFormatJpg: return "JPEG";
    case kFormatPng: return "PNG";
    case kFormatIco: return "ICO";
    case kFormatTif: return "TIFF";
    case kFormatTga: return "TGA";
    case kFormatPcx: return "PCX";
    case kFormatWbmp: return "WBMP";
    case kFormatWmf: return "WMF/EMF";
    case kFormatJp2: return "JPEG-2000";
    case kFormatJpc: return "JPEG-2000 code stream";
    case kFormatPgx: return "PGX";
    case kFormatPnm: return "PNM";
    case kFormatRas: return "RAS";
    case kFormatMng: return "MNG";
    case kFormatSka: return "SKA";
    case kFormatRaw: return "Camera RAW";
    case kFormatPsd: return "PSD";
    default: return "Unknown";
    }
}

bool LoadFromResource(RasterImage& img, const RasterResource* resource, uint32_t formatId)
{
    if (!resource || !resource->data || resource->size == 0) {
        img.Destroy();
        return img.Fail("Resource not found");
    }
    return img.Decode(resource->data, resource->size, formatId);
}

// ---- RasterImage members ---------------------------------------------------------------

RasterImage::RasterImage(const char* path, uint32_t formatId)
{
    m_info.formatId = formatId;
    LoadFromFile(path, formatId);
}

bool RasterImage::LoadFromFile(const char* path, uint32_t formatId)
{
    if (!path || !*path) {
        Destroy();
        return Fail("No file name given");
    }
    // A FIFO, device or socket named like a picture would block the caller or read forever:
    // the name is opened without waiting and refused unless it is a regular file.
    RegularFileError why = RegularFileError::None;
    FILE* opened = OpenRegularFileStream(path, &why);
    if (!opened) {
        const int error = errno;
        Destroy();
        return CodecFail(*this, "Cannot open %s: %s", path, RegularFileErrorText(why, error).c_str());
    }
    RasterFileStream file(opened, true);
    return Decode(file, formatId);
}

// Notes:
//  1. Id 0 tries every probe in table order. A given id whose probe rejects the data (a PNG
//     file named .jpg) is decoded by the codec whose probe accepts it, if any; otherwise the
//     given codec runs and reports what is wrong.
//  2. On failure the bitmap, planes and frames are dropped; the last error says why.
//  3. A size-only decode (abort flag -1) succeeds with the size in the header and no pixels
//     (codec_common.h B6).
bool RasterImage::Decode(RasterStream& stream, uint32_t formatId)
{
    PrepareDecode(*this);
    int64_t start = stream.Tell();
    if (start < 0) start = 0;
    uint8_t head[kProbeBytes];
    const size_t got = stream.Read(head, sizeof head);
    if (!stream.Seek(start, SEEK_SET)) {
        Destroy();
        return Fail("Cannot read the data: the stream cannot seek");
    }
    if (got == 0) {
        Destroy();
        return Fail("The file is empty");
    }
    const CodecEntry* codec = ChooseCodec(head, got, formatId);
    if (!codec) {
        Destroy();
        if (formatId == kFormatUnknown) return Fail("Unknown file format: no codec recognises the data");
        return CodecFail(*this, "%s files are not supported", FormatName(formatId));
    }
    if (!codec->decode) {
        Destroy();
        return CodecFail(*this, "%s files are not supported by this program", codec->name);
    }
    if (SizeOnly(*this)) Destroy();  // note 3: no earlier picture may pass for the result
    if (!codec->decode(*this, stream) || !(HasImage() || (SizeOnly(*this) && Width() > 0 && Height() > 0))) {
        Destroy();
        if (LastErrorText()[0] == 0) CodecFail(*this, "%s: cannot decode the file", codec->name);
        return false;
    }
    SetFormatId(codec->formatId);
    if (FrameCount() < 1) SetFrameCount(1);
    return true;
}

bool RasterImage::Decode(const uint8_t* data, size_t size, uint32_t formatId)
{
    if (!data || size == 0) {
        PrepareDecode(*this);
        Destroy();
        return Fail("The file is empty");
    }
    RasterMemoryFile memory(data, size);
    return Decode(memory, formatId);
}

namespace {

// The checks made before anything is written: an image, a codec that can write.
const CodecEntry* WritableCodec(RasterImage& img, uint32_t formatId)
{
    if (!img.HasImage()) {
        img.Fail("No image to save");
        return nullptr;
    }
    const CodecEntry* codec = FindCodec(formatId);
    if (formatId == kFormatUnknown) {
        img.Fail("Unknown file format: cannot save");
        return nullptr;
    }
    if (!codec) {
        CodecFail(img, "%s files are not supported", FormatName(formatId));
        return nullptr;
    }
    if (!codec->decode) {
        CodecFail(img, "%s files are not supported by this program", codec->name);
        return nullptr;
    }
    if (!codec->encode) {
        CodecFail(img, "%s files cannot be written", FormatName(formatId));
        return nullptr;
    }
    return codec;
}

}  // namespace

bool RasterImage::Encode(RasterStream& stream, uint32_t formatId)
{
    const CodecEntry* codec = WritableCodec(*this, formatId);
    if (!codec) return false;
    ClearLastError();
    if (!codec->encode(*this, stream)) {
        if (LastErrorText()[0] == 0) CodecFail(*this, "%s: cannot write the image", codec->name);
        return false;
    }
    if (!stream.Flush() || stream.WriteFailed())
        return CodecFail(*this, "%s: write error", codec->name);
    return true;
}

bool RasterImage::Encode(std::vector<uint8_t>& out, uint32_t formatId)
{
    // Most files are smaller than their pixels; room for those is set aside up front, so the
    // encoded bytes are written once instead of being copied at every doubling.
    RasterMemoryFile memory;
    memory.OpenEmpty(size_t(ImageSize()) + (size_t(1) << 16));
    const bool ok = Encode(memory, formatId);
    out = memory.TakeBuffer();
    if (!ok) out.clear();
    return ok;
}

bool RasterImage::EncodeConsuming(std::vector<uint8_t>& out, uint32_t formatId)
{
    m_consumedByEncode = true;
    const bool ok = Encode(out, formatId);
    m_consumedByEncode = false;
    Destroy();  // rows may read as zero now: no picture is left to be mistaken for this one
    return ok;
}

bool RasterImage::SaveToFile(const char* path, uint32_t formatId, bool* createdFile)
{
    if (createdFile) *createdFile = false;
    if (!path || !*path) return Fail("No file name given");
    if (!WritableCodec(*this, formatId)) return false;
    // Written whole beside the target and put in its place only when complete (safe_file.h);
    // the writer reads back what it was given, as libtiff needs.
    SafeFileWriter file;
    // The writer's text, naming the file only where the whole path would not leave room for
    // the reason in the last-error field.
    const auto failWith = [&] {
        std::string text = file.ErrorText();
        if (text.size() >= sizeof(RasterInfo::lastError)) {
            const char* slash = std::strrchr(path, '/');
            text = file.ErrorTextNaming(slash ? slash + 1 : path);
        }
        return Fail(text.c_str());
    };
    if (!file.Open(path)) return failWith();
    if (!Encode(file, formatId)) {
        // A write that failed says why (a full disk) better than the codec's own text.
        if (file.WriteFailed() && !file.ErrorText().empty()) failWith();
        return false;
    }
    if (!file.Commit()) return failWith();
    if (createdFile) *createdFile = true;
    return true;
}

bool RasterImage::EncodeMultipage(RasterStream& stream, RasterImage** images, int count,
                                  uint32_t formatId)
{
    if (!images || count < 1) return Fail("No images to save");
    if (count > kMaxMultipageImages) return Fail("Too many images for one file");
    for (int i = 0; i < count; ++i)
        if (!images[i] || !images[i]->HasImage())
            return CodecFail(*this, "Image %d of %d has no pixels", i + 1, count);
    const CodecEntry* codec = FindCodec(formatId);
    if (!codec) {
        if (formatId == kFormatUnknown) return Fail("Unknown file format: cannot save");
        return CodecFail(*this, "%s files are not supported", FormatName(formatId));
    }
    if (!codec->encodeMultipage)
        return CodecFail(*this, "%s files cannot hold several images", codec->name);
    ClearLastError();
    if (!codec->encodeMultipage(*this, stream, images, count)) {
        if (LastErrorText()[0] == 0) CodecFail(*this, "%s: cannot write the images", codec->name);
        return false;
    }
    if (!stream.Flush() || stream.WriteFailed())
        return CodecFail(*this, "%s: write error", codec->name);
    return true;
}

bool RasterImage::EncodeMultipage(FILE* file, RasterImage** images, int count, uint32_t formatId)
{
    if (!file) return Fail("No file to write to");
    RasterFileStream stream(file, false);
    return EncodeMultipage(stream, images, count, formatId);
}
