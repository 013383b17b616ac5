// image_dispatch.cpp: the rows of the worker's dispatch, the saturation stretch and the
// selection-border blur.
#include "editor/worker/image_dispatch.h"

#include "imageops/gaussian.h"
#include "imageops/threshold.h"
#include "imageops/tone.h"
#include "kit/alpha_ops.h"
#include "kit/color_ops.h"
#include "kit/filters.h"
#include "kit/geometry.h"
#include "kit/histogram.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// Convolution kernels, row by row, the first row at the top of the picture.
constexpr int32_t kSoften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
// Its weights sum to 7, the divisor passed with it at ID_SHARPEN. kSoften sums to 16 and kBlur to
// 9, matching their divisors too, while kEmboss and kEdge sum to 0 and go with -1 and an offset
// instead.
constexpr int32_t kSharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
constexpr int32_t kEmboss[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};
constexpr int32_t kBlur[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int32_t kEdge[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};

// The threshold of the T rows: the single-precision 0.005 widened to double.
constexpr double kStretchThreshold = double(0.005f);

// One table entry, holding the operation an id runs. Rows are copied out of the table before they
// run.
struct Row {
    ImageOperation run;
};

// Builds a new map on each call: once for the shared table and once more for the list of fixed
// ids. The lambdas capture nothing, so the two maps behave alike.
std::map<CommandId, Row> FixedRows()
{
    std::map<CommandId, Row> rows;
    // Assigning through operator[] means a second add of the same id replaces the first rather
    // than keeping both.
    auto add = [&rows](CommandId id, ImageOperation run) { rows[id] = Row{std::move(run)}; };

    add(ID_MIRROR, [](RasterImage& img) { return img.Mirror(false, true); });
    add(ID_FLIP, [](RasterImage& img) { return img.Flip(false, true); });
    add(ID_NEGATIVE, [](RasterImage& img) { return img.Negative(); });
    add(ID_GRAY_SCALE, [](RasterImage& img) { return img.GrayScale(); });
    add(ID_ROTATE_LEFT, [](RasterImage& img) { return RotateLeft(img); });
    add(ID_ROTATE_RIGHT, [](RasterImage& img) { return RotateRight(img); });

    add(ID_LIGHTEN, [](RasterImage& img) { return BrightnessContrast(img, 10, 0); });
    add(ID_DARKEN, [](RasterImage& img) { return BrightnessContrast(img, -10, 0); });
    add(ID_MORE_CONTRAST, [](RasterImage& img) { return BrightnessContrast(img, 0, 10); });
    add(ID_LESS_CONTRAST, [](RasterImage& img) { return BrightnessContrast(img, 0, -10); });
    add(ID_MORE_SATURATION_HSL, [](RasterImage& img) { return Saturate(img, 25, 1); });
    add(ID_MORE_SATURATION_YUV, [](RasterImage& img) { return Saturate(img, 25, 2); });
    add(ID_LESS_SATURATION, [](RasterImage& img) { return Saturate(img, -20, 2); });
    // Note 3: the stretches count as success whatever Saturate says.
    add(ID_FULL_SATURATION, [](RasterImage& img) {
        // The amount is read from the image before Saturate changes it, so the stretch is measured
        // on the colours as they were.
        Saturate(img, SaturationStretchAmount(img, 100), 2);
        return true;
    });
    add(ID_HALF_SATURATION, [](RasterImage& img) {
        Saturate(img, SaturationStretchAmount(img, 50), 2);
        return true;
    });

    add(ID_ADAPTIVE_THRESHOLD, [](RasterImage& img) { return AdaptiveThreshold(img, 0, 64, nullptr, 0, 0.5f); });
    add(ID_GAUSSIAN_3X3, [](RasterImage& img) { return GaussianSmooth(img, 1.0f); });
    add(ID_GAUSSIAN_5X5, [](RasterImage& img) { return GaussianSmooth(img, 2.0f); });
    add(ID_SELECTIVE_BLUR, [](RasterImage& img) { return SelectiveBlur(img, 1.0f, 25); });
    add(ID_UNSHARP_MASK, [](RasterImage& img) { return UnsharpMask(img, 5.0f, 0.5f, 0); });
    // Note 3: the border blur counts as success whatever happens.
    add(ID_BLUR_SELECTION_BORDER, [](RasterImage& img) {
        // The inner lambda is the blur that BlurSelectionBorder runs once the border band is the
        // selection. Its result, like the outer call's, is dropped.
        BlurSelectionBorder(img, [](RasterImage& image) { return GaussianSmooth(image, 1.0f); });
        return true;
    });

    add(ID_SOFTEN, [](RasterImage& img) { return Convolve(img, kSoften, 3, 16, 0); });
    add(ID_SHARPEN, [](RasterImage& img) { return Convolve(img, kSharpen, 3, 7, 0); });
    add(ID_EMBOSS, [](RasterImage& img) { return Convolve(img, kEmboss, 3, -1, 127); });
    add(ID_BLUR, [](RasterImage& img) { return Convolve(img, kBlur, 3, 9, 0); });
    add(ID_EDGE, [](RasterImage& img) { return Convolve(img, kEdge, 3, -1, 255); });
    add(ID_ERODE, [](RasterImage& img) { return Erode(img, 3); });
    add(ID_DILATE, [](RasterImage& img) { return Dilate(img, 3); });
    add(ID_NONLINEAR_EDGE, [](RasterImage& img) { return Edge(img, 2); });
    add(ID_MEDIAN, [](RasterImage& img) { return Median(img, 3); });
    add(ID_NOISE, [](RasterImage& img) { return Noise(img, 25); });
    add(ID_CONTOUR, [](RasterImage& img) { return Contour(img); });
    add(ID_JITTER, [](RasterImage& img) { return Jitter(img, 2); });
    add(ID_TRACE, [](RasterImage& img) { return Trace(img, RgbQuad{0, 0, 0, 0}, RgbQuad{0, 0, 0, 0}); });
    add(ID_TEXT_BLUR, [](RasterImage& img) { return TextBlur(img, 100, 2, 3, true, true); });
    add(ID_REMOVE_RED_EYE, [](RasterImage& img) { return RemoveRedEye(img, 0.8f); });

    add(ID_PINCH, [](RasterImage& img) { return CircleWarp(img, 1, 0, 100.0); });
    add(ID_PUNCH, [](RasterImage& img) { return CircleWarp(img, 0, 0, 100.0); });
    add(ID_TWIRL, [](RasterImage& img) { return CircleWarp(img, 2, 0, 100.0); });
    add(ID_CYLINDER, [](RasterImage& img) { return CircleWarp(img, 3, 0, 100.0); });
    add(ID_BATHROOM, [](RasterImage& img) { return CircleWarp(img, 4, 0, 1.0); });

    add(ID_HISTOGRAM_STRETCH, [](RasterImage& img) { return HistogramStretch(img, 0, 0.0); });
    add(ID_HISTOGRAM_STRETCH1, [](RasterImage& img) { return HistogramStretch(img, 1, 0.0); });
    add(ID_HISTOGRAM_STRETCH2, [](RasterImage& img) { return HistogramStretch(img, 2, 0.0); });
    add(ID_HISTOGRAM_STRETCH_T0, [](RasterImage& img) { return HistogramStretch(img, 0, kStretchThreshold); });
    add(ID_HISTOGRAM_STRETCH_T1, [](RasterImage& img) { return HistogramStretch(img, 1, kStretchThreshold); });
    add(ID_HISTOGRAM_STRETCH_T2, [](RasterImage& img) { return HistogramStretch(img, 2, kStretchThreshold); });
    add(ID_HISTOGRAM_EQUALIZE, [](RasterImage& img) { return HistogramEqualize(img); });
    add(ID_HISTOGRAM_NORMALIZE, [](RasterImage& img) { return HistogramNormalize(img); });
    add(ID_HISTOGRAM_LOG, [](RasterImage& img) { return HistogramLog(img); });
    add(ID_HISTOGRAM_ROOT, [](RasterImage& img) { return HistogramRoot(img); });
    return rows;
}

// The fixed rows and the registered dialog cases. Registration happens on the user-interface
// thread at start-up while workers read the table; the lock keeps the two apart.
struct Table {
    std::mutex mutex;
    std::map<CommandId, Row> rows = FixedRows();
};

Table& TheTable()
{
    // A function-local static, built on the first call from any of the functions below. C++ makes
    // that first construction thread-safe, so a worker and the user-interface thread may both
    // reach it first.
    static Table table;
    return table;
}

}  // namespace

