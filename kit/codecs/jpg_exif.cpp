// jpg_exif.cpp: RasterImageJPG::ReadExif, the EXIF record of a JPEG file.
//
//   ReadExif / ReadExifRecord   marker scan up to the first scan (our own), the APP1 block
//                               through libexif; field rules in raster_image_jpg.h
#include "kit/codecs/raster_image_jpg.h"

#include "kit/codecs/codec_common.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Scans a JPEG stream's marker segments up to the first scan, keeping the first Exif APP1 block,
// the first COM text and the first SOFn frame header. The Exif block then goes to libexif, and
// FillFromExif copies its tags into the ExifInfo record. Entry, Number and Text are small readers
// that FillFromExif calls for each tag. ExifDataHandle's destructor releases the parsed ExifData
// on every return path. ccdWidth is worked out only at the end, because it can fall back to the
// frame width that the marker scan reads.
struct ExifDataHandle {
    ExifData* data = nullptr;
    ~ExifDataHandle()
    {
        if (data) exif_data_unref(data);
    }
};

// Returns null when the IFD, the tag or its data is missing, or when it has zero components, so
// callers need only test for null.
ExifEntry* Entry(ExifData* d, ExifIfd ifd, ExifTag tag)
{
    if (!d->ifd[ifd]) return nullptr;
    ExifEntry* e = exif_content_get_entry(d->ifd[ifd], tag);
    if (!e || !e->data || e->components < 1) return nullptr;
    return e;
}

// The first value of a numeric entry, whatever its type.
bool Number(ExifData* d, ExifIfd ifd, ExifTag tag, double& out)
{
    ExifEntry* e = Entry(d, ifd, tag);
    if (!e) return false;
    // Only the first component is read, in the byte order given by the block's own header.
    const ExifByteOrder order = exif_data_get_byte_order(d);
    const size_t unit = exif_format_get_size(e->format);
    if (unit == 0 || e->size < unit) return false;
    switch (e->format) {
    case EXIF_FORMAT_BYTE: out = e->data[0]; return true;
    case EXIF_FORMAT_SBYTE: out = int8_t(e->data[0]); return true;
    case EXIF_FORMAT_SHORT: out = exif_get_short(e->data, order); return true;
    case EXIF_FORMAT_SSHORT: out = exif_get_sshort(e->data, order); return true;
    case EXIF_FORMAT_LONG: out = exif_get_long(e->data, order); return true;
    case EXIF_FORMAT_SLONG: out = exif_get_slong(e->data, order); return true;
    case EXIF_FORMAT_RATIONAL: {
        const ExifRational r = exif_get_rational(e->data, order);
        // A zero denominator returns false and leaves out unchanged; for example, RATIONAL 28/10
        // gives 2.8.
        if (r.denominator == 0) return false;
        out = double(r.numerator) / double(r.denominator);
        return true;
    }
    case EXIF_FORMAT_SRATIONAL: {
        const ExifSRational r = exif_get_srational(e->data, order);
        if (r.denominator == 0) return false;
        out = double(r.numerator) / double(r.denominator);
        return true;
    }
    default: return false;
    }
}

// An ASCII entry, without trailing blanks.
void Text(ExifData* d, ExifIfd ifd, ExifTag tag, char* out, size_t size)
{
    ExifEntry* e = Entry(d, ifd, tag);
    // When the tag is absent or not ASCII, out is left untouched, so an earlier value survives
    // (see the DateTime fallback).
    if (!e || e->format != EXIF_FORMAT_ASCII) return;
    size_t n = 0;
    // Copies at most size - 1 bytes, stopping at a NUL or the end of the entry, then trims
    // trailing spaces: "Canon  " gives "Canon".
    while (n + 1 < size && n < e->size && e->data[n]) {
        out[n] = char(e->data[n]);
        ++n;
    }
    while (n > 0 && out[n - 1] == ' ') --n;
    out[n] = 0;
}

