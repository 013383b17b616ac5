// pictrel_view.h: CPictrelView, the view of one image document.
//
//   OnDraw        hatch background, the image at the zoom or stretched, the tracker; or,
//                 on the printer, the image at its physical size from (100, 100)
//   OnUpdate      hint HINT_IMAGE_CHANGED: scroll range, scroll position, refit of the
//                 document window, codec settings pushed into the image, histograms;
//                 other hints: the scroll range only
//   PrintTargetRect  where the printed image lands for a printer resolution
//   DisplayImage  the picture painted on the screen (rebuilt by every update)
//
// Notes:
//  1. The hatch is a diagonal cross of 0xBFBFBF over white whose pattern is anchored at the
//     logical origin, so it moves with the scrolled image.
//  2. Zoom 1.0 draws the pixels as they are; other zooms draw into (width x zoom,
//     height x zoom), each product cut to a whole number, smooth only when m_bSmooth is set;
//     stretch mode fills the client area and has no scroll range.
//  3. Refit: a document window that is neither minimised nor maximised gets the client size
//     min(image size, room to the right/below) + 4 and its frame borders around it. The
//     window never reaches beyond the workspace less 12 pixels: the room is the workspace
//     size minus the window's offset, minus 12, minus the borders and the 4. (The
//     workspace has no caption or menu of the main window whose height could take up the
//     document window's borders, so they come out of the room.) A larger picture scrolls
//     inside its window, whose two bars stay in sight; a window moved or sized beyond the
//     workspace brings up the workspace's own bars.
//  4. Printing: width = printer dpi x image width / image dpi (96 when 0), unsigned whole
//     numbers; transparent parts (the transparent index or colour, the alpha plane) print
//     white; the image's top-left corner lands on printer pixel (100, 100).
//  5. While the document's worker runs, the view neither reads nor converts the image: it
//     keeps painting the last picture.
//  6. Transparent pixels (the transparent index or colour, alpha below 255) show the
//     hatch through them on the screen. An alpha plane is scaled by the image's opacity
//     byte first (alpha x opacity / 255, whole numbers), so opacity 0 hides the picture;
//     without an alpha plane the opacity shows no effect.
//  7. A new scroll range keeps the relative scroll position: new size x old position / old
//     size (integer division, 64-bit products) in each direction where the new size
//     exceeds the document window's client area as it is before the refit, else 0. The
//     position is set before the window is refitted.
#pragma once

#include "editor/framework/view.h"
#include "editor/document/view_tools.h"

#include <QImage>
#include <QRect>
#include <QTimer>

class CPictrelDoc;
class QMenu;
class RasterImage;

constexpr int TIMER_MARCHING_ANTS = 1;
constexpr int TIMER_ANIMATION = 2;

class CPictrelView : public CView {
    Q_OBJECT
public:
    explicit CPictrelView(QWidget* parent = nullptr);
    ~CPictrelView() override;

    CPictrelDoc* GetDocument() const;

    void OnDraw(QPainter* dc) override;
    void OnUpdate(CView* sender, long hint, QObject* hintObject) override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;

    // Note 4.
    static QRect PrintTargetRect(int printerDpiX, int printerDpiY, const RasterImage& image);
    // The copy of the image that prints: transparency flattened onto white.
    static QImage PrintableImage(const RasterImage& image);
    // Note 7.
    static QPoint KeptScrollPosition(QPoint oldPos, QSize oldTotal, QSize total, QSize windowClient);
    // The screen picture of an image (note 6).
    static QImage DisplayImageOf(const RasterImage& image);
    const QImage& DisplayImage() const { return m_display; }

    // Timers of the view (marching ants 333 ms, animation): started and stopped by id.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool IsTimerActive(int id) const;
    int TimerInterval(int id) const
    {
        return (id == TIMER_MARCHING_ANTS ? m_timerMarchingAnts : m_timerAnimation).interval();
    }
    virtual void OnTimer(int id);

    // The rectangle tracker's rectangle (view client coordinates); drawn when positive.
    QRect m_trackerRect;

    // ---- mouse tools, selection outline, context menu (view_tools.cpp) ------------------
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnLButtonUp(QPoint point);
    void OnRButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnContextMenu(QPoint screenPoint);
    void OnChar(int character);
    void OnSetFocus();
    bool SelectRectInImage(const QRect& clientRect);
    void DrawSelectionOutline();
    // The context menu as the last OnContextMenu built it (tests read it; null before).
    QMenu* LastContextMenu() const { return m_pContextMenu; }
    ViewToolState m_tools;

protected:
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(QPainter* dc, CPrintInfo* info) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void RefreshDisplay();
    void RefitFrame(QSize imageSize);
    void DrawTracker(QPainter* dc) const;
    void InitTools();
    void DrawOutlineDashes(QPainter* dc);
    void PostViewCommand(CommandId id);
    bool ImageReadable() const;

    QBrush m_brushHatch;
    QSize m_pendingRefit;   // a refit asked for before the window was first shown
    QImage m_display;
    QTimer m_timerMarchingAnts;
    QTimer m_timerAnimation;
    QMenu* m_pContextMenu = nullptr;
};