bool DispatchImageCommand(CommandId id, RasterImage& img)
{
    ImageOperation run;
    {
        Table& table = TheTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.rows.find(id);
        // An id with no row succeeds having done nothing, so a caller cannot tell it from an
        // operation that succeeded.
        if (it == table.rows.end()) return true;
        // The function is copied out under the lock and run after the lock is released. A long
        // operation therefore never holds the table, and a registration that replaces this row
        // does not destroy the copy being run.
        run = it->second.run;
    }
    return run(img);
}

bool HasImageCommand(CommandId id)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.rows.count(id) != 0;
}

std::vector<CommandId> ImageCommandIds()
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::vector<CommandId> ids;
    ids.reserve(table.rows.size());
    // std::map keeps its keys sorted, so the ids come back in ascending order, fixed and
    // registered mixed.
    for (const auto& [id, row] : table.rows) ids.push_back(id);
    return ids;
}

std::vector<CommandId> FixedImageCommandIds()
{
    // Built once from a fresh FixedRows rather than from the table, so registered ids never appear
    // here. A fixed id stays listed even after a registration replaced its row.
    static const std::vector<CommandId> ids = [] {
        std::vector<CommandId> fixed;
        for (const auto& [id, row] : FixedRows()) fixed.push_back(id);
        return fixed;
    }();
    return ids;
}

