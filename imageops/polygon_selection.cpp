// polygon_selection.cpp: SelectionFillPolygon (interface in polygon_selection.h).
//
// Notes:
//  1. Edges: each point that is not a separator runs to the next point, or back to its
//     polygon's first point when it is the last entry or a separator follows. Separators draw
//     nothing and, unlike the points, do not widen the working box (a separator's x of -1
//     would only stretch the box to the left edge and make the fill do more work; the pixels
//     that selects are the same).
//  2. An edge is traced in two passes, which together leave no gap (an 8-connected line):
//     when the x differ, slope = dy / dx as a single-precision float and, for every x from the
//     start to the end, y = y0 + (x - x0) * slope, every step in single precision (y0 and x - x0
//     turned into floats, the product rounded to a float, then the sum), and the sum as a whole
//     truncated toward zero; when the y differ, the same with x and y swapped. Truncating the
//     whole sum rather than only the product matters where the product is negative and
//     fractional: 6 + (-0.5) gives row 5, not 6. Only pixels inside the picture are marked. An
//     edge whose ends coincide marks nothing.
//  3. Working box: for each edge, with its end points' minimum and maximum: top < max y ->
//     top = max y + 1; left > min x -> left = min x - 1; right < max x -> right = max x + 1;
//     bottom > min y -> bottom = min y - 1; each new value limited to the picture. It starts as
//     left = width, top = 0, right = 0, bottom = height, and its bounds are inclusive.
//  4. Outside: every pixel of the working box that is not on the outline and is 4-connected,
//     inside the box, to the box's border is outside. The others (outline and enclosed pixels)
//     take the level. The pixels reached do not depend on the order of the fill, which runs on
//     a stack that grows as needed (no fixed-size queue to overflow).
//  5. The selection box grows: top <= working top -> top = min(height, working top + 1);
//     left > working left -> left = working left; right <= working right ->
//     right = min(width, working right + 1); bottom > working bottom -> bottom = working bottom.
//  6. The working plane covers the working box only: every traced pixel lies inside it.
#include "imageops/polygon_selection.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

struct Box {
    int32_t left, top, right, bottom;  // inclusive
};

void GrowBox(Box& b, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, int32_t w, int32_t h)
{
    auto cx = [w](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, w - 1)); };
    auto cy = [h](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, h - 1)); };
    if (b.top < maxY) b.top = cy(maxY + 1);
    if (b.left > minX) b.left = cx(minX - 1);
    if (b.right < maxX) b.right = cx(maxX + 1);
    if (b.bottom > minY) b.bottom = cy(minY - 1);
}

// Note 2: start + step * slope in single precision, truncated toward zero as a whole. The
// result stays close to the edge's own coordinates, far inside 64 bits.
int64_t Traced(int64_t start, int64_t step, float slope)
{
    const float product = float(step) * slope;
    const float sum = float(start) + product;
    return int64_t(sum);
}

}  // namespace

