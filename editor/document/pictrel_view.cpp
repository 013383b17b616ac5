// pictrel_view.cpp: CPictrelView drawing, refresh, refit and printing.
#include "editor/document/pictrel_view.h"

#include "editor/app/child_frame.h"
#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "editor/framework/raster_qimage.h"
#include "kit/alpha_ops.h"
#include "kit/histogram.h"

#include <QMdiArea>
#include <QPainter>
#include <QPrinter>

CPictrelView::CPictrelView(QWidget* parent) : CView(parent)
{
    // Note 1: GDI hatch brushes draw their lines over the background colour (white).
    m_brushHatch = QBrush(QColor(0xBF, 0xBF, 0xBF), Qt::DiagCrossPattern);
    // Qt has no GDI-style print command routing, so the print commands are hooked up here;
    // everything else the view needs is wired in the lines below.
    MapPrintCommands();
    // 333 ms is what TimerInterval reports before the first SetTimer; SetTimer's
    // start(milliseconds) replaces it.
    m_timerMarchingAnts.setInterval(333);
    // Both timers route through the virtual OnTimer by id, so an override sees the ticks of either
    // timer.
    connect(&m_timerMarchingAnts, &QTimer::timeout, this, [this] { OnTimer(TIMER_MARCHING_ANTS); });
    connect(&m_timerAnimation, &QTimer::timeout, this, [this] { OnTimer(TIMER_ANIMATION); });
    InitTools();
}

CPictrelView::~CPictrelView()
{
    m_timerMarchingAnts.stop();
    m_timerAnimation.stop();
    // The histogram pane is told to repaint once this view is gone; theApp() is checked because it
    // can return null.
    if (CMainFrame* frame = theApp() ? theApp()->MainFrame() : nullptr) frame->InvalidateHistogram();
}

// qobject_cast gives null when the framework's document is not a CPictrelDoc, so every caller here
// tests the result.
CPictrelDoc* CPictrelView::GetDocument() const { return qobject_cast<CPictrelDoc*>(CView::GetDocument()); }

void CPictrelView::SetTimer(int id, int milliseconds)
{
    // Any id other than TIMER_MARCHING_ANTS selects the animation timer, in KillTimer and
    // IsTimerActive as well.
    QTimer& t = id == TIMER_MARCHING_ANTS ? m_timerMarchingAnts : m_timerAnimation;
    t.start(milliseconds);
}

void CPictrelView::KillTimer(int id) { (id == TIMER_MARCHING_ANTS ? m_timerMarchingAnts : m_timerAnimation).stop(); }

bool CPictrelView::IsTimerActive(int id) const
{
    return (id == TIMER_MARCHING_ANTS ? m_timerMarchingAnts : m_timerAnimation).isActive();
}

void CPictrelView::OnTimer(int id)
{
    if (id == TIMER_ANIMATION)
        if (CPictrelDoc* doc = GetDocument()) doc->AdvanceAnimationFrame();
    if (id == TIMER_MARCHING_ANTS) {
        // The dash phase cycles through 0..7 (7 + 1 wraps to 0), and DrawSelectionOutline redraws
        // the outline with the shifted dashes.
        m_tools.dashPhase = (m_tools.dashPhase + 1) % 8;
        DrawSelectionOutline();
    }
}