void FillFromExif(ExifData* d, ExifInfo& r, double& pixelXDimension)
{
    Text(d, EXIF_IFD_0, EXIF_TAG_MAKE, r.cameraMake, sizeof r.cameraMake);
    Text(d, EXIF_IFD_0, EXIF_TAG_MODEL, r.cameraModel, sizeof r.cameraModel);
    Text(d, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, r.dateTime, sizeof r.dateTime);
    // DateTimeOriginal wins; IFD0's DateTime is read only when that left the field empty.
    if (!r.dateTime[0]) Text(d, EXIF_IFD_0, EXIF_TAG_DATE_TIME, r.dateTime, sizeof r.dateTime);
    if (ExifEntry* e = Entry(d, EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION)) {
        // Copies at most four bytes and stops early at a zero byte.
        for (size_t i = 0; i < 4 && i < e->size && e->data[i]; ++i) r.version[i] = char(e->data[i]);
    }
    double v = 0;
    if (Number(d, EXIF_IFD_0, EXIF_TAG_ORIENTATION, v)) r.orientation = int32_t(v);
    if (Number(d, EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, v)) r.xResolution = float(v);
    if (Number(d, EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, v)) r.yResolution = float(v);
    r.resolutionUnit = 1.0f;  // rule 2
    // Only unit 3 (centimetres) changes the divisor, to about 0.3937; unit 2 or any other value
    // keeps 1.
    if (Number(d, EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, v) && int(v) == 3) r.resolutionUnit = float(1.0 / 2.54);
    r.flashUsed = -1;  // rule 3
    // Only bit 0 counts: Flash 0x19 gives 1, and 0x10 gives 0.
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_FLASH, v)) r.flashUsed = (int32_t(v) & 1) ? 1 : 0;
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, v)) r.focalLength = float(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, v)) r.exposureTime = float(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, v)) r.apertureFNumber = float(v);
    else if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_APERTURE_VALUE, v)) r.apertureFNumber = float(std::exp2(v * 0.5));
    // Read here instead of through Number, so that the all-ones numerator is seen before any
    // division. A zero denominator leaves distance unchanged.
    if (ExifEntry* e = Entry(d, EXIF_IFD_EXIF, EXIF_TAG_SUBJECT_DISTANCE);
        e && e->format == EXIF_FORMAT_RATIONAL && e->size >= 8) {
        const ExifRational q = exif_get_rational(e->data, exif_data_get_byte_order(d));
        if (q.numerator == 0xFFFFFFFFu) r.distance = -1.0f;  // rule 4
        else if (q.denominator) r.distance = float(double(q.numerator) / q.denominator);
    }
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, v)) r.focalplaneXRes = float(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_Y_RESOLUTION, v)) r.focalplaneYRes = float(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, v)) {
        // Unit 1 is treated like inches, and unknown codes leave focalplaneUnits as it was.
        switch (int(v)) {  // rule 5
        case 1: case 2: r.focalplaneUnits = 25.4f; break;
        case 3: r.focalplaneUnits = 10.0f; break;
        case 4: r.focalplaneUnits = 1.0f; break;
        case 5: r.focalplaneUnits = 0.001f; break;
        default: break;
        }
    }
    // Handed back to the caller instead of stored, since it is used only for ccdWidth.
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, v)) pixelXDimension = v;
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_BIAS_VALUE, v)) r.exposureBias = float(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_LIGHT_SOURCE, v)) r.whiteBalance = int32_t(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE, v)) r.meteringMode = int32_t(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, v)) r.exposureProgram = int32_t(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, v)) r.isoEquivalent = int32_t(v);
    // The range test keeps the truncation to int32 defined.
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_COMPRESSED_BITS_PER_PIXEL, v) && v >= 0 && v < 1e6)
        r.compressionLevel = int32_t(v);
    if (Number(d, EXIF_IFD_EXIF, EXIF_TAG_BRIGHTNESS_VALUE, v)) r.brightness = float(v);
    // UserComment is used only when no COM text was found. It must start with the 8-byte "ASCII"
    // code, and then it is copied like Text, up to 255 characters.
    if (!r.comments[0]) {
        ExifEntry* e = Entry(d, EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT);
        if (e && e->size > 8 && std::memcmp(e->data, "ASCII\0\0\0", 8) == 0) {
            size_t n = 0;
            while (n < 255 && 8 + n < e->size && e->data[8 + n]) {
                r.comments[n] = char(e->data[8 + n]);
                ++n;
            }
            while (n > 0 && r.comments[n - 1] == ' ') --n;
            r.comments[n] = 0;
        }
    }
}

