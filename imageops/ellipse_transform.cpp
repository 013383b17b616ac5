// ellipse_transform.cpp: SquareToCircleMap, EllipseTransformed.
#include "imageops/ellipse_transform.h"

#include "kit/geometry.h"

#include <algorithm>
#include <cmath>

bool SquareToCircleMap(float u, float v, float& uOut, float& vOut)
{
    // Rule 1.
    if (u == 0.0f && v == 0.0f) {
        uOut = u;
        vOut = v;
        return true;
    }
    const float r = std::sqrt(u * u + v * v);
    // Scales the point out to the square's border, e.g. (3, 4): r = 5, |v| >= |u|, so f = 1.25 and
    // the result is (3.75, 5), where max(|u|, |v|) equals r.
    const float f = std::fabs(v) >= std::fabs(u) ? std::fabs(r / v) : std::fabs(r / u);
    uOut = u * f;
    vOut = v * f;
    return true;
}

std::unique_ptr<RasterImage> EllipseTransformed(const RasterImage& img)
{
    if (!img.HasImage()) return nullptr;
    auto result = std::make_unique<RasterImage>(img, false, false, true);
    // A copy that could not allocate its pixels has no image, so null is returned.
    if (!result->HasImage()) return nullptr;
    // Rule 2.
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    const float cx = float(w) * 0.5f;
    const float cy = float(h) * 0.5f;
    // k squeezes x into a square of half-side H/2, e.g. W = 200, H = 100 gives k = 0.5 and u in
    // -50..49.5.
    const float k = float(h) / float(w);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const float u = (float(x) - cx) * k;
            const float v = float(y) - cy;
            float su = 0.0f, sv = 0.0f;
            SquareToCircleMap(u, v, su, sv);
            // Dividing su by k undoes that squeeze, so the sample lands back in the source's own x
            // range.
            const RgbQuad c = InterpolatedColorAt(img, double(su / k + cx), double(sv + cy), kInterpBilinear,
                                                  kOverflowBackground, nullptr);
            result->SetPixelColorAt(x, y, c, false);
        }
    }
    return result;
}
