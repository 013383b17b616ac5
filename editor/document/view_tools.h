// view_tools.h: the mouse side of the image view: tool modes, selection gestures, the
// rectangle tracker, the pixel read-out, the marching ants and the context menu.
//
//   ClientToImagePoint   a client point of a view in image pixels (y from the top)
//   PixelReadoutText     the status text of an image point ("x: .. y: ..  idx: ..  RGBA: ..")
//   MarchingAntsSegment  the dashed pixels of one outline segment (a line DDA without its end
//                        point), continuing a running dash counter
//   TrackerHit / TrackerHitTest / TrackerCursor / TrackerApply
//                        the tracker rectangle's handles: what a point hits, the cursor over
//                        it, and the rectangle after a drag of that handle
//   ViewToolState        what a view keeps for its tools between mouse messages
//   FillSelectionPolygon the polygon selection of the select tool
//   DrawTextBoxAt        the text tool's drawing
//
// Notes:
//  1. Points kept or shown on the view side count y from the top; every call into the image
//     converts with row = height - y - 1.
//  2. ClientToImagePoint: (client + scroll) / zoom in single precision, then, in stretch mode,
//     x times image width / client width and y times image height / client height; truncated
//     toward zero, never clamped.
//  3. The dashes are 4 white and 4 black pixels: the counter is raised before each pixel,
//     black above 4, white otherwise, back to 0 when it reaches 8. They are painted with the
//     view (not straight onto the screen), while a select drag runs or the ants' timer does.
//  4. While the document's worker runs the image is the worker's: the tools neither read nor
//     change it (no read-out, no click edits, no selection).
#pragma once

#include "kit/raster_image.h"

#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

class CPictrelDoc;
struct TextBoxParams;

// Note 2. False (and x, y unchanged) without a document or an image.
bool ClientToImagePoint(const CPictrelDoc* doc, const RasterImage* image, QPoint scroll, QSize client, int32_t& x,
                        int32_t& y);

// The read-out of (x, y) (y from the top) inside img.
QString PixelReadoutText(const RasterImage& img, int32_t x, int32_t y);

// Note 3: appends the pixels of the segment a -> b to black or white, raising counter.
void MarchingAntsSegment(QPoint a, QPoint b, int32_t& counter, std::vector<QPoint>& black,
                         std::vector<QPoint>& white);

// The tracker: a dotted rectangle with eight 6-pixel handles outside it.
enum class TrackerHit { Nothing = -1, TopLeft = 0, TopRight, BottomRight, BottomLeft, Top, Right, Bottom, Left, Middle };
TrackerHit TrackerHitTest(const QRect& rect, QPoint point);
Qt::CursorShape TrackerCursor(TrackerHit hit);
// The rectangle after the handle `hit` of start has been dragged by delta (not normalised).
QRect TrackerApply(const QRect& start, TrackerHit hit, QPoint delta);

struct ViewToolState {
    int32_t dashPhase = 0;      // 0..7, raised by each tick of the ants' timer
    int32_t dashCounter = 0;
    // The last left press: client point and scroll position.
    QPoint dragStartClient;
    QPoint dragStartScroll;
    bool leftDown = false;
    // The right-button gesture: last point, centre and the rectangle's corners (image pixels).
    double lastX = 0, lastY = 0;
    double centreX = 0, centreY = 0;
    double corners[5][2] = {};
    uint8_t rightGesture = 0;
    // A tracker drag in progress: the handle, the press point and the rectangle before it.
    bool tracking = false;
    TrackerHit trackHit = TrackerHit::Nothing;
    QPoint trackStart;
    QRect trackRect;
};

// The select tool's release: selects the closed polygon (points with rows from the bottom).
bool FillSelectionPolygon(RasterImage& img, const std::vector<int32_t>& xy, int32_t count, uint8_t level);
// The text tool's click at (x, y), y from the top; the renderer converts the row itself.
bool DrawTextBoxAt(RasterImage& img, int32_t x, int32_t y, TextBoxParams& params);
