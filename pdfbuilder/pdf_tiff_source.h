// pdf_tiff_source.h: the first image of a TIFF file as PDF image data.
//
//   TiffPlan             how the first image becomes an image XObject
//   InspectTiffFile      reads the first directory and chooses the plan (throws PdfLibException)
//   WriteTiffImageData   decodes and writes the image data at write time
//
// Routes, all lossless with respect to the pixels libtiff decodes, except that 16-bit
// samples keep their high byte (16 bits per component would need PDF 1.5):
//  1. G4Raw: a one-strip CCITT G4 bilevel image with FillOrder 1 is passed through byte for
//     byte as /CCITTFaxDecode (/K -1, /BlackIs1 true for MinIsBlack). G4 in several strips
//     is not concatenated (each strip starts again from a white reference line): it takes
//     route 2.
//  2. Rows: strip images libtiff reads by scanline whose samples PDF can take as they are:
//     grey and bilevel at 1, 2, 4, 8 bits (MinIsWhite through /Decode [1 0]), palette at
//     1, 2, 4, 8 bits as /Indexed, contiguous RGB and CMYK at 8 bits, and these at 16 bits.
//     Extra samples (alpha) are left out. Written with Flate.
//  3. Rgba: everything else libtiff can turn into RGBA (YCbCr, JPEG-in-TIFF, tiles,
//     separate planes, ...), written as 8-bit RGB with Flate.
// The Orientation tag is applied the way libtiff's RGBA reader applies it (the mirror
// flips; the transposed orientations count as their unflipped kin), which is how the
// preview decodes TIFF, so a page shows what the preview showed. Routes 1 and 2 take only
// upright files; a flipped file takes route 3. Pixel data is decoded only by
// WriteTiffImageData.
//
// Checks: a picture that cannot be read whole fails, before anything is written for it where it
// can be seen from the directory, else while its data is decoded; nothing is filled in.
//  1. At most 2^28 pixels; no single libtiff allocation above 1 GiB.
//  2. libtiff's errors are recorded by a handler and looked at after every call that reads the
//     directory or decodes pixels; so are the warnings by which libjpeg (in a JPEG strip) and the
//     fax decoders say that the data was damaged or ended early and they filled in the rest.
//     The RGBA reader stops at the first strip or tile that does not decode. The G4 strip that
//     route 1 passes through is decoded once to check it.
//  3. Before any pixel is decoded, every strip or tile must lie inside the file with at least one
//     byte, and the bytes present must be able to give the picture under the compression's limit
//     (none 1:1, PackBits 64:1, LZW 4096:1, Deflate 1032:1, PixarLog 2064:1, JPEG 2048:1, ZSTD
//     32768:1, LZMA 16384:1, ThunderScan 32:1, CCITT a row per bit, NeXT a row per byte, SGILog 65
//     pixels per byte; no limit for WebP, JBIG and LERC), the limits the kit's TIFF reader holds.
//     So the work and memory of a decode grow with the file, not with the size it declares.
//  4. Deflate strips and tiles are inflated to the end of their streams once before the picture
//     is decoded, and must end with the right checksum: libtiff stops inflating where the picture
//     is full, so garbled data that still inflates far enough would pass otherwise.
// Memory: one strip or scanline and the converted page up to 64 MB (larger pages stream), or for
// route 3 libtiff's RGBA rows of at most 256 MB.
#pragma once

#include <cstdint>
#include <string>

class Pipeline;

enum class TiffRoute { G4Raw, Rows, Rgba };
enum class PdfColorSpace { Gray, Rgb, Cmyk, Indexed };

struct TiffPlan {
    uint32_t width = 0;
    uint32_t height = 0;
    TiffRoute route = TiffRoute::Rgba;
    PdfColorSpace colorSpace = PdfColorSpace::Rgb;
    int bitsPerComponent = 8;   // of the written data
    int components = 3;         // per pixel in the written data (1 for Gray and Indexed)
    bool invertGray = false;    // MinIsWhite: /Decode [1 0]
    bool blackIs1 = false;      // G4Raw: Photometric MinIsBlack
    bool g4Uncompressed = false;  // G4Raw: T6Options allow uncompressed mode
    std::string palette;        // Indexed: R, G, B bytes per entry
    // The directory as read, compared again at write time.
    uint16_t photometric = 0;
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t compression = 0;
    uint16_t planarConfig = 0;
    uint16_t orientation = 0;
    bool tiled = false;
    uint32_t rowsPerChunk = 0;  // Rgba: rows decoded per call
    bool flipRows = false;      // Rgba: the file stores its bottom row first
    uint64_t rawStripSize = 0;  // G4Raw

    friend bool operator==(const TiffPlan&, const TiffPlan&) = default;
};

// path in the file system's bytes. Throws PdfLibException: kPdfErrIO when the file cannot
// be opened, kPdfErrImage when libtiff cannot read its first image or no route takes it.
TiffPlan InspectTiffFile(const std::string& path);

// Writes the image data of plan (raw G4 or Flate) into out and finishes it. Throws
// kPdfErrImage when decoding fails, kPdfErrIO when the file changed since InspectTiffFile.
void WriteTiffImageData(const std::string& path, const TiffPlan& plan, Pipeline* out);
