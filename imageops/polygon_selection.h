// polygon_selection.h: free-hand polygon selection.
//
//   PolygonPoint           one outline point in image pixels (rows from the bottom)
//   SelectionFillPolygon   adds closed polygons (outline and inside) to the selection plane
#pragma once

#include "kit/raster_image.h"

#include <cstdint>

// The same layout as the editor's SelectionPoint: x, y as signed 32-bit integers.
struct PolygonPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Every pixel on the traced outline of the polygons or enclosed by it gets `level` in the
// selection plane (created, cleared, when missing); no other byte changes, so a caller that
// wants a new selection clears the plane first. A point with x = -1 separates two polygons;
// each polygon closes back to its first point. Points outside the picture are allowed: only
// the parts of the edges inside it are traced. The selection box grows to the outline's box
// widened by one pixel where the picture allows (it never shrinks).
// 1/4/8/24 bits (only the selection plane is used). Returns false for null points, fewer than
// 3 entries, no bitmap, or when the plane or the working memory cannot be had; true otherwise.
// See the numbered notes in polygon_selection.cpp.
bool SelectionFillPolygon(RasterImage& img, const PolygonPoint* points, int32_t count, uint8_t level);
