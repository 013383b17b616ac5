// image_dispatch.h: what the command worker runs for each image command id.
//
//   ImageOperation            one command's operation on the document's image, in place
//   DispatchImageCommand      runs the row of an id (an id without a row runs nothing and
//                             succeeds)
//   HasImageCommand           whether an id has a row
//   ImageCommandIds           the ids with a row (fixed and registered)
//   FixedImageCommandIds      the ids of the fixed rows: their handlers only start the worker
//   RegisterImageCommand      adds the worker case of a command with a parameter dialog
//   SaturationStretchAmount   the amount of Full Saturation and Half Saturation
//   BlurSelectionBorder       the selection-border blur, over a given blur
//
// Notes:
//  1. The fixed rows carry their arguments; a dialog command registers its case at start-up
//     (before any document exists) and reads the remembered parameters when it runs.
//  2. Rows run on the worker thread and touch nothing but the image they are given.
//  3. The selection-border blur and the two saturation stretches always count as success;
//     every other row's result is its operation's.
#pragma once

#include "editor/app/resource.h"
#include "kit/raster_image.h"

#include <functional>
#include <vector>

using ImageOperation = std::function<bool(RasterImage&)>;

bool DispatchImageCommand(CommandId id, RasterImage& img);
bool HasImageCommand(CommandId id);
std::vector<CommandId> ImageCommandIds();
std::vector<CommandId> FixedImageCommandIds();
// Note 1. A later registration of the same id replaces the earlier one.
void RegisterImageCommand(CommandId id, ImageOperation operation);

// The saturation stretch's amount (scale 100 or 50), from the U and V histograms of a YUV
// copy of the pixels (no selection, no alpha). Rules, single precision:
//  1. top = the smaller of the highest non-empty U bin and the highest non-empty V bin (an
//     empty histogram gives 255); bottom = the larger of 255 - lowest non-empty U bin and
//     255 - lowest non-empty V bin (an empty histogram gives 0).
//  2. a = 128 / (128 - top) when top < 128, else 128; b = 128 / (bottom - 128) when
//     bottom > 128, else 128.
//  3. amount = (min(a, b) - 1) * scale, truncated toward zero.
// 0 when the image has no pixels.
int32_t SaturationStretchAmount(const RasterImage& img, int32_t scale);

// Blurs a band along the border of the selection: two grey images A and B of the selection
// plane; B through Edge (2) and Negative; B becomes the selection, blur runs, A becomes the
// selection again. Nothing happens without pixels or without a selection plane.
void BlurSelectionBorder(RasterImage& img, const ImageOperation& blur);
