// raster_qimage.h: the bridge between the kit's bitmaps and Qt's images.
//
//   RasterToQImage   a RasterImage (bottom-up DIB, 1/4/8/24 bits) as a QImage for painting
//   QImageToRaster   a QImage of any format as a RasterImage (the inverse)
#pragma once

#include <QImage>

class RasterImage;

// A new QImage holding a copy of the pixels of src (src is not changed).
// Notes:
//  1. 1 bit -> Format_Mono, 4 and 8 bits -> Format_Indexed8, each with the palette as an
//     opaque colour table (biClrUsed entries); 24 bits -> Format_RGB32.
//  2. With an alpha plane the result is Format_ARGB32 (not premultiplied) at every depth,
//     the alpha byte taken from the plane (255 = opaque).
//  3. Row 0 of the kit is the bottom row; the QImage is top-down.
//  4. The resolution goes over as dots per metre: round(dpi * 10000 / 254).
//  5. An image without pixels gives a null QImage.
QImage RasterToQImage(const RasterImage& src);

// Replaces dst's bitmap with the pixels of img; dst's information record is kept except
// the format id, which is left as it was, and the resolution, which is taken from img.
// Notes:
//  1. Format_Mono / Format_MonoLSB with at most 2 colours -> 1 bit; Format_Indexed8 with at
//     most 16 colours -> 4 bits, else 8 bits; Format_Grayscale8 -> 8 bits with a grey
//     palette; every other format -> 24 bits. Palette entries missing from a short colour
//     table are black; an index past the colour table is kept as it is.
//  2. An image with an alpha channel (QImage::hasAlphaChannel(), including colour tables with
//     a non-opaque entry) gives an alpha plane holding the non-premultiplied alpha; the
//     colours are un-premultiplied first.
//  3. A null img fails with "Empty image"; a failed allocation leaves the kit's text.
//  4. The resolution comes from dots per metre: round(dpm * 254 / 10000), 0 meaning 96.
bool QImageToRaster(const QImage& img, RasterImage& dst);
