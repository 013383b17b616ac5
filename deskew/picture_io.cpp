// picture_io.cpp: the reader and writer tables and file access.
//
//   LowerExtension, FindReader, FindWriter, ReaderExtensions, WriterExtensions,
//   DecodeByReader, DecodeByContent, EncodeByWriter, LoadPicture, SavePicture, ReadWholeFile
//
// DICOM, AVI, HD Photo and enhanced metafiles are decoded in a helper process (isolated_decode.h).
//
// Output decisions: JPEG at quality 90 (grey for bilevel and grey pictures); TIFF as CCITT G4 for
// bilevel pictures and LZW otherwise; 256-colour formats (GIF, ICO) through the small quantiser;
// bilevel-only formats (fax, WBMP, PBM) threshold grey at 128; the resolution goes along.
#include "deskew/picture_io.h"

#include "deskew/isolated_decode.h"
#include "deskew/kit_bridge.h"
#include "deskew/own_formats.h"
#include "deskew/resample.h"
#include "deskew/url_fetch.h"
#include "kit/codecs/codec_registry.h"
#include "kit/codecs/emf_metafile.h"
#include "kit/raster_types.h"
#include "kit/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dorvane {

// Each kind selects one branch of DecodeByReader. Kit entries carry the kit codec's format id, and
// the others use 0 except Dcx, whose pages are PCX.
enum class ReaderKind { Kit, Pnm, FaxFine, FaxNormal, Dcx, Dicom, Avi, HdPhoto };
// Each kind selects one branch of EncodeByWriter; only the Kit, Dcx and Ico branches pass a format
// id and options to the kit.
enum class WriterKind { Kit, Pnm, FaxG3, Dcx, PostScript, Eps, Pdf, Psd, Ico, HdPhoto };

// ext is lower case and has no dot, because FindReader compares it exactly with what
// LowerExtension returns.
struct ReaderEntry {
    const char* ext;
    ReaderKind kind;
    uint32_t formatId;
};

struct WriterEntry {
    const char* ext;
    WriterKind kind;
    uint32_t formatId;
    // depth is the starting depth that OptionsFor hands to the kit (GIF forces a palette, fax and
    // WBMP bilevel); pnm picks the PNM subformat, Auto for .pxm.
    RasterDepth depth;
    PnmKind pnm;
};

