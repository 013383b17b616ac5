// data_extraction.h: reading a plotted curve out of an image (a scanned chart, say) as a
// table of data values.
//
//   DataExtractionSettings   the axes, the detection and the output columns
//   ExtractCurveData         the tab-separated table and the number of its data lines
//
// Rules:
//  1. A curve pixel: in grey mode a pixel whose grey level (R x 306 + G x 601 + B x 117) >> 10
//     is below the threshold (so 0 finds nothing and 255 every pixel but pure white); in
//     colour mode a pixel whose red, green and blue equal the match colour's (alpha is not
//     looked at).
//  2. Per column x, left to right (rows counted from the bottom): b = the lowest curve row,
//     t = the highest; a column without curve pixels gives no line.
//  3. X = Xmin + (Xmax - Xmin) x / W, Y(r) = Ymin + (Ymax - Ymin) r / H; on a logarithmic axis
//     X = 10^(log10 Xmin + (log10 Xmax - log10 Xmin) x / W) (and so for Y). Both in double
//     precision from the float settings, so that axes near the ends of a float (Xmin -3e38,
//     Xmax 3e38) give finite values. The average is Y((b + t) x 0.5), not rounded. So the
//     last column gives Xmin + (Xmax - Xmin)(W - 1) / W, never Xmax itself.
//  4. The text: a header line "x", then "\tymin\tymax" with min and max, "\tyavg" with the
//     average, "\r\n"; then one line per column, every number as "%f", each line ended by
//     "\r\n". The caller checks the logarithmic axes' bounds (both above zero) first.
#pragma once

#include "kit/raster_image.h"
#include "kit/raster_types.h"

#include <QString>

#include <cstdint>

struct DataExtractionSettings {
    float yMax = 100.0f;
    float yMin = 0.0f;
    float xMin = 0.0f;
    float xMax = 100.0f;
    uint8_t threshold = 200;
    ColorRef matchColour = 0;
    uint8_t grayMode = 1;        // 1 grey threshold, 0 match colour
    uint8_t outputMinMax = 1;
    uint8_t outputAverage = 1;
    uint8_t logX = 0;
    uint8_t logY = 0;
};

struct ExtractedData {
    QString text;
    int count = 0;
};

ExtractedData ExtractCurveData(const RasterImage& img, const DataExtractionSettings& s);