QImage CPictrelView::DisplayImageOf(const RasterImage& image)
{
    QImage q = RasterToQImage(image);
    // A failed conversion comes back null and is returned untouched; RefreshDisplay stores it, and
    // OnDraw then paints only the background.
    if (q.isNull()) return q;
    // Note 6.
    if (image.HasAlpha() && image.Opacity() != 255 && q.format() == QImage::Format_ARGB32) {
        // Whole-number scaling, e.g. alpha 200 at opacity 128 gives 200 x 128 / 255 = 100; the
        // colour bits are kept.
        const uint32_t opacity = image.Opacity();
        for (int y = 0; y < q.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(q.scanLine(y));
            for (int x = 0; x < q.width(); ++x)
                row[x] = (row[x] & 0x00FFFFFFu) | ((qAlpha(row[x]) * opacity / 255) << 24);
        }
    }
    // Without a transparent index or colour, the alpha-scaled picture is final.
    if (!image.HasTransparency()) return q;
    if (q.format() == QImage::Format_Indexed8 || q.format() == QImage::Format_Mono) {
        // For palette formats, clearing the alpha byte of the transparent entry makes every pixel
        // of that index transparent without touching the pixels; an index outside the table, such
        // as a negative one, leaves the table as it is.
        QList<QRgb> table = q.colorTable();
        const int index = image.TransparentIndex();
        if (index >= 0 && index < table.size()) {
            table[index] &= 0x00FFFFFFu;
            q.setColorTable(table);
        }
        return q;
    }
    // True colour: the pixels of the transparent colour.
    const RgbQuad t = image.TransparentColor();
    const QRgb key = qRgb(t.rgbRed, t.rgbGreen, t.rgbBlue) & 0x00FFFFFFu;
    // The conversion gives the picture an alpha channel; each pixel whose RGB matches the key,
    // whatever its alpha, becomes the key itself, that is, the same colour with alpha 0.
    q = q.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < q.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < q.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == key) row[x] = key;
    }
    return q;
}

void CPictrelView::RefreshDisplay()
{
    CPictrelDoc* doc = GetDocument();
    if (!doc || !doc->m_pImage) {
        // Without a document or an image the picture is emptied, so OnDraw paints only the hatch.
        m_display = QImage();
        return;
    }
    if (doc->IsBusy()) return;  // note 5
    m_display = DisplayImageOf(*doc->m_pImage);
}

void CPictrelView::OnDraw(QPainter* dc)
{
    CPictrelDoc* doc = GetDocument();
    const QSize client = ClientSize();
    const QSize total = GetTotalSize();
    // Note 1: the pattern is anchored at the logical origin.
    dc->setBrushOrigin(0, 0);
    // The fill covers the larger of the client area and the scroll size, plus the scroll offset,
    // so the visible part is always painted. E.g. client 800 wide, image 500, scrolled 0 gives
    // 800.
    const QRect area(0, 0, std::max(client.width(), total.width()) + GetScrollPosition().x(),
                     std::max(client.height(), total.height()) + GetScrollPosition().y());
    dc->fillRect(area, Qt::white);
    dc->fillRect(area, m_brushHatch);
    if (doc && !m_display.isNull()) {
        const bool smooth = doc->m_bSmooth != 0;
        if (doc->m_bStretchMode) {
            dc->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            // The client rectangle placed at the scroll position is the visible area in logical
            // coordinates.
            dc->drawImage(QRect(GetScrollPosition(), client), m_display);
        } else if (doc->m_fZoom == 1.0f) {
            // Zoom 1 draws the pixels unscaled, with no smoothing hint.
            dc->drawImage(QPoint(0, 0), m_display);
        } else {
            dc->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            // Each product is cut to a whole number, e.g. width 301 at zoom 0.5 gives 150.
            const QRect target(0, 0, int(float(m_display.width()) * doc->m_fZoom),
                               int(float(m_display.height()) * doc->m_fZoom));
            dc->drawImage(target, m_display);
        }
    }
    if (m_trackerRect.width() > 0 && m_trackerRect.height() > 0) {
        dc->save();
        // m_trackerRect is in client coordinates while the painter works in logical ones, so the
        // painter is shifted by the scroll position for the tracker only.
        dc->translate(GetScrollPosition());
        DrawTracker(dc);
        dc->restore();
    }
    // The selection outline goes last, on top of the image and the tracker.
    DrawOutlineDashes(dc);
}

