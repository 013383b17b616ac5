// edge_map.h: the Shen-Castan edge map of a page.
//
//   ShenCastanParams     one run's parameters (window, ratio, smoothing, thinning, hysteresis)
//   GreyRaster           an 8-bit picture, row 0 at the top
//   ToGreyWork           24-bit picture -> grey raster with the weights 21, 71, 8 (per 100); a
//                        Grey8 picture is copied (its 24-bit picture's grey)
//   ShenCastanEdges      24-bit or Grey8 picture -> bilevel edge map (black = edge)
//   ShenCastanEdgesGrey  the same from a grey raster (what a 24-bit picture with R = G = B gives)
//
// The detector: the grey picture is wrapped into a frame 27 pixels wide, smoothed with the
// infinite symmetric exponential filter, the sign of (smoothed - unsmoothed) marks the two sides
// of an edge, its changes are the candidates, each weighed by a windowed gradient, and a
// two-level hysteresis picks the edges. Numbered notes in edge_map.cpp give the exact rules.
#pragma once

#include "deskew/picture.h"

#include <cstdint>
#include <vector>

namespace dorvane {

struct ShenCastanParams {
    int32_t window = 7;          // side of the gradient window
    double ratio = 0.99;         // share of cells below the high level
    double smoothing = 0.9;      // ISEF factor b, 0 < b < 1
    int32_t thinning = 0;        // 0 = none
    bool hysteresis = true;      // false: the low level equals the high level
};

struct GreyRaster {
    int32_t width = 0;
    int32_t height = 0;
    PageVector<uint8_t> cells;   // width * height, no padding
    uint8_t* Row(int32_t y) { return cells.data() + size_t(y) * size_t(width); }
    const uint8_t* Row(int32_t y) const { return cells.data() + size_t(y) * size_t(width); }
};

// Grey of every pixel of a 24-bit picture: (21 R + 71 G + 8 B) div 100.
GreyRaster ToGreyWork(const Picture& rgb24);

// The bilevel edge map (W x H, black = edge; column 0 and the last row always white) of a
// 24-bit picture. A picture with no rows or no columns raises PictureError. New picture;
// resolution and grey flag are not carried over.
Picture ShenCastanEdges(const Picture& rgb24, const ShenCastanParams& params = {});
Picture ShenCastanEdgesGrey(const GreyRaster& grey, const ShenCastanParams& params = {});

// The two hysteresis levels a run chose; a run hands them back when asked (tests read them).
struct ShenCastanLevels {
    double low = 20.0;
    double high = 22.0;
};
Picture ShenCastanEdgesGrey(const GreyRaster& grey, const ShenCastanParams& params,
                            ShenCastanLevels* levels);

}  // namespace dorvane
