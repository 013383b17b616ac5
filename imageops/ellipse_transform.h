// ellipse_transform.h: the ellipse transform of an image: the picture's
// rectangle drawn into the ellipse inscribed in it.
//
//   SquareToCircleMap   a point of the circle of radius R to the border of the square of
//                       half-side R, along its ray from the centre
//   EllipseTransformed  the warped copy of an image
//
// Rules (32-bit floats throughout):
//  1. SquareToCircleMap(u, v): (0, 0) stays; else f = r / max(|u|, |v|) with
//     r = sqrt(u^2 + v^2), and the result is (u f, v f).
//  2. cx = 0.5 W, cy = 0.5 H, k = H / W. Result pixel (x, y) (rows from the bottom) takes
//     u = (x - cx) k, v = y - cy through the map and samples the source at
//     (u' / k + cx, v' + cy), bilinear, with the background outside the picture (the
//     transparent colour when a transparent index is set, else white).
//  3. The result keeps the header, palette, record and alpha plane of the source (the alpha
//     plane unwarped) and has no selection; a palette image takes the nearest entries.
#pragma once

#include "kit/raster_image.h"

#include <memory>

bool SquareToCircleMap(float u, float v, float& uOut, float& vOut);
// Null when the result cannot be allocated.
std::unique_ptr<RasterImage> EllipseTransformed(const RasterImage& img);
