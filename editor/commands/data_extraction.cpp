// data_extraction.cpp: ExtractCurveData.
#include "editor/commands/data_extraction.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The formatted text is cut to the 63 characters that fit the buffer rather than written past it.
void AppendNumber(std::string& out, const char* format, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    out += buffer;
}

}  // namespace

ExtractedData ExtractCurveData(const RasterImage& img, const DataExtractionSettings& s)
{
    ExtractedData result;
    // The header is built before the image is checked, so an image without pixels still gives the
    // header line and a count of 0.
    std::string text = "x";
    if (s.outputMinMax) text += "\tymin\tymax";
    if (s.outputAverage) text += "\tyavg";
    text += "\r\n";
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    if (!img.HasImage() || w <= 0 || h <= 0) {
        result.text = QString::fromLatin1(text.c_str());
        return result;
    }

    const RgbQuad match = ColorRefToRgbQuad(s.matchColour);
    // Rule 1.
    auto isCurve = [&](int32_t x, int32_t y) {
        // Grey mode: the pixel counts when its grey level is strictly below the threshold.
        if (s.grayMode) return img.PixelGrayAt(x, y) < s.threshold;
        const RgbQuad c = img.PixelColorAt(x, y, true);
        return c.rgbRed == match.rgbRed && c.rgbGreen == match.rgbGreen && c.rgbBlue == match.rgbBlue;
    };
    // Rule 3.
    auto xValue = [&](int32_t x) -> double {
        if (s.logX) {
            const double lo = std::log10(double(s.xMin));
            const double hi = std::log10(double(s.xMax));
            // Example: xMin 1, xMax 100, W 4, x 2: lo 0, hi 2, 10^(0 + 2 x 2 / 4) = 10.
            return std::pow(10.0, lo + (hi - lo) * x / w);
        }
        // Example: xMin 0, xMax 100, W 4: columns 0 to 3 give 0, 25, 50 and 75.
        return double(s.xMin) + (double(s.xMax) - double(s.xMin)) * x / w;
    };
    auto yValue = [&](double r) -> double {
        if (s.logY) {
            const double lo = std::log10(double(s.yMin));
            const double hi = std::log10(double(s.yMax));
            return std::pow(10.0, lo + (hi - lo) * r / h);
        }
        return double(s.yMin) + (double(s.yMax) - double(s.yMin)) * r / h;
    };

    for (int32_t x = 0; x < w; ++x) {
        // Rule 2.
        int32_t b = 0;
        while (b < h && !isCurve(x, b)) ++b;
        // A column with no curve pixel adds no line and is not counted.
        if (b >= h) continue;
        int32_t t = b;
        // Scans down from the top and stops just above b; when only row b matches, t stays b and
        // min and max come out equal.
        for (int32_t y = h - 1; y > b; --y)
            if (isCurve(x, y)) {
                t = y;
                break;
            }
        ++result.count;
        AppendNumber(text, "%f", xValue(x));
        if (s.outputMinMax) {
            AppendNumber(text, "\t%f", yValue(b));
            AppendNumber(text, "\t%f", yValue(t));
        }
        // Example: b 2 and t 5 give Y(3.5), a value between two rows.
        if (s.outputAverage) AppendNumber(text, "\t%f", yValue((double(b) + double(t)) * 0.5));
        text += "\r\n";
    }
    result.text = QString::fromLatin1(text.c_str());
    return result;
}