void RegisterImageCommand(CommandId id, ImageOperation operation)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // operator[] replaces an existing row, fixed rows included. A worker that already copied the
    // old function keeps running its copy.
    table.rows[id] = Row{std::move(operation)};
}

int32_t SaturationStretchAmount(const RasterImage& img, int32_t scale)
{
    if (!img.HasImage()) return 0;
    // The copy carries the pixels only, and the colour-space conversion works on it, so the const
    // source image is left unchanged.
    RasterImage yuv(img, true, false, false);
    if (!yuv.HasImage() || !ConvertColorSpace(yuv, 2, 0)) return 0;
    int32_t u[256], v[256];
    // Only the U and V arrays are asked for. Each of the 256 entries counts the pixels with that
    // channel value.
    ComputeHistogram(yuv, nullptr, u, v, nullptr, 0);

    // Rule 1.
    auto highest = [](const int32_t* h) {
        for (int i = 255; i >= 0; --i)
            if (h[i]) return i;
        return 255;
    };
    auto fromTop = [](const int32_t* h) {
        for (int i = 0; i < 256; ++i)
            if (h[i]) return 255 - i;
        return 0;
    };
    // Example: U spans 100..180 and V spans 90..200. Then top = min(180, 200) = 180, and bottom =
    // max(255 - 100, 255 - 90) = 165.
    const int top = std::min(highest(u), highest(v));
    const int bottom = std::max(fromTop(u), fromTop(v));
    // Rule 2.
    const float a = top < 128 ? 128.0f / float(128 - top) : 128.0f;
    const float b = bottom > 128 ? 128.0f / float(bottom - 128) : 128.0f;
    // Rule 3.
    return int32_t((std::min(a, b) - 1.0f) * float(scale));
}

void BlurSelectionBorder(RasterImage& img, const ImageOperation& blur)
{
    if (!img.HasImage() || !img.HasSelection()) return;
    // inside keeps the current selection plane for the final restore. band is a second copy of it
    // that is reworked into the border band.
    RasterImage inside, band;
    if (!SelectionToImage(img, &inside) || !SelectionToImage(img, &band)) return;
    // Any failure up to here returns before the document's selection has been replaced.
    if (!Edge(band, 2) || !band.Negative()) return;
    // If installing band fails, the blur is skipped and inside is not put back.
    if (!SelectionSet(img, band)) return;
    // The blur's result is ignored, and inside is restored whether the blur succeeded or not. The
    // restore's own result is not checked either.
    blur(img);
    SelectionSet(img, inside);
}