void CPictrelView::DrawTracker(QPainter* dc) const
{
    dc->setBrush(Qt::NoBrush);
    dc->setPen(QPen(Qt::black, 1, Qt::DotLine));
    // Shrinking by one keeps the one-pixel outline on the rectangle's own pixels.
    dc->drawRect(m_trackerRect.adjusted(0, 0, -1, -1));
    // Resize handles outside the rectangle.
    const int s = 6;
    const QRect r = m_trackerRect;
    // Eight 6 x 6 handles: the corners and the edge midpoints. Left and top handles end one pixel
    // outside the rectangle, and right and bottom ones start one pixel outside it. The midpoint
    // handles are shifted by s / 2 = 3 to centre them.
    const QPoint points[] = {{r.left() - s, r.top() - s},       {r.center().x() - s / 2, r.top() - s},
                             {r.right() + 1, r.top() - s},      {r.right() + 1, r.center().y() - s / 2},
                             {r.right() + 1, r.bottom() + 1},   {r.center().x() - s / 2, r.bottom() + 1},
                             {r.left() - s, r.bottom() + 1},    {r.left() - s, r.center().y() - s / 2}};
    for (const QPoint& p : points) dc->fillRect(QRect(p, QSize(s, s)), Qt::black);
}

void CPictrelView::OnUpdate(CView* sender, long hint, QObject* hintObject)
{
    CPictrelDoc* doc = GetDocument();
    CPictrelApp* app = theApp();
    // The image is only read when it exists and no worker owns it.
    const bool readable = doc && doc->m_pImage && !doc->IsBusy();
    if (hint != HINT_IMAGE_CHANGED) {
        if (readable) {
            const QSize zoomed(int(float(doc->m_pImage->Width()) * doc->m_fZoom),
                               int(float(doc->m_pImage->Height()) * doc->m_fZoom));
            SetScrollSizes(doc->m_bStretchMode ? QSize(0, 0) : zoomed);
        }
        RefreshDisplay();
        CView::OnUpdate(sender, hint, hintObject);
        return;
    }
    // The tracker is dropped on every image change, since its rectangle may no longer fit the new
    // image.
    m_trackerRect = QRect();
    if (readable) {
        RasterImage& image = *doc->m_pImage;
        const QPoint oldPos = GetScrollPosition();
        const QSize oldTotal = GetTotalSize();
        const QSize total(int(float(image.Width()) * doc->m_fZoom), int(float(image.Height()) * doc->m_fZoom));
        SetScrollSizes(doc->m_bStretchMode ? QSize(0, 0) : total);
        // With no previous scroll range, as on the first update, the position stays at the origin.
        if (oldTotal.width() != 0 && oldTotal.height() != 0)
            ScrollToPosition(KeptScrollPosition(oldPos, oldTotal, total, size()));
        RefitFrame(total);
        // The marching ants stop once the image has no selection.
        if (!image.HasSelection()) KillTimer(TIMER_MARCHING_ANTS);
        if (app) {
            // The application's JPEG quality and its JPEG and RAW option flags are copied into the
            // image on each image change.
            image.SetSaveQuality(app->m_fJpegQuality);
            image.SetFormatOptions(app->m_dwJpegOptions, kFormatJpg);
            image.SetFormatOptions(app->m_dwRawOptions, kFormatRaw);
        }
    }
    if (doc) {
        CMainFrame* frame = app ? app->MainFrame() : nullptr;
        if (readable && frame && frame->IsHistogramVisible()) {
            // Histograms are counted only while the histogram pane is visible; otherwise the
            // maximum is set to 0.
            doc->m_nHistogramMax = ComputeHistogram(*doc->m_pImage, doc->m_histRed, doc->m_histGreen,
                                                    doc->m_histBlue, doc->m_histGray, 0);
            frame->InvalidateHistogram();
        } else {
            doc->m_nHistogramMax = 0;
        }
    }
    RefreshDisplay();
    CView::OnUpdate(sender, hint, hintObject);
}

QPoint CPictrelView::KeptScrollPosition(QPoint oldPos, QSize oldTotal, QSize total, QSize windowClient)
{
    // Note 7: 64-bit products, since zoom 16 on a scanned page gives sizes near 2^17.
    auto keep = [](int size, int position, int oldSize, int client) {
        // E.g. old size 1000, position 200, new size 2000 and client 800 give 2000 x 200 / 1000 =
        // 400; a new size of 600 fits in 800 and gives 0.
        return size > client && oldSize != 0 ? int(int64_t(size) * position / oldSize) : 0;
    };
    return QPoint(keep(total.width(), oldPos.x(), oldTotal.width(), windowClient.width()),
                  keep(total.height(), oldPos.y(), oldTotal.height(), windowClient.height()));
}

