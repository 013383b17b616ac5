// kit_bridge.h: moving pictures between Dorvane's page picture and the kit's RasterImage.
//
//   PictureFromRaster   RasterImage (any depth, bottom-up) -> Picture (top-down)
//   RasterFromPicture   Picture -> RasterImage at the depth a writer wants
//   KitDecode           bytes -> Picture through the kit's codec of a format id (0: from the data)
//   KitEncode           Picture -> bytes through the kit's codec of a format id
//
// Conversion rules:
//  1. A 1-bit picture whose two palette colours are black and white becomes bilevel (bits
//     inverted when entry 0 is the white one); every other picture becomes 8-bit grey when it is
//     grey (rule 2), else 24-bit. Palette entries are looked up; an alpha plane is composited
//     over white.
//  2. The picture is grey ("was grey") when its palette or all its pixels have R = G = B.
//  3. The kit counts rows from the bottom; the page picture from the top. Resolution is kept.
#pragma once

#include "deskew/picture.h"

#include <cstdint>
#include <vector>

class RasterImage;

namespace dorvane {

enum class RasterDepth {
    Auto,       // bilevel -> 1 bit, grey -> 8-bit grey palette, colour -> 24 bits
    Bilevel,    // threshold at grey 128 when needed
    Grey8,      // 8-bit grey palette
    Rgb24,      // 24 bits
    Palette8,   // 1 bit for bilevel, 8-bit grey for grey, a quantised 8-bit palette for colour
};

Picture PictureFromRaster(const RasterImage& img);
void RasterFromPicture(const Picture& pic, RasterDepth depth, RasterImage& out);

// Raises PictureError with the kit's text when the codec fails. Data that the kit linked here
// recognises but cannot decode (camera raw, WMF, MNG in libdorvane.so) goes to the helper process.
Picture KitDecode(const uint8_t* data, size_t size, uint32_t formatId);

struct KitEncodeOptions {
    RasterDepth depth = RasterDepth::Auto;
    int jpegQuality = 0;       // > 0: set as the save quality
    uint32_t formatOption = 0; // with hasFormatOption: the codec option word of the format
    bool hasFormatOption = false;
    // The picture is not read after the call: its pages are given back as the raster fills, and
    // the raster's as the codec's own copy fills (RasterImage::EncodeConsuming), so that a large
    // page is not held twice while it is encoded (its bytes then read as zero).
    bool consumePicture = false;
};
std::vector<uint8_t> KitEncode(const Picture& pic, uint32_t formatId, const KitEncodeOptions& options);

}  // namespace dorvane
