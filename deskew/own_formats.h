// own_formats.h: the file formats Dorvane reads or writes with its own code.
//
//   IsPnm, DecodePnm        P1..P6 (plain and raw bitmap, greymap, pixmap), maxval up to 65535
//   EncodePnm               P4 (bilevel), P5 (grey) or P6 (colour)
//   EncodePostScript        a one-page PostScript or EPS file holding the picture at its resolution
//   EncodePdf               a one-page PDF holding the picture at its resolution
//   DecodeFaxG3, EncodeFaxG3   raw CCITT Group 3 (one-dimensional) fax data, 1728 pixels wide
//   IsDcx, DecodeDcx, EncodeDcx   the multi-page PCX container (first page; one page written)
//   EncodePsd               a flattened Photoshop file (bitmap, greyscale or RGB; RLE rows)
//   IsDicom, DecodeDicom    DICOM (first frame, GDCM)
//   IsAvi, DecodeAviFirstFrame   the first video frame of an AVI file (libavformat)
//   IsHdPhoto, DecodeHdPhoto, EncodeHdPhoto   HD Photo / JPEG XR (jxrlib)
//
// GDCM, libavformat and jxrlib are linked only into the helper process dorvane-decode
// (isolated_decode.h), never into libdorvane.so: the library has the signature checks
// (helper_formats.cpp) and reaches the decoders, and the HD Photo writer, through the helper.
// EncodeHdPhoto is the library's side of that writer, EncodeHdPhotoInProcess the helper's.
//
// Every decoder raises PictureError on data it cannot read; encoders raise on pictures they
// cannot hold. A picture without resolution is placed at 72 dpi by the page writers.
#pragma once

#include "deskew/picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace dorvane {

enum class PnmKind { Auto, Bitmap, Greymap, Pixmap };

// With consume, a writer gives the picture's rows back as it has used them (TopRowsUsedUp): the
// picture is not read after the call.

bool IsPnm(const uint8_t* data, size_t size);
Picture DecodePnm(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodePnm(const Picture& pic, PnmKind kind, bool consume = false);

std::vector<uint8_t> EncodePostScript(const Picture& pic, bool encapsulated, bool consume = false);
std::vector<uint8_t> EncodePdf(const Picture& pic, bool consume = false);

// Width 1728 when reading; rows until the data ends or stops decoding (a partly readable file
// keeps the rows read). yDpi is the vertical resolution to record (196 fine, 98 normal).
Picture DecodeFaxG3(const uint8_t* data, size_t size, int32_t yDpi);
// The picture is thresholded at 128 and scaled to 1728 pixels wide (both axes by the same factor)
// when it has another width.
std::vector<uint8_t> EncodeFaxG3(const Picture& pic);

// The PCX codec the container wraps (the kit's).
using PcxDecodeFn = std::function<Picture(const uint8_t*, size_t)>;
using PcxEncodeFn = std::function<std::vector<uint8_t>(const Picture&)>;
bool IsDcx(const uint8_t* data, size_t size);
Picture DecodeDcx(const uint8_t* data, size_t size, const PcxDecodeFn& decodePcx);
std::vector<uint8_t> EncodeDcx(const Picture& pic, const PcxEncodeFn& encodePcx);

std::vector<uint8_t> EncodePsd(const Picture& pic);

bool IsDicom(const uint8_t* data, size_t size);
Picture DecodeDicom(const uint8_t* data, size_t size);

bool IsAvi(const uint8_t* data, size_t size);
Picture DecodeAviFirstFrame(const uint8_t* data, size_t size);

bool IsHdPhoto(const uint8_t* data, size_t size);
Picture DecodeHdPhoto(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeHdPhoto(const Picture& pic);
std::vector<uint8_t> EncodeHdPhotoInProcess(const Picture& pic);

}  // namespace dorvane