void CPictrelView::RefitFrame(QSize imageSize)
{
    // Note 3.
    CMDIChildWnd* frame = GetParentFrame();
    // Minimised and maximised windows keep their size.
    if (!frame || frame->isMinimized() || frame->isMaximized()) return;
    if (!frame->isVisible()) {
        // The frame's borders are known once it is laid out: refit when it first shows.
        m_pendingRefit = imageSize;
        return;
    }
    // Cleared so a later showEvent does not refit again.
    m_pendingRefit = QSize();
    QMdiArea* area = frame->mdiArea();
    if (!area) return;
    const QSize workspace = area->viewport()->size();
    const QPoint offset = frame->pos();
    const QSize borders = frame->size() - size();
    // E.g. workspace 1024 wide, offset 20, borders 10: the room is 1024 - 20 - 12 - 10 - 4 = 978.
    // An image 2000 wide gets client 982 and frame 992, whose right edge lands at 20 + 992 = 1012,
    // 12 pixels inside the workspace.
    const int roomRight = workspace.width() - offset.x() - 12 - borders.width() - 4;
    const int roomBelow = workspace.height() - offset.y() - 12 - borders.height() - 4;
    const QSize client(std::min(imageSize.width(), roomRight) + 4, std::min(imageSize.height(), roomBelow) + 4);
    frame->resize(client + borders);
}

void CPictrelView::showEvent(QShowEvent* event)
{
    CView::showEvent(event);
    if (m_pendingRefit.isValid()) RefitFrame(m_pendingRefit);
}

void CPictrelView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    if (activate)
        if (CMainFrame* frame = theApp() ? theApp()->MainFrame() : nullptr) frame->InvalidateHistogram();
    CView::OnActivateView(activate, activated, deactivated);
}

bool CPictrelView::OnPreparePrinting(CPrintInfo* info)
{
    // An image always prints on one page.
    info->m_nMaxPage = 1;
    return DoPreparePrinting(info);
}

QRect CPictrelView::PrintTargetRect(int printerDpiX, int printerDpiY, const RasterImage& image)
{
    // Note 4: unsigned whole-number arithmetic.
    const unsigned resX = image.ResolutionX() > 0 ? unsigned(image.ResolutionX()) : 96u;
    const unsigned resY = image.ResolutionY() > 0 ? unsigned(image.ResolutionY()) : 96u;
    // E.g. a 600 dpi printer and an image 1200 pixels wide at 300 dpi give 600 x 1200 / 300 = 2400
    // printer pixels; a resolution of 0 counts as 96.
    const unsigned width = unsigned(printerDpiX) * unsigned(image.Width()) / resX;
    const unsigned height = unsigned(printerDpiY) * unsigned(image.Height()) / resY;
    return QRect(100, 100, int(width), int(height));
}

QImage CPictrelView::PrintableImage(const RasterImage& image)
{
    // The flattening works on a copy, so the document's image is left unchanged.
    RasterImage copy(image, true, true, true);
    const RgbQuad white = MakeRgbQuad(255, 255, 255, 0);
    FlattenTransparentKey(copy, white);
    copy.SetTransparentColor(white);
    StripAlpha(copy);
    return RasterToQImage(copy);
}

void CPictrelView::OnPrint(QPainter* dc, CPrintInfo*)
{
    CPictrelDoc* doc = GetDocument();
    // While a worker runs, or without an image, nothing is drawn on the page.
    if (!doc || !doc->m_pImage || doc->IsBusy()) return;
    const QPaintDevice* device = dc->device();
    const QRect target = PrintTargetRect(device->logicalDpiX(), device->logicalDpiY(), *doc->m_pImage);
    const QImage picture = PrintableImage(*doc->m_pImage);
    if (!picture.isNull()) dc->drawImage(target, picture);
}
