// mix.h: mixing one image into another.
//
//   MixOp   the operation codes
//   Mix     mixes src into dst, inside dst's selection, with an offset
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

enum MixOp : int {
    kOpAdd = 0,
    kOpAnd = 1,
    kOpXor = 2,
    kOpOr = 3,
    kOpMask = 4,
    kOpSrcCopy = 5,
    kOpDstCopy = 6,
    kOpSub = 7,
    kOpSrcBlend = 8,
    kOpScreen = 9,
    kOpAvg = 10,
    kOpBlendAlpha = 11,
};

// For every pixel (x, y) of dst inside its selection (all without a selection plane), with
// d = dst's colour there and s = src's colour at (x + dx, y + dy) (rows counted from the bottom;
// a position outside src leaves the pixel as it is), per channel a = d, b = s:
//   0 Add      min(255, a + b)            7 Sub      max(0, a - b)
//   1 And      a & b                      8 SrcBlend (b * as + a * (255 - as)) / 255
//   2 Xor      a ^ b                      9 Screen   255 - (255 - a) * (255 - b) / 255
//   3 Or       a | b                     10 Avg      (a + b) / 2
//   4 Mask     s where s is white (255, 255, 255), else d (d is kept where s is not white)
//   5 SrcCopy  s where dst's pixel is transparent: its colour is the transparent colour (24 bits)
//              or its index the transparent index (palette) while a transparent index is set,
//              or its alpha is 0; other pixels stay
//   6 DstCopy  d (nothing changes)
//  11 BlendAlpha  Porter-Duff "src over dst": ao = as + ad * (255 - as) / 255 and
//              c = (b * as + a * ad * (255 - as) / 255) / ao (d where ao is 0)
// as and ad are the alpha bytes (255 without a plane). Divisions truncate.
// Colours are read as colours (a palette pixel as its entry); a palette dst stores the nearest
// palette entry of the result (an identity-grey dst stores grey results directly).
// With mixAlpha and an alpha plane in src, dst's alpha plane (created opaque when missing) is
// mixed too: 8 and 11 store ao, 4 and 5 copy as with the colour, the others combine the two
// alpha bytes with the operation's own rule.
// dx and dy may be any int (positions are formed in 64 bits; an offset that moves src wholly
// off dst changes nothing). dst and src may be the same image. Rows run in parallel; progress
// and abort per row.
// False with a text when either image has no pixels or op is unknown.
bool Mix(RasterImage& dst, const RasterImage& src, int op, int32_t dx, int32_t dy, bool mixAlpha);