bool SelectionFillPolygon(RasterImage& img, const PolygonPoint* points, int32_t count, uint8_t level)
{
    if (!points || count < 3) return false;
    if (!img.HasImage()) return false;
    if (!img.HasSelection() && !img.SelectionAllocate()) return false;
    const int32_t w = img.Width(), h = img.Height();

    // Note 1: the edges.
    struct Edge {
        PolygonPoint a, b;
    };
    std::vector<Edge> edges;
    try {
        edges.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int32_t first = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (points[i].x == -1) {
            first = -1;
            continue;
        }
        if (first < 0) first = i;
        const bool closes = i == count - 1 || points[i + 1].x == -1;
        edges.push_back({points[i], closes ? points[first] : points[i + 1]});
    }

    // Note 3.
    Box box{w, 0, 0, h};
    for (const Edge& e : edges)
        GrowBox(box, std::min(e.a.x, e.b.x), std::max(e.a.x, e.b.x), std::min(e.a.y, e.b.y), std::max(e.a.y, e.b.y),
                w, h);
    if (box.left > box.right || box.bottom > box.top) return true;  // nothing of it in the picture

    // Note 6: the working plane over the box; 0 unknown, 255 outline, 1 outside.
    const int32_t bw = box.right - box.left + 1, bh = box.top - box.bottom + 1;
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[size_t(bw) * size_t(bh)]());
    if (!work) return false;
    auto at = [&](int32_t x, int32_t y) -> uint8_t& {
        return work[size_t(y - box.bottom) * size_t(bw) + size_t(x - box.left)];
    };
    auto mark = [&](int64_t x, int64_t y) {
        if (x >= box.left && x <= box.right && y >= box.bottom && y <= box.top) at(int32_t(x), int32_t(y)) = 255;
    };

    // Note 2. Steps outside the picture mark nothing, so the loops only visit the part of
    // each edge's range that lies inside it.
    for (const Edge& e : edges) {
        const int64_t x0 = e.a.x, y0 = e.a.y, x1 = e.b.x, y1 = e.b.y;
        if (x0 != x1) {
            const float slope = float(y1 - y0) / float(x1 - x0);
            const int64_t lo = std::max<int64_t>(std::min(x0, x1), 0), hi = std::min<int64_t>(std::max(x0, x1), w - 1);
            for (int64_t x = lo; x <= hi; ++x) mark(x, Traced(y0, x - x0, slope));
        }
        if (y0 != y1) {
            const float slope = float(x1 - x0) / float(y1 - y0);
            const int64_t lo = std::max<int64_t>(std::min(y0, y1), 0), hi = std::min<int64_t>(std::max(y0, y1), h - 1);
            for (int64_t y = lo; y <= hi; ++y) mark(Traced(x0, y - y0, slope), y);
        }
    }

    // Note 4: fill the outside from the border of the box.
    try {
        std::vector<uint32_t> stack;
        auto fillFrom = [&](int32_t sx, int32_t sy) {
            if (at(sx, sy) != 0) return;
            stack.push_back(uint32_t(sy - box.bottom) * uint32_t(bw) + uint32_t(sx - box.left));
            while (!stack.empty()) {
                const uint32_t p = stack.back();
                stack.pop_back();
                const int32_t y = int32_t(p / uint32_t(bw)) + box.bottom;
                int32_t x = int32_t(p % uint32_t(bw)) + box.left;
                if (at(x, y) != 0) continue;
                // One span: left and right from the taken pixel while unknown.
                int32_t l = x, r = x;
                while (l > box.left && at(l - 1, y) == 0) --l;
                while (r < box.right && at(r + 1, y) == 0) ++r;
                for (x = l; x <= r; ++x) {
                    at(x, y) = 1;
                    if (y > box.bottom && at(x, y - 1) == 0)
                        stack.push_back(uint32_t(y - 1 - box.bottom) * uint32_t(bw) + uint32_t(x - box.left));
                    if (y < box.top && at(x, y + 1) == 0)
                        stack.push_back(uint32_t(y + 1 - box.bottom) * uint32_t(bw) + uint32_t(x - box.left));
                }
            }
        };
        for (int32_t x = box.left; x <= box.right; ++x) fillFrom(x, box.bottom);
        for (int32_t y = box.bottom; y <= box.top; ++y) fillFrom(box.right, y);
        for (int32_t x = box.left; x <= box.right; ++x) fillFrom(x, box.top);
        for (int32_t y = box.bottom; y <= box.top; ++y) fillFrom(box.left, y);
    } catch (const std::bad_alloc&) {
        return false;
    }

    uint8_t* plane = img.SelectionPlane();
    for (int32_t y = box.bottom; y <= box.top; ++y)
        for (int32_t x = box.left; x <= box.right; ++x)
            if (at(x, y) != 1) plane[size_t(y) * size_t(w) + size_t(x)] = level;

    // Note 5.
    SelectionBox s = img.SelectionBounds();
    if (s.top <= box.top) s.top = std::min(h, box.top + 1);
    if (s.left > box.left) s.left = std::min(w, box.left);
    if (s.right <= box.right) s.right = std::min(w, box.right + 1);
    if (s.bottom > box.bottom) s.bottom = std::min(h, box.bottom);
    img.SetSelectionBounds(s);
    return true;
}
