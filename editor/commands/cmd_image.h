// cmd_image.h: the worker cases of the Image menu's dialog commands and the crop geometry,
// apart from the handlers so that tests run them on images directly.
//
//   RotateParams, RunRotate           Rotate: list indices -> the kit's methods, RotateByAngle
//   ResampleParams, RunResample       Resample: list index -> Resample, QIShrink or
//                                     ResampleInterpolated
//   SkewParams, RunSkew               Skew
//   CanvasParams, CanvasMargins, RunCanvasSize   Canvas Size: margins and ExpandCanvas
//   RotatedCrop, RotatedCropFromRectangle        the turned rectangle of the select tool
//   SelectionCropRect                 the selection's box as a crop rectangle from the top
//
// The handlers (OnRotate, OnResample, OnSkew, OnCanvasSize, OnCrop, OnOpacity of CPictrelDoc)
// live in cmd_image.cpp; each dialog command hands its case, with the parameters copied, to
// the document's worker, so the worker reads nothing that the user interface may change.
#pragma once

#include "editor/document/pictrel_doc.h"
#include "kit/raster_image.h"

#include <cstdint>

struct RotateParams {
    float angle = 0.0f;
    int32_t interpolation = 0;  // index in the Rotate dialog's list
    int32_t overflow = 0;       // index in the overflow list
    bool keepSize = true;
};
// Interpolation by index 0..6: 1, 2, 4, 5, 3, 6, 8. Overflow by index 0..6: 2, 2, 2, 4, 5, 6, 3.
// Colour by overflow index: 0 the pixel (0, 0) of the kit (bottom-left) with its alpha byte,
// 1 black (0, 0, 0, 0), others none. Then RotateByAngle in place with the shortcut on.
// An index outside the lists fails with a text.
bool RunRotate(RasterImage& img, const RotateParams& p);

struct ResampleParams {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t interpolation = 0;  // index in the Resample dialog's list
};
// Index 0 Resample mode 1; 1 Resample mode 0; 2 QIShrink keeping the depth when the image is
// wider and higher than the new size (signed comparisons), else bilinear; 3..7 bicubic,
// bicubic 2, B-spline, Lanczos, Hermite. Overflow 5 (repeat the edge), in place.
// A size of 0 (or one beyond the signed range) fails with a text of its own, where the kit
// would leave none and the message box would repeat an older failure.
bool RunResample(RasterImage& img, const ResampleParams& p);

struct SkewParams {
    float slopeX = 0.0f;
    float slopeY = 0.0f;
    int32_t pivotX = 0;
    int32_t pivotY = 0;
    bool interpolate = true;
};
bool RunSkew(RasterImage& img, const SkewParams& p);

struct CanvasParams {
    bool enlargeSides = false;
    int32_t width = 0, height = 0;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    bool centerH = true, centerV = true;
    bool useImageBackground = false;
    ColorRef color = 0xFFFFFF;
};
struct CanvasMarginsResult {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// "Enlarge sides": the four margins. "New dimension": the extra width and height, split
// left = dw / 2 rounded down (right the rest) when centred, else all to the right; the same
// vertically with the odd pixel at the bottom. In 64 bits, clamped to the signed range.
CanvasMarginsResult CanvasMargins(int32_t imageWidth, int32_t imageHeight, const CanvasParams& p);
// True when the handler must refuse the parameters ("New canvas size must be greater than
// the original"): a new dimension below the image's, or a negative margin.
bool CanvasTooSmall(int32_t imageWidth, int32_t imageHeight, const CanvasParams& p);
// Colour: the colour word with the fourth byte 0, or the image's transparent colour with
// "Use image background"; then ExpandCanvas in place.
bool RunCanvasSize(RasterImage& img, const CanvasParams& p);

struct RotatedCrop {
    int32_t x = 0, y = 0, width = 0, height = 0;
    float angle = 0.0f;  // radians
};
// For the closed five-point rectangle of the select tool (points in image pixels, y from the
// top):
//  1. C = the corner with the smallest y, among equal y the smallest x, on a full tie the
//     later point;
//  2. N = the point after C, P = the point before C (the fourth before the first);
//  3. width = |N - C|, height = |C - P| (truncated), angle = atan2(N.y - C.y, N.x - C.x) as
//     a float.
// The formulas describe a rectangle whose points run clockwise on screen (a drag from
// top-left to bottom-right, bottom-right to top-left, and any turn of those). For the other
// two drag directions the points run anticlockwise; N and P then swap, so the same
// rectangle is cut out instead of its mirror image.
RotatedCrop RotatedCropFromRectangle(const SelectionPoint* points);

struct CropRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The selection box (rows from the bottom, top one past the highest selected row) as the
// Crop rectangle with rows counted from the top: top' = height - top, bottom' = height -
// bottom, so the cut holds exactly the selected rows.
CropRect SelectionCropRect(const RasterImage& img);
