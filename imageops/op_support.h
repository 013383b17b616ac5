// op_support.h: small helpers shared by the image operations of imageops/.
//
//   TakeOver        the image takes over a finished working image whole (MoveFrom, frames
//                   included) without losing the live progress and abort words
//   TruncClampByte  a double truncated toward zero and limited to 0..255
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

namespace imageops {

// MoveFrom copies the working image's information record, whose progress and abort words are
// a snapshot from when the copy was made. Another thread may have raised the abort flag since
// (a document being closed), so both words are carried over from the image before it is
// replaced.
inline void TakeOver(RasterImage& img, RasterImage& work)
{
    work.SetProgressPercent(img.ProgressPercent());
    work.SetAbortFlag(img.AbortFlag());
    img.MoveFrom(work, true);
}

inline uint8_t TruncClampByte(double v)
{
    if (!(v > 0.0)) return 0;  // NaN too
    if (v >= 255.0) return 255;
    return uint8_t(v);
}

}  // namespace imageops
