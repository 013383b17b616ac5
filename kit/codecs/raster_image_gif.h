// raster_image_gif.h: the GIF codec object of the kit.
//
//   RasterImageGIF                        settings of one GIF write (comment, loop count,
//                                         disposal) and what the last read found
//   RasterImageGIF::Encode (one image)    GIF87a/89a of an image of 1..8 bits; images of more
//                                         than 8 bits as the true-colour mosaic
//   RasterImageGIF::Encode (frames)       an animated GIF of a frame list
//   RasterImageGIF::EncodeTrueColorMosaic the true-colour mosaic of an image of 24 bits
//   RasterImageGIF::Decode                as RasterImage::Decode with id 2, and keeps the
//                                         comment and loop count of the file
//
// Reading is giflib's; writing is ours, because the GIF option word (0 LZW, 1 uncompressed,
// 2 RLE) needs code streams that giflib cannot emit. Every code stream written decodes with
// any GIF decoder.
#pragma once

#include "kit/raster_image.h"
#include "kit/raster_stream.h"

#include <string>

class RasterImageGIF {
public:
    // At most 255 bytes are written (one comment sub-block); longer texts fail the encode.
    void SetCommentText(const char* text) { m_comment = text ? text : ""; }
    const std::string& CommentText() const { return m_comment; }
    // Repetitions of the animation in the NETSCAPE2.0 block: 0 = forever, -1 = no block.
    void SetLoopCount(int count) { m_loopCount = count; }
    int LoopCount() const { return m_loopCount; }
    // Disposal method of every frame written without per-frame disposal (0..3; 2 = restore
    // to background).
    void SetGifDisposal(uint8_t method) { m_disposal = method; }
    uint8_t GifDisposal() const { return m_disposal; }

    // One image. Depths 1, 4, 8 (palette as the global colour table) with the image's
    // transparent index, delay and disposal; the image's GIF option word chooses the code
    // stream (0 LZW, 1 uncompressed, 2 RLE). 24-bit images are written as the mosaic.
    // Errors: image's last-error text.
    bool Encode(RasterStream& stream, RasterImage& image);

    // An animation. The logical screen covers every frame (its size plus its frame offset).
    // The first frame's palette is the global colour table; a frame gets a local table when
    // localColorTables is set or when its palette differs from the global one. Each frame
    // carries its own delay (FrameDuration), transparent index and offset; its disposal is
    // its own GifDisposal with localDisposal, else this object's. Frames must have 1..8 bits.
    // Errors: the first frame's last-error text.
    bool Encode(RasterStream& stream, RasterImage* const* frames, int count,
                bool localColorTables = false, bool localDisposal = false);

    // The true-colour mosaic: tiles of at most 17 x 15 pixels, each with its own 256-entry
    // colour table in which every pixel of the tile has an entry (no colour is lost).
    // Depth: 24 bits (other depths fail). Writes this object's comment; the GIF option word
    // is ignored (always LZW). Fails with a text for W or H above 65535 and on any write error.
    //  1. Entry 1 + 17 * j + i holds pixel (i, j) of the tile (j counted from the tile's bottom
    //     row); entry 0 holds the image's transparent colour, or black; other entries black.
    //  2. A pixel gets the lowest index whose entry equals its colour (a per-tile hash of the
    //     first index of each colour: the same result as a search in index order).
    //  3. Tiles: x = 0, 17, 34, ...; y = 0, 15, 30, ... from the top; w = min(17, W - x),
    //     h = min(15, H - y); rows of tiles from the top, left to right.
    bool EncodeTrueColorMosaic(RasterStream& stream, RasterImage& image);

    // Decodes like RasterImage::Decode(stream, 2) and keeps the comment (the first comment
    // block) and the loop count (-1 without a NETSCAPE2.0 block) in this object.
    bool Decode(RasterStream& stream, RasterImage& image);

private:
    std::string m_comment;
    int m_loopCount = -1;
    uint8_t m_disposal = 0;
};