namespace {

// An enhanced metafile's header record, as the kit recognises it.
bool IsEnhancedMetafile(const uint8_t* data, size_t size)
{
    // Only whether the header parses matters; the parsed header is discarded.
    EmfHeader header;
    return ReadEmfHeader(data, size, header);
}

// Searched in order by FindReader. Both wmf and emf name the kit's WMF codec, and DecodeByReader
// sends data with an enhanced-metafile header to the helper process instead; fax and g3f read as
// fine fax, g3n as normal.
constexpr ReaderEntry kReaders[] = {
    {"jpg", ReaderKind::Kit, kFormatJpg},   {"jpeg", ReaderKind::Kit, kFormatJpg},
    {"jpe", ReaderKind::Kit, kFormatJpg},   {"jif", ReaderKind::Kit, kFormatJpg},
    {"tif", ReaderKind::Kit, kFormatTif},   {"tiff", ReaderKind::Kit, kFormatTif},
    {"fax", ReaderKind::FaxFine, 0},        {"g3f", ReaderKind::FaxFine, 0},
    {"g3n", ReaderKind::FaxNormal, 0},      {"png", ReaderKind::Kit, kFormatPng},
    {"bmp", ReaderKind::Kit, kFormatBmp},   {"dib", ReaderKind::Kit, kFormatBmp},
    {"rle", ReaderKind::Kit, kFormatBmp},   {"gif", ReaderKind::Kit, kFormatGif},
    {"pxm", ReaderKind::Pnm, 0},            {"pbm", ReaderKind::Pnm, 0},
    {"pgm", ReaderKind::Pnm, 0},            {"ppm", ReaderKind::Pnm, 0},
    {"pnm", ReaderKind::Pnm, 0},            {"pcx", ReaderKind::Kit, kFormatPcx},
    {"dcx", ReaderKind::Dcx, kFormatPcx},   {"jp2", ReaderKind::Kit, kFormatJp2},
    {"j2k", ReaderKind::Kit, kFormatJpc},   {"jpc", ReaderKind::Kit, kFormatJpc},
    {"j2c", ReaderKind::Kit, kFormatJpc},   {"tga", ReaderKind::Kit, kFormatTga},
    {"targa", ReaderKind::Kit, kFormatTga}, {"vda", ReaderKind::Kit, kFormatTga},
    {"icb", ReaderKind::Kit, kFormatTga},   {"vst", ReaderKind::Kit, kFormatTga},
    {"win", ReaderKind::Kit, kFormatTga},   {"ico", ReaderKind::Kit, kFormatIco},
    {"cur", ReaderKind::Kit, kFormatIco},   {"wbmp", ReaderKind::Kit, kFormatWbmp},
    {"psd", ReaderKind::Kit, kFormatPsd},   {"wmf", ReaderKind::Kit, kFormatWmf},
    {"emf", ReaderKind::Kit, kFormatWmf},
    {"dcm", ReaderKind::Dicom, 0},          {"dic", ReaderKind::Dicom, 0},
    {"avi", ReaderKind::Avi, 0},            {"hdp", ReaderKind::HdPhoto, 0},
    {"wdp", ReaderKind::HdPhoto, 0},        {"jxr", ReaderKind::HdPhoto, 0},
    // Camera raw files, through the kit's camera codec.
    {"dng", ReaderKind::Kit, kFormatRaw},   {"cr2", ReaderKind::Kit, kFormatRaw},
    {"crw", ReaderKind::Kit, kFormatRaw},   {"nef", ReaderKind::Kit, kFormatRaw},
    {"nrw", ReaderKind::Kit, kFormatRaw},   {"orf", ReaderKind::Kit, kFormatRaw},
    {"arw", ReaderKind::Kit, kFormatRaw},   {"srf", ReaderKind::Kit, kFormatRaw},
    {"sr2", ReaderKind::Kit, kFormatRaw},   {"raf", ReaderKind::Kit, kFormatRaw},
    {"rw2", ReaderKind::Kit, kFormatRaw},   {"pef", ReaderKind::Kit, kFormatRaw},
    {"srw", ReaderKind::Kit, kFormatRaw},   {"erf", ReaderKind::Kit, kFormatRaw},
    {"mrw", ReaderKind::Kit, kFormatRaw},   {"kdc", ReaderKind::Kit, kFormatRaw},
    {"dcr", ReaderKind::Kit, kFormatRaw},   {"x3f", ReaderKind::Kit, kFormatRaw},
    {"3fr", ReaderKind::Kit, kFormatRaw},   {"mef", ReaderKind::Kit, kFormatRaw},
    {"mos", ReaderKind::Kit, kFormatRaw},   {"raw", ReaderKind::Kit, kFormatRaw},
    {"rwl", ReaderKind::Kit, kFormatRaw},   {"iiq", ReaderKind::Kit, kFormatRaw},
};

// Extensions absent from this table (camera raw, DICOM, AVI, metafiles, cur, jxr) can be read but
// not written: Save returns false for them.
constexpr WriterEntry kWriters[] = {
    {"jpg", WriterKind::Kit, kFormatJpg, RasterDepth::Auto, PnmKind::Auto},
    {"jpeg", WriterKind::Kit, kFormatJpg, RasterDepth::Auto, PnmKind::Auto},
    {"jpe", WriterKind::Kit, kFormatJpg, RasterDepth::Auto, PnmKind::Auto},
    {"jif", WriterKind::Kit, kFormatJpg, RasterDepth::Auto, PnmKind::Auto},
    {"jp2", WriterKind::Kit, kFormatJp2, RasterDepth::Auto, PnmKind::Auto},
    {"j2k", WriterKind::Kit, kFormatJpc, RasterDepth::Auto, PnmKind::Auto},
    {"jpc", WriterKind::Kit, kFormatJpc, RasterDepth::Auto, PnmKind::Auto},
    {"j2c", WriterKind::Kit, kFormatJpc, RasterDepth::Auto, PnmKind::Auto},
    {"pcx", WriterKind::Kit, kFormatPcx, RasterDepth::Auto, PnmKind::Auto},
    {"dcx", WriterKind::Dcx, kFormatPcx, RasterDepth::Auto, PnmKind::Auto},
    {"gif", WriterKind::Kit, kFormatGif, RasterDepth::Palette8, PnmKind::Auto},
    {"tif", WriterKind::Kit, kFormatTif, RasterDepth::Auto, PnmKind::Auto},
    {"tiff", WriterKind::Kit, kFormatTif, RasterDepth::Auto, PnmKind::Auto},
    {"fax", WriterKind::FaxG3, 0, RasterDepth::Bilevel, PnmKind::Auto},
    {"g3f", WriterKind::FaxG3, 0, RasterDepth::Bilevel, PnmKind::Auto},
    {"g3n", WriterKind::FaxG3, 0, RasterDepth::Bilevel, PnmKind::Auto},
    {"png", WriterKind::Kit, kFormatPng, RasterDepth::Auto, PnmKind::Auto},
    {"bmp", WriterKind::Kit, kFormatBmp, RasterDepth::Auto, PnmKind::Auto},
    {"dib", WriterKind::Kit, kFormatBmp, RasterDepth::Auto, PnmKind::Auto},
    {"rle", WriterKind::Kit, kFormatBmp, RasterDepth::Auto, PnmKind::Auto},
    {"tga", WriterKind::Kit, kFormatTga, RasterDepth::Auto, PnmKind::Auto},
    {"targa", WriterKind::Kit, kFormatTga, RasterDepth::Auto, PnmKind::Auto},
    {"vda", WriterKind::Kit, kFormatTga, RasterDepth::Auto, PnmKind::Auto},
    {"icb", WriterKind::Kit, kFormatTga, RasterDepth::Auto, PnmKind::Auto},
    {"vst", WriterKind::Kit, kFormatTga, RasterDepth::Auto, PnmKind::Auto},
    {"win", WriterKind::Kit, kFormatTga, RasterDepth::Auto, PnmKind::Auto},
    {"pxm", WriterKind::Pnm, 0, RasterDepth::Auto, PnmKind::Auto},
    {"pbm", WriterKind::Pnm, 0, RasterDepth::Auto, PnmKind::Bitmap},
    {"pgm", WriterKind::Pnm, 0, RasterDepth::Auto, PnmKind::Greymap},
    {"ppm", WriterKind::Pnm, 0, RasterDepth::Auto, PnmKind::Pixmap},
    {"ico", WriterKind::Ico, kFormatIco, RasterDepth::Auto, PnmKind::Auto},
    {"wbmp", WriterKind::Kit, kFormatWbmp, RasterDepth::Bilevel, PnmKind::Auto},
    {"ps", WriterKind::PostScript, 0, RasterDepth::Auto, PnmKind::Auto},
    {"eps", WriterKind::Eps, 0, RasterDepth::Auto, PnmKind::Auto},
    {"pdf", WriterKind::Pdf, 0, RasterDepth::Auto, PnmKind::Auto},
    {"psd", WriterKind::Psd, 0, RasterDepth::Auto, PnmKind::Auto},
    {"hdp", WriterKind::HdPhoto, 0, RasterDepth::Auto, PnmKind::Auto},
    {"wdp", WriterKind::HdPhoto, 0, RasterDepth::Auto, PnmKind::Auto},
};

constexpr int kJpegQuality = 90;
// OptionsFor passes one of these two as the kit's TIFF format option, depending on whether the
// picture is bilevel.
constexpr uint32_t kTiffG4 = 4;
constexpr uint32_t kTiffLzw = 5;
constexpr int32_t kIconMaxSide = 256;

// Rule 3 of picture_io.h: the kit's own decode hands data that its codec's signature does not
// fit to the codec whose signature does (a PNG named .jpg opens as PNG). A file read by its
// name is decoded by the reader that the name's extension chooses or by none, so the data must
// carry that codec's signature; only web addresses are recognised by their data.
Picture DecodeByNamedCodec(const uint8_t* data, size_t size, uint32_t formatId)
{
    // The probe sees at most kProbeBytes from the start of the data. With a null data pointer, or
    // a formatId that has no codec, the probe is skipped and KitDecode receives the data as it is.
    const CodecEntry* codec = FindCodec(formatId);
    if (codec && data && !codec->probe(data, std::min(size, kProbeBytes)))
        throw PictureError(std::string("not a ") + FormatName(formatId) + " file");
    return KitDecode(data, size, formatId);  // no codec in this build: the kit says so
}

// Whether some extension names the kit's codec of formatId.
bool KitReaderFor(uint32_t formatId)
{
    // DecodeByContent uses this so that content detection cannot reach a kit codec that no
    // extension in kReaders names.
    for (const ReaderEntry& r : kReaders)
        if (r.kind == ReaderKind::Kit && r.formatId == formatId) return true;
    return false;
}

// Handed to DecodeDcx as the per-page decoder, so every page inside a DCX must also carry the PCX
// signature.
Picture DecodePcx(const uint8_t* data, size_t size) { return DecodeByNamedCodec(data, size, kFormatPcx); }

KitEncodeOptions OptionsFor(const WriterEntry& w, const Picture& pic)
{
    // Starts from the table's depth. A bilevel picture going to JPEG, JPEG 2000 or TGA is raised
    // to Grey8, and TIFF picks G4 for bilevel pictures and LZW for all others; every other format
    // keeps the table's depth.
    KitEncodeOptions o;
    o.depth = w.depth;
    switch (w.formatId) {
    case kFormatJpg:
        o.jpegQuality = kJpegQuality;
        if (pic.IsBilevel()) o.depth = RasterDepth::Grey8;  // JPEG has no bilevel form
        break;
    case kFormatJp2:
    case kFormatJpc:
    case kFormatTga:
        if (pic.IsBilevel()) o.depth = RasterDepth::Grey8;
        break;
    case kFormatTif:
        o.hasFormatOption = true;
        o.formatOption = pic.IsBilevel() ? kTiffG4 : kTiffLzw;
        break;
    default:
        break;
    }
    return o;
}

std::string Lower(std::string s)
{
    // Only ASCII A to Z change; other bytes pass through unchanged, so an extension containing
    // them never matches a table entry.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string LowerExtension(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/a.b/file" gives "", while "scan.TIF"
    // gives "tif" and "x.tar.gz" gives "gz". A trailing dot gives "", and backslashes are not
    // treated as separators.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(name.substr(dot + 1));
}

const ReaderEntry* FindReader(const std::string& ext)
{
    // Returns a pointer into the static table, valid for the whole program. No entry is empty, so
    // a name without an extension finds no reader.
    for (const ReaderEntry& r : kReaders)
        if (ext == r.ext) return &r;
    return nullptr;
}

const WriterEntry* FindWriter(const std::string& ext)
{
    for (const WriterEntry& w : kWriters)
        if (ext == w.ext) return &w;
    return nullptr;
}

std::vector<std::string> ReaderExtensions()
{
    std::vector<std::string> v;
    for (const ReaderEntry& r : kReaders) v.emplace_back(r.ext);
    return v;
}

std::vector<std::string> WriterExtensions()
{
    std::vector<std::string> v;
    for (const WriterEntry& w : kWriters) v.emplace_back(w.ext);
    return v;
}

Picture DecodeByReader(const ReaderEntry& reader, const uint8_t* data, size_t size)
{
    switch (reader.kind) {
    case ReaderKind::Kit:
        // The emf and wmf extensions share one entry, so the data decides: an enhanced metafile
        // goes to the helper process, and any other data must pass the WMF signature check.
        if (reader.formatId == kFormatWmf && IsEnhancedMetafile(data, size))
            return DecodeIsolated(IsolatedFormat::Emf, data, size);
        return DecodeByNamedCodec(data, size, reader.formatId);
    case ReaderKind::Pnm:
        return DecodePnm(data, size);
    case ReaderKind::FaxFine:
        // The two fax kinds differ only in the resolution handed to the fax decoder, 196 for fine
        // and 98 for normal.
        return DecodeFaxG3(data, size, 196);
    case ReaderKind::FaxNormal:
        return DecodeFaxG3(data, size, 98);
    case ReaderKind::Dcx:
        return DecodeDcx(data, size, DecodePcx);
    case ReaderKind::Dicom:
        return DecodeIsolated(IsolatedFormat::Dicom, data, size);
    case ReaderKind::Avi:
        return DecodeIsolated(IsolatedFormat::Avi, data, size);
    case ReaderKind::HdPhoto:
        return DecodeIsolated(IsolatedFormat::HdPhoto, data, size);
    }
    // Reached only for a kind value outside the enum's named values, and gives an empty picture.
    return Picture();
}

Picture DecodeByContent(const uint8_t* data, size_t size)
{
    // The own formats and the helper-process formats are tested first, in this order, so a match
    // among them never reaches the kit's detection.
    if (IsPnm(data, size)) return DecodePnm(data, size);
    if (IsDcx(data, size)) return DecodeDcx(data, size, DecodePcx);
    if (IsDicom(data, size)) return DecodeIsolated(IsolatedFormat::Dicom, data, size);
    if (IsAvi(data, size)) return DecodeIsolated(IsolatedFormat::Avi, data, size);
    if (IsHdPhoto(data, size)) return DecodeIsolated(IsolatedFormat::HdPhoto, data, size);
    if (IsEnhancedMetafile(data, size)) return DecodeIsolated(IsolatedFormat::Emf, data, size);
    // Rule 3: the kit recognises formats no extension names; those are not read here either.
    const CodecEntry* codec = data ? DetectCodec(data, std::min(size, kProbeBytes)) : nullptr;
    if (!codec || !KitReaderFor(codec->formatId)) throw PictureError("not a picture format that can be read");
    return KitDecode(data, size, codec->formatId);
}

// consume goes on to the Kit, PNM, DCX, PostScript, EPS and PDF encoders; the fax, PSD, HD Photo
// and icon paths never receive it.
std::vector<uint8_t> EncodeByWriter(const WriterEntry& w, const Picture& pic, bool consume)
{
    switch (w.kind) {
    case WriterKind::Kit: {
        KitEncodeOptions options = OptionsFor(w, pic);
        options.consumePicture = consume;
        return KitEncode(pic, w.formatId, options);
    }
    case WriterKind::Pnm:
        return EncodePnm(pic, w.pnm, consume);
    case WriterKind::FaxG3:
        return EncodeFaxG3(pic);
    case WriterKind::Dcx:
        // Each page of the DCX is encoded as PCX, with options computed for that page.
        return EncodeDcx(pic, [&](const Picture& p) {
            KitEncodeOptions options = OptionsFor(w, p);
            options.consumePicture = consume;
            return KitEncode(p, kFormatPcx, options);
        });
    case WriterKind::PostScript:
        return EncodePostScript(pic, false, consume);
    case WriterKind::Eps:
        return EncodePostScript(pic, true, consume);
    case WriterKind::Pdf:
        return EncodePdf(pic, consume);
    case WriterKind::Psd:
        return EncodePsd(pic);
    case WriterKind::HdPhoto:
        return EncodeHdPhoto(pic);
    case WriterKind::Ico: {
        // An icon holds at most 256 x 256 pixels: larger pictures are scaled down to fit,
        // keeping their proportions.
        if (pic.width <= kIconMaxSide && pic.height <= kIconMaxSide)
            return KitEncode(pic, kFormatIco, OptionsFor(w, pic));
        // The factor fits the longer side to 256: 1000 x 500 gives f = 0.256 and an icon of 256 x
        // 128. The max with 1 stops a thin side from rounding to zero, so 6000 x 10 becomes 256 x
        // 1, not 256 x 0.
        const double f = std::min(double(kIconMaxSide) / pic.width, double(kIconMaxSide) / pic.height);
        const int32_t nw = std::max<int32_t>(1, int32_t(std::lround(pic.width * f)));
        const int32_t nh = std::max<int32_t>(1, int32_t(std::lround(pic.height * f)));
        Picture small = ResampleRgb24(pic, nw, nh);
        return KitEncode(small, kFormatIco, OptionsFor(w, small));
    }
    }
    // Reached only for a kind value outside the enum's named values, and gives no bytes.
    return {};
}

std::vector<uint8_t> ReadWholeFile(const char* path)
{
    // Rule 6. Opened without blocking so that a FIFO cannot hold the call before the check.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw PictureError(std::string("cannot open ") + path);
    // Once fdopen succeeds, fclose through the unique_ptr also closes the descriptor, so only the
    // failure branch closes it directly.
    std::unique_ptr<FILE, int (*)(FILE*)> f(::fdopen(fd, "rb"), &std::fclose);
    if (!f) {
        ::close(fd);
        throw PictureError(std::string("cannot open ") + path);
    }
    struct stat st;
    // fstat runs on the opened descriptor, so the file checked is the one read; FIFOs, devices and
    // directories are refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw PictureError(std::string("not a regular file: ") + path);
    // The size limit is checked before reading and again on every chunk, because the file can grow
    // between fstat and the reads.
    if (uint64_t(st.st_size) > kMaxSourceBytes) throw PictureError(std::string("file too large: ") + path);
    std::vector<uint8_t> data;
    data.reserve(size_t(st.st_size));
    // Reading goes in 64 KiB chunks; a short read means end of file or an error, which ferror
    // tells apart after the loop.
    uint8_t buf[1 << 16];
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, f.get());
        if (data.size() + n > kMaxSourceBytes) throw PictureError(std::string("file too large: ") + path);
        data.insert(data.end(), buf, buf + n);
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get())) throw PictureError(std::string("cannot read ") + path);
    return data;
}

