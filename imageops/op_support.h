// op_support.h: small helpers shared by the image operations of imageops/.
//
//   TakeOver        the image takes over a finished working image whole (MoveFrom, frames
//                   included) without losing the live progress and abort words
//   TruncClampByte  a double truncated toward zero and limited to 0..255
//   IsGreyRamp8     8 bits with the identity grey palette: filtered on the indices directly
//   RunItems        a loop over independent items (rows, columns) on several threads, with
//                   progress in a given span and the abort check per item
#pragma once

#include "kit/raster_image.h"
#include "kit/row_ops.h"

#include <atomic>
#include <cstdint>
#include <functional>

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

inline bool IsGreyRamp8(const RasterImage& img)
{
    return img.BitsPerPixel() == 8 && img.HasGrayPalette();
}

// Calls body(i) for every i in [0, count), on several threads when the work is large enough
// (bytesPerItem tells how much). Progress lo + done * span / count is written to ctl as items
// finish, never going back; once ctl's abort flag is set no further item starts. Returns false
// when it stopped for the abort flag.
inline bool RunItems(RasterImage& ctl, int32_t count, int64_t bytesPerItem, int32_t lo, int32_t span,
                     const std::function<void(int32_t)>& body)
{
    if (count <= 0) return true;
    ctl.SetProgressPercent(lo);
    std::atomic<int64_t> done{0};
    return kitops::RunRows(ctl, 0, count, bytesPerItem,
                           [&](int32_t i) {
                               body(i);
                               const int64_t d = done.fetch_add(1, std::memory_order_relaxed) + 1;
                               kitops::RaiseProgress(ctl, int32_t(lo + d * span / count));
                           },
                           kitops::RunOptions{false, true, 0});
}

}  // namespace imageops
