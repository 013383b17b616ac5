// clipboard_image.h: an image as the clipboard carries it.
//
//   kBmpMimeType           "image/bmp": a BMP file (file header + the device-independent bitmap)
//   ClipboardImageData     the clipboard contents of an image: the bitmap for every program
//                          (and a PNG of it for those that read only PNG), and, when the
//                          image has a selection, a transparent colour or an alpha plane, its
//                          serialized block under our own type
//   NeedsSerializedImage   whether Copy adds the serialized block
//   RasterImageFromClipboardData   the image back from clipboard contents (our block first)
//   kEmfMimeType           "image/x-emf": an enhanced metafile, as office programs offer it
//   EnhancedMetafilePasteSize, RasterImageFromEnhancedMetafile   a pasted enhanced metafile
//   PutOnClipboard         hands contents to the system clipboard and tells whether it took them
//
// Notes:
//  1. The contents offer exactly these formats: "image/bmp" and the serialized block, both
//     bytes made when Copy runs, and "image/png" for the programs that paste only PNG (note 7).
//     Qt's own image is not offered: the platform would encode it on demand into every image
//     format it knows, inside its answer to another program, where nothing could catch a
//     failure and a large picture would hold the window for half a minute.
//  2. The serialized block is read with its length and validated (it may come from any
//     program that offers our type); a refused block falls back to the bitmap.
//  3. A pasted enhanced metafile is sized from its header's bounding rectangle (rclBounds):
//     width = (right - left) x 0.39370078740157477 and height = (bottom - top) x
//     0.39370078740157477, in double precision, each truncated toward zero. A size below one
//     pixel either way (empty bounds included) gives no image. The kit draws the metafile
//     stretched over that size on white, 24 bits, format id 10.
//  4. The clipboard took the contents when the program owns it afterwards, or, where the
//     platform keeps the clipboard inside the program (offscreen), when it hands back these
//     very contents. Tests replace the hand-over through ClipboardHandOver().
//  5. The picture a pasted metafile becomes is at most 2^28 bytes (its header and 24-bit
//     rows, 9000 x 9000 pixels say); a larger one gives no image, so Paste leaves its
//     document without one, as for any clipboard it cannot read.
//  6. Copy makes as few whole-picture copies as it can: the BMP file straight from the
//     image's block and the serialized block straight into its buffer. Each piece that
//     memory does not allow is left out rather than ending the program; contents with no
//     piece at all are not offered, so the clipboard keeps what it held.
//  7. "image/png" is encoded when another program first asks for it (most never do), from
//     the serialized block when there is one (alpha plane and transparent index kept), else
//     from the bitmap, at deflate's best speed, and kept for later requests. Whatever stops
//     it (memory, the kit's refusal) is caught there and the request is refused as for a
//     format not offered; the program and its clipboard go on. The encoding runs on the
//     user-interface thread, as the platform's answer does: about 7 s of processor time for
//     144 megapixels, where Qt's own PNG encoding of the same picture takes 24 s.
#pragma once

#include "kit/codecs/emf_metafile.h"
#include "kit/raster_image.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QMimeData;

inline constexpr const char* kBmpMimeType = "image/bmp";
inline constexpr const char* kEmfMimeType = "image/x-emf";
inline constexpr uint64_t kMaxPastedMetafileBytes = uint64_t(1) << 28;  // note 5

bool NeedsSerializedImage(const RasterImage& img);
// A BMP file of img (empty without pixels); std::bad_alloc when memory is short.
QByteArray BmpFileOf(const RasterImage& img);
// Which pieces ClipboardImageData could make (note 6).
struct ClipboardParts {
    bool bitmap = false;  // the BMP bytes (and with them the PNG offered on request)
    bool block = false;   // the serialized block
};
// New clipboard contents for img (the caller hands them to the clipboard); null without
// pixels, or when memory allowed no piece at all. made (may be null) says what was made.
QMimeData* ClipboardImageData(const RasterImage& img, const QString& rasterImageMime, ClipboardParts* made = nullptr);
// False with a text in dst's last-error field when the contents hold no usable image.
bool RasterImageFromClipboardData(const QMimeData& data, const QString& rasterImageMime, RasterImage& dst);
// Note 3: the pasted picture's size; false when it is below one pixel either way.
bool EnhancedMetafilePasteSize(const EmfHeader& header, int64_t& width, int64_t& height);
// Note 3: the metafile bytes as a picture; false with a text in dst's last-error field.
bool RasterImageFromEnhancedMetafile(const QByteArray& bytes, RasterImage& dst);
// Note 4. The clipboard owns data from then on, taken or not.
bool PutOnClipboard(QMimeData* data);
// The hand-over PutOnClipboard uses; empty: the system clipboard's.
std::function<bool(QMimeData*)>& ClipboardHandOver();
