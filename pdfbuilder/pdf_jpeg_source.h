// pdf_jpeg_source.h: JPEG files as /DCTDecode image data.
//
//   JpegFacts          what the image dictionary needs from a JPEG file
//   InspectJpegFile    checks a file and reads its facts (throws PdfLibException)
//   StreamFileBytes    sends a file's bytes unchanged to a qpdf pipeline at write time
//
// A file is accepted when:
//  1. it starts with SOI (FF D8), its marker segments are well formed, it has at least
//     one scan and it reaches EOI (FF D9): a truncated file is refused. Bytes after EOI
//     are allowed and embedded like the rest of the file.
//  2. libjpeg reads its header (tables, frame, first scan header) without an error.
//  3. its frame is 8-bit Huffman DCT (baseline, extended or progressive): lossless,
//     hierarchical, arithmetic-coded and 12-bit frames are not valid /DCTDecode data.
//  4. it has 1 (grey), 3 (RGB) or 4 (CMYK) components.
//  5. its coded data is whole: the picture is decoded once, at an eighth of its size, and
//     libjpeg's errors and the warnings by which it says that the data is damaged or ends early
//     refuse it. The work is bounded by the file: all scans together walk the picture's blocks
//     once and at most 128 more per byte of the file, and libjpeg's working memory (the
//     coefficients of a progressive picture) is at most 2 KiB per byte of the file (64 MB at
//     least, 1 GiB at most). A complete file from an encoder holds both bounds.
// EXIF orientation is not looked at: the picture is placed as stored.
#pragma once

#include <cstdint>
#include <string>

class Pipeline;

struct JpegFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;      // 1, 3 or 4
    bool adobeCmyk = false;  // 4 components with an Adobe APP14 marker: inverted CMYK
    uint64_t fileSize = 0;
};

// path in the file system's bytes. Throws PdfLibException: kPdfErrIO when the file cannot
// be read, kPdfErrImage when the content breaks a rule above.
JpegFacts InspectJpegFile(const std::string& path);

// Copies the whole file into out and finishes out. Throws kPdfErrIO when the file cannot
// be read or its size is no longer expectedSize (changed since it was inspected).
void StreamFileBytes(const std::string& path, uint64_t expectedSize, Pipeline* out);
