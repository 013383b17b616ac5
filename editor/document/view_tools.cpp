// view_tools.cpp: the mouse tools of CPictrelView (see view_tools.h for the list).
#include "editor/document/view_tools.h"

#include "editor/commands/cmd_support.h"
#include "editor/commands/cmd_tools.h"
#include "editor/app/main_frame.h"
#include "editor/app/menu_resources.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/document/pictrel_view.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/menu_kit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstdlib>

#include "imageops/polygon_selection.h"
#include "imageops/text/text_box.h"

// ---- free helpers ------------------------------------------------------------------------

bool ClientToImagePoint(const CPictrelDoc* doc, const RasterImage* image, QPoint scroll, QSize client, int32_t& x,
                        int32_t& y)
{
    // Both pointers are checked before use; x and y go in as client coordinates and come out as
    // image pixels, counted from the top.
    if (!doc || !image) return false;
    // Note 2: single precision, truncated toward zero.
    float fx = float(x + scroll.x()) / doc->m_fZoom;
    float fy = float(y + scroll.y()) / doc->m_fZoom;
    // Example: zoom 1, no scroll, client 400 wide, image 800 wide; client x 100 gives 100, then
    // 100 times 800/400 gives 200. A client side of zero size leaves that axis out of the scaling,
    // so nothing is divided by zero.
    if (doc->m_bStretchMode) {
        if (client.width() > 0) fx *= float(image->Width()) / float(client.width());
        if (client.height() > 0) fy *= float(image->Height()) / float(client.height());
    }
    // Far outside any image: keep the conversion defined.
    x = int32_t(std::clamp(fx, -2.0e9f, 2.0e9f));
    // Casting a float outside the int32 range to int32 is undefined, hence the clamp before the
    // cast.
    y = int32_t(std::clamp(fy, -2.0e9f, 2.0e9f));
    return true;
}

QString PixelReadoutText(const RasterImage& img, int32_t x, int32_t y)
{
    // Example: height 100, y 0 (top row) reads image row 99.
    const int32_t row = img.Height() - y - 1;
    // The palette index is only read for 8 bits per pixel or fewer; deeper images show index 0.
    const int index = img.BitsPerPixel() <= 8 ? img.PixelIndexAt(x, row) : 0;
    const RgbQuad c = img.PixelColorAt(x, row);
    int alpha = 0;
    // Alpha comes from the alpha plane if there is one, else from the palette entry's reserved
    // byte for palette images, else 0.
    if (img.HasAlpha()) alpha = img.AlphaAt(x, row);
    else if (img.BitsPerPixel() <= 8) alpha = img.PaletteEntry(uint32_t(index)).rgbReserved;
    // Example result: "x: 3 y: 7  idx: 0  RGBA: (255, 0, 0, 0)".
    return QString::asprintf("x: %d y: %d  idx: %d", x, y, index) +
           QString::asprintf("  RGBA: (%d, %d, %d, %d)", c.rgbRed, c.rgbGreen, c.rgbBlue, alpha);
}

