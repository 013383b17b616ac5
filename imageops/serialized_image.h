// serialized_image.h: the flat byte image of a RasterImage, as Pictrel carries it on the
// clipboard under its own format ("CF_RASTERIMAGE").
//
//   SerializedSize     bytes the block of an image takes
//   SerializeImage     writes the block (header, record, bitmap, planes, layers, frames)
//   DeserializeImage   reads a block of known length back into an image, refusing any
//                      block that does not hold exactly what it announces
//
// Layout (little-endian, pointers 32 bits, offsets from the start of a block):
//     0    40  bitmap header
//    40   912  information record, field by field (pointer fields 0, the nearest-colour
//              cache written as invalid)
//   952     D  bitmap block: the header again, palette quads, rows bottom-up padded to 4
//              (D = 40 + 4 * palette entries + stride * h)
//  952+D    1  alpha flag, then w * h alpha bytes when 1 (bottom row first, no padding)
//  next     1  selection flag, then w * h selection bytes when 1
//  next     1  layer flag, then (layer count) nested blocks when 1
//  next     1  frame flag, then (frame count) nested blocks when 1
#pragma once

#include "kit/raster_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Fixed parts of the block.
constexpr size_t kSerializedHeaderBytes = 40;
constexpr size_t kSerializedRecordBytes = 912;
constexpr size_t kSerializedBitmapOffset = kSerializedHeaderBytes + kSerializedRecordBytes;  // 952
// The smallest nested block a reader can meet: a 1 x 1 24-bit image without planes.
constexpr size_t kSerializedMinBlockBytes = kSerializedBitmapOffset + 40 + 4 + 4;  // 1000
// Blocks nest at most this deep (the top block is level 0; its layers and frames level 1).
constexpr int kSerializedMaxDepth = 2;

// SerializedSize
//   Depths 1/4/8/24. The exact number of bytes SerializeImage writes for img: 952 + D,
//   one flag byte per plane plus w * h bytes for each plane present, one flag byte each for
//   layers and frames plus the blocks of every layer and frame that has pixels.
//   Returns 0 for an image without pixels (there is nothing a reader could take back).
//   Notes:
//    1. Layers and frames without pixels are left out, and the counts written into the record
//       are the numbers of blocks that follow, so a reader always finds what the count says.
//    2. Blocks below level kSerializedMaxDepth are written with both array flags 0: a reader
//       refuses deeper nesting, and the editor never makes frames of frames.
size_t SerializedSize(const RasterImage& img);

// SerializeImage
//   Writes the block of img into dst, which holds capacity bytes. Returns the bytes written
//   (SerializedSize(img)), or 0 when dst is null, img has no pixels or capacity is too small.
//   The image is not changed.
size_t SerializeImage(const RasterImage& img, uint8_t* dst, size_t capacity);

// The block of img in a new vector (empty when img has no pixels).
std::vector<uint8_t> SerializeImage(const RasterImage& img);

// DeserializeImage
//   Replaces everything img held by the image in the block src[0 .. length). Returns the bytes
//   consumed (trailing bytes after the last flag are allowed and not counted), or 0 when the
//   block is refused; a refused block leaves img without pixels, planes, layers or frames, with
//   a default information record and the last-error text "Invalid clipboard image: <reason>".
//   Notes (the block comes from any program that offers the clipboard type: hostile input):
//    1. Every size is computed in 64 bits and checked against the bytes left before it is read.
//    2. Header: size 40, width and height >= 1 (bottom-up only), planes 1, 1/4/8/24 bits,
//       no compression, colours used 2/16/256/0 for the depth, important colours no more
//       than that (24 bits: at most 256), w * h and D within the kit's caps.
//    3. The header inside the bitmap block must agree with the one at 0 in size, width,
//       height, planes, depth, compression and colours used; only its palette and rows are
//       taken.
//    4. Record: the stored stride must be the computed one; a non-zero ghost reference is
//       refused (a block of an image that borrowed another's buffers); the pixel pointer,
//       parent reference and thumbnail pointer are ignored (thumbnail size 0).
//    5. Record values that would make later operations misbehave are mended rather than
//       refused: progress 0 and escape 0 (an escape of 1 would stop every later operation),
//       the nearest-colour cache invalid, format id outside 0..20 becomes 0, text fields
//       NUL-terminated, transparent index -1 or below the palette size (24 bits: any index
//       >= 0 is kept, the colour is what counts), JPEG quality finite within 0..100 else 90,
//       resolutions > 0 else 96, frame count >= 0, frame index within the count else 0,
//       frame delay >= 0, selection box clamped to 0..w and 0..h.
//    6. Every flag is 0 or 1. A plane needs w * h bytes left. Layer and frame counts are
//       >= 0 and at most (bytes left) / 1000, the smallest nested block; nesting deeper than
//       kSerializedMaxDepth is refused. Nested blocks are read with the remaining length.
//    7. The result is assembled in a separate image and moved into img only when the whole
//       block has been accepted.
size_t DeserializeImage(RasterImage& img, const uint8_t* src, size_t length);