bool IsSof(int marker)
{
    // SOF0..SOF15 except C4, C8 and CC, which share that range but are not frame headers.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

bool RasterImageJPG::ReadExif(RasterStream& stream)
{
    m_exifInfo = ExifInfo{};
    return ReadExifRecord(stream, m_exifInfo);
}

bool RasterImageJPG::ReadExifRecord(RasterStream& s, ExifInfo& r)
{
    r = ExifInfo{};
    // Set before the scan, so the record means "no Flash tag" even when no Exif block is found.
    r.flashUsed = -1;  // rule 3
    uint8_t soi[2];
    // Anything that does not start with SOI (FF D8) is refused before any marker is read.
    if (!s.ReadExact(soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
    std::vector<uint8_t> exifBlock;
    bool frameSeen = false;
    // Marker segments are at most 64 KiB each; a file of thousands of them is refused.
    for (int segments = 0; segments < 4096; ++segments) {
        int c = s.GetByte();
        while (c >= 0 && c != 0xFF) c = s.GetByte();   // skip garbage between segments
        while (c == 0xFF) c = s.GetByte();             // fill bytes
        // Segments after the first scan are never looked at, nor is anything after EOI.
        if (c < 0 || c == 0xD9 || c == 0xDA) break;    // end of data, EOI, start of scan
        const int marker = c;
        // TEM and RST0..RST7 have no length field, so the loop goes straight to the next marker.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        uint8_t len[2];
        if (!s.ReadExact(len, 2)) break;
        const size_t length = kitcodec::GetBE16(len);
        // The length counts its own two bytes, so a value below 2 cannot be valid.
        if (length < 2) break;
        const size_t payload = length - 2;
        // Worked out before any payload is read, so the seek below lands on the next marker
        // however much each branch consumed; the SOF branch reads only 6 bytes.
        const int64_t next = s.Tell() + int64_t(payload);
        // A non-Exif APP1 such as XMP is read and dropped; exifBlock stays empty, so a later Exif
        // APP1 can still be kept.
        if (marker == 0xE1 && exifBlock.empty() && payload > 6) {
            std::vector<uint8_t> block(payload);
            if (!s.ReadExact(block.data(), payload)) break;
            if (std::memcmp(block.data(), "Exif\0\0", 6) == 0) exifBlock.swap(block);
        } else if (marker == 0xFE && !r.comments[0]) {
            std::vector<uint8_t> text(payload);
            if (!s.ReadExact(text.data(), payload)) break;
            size_t n = 0;
            // The text stops at a NUL or after 255 characters.
            while (n < 255 && n < payload && text[n]) {
                r.comments[n] = char(text[n]);
                ++n;
            }
            r.comments[n] = 0;
        } else if (IsSof(marker) && !frameSeen && payload >= 6) {
            uint8_t sof[6];
            if (!s.ReadExact(sof, 6)) break;
            r.process = marker;
            // The SOF payload is precision, height (BE16), width (BE16), then component count.
            r.height = kitcodec::GetBE16(sof + 1);
            r.width = kitcodec::GetBE16(sof + 3);
            r.isColor = sof[5] == 3 ? 1 : 0;
            frameSeen = true;
        }
        if (!s.Seek(next, SEEK_SET)) break;
    }
    // Without Exif data the result is false, but the comment and frame fields already filled stay
    // in the record.
    if (exifBlock.empty()) return false;
    ExifDataHandle d;
    d.data = exif_data_new_from_data(exifBlock.data(), unsigned(exifBlock.size()));
    if (!d.data) return false;
    double pixelXDimension = 0;
    FillFromExif(d.data, r, pixelXDimension);
    // Example: PixelXDimension 3000, FocalPlaneXResolution 2000 per inch (25.4 mm) gives ccdWidth
    // = 3000 * 25.4 / 2000 = 38.1 mm.
    if (pixelXDimension <= 0) pixelXDimension = r.width;
    if (r.focalplaneXRes > 0 && r.focalplaneUnits > 0 && pixelXDimension > 0)
        r.ccdWidth = float(pixelXDimension * r.focalplaneUnits / r.focalplaneXRes);
    r.isExif = true;
    return true;
}