void MarchingAntsSegment(QPoint a, QPoint b, int32_t& counter, std::vector<QPoint>& black, std::vector<QPoint>& white)
{
    // A line DDA from a towards b; b itself belongs to the next segment.
    const int dx = std::abs(b.x() - a.x()), sx = a.x() < b.x() ? 1 : -1;
    // dy is kept negative so that a single error term drives both axes.
    const int dy = -std::abs(b.y() - a.y()), sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    int x = a.x(), y = a.y();
    // The loop stops on reaching b, so b is never pushed and a segment with a == b adds nothing.
    // Example: a (0,0), b (3,1) pushes (0,0), (1,0), (2,1).
    while (x != b.x() || y != b.y()) {
        ++counter;
        (counter > 4 ? black : white).push_back(QPoint(x, y));
        // Values 1 to 4 give white and 5 to 8 give black; the counter carries over into the next
        // segment, so the dashes run on across corners.
        if (counter >= 8) counter = 0;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

namespace {

// The side of each square tracker handle, in client pixels.
constexpr int kHandle = 6;

QRect HandleRect(const QRect& r, TrackerHit hit)
{
    // The handles sit just outside the rectangle. Example: r (10,10,20,20) puts TopLeft at (4,4),
    // TopRight at (30,4) and Top at x 10 + 10 - 3 = 17, each 6 by 6.
    const int left = r.left() - kHandle, right = r.left() + r.width();
    const int top = r.top() - kHandle, bottom = r.top() + r.height();
    const int cx = r.left() + r.width() / 2 - kHandle / 2, cy = r.top() + r.height() / 2 - kHandle / 2;
    switch (hit) {
    case TrackerHit::TopLeft: return QRect(left, top, kHandle, kHandle);
    case TrackerHit::TopRight: return QRect(right, top, kHandle, kHandle);
    case TrackerHit::BottomRight: return QRect(right, bottom, kHandle, kHandle);
    case TrackerHit::BottomLeft: return QRect(left, bottom, kHandle, kHandle);
    case TrackerHit::Top: return QRect(cx, top, kHandle, kHandle);
    case TrackerHit::Right: return QRect(right, cy, kHandle, kHandle);
    case TrackerHit::Bottom: return QRect(cx, bottom, kHandle, kHandle);
    case TrackerHit::Left: return QRect(left, cy, kHandle, kHandle);
    // Nothing and Middle have no handle square, so they get an empty rectangle.
    default: return QRect();
    }
}

}  // namespace

TrackerHit TrackerHitTest(const QRect& rect, QPoint point)
{
    // A rectangle with no area offers no handles and no middle, so a press there starts a new
    // rubber band.
    if (rect.width() <= 0 || rect.height() <= 0) return TrackerHit::Nothing;
    // The ints 0 to 7 are TopLeft through Left in the enum's order. Handles are tested before the
    // middle and the first match wins, so where squares overlap on a tiny rectangle the corners
    // win.
    for (int h = 0; h < 8; ++h)
        if (HandleRect(rect, TrackerHit(h)).contains(point)) return TrackerHit(h);
    return rect.contains(point) ? TrackerHit::Middle : TrackerHit::Nothing;
}

// Diagonal handles get diagonal cursors, edge handles get single-axis cursors, the middle gets the
// move cursor, and Nothing gets the arrow.
Qt::CursorShape TrackerCursor(TrackerHit hit)
{
    switch (hit) {
    case TrackerHit::TopLeft:
    case TrackerHit::BottomRight: return Qt::SizeFDiagCursor;
    case TrackerHit::TopRight:
    case TrackerHit::BottomLeft: return Qt::SizeBDiagCursor;
    case TrackerHit::Top:
    case TrackerHit::Bottom: return Qt::SizeVerCursor;
    case TrackerHit::Left:
    case TrackerHit::Right: return Qt::SizeHorCursor;
    case TrackerHit::Middle: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Example: start (10,10,20,20), BottomRight, delta (5,-3) moves r to 35 and b to 27, giving
// (10,10,25,17). Dragging an edge past its opposite gives a negative width or height, which is
// left for the caller to normalise.
QRect TrackerApply(const QRect& start, TrackerHit hit, QPoint delta)
{
    // Edges as the class library keeps them: right and bottom one past the last pixel.
    int l = start.left(), t = start.top(), r = start.left() + start.width(), b = start.top() + start.height();
    switch (hit) {
    case TrackerHit::Middle: l += delta.x(); r += delta.x(); t += delta.y(); b += delta.y(); break;
    case TrackerHit::TopLeft: l += delta.x(); t += delta.y(); break;
    case TrackerHit::TopRight: r += delta.x(); t += delta.y(); break;
    case TrackerHit::BottomRight: r += delta.x(); b += delta.y(); break;
    case TrackerHit::BottomLeft: l += delta.x(); b += delta.y(); break;
    case TrackerHit::Top: t += delta.y(); break;
    case TrackerHit::Bottom: b += delta.y(); break;
    case TrackerHit::Left: l += delta.x(); break;
    case TrackerHit::Right: r += delta.x(); break;
    default: break;
    }
    // Turning edges back into a width and height keeps right and bottom exclusive.
    return QRect(l, t, r - l, b - t);
}

namespace {

// A rectangle given by edges that may be inverted, with right and bottom exclusive.
QRect NormalizedEdges(const QRect& r)
{
    // Example: (30,10,-20,5) has edges 30 and 10, so the result is left 10, width 20.
    const int l = std::min(r.left(), r.left() + r.width()), rr = std::max(r.left(), r.left() + r.width());
    const int t = std::min(r.top(), r.top() + r.height()), b = std::max(r.top(), r.top() + r.height());
    return QRect(l, t, rr - l, b - t);
}

}  // namespace

bool FillSelectionPolygon(RasterImage& img, const std::vector<int32_t>& xy, int32_t count, uint8_t level)
{
    // A negative count gives no points; pairs missing from xy leave their points at the default
    // value.
    std::vector<PolygonPoint> points(size_t(std::max<int32_t>(count, 0)));
    for (size_t i = 0; i < points.size() && 2 * i + 1 < xy.size(); ++i) points[i] = {xy[2 * i], xy[2 * i + 1]};
    // The count passed on is the vector's size, which is the clamped count, not the raw one.
    return SelectionFillPolygon(img, points.data(), int32_t(points.size()), level);
}

bool DrawTextBoxAt(RasterImage& img, int32_t x, int32_t y, TextBoxParams& params)
{
    // Only a result of 1 from the renderer counts as success.
    return DrawTextBox(img, x, y, params, false) == 1;
}

// ---- the view's messages -----------------------------------------------------------------

void CPictrelView::InitTools()
{
    // With tracking on, moves without a button still reach OnMouseMove, so the read-out and the
    // tracker's hover cursor work.
    viewport()->setMouseTracking(true);
    // Focus from both click and tab lets Escape reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

bool CPictrelView::ImageReadable() const
{
    const CPictrelDoc* doc = GetDocument();
    // True only with a document, an image holding pixels and no worker running (note 4).
    return doc && doc->m_pImage && doc->m_pImage->HasImage() && !doc->IsBusy();
}

void CPictrelView::PostViewCommand(CommandId id)
{
    // The command is queued, so it runs from the event loop after the current mouse handler has
    // returned, not inside it.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            CPictrelApp* app = theApp();
            CMainFrame* frame = app ? app->MainFrame() : nullptr;
            const CommandRoute route{this, GetDocument(), GetParentFrame(), frame, app};
            const bool ran = ExecuteCommand(route, id);
            // commandSent reports whether the command ran.
            if (app) emit app->commandSent(id, ran);
            if (frame) frame->RequestIdleUpdate();
        },
        Qt::QueuedConnection);
}

void CPictrelView::OnMouseMove(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    CPictrelDoc* doc = GetDocument();
    // During a tracker drag only the rectangle follows the mouse; the read-out and selection
    // updates wait until the release.
    if (m_tools.tracking) {
        m_trackerRect = TrackerApply(m_tools.trackRect, m_tools.trackHit, point - m_tools.trackStart);
        viewport()->update();
        return;
    }
    // The hover cursor is only set while the left button is up, so a drag keeps the cursor it
    // started with.
    if (doc && doc->m_toolMode == TOOL_TRACKER && !(buttons & Qt::LeftButton))
        viewport()->setCursor(TrackerCursor(TrackerHitTest(m_trackerRect, point)));
    if (!ImageReadable()) return;  // note 4
    RasterImage& img = *doc->m_pImage;
    int32_t x = point.x(), y = point.y();
    // The result can be ignored because ImageReadable already ensured a document and an image.
    ClientToImagePoint(doc, &img, GetScrollPosition(), ClientSize(), x, y);
    // Outside the image the status text becomes a single space, which clears the last read-out.
    QString text = QStringLiteral(" ");
    if (img.ContainsPoint(x, y)) {
        text = PixelReadoutText(img, x, y);
        const bool ctrl = modifiers & Qt::ControlModifier;
        int32_t& count = doc->m_nSelectionPoints;
        auto& pts = doc->m_selectionPoints;
        // Right-drag gestures need the select tool and a gesture begun in OnRButtonDown: 1 shifts
        // the outline, 2 turns the rectangle.
        if ((buttons & Qt::RightButton) && !(buttons & Qt::LeftButton) && doc->m_toolMode == TOOL_SELECT &&
            m_tools.rightGesture) {
            if (ctrl) {
                // Shift the outline by whole pixels.
                const int32_t dx = x - int32_t(m_tools.lastX), dy = y - int32_t(m_tools.lastY);
                for (int32_t i = 0; i < count; ++i) {
                    pts[size_t(i)].x += dx;
                    pts[size_t(i)].y += dy;
                }
                m_tools.lastX = x;
                m_tools.lastY = y;
                DrawSelectionOutline();
            } else if (doc->m_bRectSelection && count == 5 && m_tools.rightGesture == 2) {
                // Turn the rectangle about the centre taken at the press; the corners stay
                // doubles between steps, the outline takes their truncated values.
                const double cx = m_tools.centreX, cy = m_tools.centreY;
                // The angle is the sweep about the centre since the last move. Example: centre
                // (50,50), last point (60,50), new point (50,60) gives a 90-degree turn.
                const double angle = std::atan2(y - cy, x - cx) - std::atan2(m_tools.lastY - cy, m_tools.lastX - cx);
                m_tools.lastX = x;
                m_tools.lastY = y;
                const double c = std::cos(angle), s = std::sin(angle);
                for (int i = 0; i < 5; ++i) {
                    const double px = m_tools.corners[i][0], py = m_tools.corners[i][1];
                    m_tools.corners[i][0] = cx + c * (px - cx) - s * (py - cy);
                    m_tools.corners[i][1] = cy + c * (py - cy) + s * (px - cx);
                    // The corners are kept as doubles so repeated small turns do not build up
                    // truncation error.
                    pts[size_t(i)] = {int32_t(m_tools.corners[i][0]), int32_t(m_tools.corners[i][1])};
                }
                DrawSelectionOutline();
            }
        }
        if (buttons & Qt::LeftButton) {
            if (doc->m_toolMode == TOOL_MOVE) {
                viewport()->setCursor(Qt::SizeAllCursor);
                const QSize total = GetTotalSize();
                // The new scroll is the scroll at the press plus how far the mouse has moved back.
                // Example: scroll 100 at press, press at x 200, now at 150, gives 150. An axis
                // that fits in the widget stays at 0.
                const int sx = total.width() > size().width()
                                   ? m_tools.dragStartScroll.x() + m_tools.dragStartClient.x() - point.x()
                                   : 0;
                const int sy = total.height() > size().height()
                                   ? m_tools.dragStartScroll.y() + m_tools.dragStartClient.y() - point.y()
                                   : 0;
                ScrollToPosition(QPoint(sx, sy));
                viewport()->update();
            } else if (doc->m_toolMode == TOOL_SELECT) {
                viewport()->setCursor(Qt::CrossCursor);
                // With Shift the first point is the anchor; each later move rebuilds a closed
                // five-point rectangle whose point 4 repeats point 0.
                if (modifiers & Qt::ShiftModifier) {
                    doc->m_bRectSelection = 1;
                    if (count == 0) {
                        pts[0] = {x, y};
                        count = 1;
                    } else {
                        const SelectionPoint p0 = pts[0];
                        pts[1] = {x, p0.y};
                        pts[2] = {x, y};
                        pts[3] = {p0.x, y};
                        pts[4] = p0;
                        count = 5;
                    }
                } else {
                    // The free-hand points ignore stretch mode; past 7998 points the last one
                    // is overwritten.
                    const QPoint scroll = GetScrollPosition();
                    const int32_t px = int32_t(float(point.x() + scroll.x()) / doc->m_fZoom);
                    const int32_t py = int32_t(float(point.y() + scroll.y()) / doc->m_fZoom);
                    // At the limit index 7998 is written again and count stays 7998.
                    count = std::clamp<int32_t>(count, 0, 7998);
                    pts[size_t(count)] = {px, py};
                    if (count < 7998) ++count;
                }
                DrawSelectionOutline();
            }
        }
    }
    // The status text is written even when it is the blank one, so leaving the image clears the
    // read-out.
    if (CMainFrame* frame = theApp() ? theApp()->MainFrame() : nullptr) frame->SetMessageText(text);
}

void CPictrelView::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    CPictrelDoc* doc = GetDocument();
    if (!doc) return;
    // DrawOutlineDashes reads leftDown to keep drawing the outline while a select drag is running.
    m_tools.leftDown = true;
    const bool readable = ImageReadable();
    switch (doc->m_toolMode) {
    case TOOL_MOVE:
    case TOOL_SELECT:
        // Shift at the press decides between rectangle and free-hand selection; the move tool sets
        // the flag too.
        doc->m_bRectSelection = (modifiers & Qt::ShiftModifier) ? 1 : 0;
        if (readable) {
            m_tools.dragStartClient = point;
            m_tools.dragStartScroll = GetScrollPosition();
        }
        break;
    case TOOL_ZOOM:
        // In pick-transparency mode the zoom tool's click does not zoom; the pick below runs
        // instead.
        if (!doc->m_bPickTransparency) PostViewCommand(ID_ZOOM_IN);
        break;
    case TOOL_TEXT:
        if (readable) {
            int32_t x = point.x(), y = point.y();
            ClientToImagePoint(doc, doc->m_pImage, GetScrollPosition(), ClientSize(), x, y);
            TextToolClick(*doc, x, y);
        } else {
            viewport()->update();
        }
        break;
    case TOOL_TRACKER: {
        // The tracker follows the mouse until the release (a rubber band when the press hits
        // nothing of it).
        const TrackerHit hit = TrackerHitTest(m_trackerRect, point);
        m_tools.tracking = true;
        m_tools.trackStart = point;
        if (hit == TrackerHit::Nothing) {
            // A press that hits nothing starts a zero-size rectangle at the press point, dragged
            // by its bottom-right corner.
            m_tools.trackHit = TrackerHit::BottomRight;
            m_tools.trackRect = QRect(point, QSize(0, 0));
            m_trackerRect = QRect();
        } else {
            m_tools.trackHit = hit;
            m_tools.trackRect = m_trackerRect;
        }
        break;
    }
    case TOOL_FLOOD_FILL:
        if (readable) {
            int32_t x = point.x(), y = point.y();
            ClientToImagePoint(doc, doc->m_pImage, GetScrollPosition(), ClientSize(), x, y);
            FloodFillClick(*doc, x, y);
        }
        break;
    }
    // Picking transparency is one-shot: any left press clears the flag, and the pick itself runs
    // after the tool's own action.
    if (doc->m_bPickTransparency) {
        doc->m_bPickTransparency = 0;
        if (readable) {
            int32_t x = point.x(), y = point.y();
            ClientToImagePoint(doc, doc->m_pImage, GetScrollPosition(), ClientSize(), x, y);
            PickTransparencyClick(*doc, x, y);
        }
    } else {
        // Every other left press drops the outline: the ants stop, the points are cleared and the
        // dash phase restarts.
        KillTimer(TIMER_MARCHING_ANTS);
        doc->m_nSelectionPoints = 0;
        m_tools.dashPhase = 0;
        viewport()->update();
    }
}

void CPictrelView::OnLButtonUp(QPoint point)
{
    m_tools.leftDown = false;
    CPictrelDoc* doc = GetDocument();
    if (m_tools.tracking) {
        m_tools.tracking = false;
        const QRect moved = TrackerApply(m_tools.trackRect, m_tools.trackHit, point - m_tools.trackStart);
        const QRect normal = NormalizedEdges(moved);
        // A press that did not move, or a rectangle without area, ends without a tracker.
        const bool ok = point != m_tools.trackStart && normal.width() > 0 && normal.height() > 0;
        m_trackerRect = ok ? normal : QRect();
        // With no tracker there is nothing to select, and that counts as success.
        const bool selected = !ok || SelectRectInImage(m_trackerRect);
        OnUpdate(nullptr, 0, nullptr);
        // A message is only shown when the error text reports a memory shortage; other failures
        // pass silently.
        if (!selected && doc && doc->m_pImage && MemoryShort(doc->m_pImage->LastErrorText()))
            AfxMessageBox(QString::fromUtf8(doc->m_pImage->LastErrorText()), MB_OK);
        return;
    }
    if (!doc || doc->m_toolMode != TOOL_SELECT || !ImageReadable()) return;
    RasterImage& img = *doc->m_pImage;
    int32_t& count = doc->m_nSelectionPoints;
    // Two points or fewer enclose no area, so the image's selection is discarded.
    if (count <= 2) {
        img.SelectionDiscard();
    } else {
        if (!doc->m_bRectSelection) {
            // The free-hand outline is closed by repeating point 0; count is capped at size - 1 so
            // the write stays inside the vector.
            count = std::min<int32_t>(count, int32_t(doc->m_selectionPoints.size()) - 1);
            doc->m_selectionPoints[size_t(count)] = doc->m_selectionPoints[0];
            ++count;
        }
        // The ants' timer ticks every 333 ms; DrawOutlineDashes keeps drawing while it is active.
        SetTimer(TIMER_MARCHING_ANTS, 333);
        std::vector<int32_t> xy(size_t(count) * 2);
        for (int32_t i = 0; i < count; ++i) {
            xy[size_t(i) * 2] = doc->m_selectionPoints[size_t(i)].x;
            // Rows are flipped to the image's bottom-up order (note 1).
            xy[size_t(i) * 2 + 1] = img.Height() - doc->m_selectionPoints[size_t(i)].y - 1;
        }
        doc->OperationTimer(false);
        img.ClearLastError();
        // If the reset fails, the short-circuit skips the fill.
        const bool selected = img.SelectionReset(0) && FillSelectionPolygon(img, xy, count, 255);
        doc->OperationTimer(true);
        doc->ShowImageStatus();
        // A selection plane that cannot be had leaves the picture without one; say why.
        if (!selected && MemoryShort(img.LastErrorText())) {
            doc->UpdateAllViews(nullptr, 0);
            AfxMessageBox(QString::fromUtf8(img.LastErrorText()), MB_OK);
            return;
        }
    }
    doc->UpdateAllViews(nullptr, 0);
}

void CPictrelView::OnRButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    CPictrelDoc* doc = GetDocument();
    if (!doc) return;
    if (m_tools.tracking) {
        // The right button cancels a tracker drag.
        m_tools.tracking = false;
        m_trackerRect = QRect();
        OnUpdate(nullptr, 0, nullptr);
    }
    // Each right press starts with no gesture; if none is set below, the release opens the context
    // menu.
    m_tools.rightGesture = 0;
    if (doc->m_toolMode == TOOL_ZOOM) {
        if (!doc->m_bPickTransparency) PostViewCommand(ID_ZOOM_OUT);
        return;
    }
    if (doc->m_toolMode != TOOL_SELECT || !ImageReadable()) return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    auto& pts = doc->m_selectionPoints;
    int32_t x = point.x(), y = point.y();
    ClientToImagePoint(doc, doc->m_pImage, GetScrollPosition(), ClientSize(), x, y);
    // Ctrl asks for a shift. Without Ctrl only a five-point rectangle selection turns; any other
    // right press starts no gesture.
    if (!ctrl && doc->m_bRectSelection && doc->m_nSelectionPoints == 5) {
        // The centre comes from points 0, 1 and 3 also after earlier turns.
        m_tools.centreX = double((pts[0].x + pts[1].x) / 2);
        m_tools.centreY = double((pts[0].y + pts[3].y) / 2);
        for (int i = 0; i < 5; ++i) {
            m_tools.corners[i][0] = pts[size_t(i)].x;
            m_tools.corners[i][1] = pts[size_t(i)].y;
        }
        m_tools.lastX = x;
        m_tools.lastY = y;
        m_tools.rightGesture = 2;  // a turn
    } else if (ctrl) {
        m_tools.lastX = x;
        m_tools.lastY = y;
        m_tools.rightGesture = 1;  // a shift
    }
}

void CPictrelView::OnContextMenu(QPoint screenPoint)
{
    CPictrelDoc* doc = GetDocument();
    // With the zoom tool the right button zooms out, so no menu is shown.
    if (doc && doc->m_toolMode == TOOL_ZOOM) return;
    // A right drag that was a gesture ends without a menu.
    if (m_tools.rightGesture != 0) return;
    CPictrelApp* app = theApp();
    CMainFrame* frame = app ? app->MainFrame() : nullptr;
    if (!frame) return;
    const QPixmap strip128(QStringLiteral(":/pictrel/toolbars/toolbar128.png"));
    const QPixmap strip149(QStringLiteral(":/pictrel/toolbars/menuicons149.png"));
    std::map<CommandId, QIcon> icons = CutStripIcons(strip128, Toolbar128());
    // Icons from the second strip replace any from the first with the same command id.
    for (auto& [id, icon] : CutStripIcons(strip149, MenuIcons149())) icons[id] = icon;
    MenuBuildContext ctx;
    ctx.translationContext = "ContextMenu";
    ctx.language = app->GetLanguage();
    ctx.prompt = [](CommandId id) { return CommandPrompt(id); };
    ctx.registerAction = [frame](QAction* a, CommandId id) { frame->RegisterCommandAction(a, id, true); };
    ctx.parent = frame;
    ctx.icons = &icons;
    const QList<QMenu*> menus = BuildMenus(ContextMenu142Spec(), ctx);
    if (menus.isEmpty()) return;
    // Only the first built menu is kept; the others are deleted here.
    for (int i = 1; i < menus.size(); ++i) delete menus[i];
    // The previous context menu is deleted before it is replaced.
    delete m_pContextMenu;
    m_pContextMenu = menus.first();
    // The style is parented to the menu so it is deleted along with it.
    auto* look = new MenuLookStyle(frame->MenuStyle());
    look->setParent(m_pContextMenu);
    ApplyMenuLook({m_pContextMenu}, look);
    // Enable and check states are refreshed just before the popup.
    frame->UpdateMenuCommandUi(m_pContextMenu);
    m_pContextMenu->popup(screenPoint);
}

void CPictrelView::OnChar(int character)
{
    CMainFrame* frame = theApp() ? theApp()->MainFrame() : nullptr;
    // Escape leaves full screen through a queued command, after the key handling has finished.
    if (character == 27 && frame && frame->m_bFullScreen)
        QMetaObject::invokeMethod(frame, [frame] { frame->SendCommand(ID_FULL_SCREEN); }, Qt::QueuedConnection);
}

void CPictrelView::OnSetFocus()
{
    if (CPictrelDoc* doc = GetDocument(); doc && !doc->IsBusy()) doc->ShowImageStatus();
}

bool CPictrelView::SelectRectInImage(const QRect& clientRect)
{
    CPictrelDoc* doc = GetDocument();
    if (!ImageReadable()) return false;
    RasterImage& img = *doc->m_pImage;
    int32_t left = clientRect.left(), top = clientRect.top();
    // Right and bottom are exclusive edges, and they are converted like the top-left corner.
    int32_t right = clientRect.left() + clientRect.width(), bottom = clientRect.top() + clientRect.height();
    ClientToImagePoint(doc, &img, GetScrollPosition(), ClientSize(), left, top);
    ClientToImagePoint(doc, &img, GetScrollPosition(), ClientSize(), right, bottom);
    const int32_t h = img.Height();
    img.ClearLastError();
    // Rows are flipped to bottom-up. Example: h 100, top 10, bottom 30 give rows 89 and 69.
    return img.SelectionReset(0) && img.SelectionFillRect(left, h - top - 1, right, h - bottom - 1, 255);
}

void CPictrelView::DrawSelectionOutline()
{
    // Note 3: the dashes are painted with the view.
    viewport()->update();
}

void CPictrelView::DrawOutlineDashes(QPainter* dc)
{
    CPictrelDoc* doc = GetDocument();
    if (!doc || doc->m_nSelectionPoints <= 2) return;
    // The outline is drawn only while the ants' timer runs, the left button is down or a right
    // gesture is active.
    if (!IsTimerActive(TIMER_MARCHING_ANTS) && !m_tools.leftDown && m_tools.rightGesture == 0) return;
    const QPoint scroll = GetScrollPosition();
    const float zoom = doc->m_fZoom;
    auto client = [&](const SelectionPoint& p) {
        // Image points map to client points by zoom and scroll only.
        return QPoint(int(float(p.x) * zoom - float(scroll.x())), int(float(p.y) * zoom - float(scroll.y())));
    };
    std::vector<QPoint> black, white;
    int32_t counter = m_tools.dashPhase;
    // The count is capped at the vector's size, so no read goes past the stored points.
    const int32_t count = std::min<int32_t>(doc->m_nSelectionPoints, int32_t(doc->m_selectionPoints.size()));
    // Each segment runs from one point to the next; the dashes start at dashPhase, so each timer
    // tick shifts the pattern along.
    for (int32_t i = 1; i < count; ++i)
        MarchingAntsSegment(client(doc->m_selectionPoints[size_t(i - 1)]), client(doc->m_selectionPoints[size_t(i)]),
                            counter, black, white);
    // dashCounter keeps the counter value where the outline ended.
    m_tools.dashCounter = counter;
    dc->save();
    // With the transform reset and antialiasing off, each point fills exactly one viewport pixel.
    dc->resetTransform();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(QPen(Qt::white, 1));
    dc->drawPoints(white.data(), int(white.size()));
    dc->setPen(QPen(Qt::black, 1));
    dc->drawPoints(black.data(), int(black.size()));
    dc->restore();
}

// ---- Qt's events onto the messages -------------------------------------------------------

void CPictrelView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Only the left and right buttons are handled; other buttons are accepted and ignored.
    if (event->button() == Qt::LeftButton) OnLButtonDown(p, event->modifiers());
    else if (event->button() == Qt::RightButton) OnRButtonDown(p, event->modifiers());
    event->accept();
}

