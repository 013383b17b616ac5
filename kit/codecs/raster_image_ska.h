// raster_image_ska.h: the SKA codec object of the kit.
//
//   RasterImageSKA           reads and writes SKA files (format id 18, ".ska") for one image
//   RasterImageSKA::Decode   a stream into the image
//   RasterImageSKA::Encode   the image into a stream
//
// An SKA file, all values little-endian:
//
//   offset  size    content
//   0       2       width, 1..32767
//   2       2       height, 1..32767
//   4       1       3
//   5       4       0x01000000 (bytes 00 00 00 01)
//   9       768     palette: 256 x (red, green, blue)
//   777     w * h   palette indices, the top row first, no padding between rows
//
// The signature is weak (no leading magic), so the codec table tries SKA late when it
// chooses a codec from the data.
#pragma once

#include "kit/raster_image.h"
#include "kit/raster_stream.h"

class RasterImageSKA {
public:
    explicit RasterImageSKA(RasterImage& image) : m_image(image) {}

    // Reads an SKA file at the stream's position into the image: 8 bits per pixel, the file's
    // 256 colours, format id 18. With the abort flag -1 (size only) it records the size and
    // depth with CreateHeaderOnly and allocates no pixels. Refusals leave no pixels and write
    // no text: a null stream, fewer than 9 header bytes, a wrong byte 4 or last header word, a
    // width or height of 0 or above 32767, a stream shorter than 777 + w * h bytes (checked
    // before allocating when the stream knows its size, and by every read otherwise), or an
    // abort.
    //  1. Each file row is read straight into its bottom-up row (the file's first row is the
    //     picture's top row); the selection and alpha planes are dropped by the new bitmap.
    //  2. Bytes after the last row are ignored.
    bool Decode(RasterStream* stream);

    // Writes the image as an SKA file at the stream's position. Depths 1, 4 and 8; 1- and
    // 4-bit images are first widened to 8 bits in place (IncreaseBpp), so saving as SKA
    // changes the image in memory. The selection and alpha planes are not written.
    // Errors (last-error text): "null file handler" (no stream), "null image!!!" (no pixels),
    // "SKA Images must be 8 bit or less", "SKA Images must be at most 32767 pixels wide and
    // high", "SKA: write error" (a short write), "SKA: stopped" (abort).
    bool Encode(RasterStream* stream);

    RasterImage& Image() { return m_image; }

private:
    RasterImage& m_image;
};
