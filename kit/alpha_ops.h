// alpha_ops.h: alpha, transparency and selection operations of the imaging kit that make or
// read whole images. (The plane primitives AlphaAllocate, RemoveAlpha, InvertAlpha,
// SelectionReset, SelectionFillRect, SelectionDiscard, ... are members of RasterImage.)
//
//   StripAlpha                   flattens alpha, opacity and palette alpha onto the transparent colour
//   FlattenTransparentKey        the keyed transparent pixels take a colour; the key is cleared
//   AlphaFromImage               the alpha plane takes the grey levels of another image
//   AlphaToImage                 the alpha plane as an 8-bit grey image
//   GetTransparencyMask          1-bit image of the transparent pixels
//   SelectionToImage             the selection plane as an 8-bit grey image
//   SelectionSet                 the grey levels of another image become the selection
//   SelectionFillMatchingColor   marks the pixels of one exact colour in the selection
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// Flattens transparency onto the stored transparent colour T (SetTransparentColor), also for a
// palette image with a transparent index: callers set T to the colour they flatten onto (white
// for Strip Alpha, printing and the Mix preview), which the index's palette entry, the colour
// TransparentColor() reports for such an image, is not. Per pixel:
//   e = alpha * opacity / 255 with an alpha plane, else the opacity;
//   e = e * palette alpha / 255 when palette alpha counts (a palette image with
//       IsPaletteAlphaEnabled and HasPaletteAlpha; the entry's fourth byte);
//   each channel v -> (T * (256 - e) + v * e) >> 8 (integer division throughout).
// So alpha 0 gives T and alpha 255 with opacity 255 gives (T + 255 v) >> 8. Afterwards the alpha
// plane is gone, the opacity is 255 and a palette image has become 24-bit (selection plane and
// record kept). With nothing to flatten (no plane, opacity 255, no counting palette alpha) the
// image is left as it is. Whole image. False with a text without pixels or memory.
bool StripAlpha(RasterImage& img);

// The pixels the transparent index keys take colour (red, green and blue; a palette image's
// index entry keeps its fourth byte), and the index is cleared, so that nothing of the picture
// is keyed transparent any more: a palette image changes that entry, a 24-bit image every pixel
// of exactly the stored transparent colour. Without a transparent index nothing changes. Used
// before StripAlpha where a picture is flattened whole (Strip Alpha, printing). False with a
// text without pixels.
bool FlattenTransparentKey(RasterImage& img, RgbQuad colour);

// The alpha plane (created when missing) takes the grey levels of grey (its index for an 8-bit
// identity-grey image, else (R*306 + G*601 + B*117) >> 10), sampled by the nearest pixel when
// the sizes differ. False with a text when either image has no pixels.
bool AlphaFromImage(RasterImage& img, const RasterImage& grey);

// dest becomes an 8-bit identity-grey image of img's size holding the alpha plane. False with a
// text without pixels or without an alpha plane (dest is then left as it was).
bool AlphaToImage(RasterImage& img, RasterImage& dest);

// dest becomes a 1-bit image of img's size, palette 0 black and 1 white, with 1 where the pixel
// is transparent: a transparent index is set and the pixel has that index (palette image) or
// exactly the transparent colour's red, green and blue (24 bits); or the alpha plane is 0 there.
bool GetTransparencyMask(RasterImage& img, RasterImage& dest);

// An 8-bit identity-grey image of the selection plane (the plane's bytes, 255 = selected).
// With dest: dest becomes that image. With dest null: img itself becomes it (in place; its
// selection plane is dropped, alpha plane and record kept). False with a text without pixels or
// without a selection plane.
bool SelectionToImage(RasterImage& img, RasterImage* dest);

// The grey levels of grey (as AlphaFromImage reads them) become img's selection plane (created
// when missing), sampled by the nearest pixel when the sizes differ; the selection box is
// recomputed. False with a text when either image has no pixels.
bool SelectionSet(RasterImage& img, const RasterImage& grey);

// Creates the selection plane (all 0) when missing, then sets level in every pixel whose red,
// green and blue equal colour's (the fourth byte is ignored); other bytes stay. The selection
// box is recomputed. False with a text without pixels.
bool SelectionFillMatchingColor(RasterImage& img, RgbQuad colour, uint8_t level);