void CPictrelView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint(), event->buttons(), event->modifiers());
    event->accept();
}

void CPictrelView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(p);
        // The tracker tool keeps its handle cursor after a release; other tools go back to the
        // default cursor.
        if (CPictrelDoc* doc = GetDocument(); doc && doc->m_toolMode != TOOL_TRACKER) viewport()->unsetCursor();
    } else if (event->button() == Qt::RightButton) {
        // The context menu follows the release, after a right-button gesture has had its say.
        OnContextMenu(event->globalPosition().toPoint());
        // The gesture is cleared only after OnContextMenu has checked it.
        m_tools.rightGesture = 0;
        viewport()->update();
    }
    event->accept();
}

void CPictrelView::contextMenuEvent(QContextMenuEvent* event)
{
    // Mouse-made menus come with the right button's release; the keyboard's come here.
    if (event->reason() != QContextMenuEvent::Mouse) OnContextMenu(event->globalPos());
    event->accept();
}

void CPictrelView::keyPressEvent(QKeyEvent* event)
{
    // Escape during a tracker drag cancels it and is not passed on, so it does not also leave full
    // screen.
    if (event->key() == Qt::Key_Escape && m_tools.tracking) {
        m_tools.tracking = false;
        m_trackerRect = QRect();
        OnUpdate(nullptr, 0, nullptr);
        return;
    }
    if (event->key() == Qt::Key_Escape) OnChar(27);
    CView::keyPressEvent(event);
}

void CPictrelView::focusInEvent(QFocusEvent* event)
{
    CView::focusInEvent(event);
    // The base class is called first, then the image status is shown for this document.
    OnSetFocus();
}
