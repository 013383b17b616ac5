// raster_image_jpg.h: the JPEG codec object of the kit.
//
//   RasterImageJPG            holds the EXIF record of the last JPEG file read with ReadExif
//   RasterImageJPG::ReadExif  fills that record from a JPEG file (libexif plus our own scan of
//                             the frame header)
//
// The pixels of JPEG files go through RasterImage::LoadFromFile / Decode / Encode with format
// id 3; a decode also fills the image's own EXIF summary (RasterImage::Exif()).
#pragma once

#include "kit/raster_stream.h"
#include "kit/raster_types.h"

class RasterImageJPG {
public:
    // Reads the markers of the JPEG file at the stream's position up to the first scan: the
    // EXIF block (APP1), the comment (COM) and the frame header (SOFn). Any failure is silent:
    // the record keeps what could be read. True when the file held EXIF data (isExif).
    //
    // Field rules:
    //  1. process = the SOFn marker (192..207), width and height of the frame, isColor = the
    //     frame has three components.
    //  2. resolutionUnit is the divisor that turns xResolution/yResolution into dots per inch:
    //     1 for inches or no unit, 1 / 2.54 for centimetres.
    //  3. flashUsed = -1 without a Flash tag, else 1 when the flash fired (bit 0), else 0.
    //  4. distance = -1 when the subject distance is infinite (0xFFFFFFFF).
    //  5. focalplaneUnits = millimetres per focal-plane unit (inch 25.4, cm 10, mm 1, um 0.001);
    //     ccdWidth = image width in pixels (PixelXDimension, else the frame width) *
    //     focalplaneUnits / focalplaneXRes.
    //  6. whiteBalance = the LightSource tag (1 daylight, 2 fluorescent, 3 tungsten, ...).
    //  7. compressionLevel = CompressedBitsPerPixel truncated (cameras write 1, 2 or 4).
    //  8. apertureFNumber = FNumber, else 2^(ApertureValue / 2).
    //  9. comments = the COM marker, else an ASCII UserComment; at most 255 characters.
    bool ReadExif(RasterStream& stream);
    // The same into any record; used by the JPEG decoder for RasterImage::Exif().
    static bool ReadExifRecord(RasterStream& stream, ExifInfo& record);

    const ExifInfo& Exif() const { return m_exifInfo; }
    void Clear() { m_exifInfo = ExifInfo{}; }

    ExifInfo m_exifInfo{};
};