Picture LoadPicture(const char* source)
{
    // A null source, a failed or empty download and an unknown extension each give an empty
    // picture instead of throwing; errors in reading or decoding do throw.
    if (!source) return Picture();
    if (IsWebAddress(source)) {
        std::vector<uint8_t> body;
        if (!FetchUrl(source, body) || body.empty()) return Picture();  // rule 2
        return DecodeByContent(body.data(), body.size());
    }
    // The extension alone picks the reader and is looked up before the file is opened, so a name
    // with no reader leaves the file unopened.
    const ReaderEntry* reader = FindReader(LowerExtension(source));
    if (!reader) return Picture();  // rule 3
    const std::vector<uint8_t> data = ReadWholeFile(source);
    return DecodeByReader(*reader, data.data(), data.size());
}

namespace {

bool Save(const Picture& pic, const char* destination, bool consume)
{
    // A null destination throws, while an extension with no writer only returns false; the picture
    // is fully encoded before the destination is touched.
    if (!destination) throw PictureError("no destination");
    const WriterEntry* writer = FindWriter(LowerExtension(destination));
    if (!writer) return false;  // rule 4
    const std::vector<uint8_t> bytes = EncodeByWriter(*writer, pic, consume);

    // Written whole beside the destination and renamed over it only when complete: a full
    // disk leaves an older file, or the source page when it is also the destination, as it was.
    std::string error;
    if (!WriteFileSafely(destination, bytes.data(), bytes.size(), &error)) throw PictureError(error);
    return true;
}

}  // namespace

// The caller's picture is only read, so no encoder may give its rows back.
bool SavePicture(const Picture& pic, const char* destination) { return Save(pic, destination, false); }

bool SavePicture(Picture&& pic, const char* destination)
{
    // Moving into a local takes the pixel buffer from the caller and releases it when the call
    // ends, on success or on an exception; consume lets the encoders give rows back as they write
    // them.
    const Picture used = std::move(pic);  // freed on return, whatever happens
    return Save(used, destination, true);
}

}  // namespace dorvane
