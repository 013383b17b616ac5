// view.cpp: CView.
#include "editor/framework/view.h"

#include "editor/framework/dialog_runner.h"
#include "editor/framework/document.h"
#include "editor/framework/frames.h"
#include "editor/framework/win_app.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>

CView::CView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // With no frame, frameWidth() is 0, so UpdateScrollBars measures the whole widget.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt does not clear the viewport before paintEvent, so OnDraw has to paint every visible pixel
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // At construction the total size is 0 x 0, so both ranges are 0 and neither bar shows.
    UpdateScrollBars();
}

CView::~CView()
{
    // Unregisters this view so the document keeps no pointer to a destroyed view.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

CMDIChildWnd* CView::GetParentFrame() const
{
    // Walks the whole parent chain, not just the direct parent, and returns null when no MDI child
    // frame encloses the view.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CMDIChildWnd*>(w)) return frame;
    return nullptr;
}

// The first update goes through OnUpdate with no sender or hint, so a view that overrides only
// OnUpdate still gets it.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

// The default reaction to any change ignores sender and hint and repaints the visible part.
void CView::OnUpdate(CView*, long, QObject*) { viewport()->update(); }

void CView::OnActivateView(bool, CView*, CView*) {}

void CView::SetScrollSizes(QSize total)
{
    // Negative sizes are clamped to 0, so the scroll ranges can never be negative.
    m_totalSize = QSize(std::max(0, total.width()), std::max(0, total.height()));
    UpdateScrollBars();
}

QPoint CView::GetScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CView::ScrollToPosition(QPoint pos)
{
    // setValue clamps to the range set in UpdateScrollBars, so a position past the end stops at
    // the last scrollable pixel.
    horizontalScrollBar()->setValue(pos.x());
    verticalScrollBar()->setValue(pos.y());
}

void CView::UpdateScrollBars()
{
    // The bars are needed only when the total size does not fit the whole window without
    // them; deciding from the current viewport would keep bars that make themselves needed.
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const QSize full = size() - QSize(2 * frameWidth(), 2 * frameWidth());
    const int barW = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool needH = m_totalSize.width() > full.width();
    bool needV = m_totalSize.height() > full.height();
    // For example, with a 500 x 390 total, a 400 x 400 window and 16-pixel bars, needH is true,
    // and then 390 > 384 makes needV true as well.
    if (needH && !needV) needV = m_totalSize.height() > full.height() - barW;
    if (needV && !needH) needH = m_totalSize.width() > full.width() - barW;
    const QSize client(full.width() - (needV ? barW : 0), full.height() - (needH ? barW : 0));
    // Note 2.
    h->setRange(0, std::max(0, m_totalSize.width() - client.width()));
    v->setRange(0, std::max(0, m_totalSize.height() - client.height()));
    h->setPageStep(std::max(1, client.width()));
    v->setPageStep(std::max(1, client.height()));
    // A total of 500 gives a line step of 5; a total of 50 gives 50/100 = 0, which is raised to 1.
    h->setSingleStep(std::max(1, m_totalSize.width() / 100));
    v->setSingleStep(std::max(1, m_totalSize.height() / 100));
}

void CView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The window size changed, so whether each bar is needed and the ranges are decided again.
    UpdateScrollBars();
}

// dx and dy are ignored: paintEvent reads the bar values again, so a full repaint is enough.
void CView::scrollContentsBy(int, int) { viewport()->update(); }

void CView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.translate(-GetScrollPosition());
    OnDraw(&painter);
}

void CView::MapPrintCommands()
{
    MapCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    MapCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    MapCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

bool CView::DoPreparePrinting(CPrintInfo* info)
{
    // Direct and preview jobs return true without showing a dialog.
    if (info->m_bDirect || info->m_bPreview) return true;
    QPrintDialog dlg(info->m_pPrinter, this);
    dlg.setMinMax(info->m_nMinPage, info->m_nMaxPage);
    dlg.setFromTo(info->m_nMinPage, info->m_nMaxPage);
    return DialogRunner::Current().RunModal(dlg) == QDialog::Accepted;
}

void CView::PrintPages(QPrinter* printer, CPrintInfo* info)
{
    QPainter painter;
    // If the painter cannot start on the printer, nothing is printed and none of the printing
    // callbacks run.
    if (!painter.begin(printer)) return;
    info->m_pPrinter = printer;
    info->m_rectDraw = printer->pageLayout().paintRectPixels(printer->resolution());
    m_pPrintInfo = info;
    OnBeginPrinting(&painter, info);
    // At most 1000 pages are printed: with the default range 1..0xFFFF the loop stops after page
    // 1000.
    const int last = std::min(info->m_nMaxPage, info->m_nMinPage + 999);
    for (int page = info->m_nMinPage; page <= last; ++page) {
        // A new page is started before every page except the first, so no blank page leads the
        // job.
        if (page > info->m_nMinPage) printer->newPage();
        info->m_nCurPage = page;
        OnPrint(&painter, info);
    }
    OnEndPrinting(&painter, info);
    m_pPrintInfo = nullptr;
    painter.end();
}

void CView::OnFilePrint()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    CPrintInfo info;
    // The printer is set before OnPreparePrinting, so the print dialog edits the application's own
    // printer.
    info.m_pPrinter = &app->Printer();
    if (!OnPreparePrinting(&info)) return;
    PrintPages(&app->Printer(), &info);
}

void CView::OnFilePrintDirect()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    CPrintInfo info;
    info.m_bDirect = true;
    info.m_pPrinter = &app->Printer();
    if (!OnPreparePrinting(&info)) return;
    PrintPages(&app->Printer(), &info);
}

void CView::OnFilePrintPreview()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    CPrintInfo info;
    info.m_bPreview = true;
    info.m_pPrinter = &app->Printer();
    if (!OnPreparePrinting(&info)) return;
    QPrintPreviewDialog preview(&app->Printer(), this);
    // The preview dialog can ask for its pages more than once. Capturing info by reference holds
    // because RunModal returns only after the dialog closes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &info](QPrinter* printer) {
        // Each rendering works on a copy, because PrintPages overwrites the printer, the draw
        // rectangle and the current page.
        CPrintInfo pageInfo = info;
        PrintPages(printer, &pageInfo);
    });
    DialogRunner::Current().RunModal(preview);
}
