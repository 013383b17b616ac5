// view.h: CView, the scrolling view of the document/view model, and its printing.
//
//   CPrintInfo   what one print job knows: page range, direct or preview, the printer
//   CView        a QAbstractScrollArea bound to one document: OnDraw, OnUpdate,
//                OnInitialUpdate, OnActivateView, scroll sizes and positions, and the
//                print, print-direct and print-preview commands
//
// Notes:
//  1. Coordinates given to OnDraw on the screen are logical: the painter is translated by
//     the scroll position, so (0, 0) is the top-left corner of the whole scrolled area.
//  2. A total size of 0 x 0 hides both scroll bars. Page steps are a tenth of the total
//     size and line steps a hundredth (at least one pixel), as the class library does.
//  3. Printing runs through the application's printer; the print dialog and the preview
//     window are modal and run through the DialogRunner, so tests answer them.
#pragma once

#include "editor/framework/cmd_target.h"

#include <QAbstractScrollArea>
#include <QPointer>

class CDocument;
class CMDIChildWnd;
class QPainter;
class QPrinter;

struct CPrintInfo {
    int m_nMinPage = 1;
    int m_nMaxPage = 0xFFFF;
    int m_nCurPage = 1;
    bool m_bDirect = false;   // no print dialog
    bool m_bPreview = false;
    QPrinter* m_pPrinter = nullptr;
    QRect m_rectDraw;         // the printable page, in printer pixels
};

class CView : public QAbstractScrollArea, public CCmdTarget {
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CMDIChildWnd* GetParentFrame() const;

    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, long hint, QObject* hintObject);
    // Paints the document; on the screen the painter is in logical coordinates (note 1);
    // while printing IsPrinting() is true and the painter draws on the printer.
    virtual void OnDraw(QPainter* dc) = 0;
    virtual void OnActivateView(bool activate, CView* activated, CView* deactivated);

    // Scroll sizes (note 2) and positions, in logical pixels.
    void SetScrollSizes(QSize total);
    QSize GetTotalSize() const { return m_totalSize; }
    QPoint GetScrollPosition() const;
    void ScrollToPosition(QPoint pos);
    QSize ClientSize() const { return viewport()->size(); }

    // Printing (note 3).
    bool IsPrinting() const { return m_pPrintInfo != nullptr; }
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

protected:
    virtual bool OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
    virtual void OnBeginPrinting(QPainter*, CPrintInfo*) {}
    virtual void OnPrint(QPainter* dc, CPrintInfo*) { OnDraw(dc); }
    virtual void OnEndPrinting(QPainter*, CPrintInfo*) {}
    // Shows the print dialog (skipped for direct printing); false when cancelled.
    bool DoPreparePrinting(CPrintInfo* info);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // Maps the print commands onto this view; derived views call it in their constructor.
    void MapPrintCommands();

private:
    friend class CDocument;
    void UpdateScrollBars();
    void PrintPages(QPrinter* printer, CPrintInfo* info);

    CDocument* m_pDocument = nullptr;
    QSize m_totalSize{0, 0};
    CPrintInfo* m_pPrintInfo = nullptr;
};
