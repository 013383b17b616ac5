// The view: refit of the document window, the status panes after an open, the printed
// size, printing transparency as white, and a real print into a PDF file.
#include "tests/editor/pictrel_fixture.h"

#include "editor/app/resource.h"
#include "editor/framework/raster_qimage.h"

#include <QMdiArea>
#include <QScrollBar>
#include <QPainter>
#include <QPrinter>

namespace {

TEST_F(PictrelShell, RefitSizesTheWindowToTheImagePlusFour)
{
    // The 100 x 80 picture fits the 900 x 700 frame set below, while the 2000 x 1500 one cannot,
    // so the second open shows what the refit does when the picture is larger than the workspace.
    auto small = Ramp(100, 80, 24);
    auto large = Ramp(2000, 1500, 8);
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("small.bmp")), *small, kFormatBmp));
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("large.bmp")), *large, kFormatBmp));
    Start();
    // The frame is sized before any document opens, so the workspace the refit measures against
    // has a known size.
    Frame()->resize(900, 700);
    Settle();
    m_app->OpenDocumentFile(FilePath(QStringLiteral("small.bmp")));
    CPictrelView* view = ActiveDoc()->FirstPictrelView();
    ASSERT_TRUE(view);
    // At zoom 1 the view is the picture plus 4 in each direction: 100 x 80 gives 104 x 84.
    EXPECT_EQ(view->size(), QSize(104, 84));
    const QSize borders = view->GetParentFrame()->size() - view->size();
    // The size pane reads width x height x bits per pixel.
    EXPECT_EQ(Frame()->IndicatorText(ID_INDICATOR_SIZE), QStringLiteral("(100x80x24)"));
    EXPECT_EQ(Frame()->IndicatorText(ID_INDICATOR_FORMAT), QStringLiteral("BMP"));
    // Only the prefix is checked, because the time after it changes from run to run.
    EXPECT_TRUE(Frame()->IndicatorText(ID_INDICATOR_PROGRESS).startsWith(QStringLiteral("Time (s): ")));

    m_app->OpenDocumentFile(FilePath(QStringLiteral("large.bmp")));
    CPictrelView* big = ActiveDoc()->FirstPictrelView();
    CMDIChildWnd* child = big->GetParentFrame();
    // Child geometry is in the coordinates of the MDI area's viewport, so the viewport size is the
    // workspace the window must stay inside.
    const QSize workspace = child->mdiArea()->viewport()->size();
    // QRect::bottomRight() is inclusive, so adding (1, 1) gives the exclusive end; for a viewport
    // W wide the window ends at W - 12.
    EXPECT_EQ(child->geometry().bottomRight() + QPoint(1, 1), QPoint(workspace.width() - 12, workspace.height() - 12))
        << "the whole window, borders included, ends 12 pixels inside the workspace";
    EXPECT_EQ(child->size() - big->size(), borders) << "the client is the rest";
    // Zoom 0.75 draws 101 pixels as 75.
    auto odd = Ramp(101, 10, 24);
    ActiveDoc()->SetImage(std::move(odd));
    ActiveDoc()->m_fZoom = 0.75f;
    ActiveDoc()->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    // The total size truncates: 101 x 0.75 = 75.75 gives 75, and 10 x 0.75 = 7.5 gives 7.
    EXPECT_EQ(big->GetTotalSize(), QSize(75, 7));
    // A maximised window keeps its size.
    child->showMaximized();
    const QSize maxSize = child->size();
    ActiveDoc()->m_fZoom = 1.0f;
    ActiveDoc()->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    EXPECT_EQ(child->size(), maxSize);
}

TEST_F(PictrelShell, ALargePictureShowsBothScrollBarsInsideTheWorkspace)
{
    // 3000 x 3000 is larger than the 900 x 700 frame in both directions, so the view needs both of
    // its scroll bars.
    auto large = Ramp(3000, 3000, 8);
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("large.bmp")), *large, kFormatBmp));
    Start();
    Frame()->resize(900, 700);
    Settle();
    m_app->OpenDocumentFile(FilePath(QStringLiteral("large.bmp")));
    Settle();
    CPictrelView* view = ActiveDoc()->FirstPictrelView();
    CMDIChildWnd* child = view->GetParentFrame();
    QMdiArea* area = child->mdiArea();
    // The rectangle starts at (0, 0) because child geometry and the mapped bar positions are both
    // in viewport coordinates.
    const QRect workspace(QPoint(0, 0), area->viewport()->size());
    EXPECT_TRUE(workspace.contains(child->geometry())) << "the document window lies inside the workspace";
    // The view's two bars lie inside the document window, so both can be seen and used.
    ASSERT_TRUE(view->horizontalScrollBar()->isVisible());
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    // mapTo converts the bar's origin into viewport coordinates, so the containment test uses the
    // same space as the workspace rectangle.
    const QPoint hBar = view->horizontalScrollBar()->mapTo(area->viewport(), QPoint(0, 0));
    EXPECT_TRUE(workspace.contains(QRect(hBar, view->horizontalScrollBar()->size())));
    // A window moved beyond the workspace brings up the workspace's own bars.
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // With x at the workspace width minus 50, most of the window lies past the right edge, which
    // gives the area's horizontal bar a range above 0.
    child->move(workspace.width() - 50, 0);
    Settle();
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
}

TEST(ViewScroll, ZoomKeepsTheRelativePositionIn64Bits)
{
    struct Row {
        const char* what;
        QPoint oldPos;
        QSize oldTotal, total, client;
        QPoint expected;
    } rows[] = {
        {"zoom 8 to 16 near the bottom right of a 5000 x 7016 page", {39000, 55000}, {40000, 56128}, {80000, 112256},
         {800, 600}, {78000, 110000}},
        {"zoom out keeps the proportion", {300, 100}, {1000, 800}, {750, 600}, {400, 300}, {225, 75}},
        {"a size that fits the client scrolls to 0", {300, 100}, {1000, 800}, {750, 600}, {800, 300}, {0, 75}},
        {"integer division", {1, 1}, {3, 3}, {5, 5}, {2, 2}, {1, 1}},
    };
    // The expected values equal old position x new total / old total per axis, truncated, or 0
    // where the new total fits the client. Row 1: 39000 x 80000 = 3.12e9 exceeds the 32-bit range
    // before the division by 40000 gives 78000. Row 3: 750 fits 800, giving x 0. Row 4: 1 x 5 / 3
    // = 1.67, giving 1.
    for (const Row& r : rows)
        EXPECT_EQ(CPictrelView::KeptScrollPosition(r.oldPos, r.oldTotal, r.total, r.client), r.expected) << r.what;
}

TEST_F(PictrelShell, ZoomOnAScannedPageKeepsThePlaceAndComparesWithTheWindowBeforeItsRefit)
{
    Start();
    Frame()->resize(900, 700);
    Settle();
    ASSERT_TRUE(m_app->SendCommand(ID_FILE_NEW));
    CPictrelDoc* doc = ActiveDoc();
    doc->SetImage(std::make_unique<RasterImage>(5000, 7016, 1));
    doc->m_fZoom = 8.0f;
    doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    Settle();
    CPictrelView* view = doc->FirstPictrelView();
    ASSERT_EQ(view->GetTotalSize(), QSize(40000, 56128));
    view->ScrollToPosition(QPoint(39000, 55000));
    ASSERT_EQ(view->GetScrollPosition(), QPoint(39000, 55000));
    doc->m_fZoom = 16.0f;
    doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    // This matches the first row of the KeptScrollPosition table: 39000 x 80000 / 40000 and 55000
    // x 112256 / 56128.
    EXPECT_EQ(view->GetScrollPosition(), QPoint(78000, 110000));

    // A window made larger than the workspace allows: zooming out to a width that the window
    // still holds scrolls to 0, although the refit then makes the window narrower than it.
    auto wide = std::make_unique<RasterImage>(1000, 100, 1);
    doc->SetImage(std::move(wide));
    doc->m_fZoom = 1.0f;
    doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    CMDIChildWnd* child = view->GetParentFrame();
    const QSize borders = child->size() - view->size();
    // The borders are added so the client becomes exactly 800 wide; placed at x 300 in a 900-wide
    // frame, the window reaches past the workspace.
    child->setGeometry(QRect(QPoint(300, 0), QSize(800, 200) + borders));
    Settle();
    ASSERT_EQ(view->width(), 800);
    view->ScrollToPosition(QPoint(100, 0));
    ASSERT_EQ(view->GetScrollPosition().x(), 100);
    doc->m_fZoom = 0.75f;
    doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    EXPECT_LT(view->width(), 750) << "refitted to the room";
    // At zoom 0.75 the 1000-pixel width becomes 750. That fits the 800-pixel view as it was before
    // the refit, so the scroll goes to 0 even though the refitted view ends up narrower than 750.
    EXPECT_EQ(view->GetScrollPosition().x(), 0) << "750 fitted the window as it was";
}

TEST_F(PictrelShell, PrintedSizeIsThePhysicalSize)
{
    RasterImage img(100, 50, 24);
    img.SetResolutionX(300);
    img.SetResolutionY(150);
    // 100 pixels at 300 dpi and 50 pixels at 150 dpi are each a third of an inch, so both become
    // 200 at 600 dpi. The origin is (100, 100) here and also at 300 dpi in the PDF test below.
    EXPECT_EQ(CPictrelView::PrintTargetRect(600, 600, img), QRect(100, 100, 200, 200));
    img.SetResolutionX(0);  // stored as 96
    // X is now 96 dpi, giving 100 pixels at 96; Y still holds 150, so 50 x 96 / 150 = 32.
    EXPECT_EQ(CPictrelView::PrintTargetRect(96, 96, img).size(), QSize(100, 32));

    // Transparency prints white: the transparent index's entry and the alpha plane.
    RasterImage pal(2, 1, 8);
    pal.SetPaletteEntry(0, 10, 20, 30);
    pal.SetPaletteEntry(1, 40, 50, 60);
    pal.SetPixelIndexAt(1, 0, 1);
    pal.SetTransparentIndex(1);
    QImage q = CPictrelView::PrintableImage(pal);
    // The mask drops the alpha byte. Pixel 1 uses index 1, the transparent one, and prints white.
    EXPECT_EQ(q.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
    // Pixel 0 keeps palette entry 0, written as hex: 10, 20, 30.
    EXPECT_EQ(q.pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
    RasterImage alpha(1, 1, 24);
    alpha.SetPixelColorAt(0, 0, MakeRgbQuad(0, 0, 0));
    alpha.AlphaAllocate();
    alpha.SetAlphaAt(0, 0, 0);
    // A black pixel whose alpha is 0 prints white.
    EXPECT_EQ(CPictrelView::PrintableImage(alpha).pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    // And the transparent colour of a true-colour picture, also next to an alpha plane; other
    // colours print as they are.
    RasterImage keyed(2, 1, 24);
    keyed.SetPixelColorAt(0, 0, MakeRgbQuad(200, 0, 0));
    keyed.SetPixelColorAt(1, 0, MakeRgbQuad(0, 0, 200));
    keyed.SetTransparentIndex(0);
    keyed.SetTransparentColor(MakeRgbQuad(200, 0, 0));
    for (bool withPlane : {false, true}) {
        // Each pass copies keyed afresh, so the plane added in the second pass does not carry into
        // anything else.
        RasterImage copy(keyed);
        if (withPlane) {
            copy.AlphaAllocate();
            copy.SetAlphaAt(0, 0, 255);
            copy.SetAlphaAt(1, 0, 255);
        }
        const QImage printed = CPictrelView::PrintableImage(copy);
        // The key colour prints white even when the plane marks that pixel fully opaque.
        EXPECT_EQ(printed.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << withPlane;
        EXPECT_EQ(qBlue(printed.pixel(1, 0)), 200) << withPlane;
        EXPECT_EQ(qAlpha(printed.pixel(1, 0)), 255) << withPlane;
    }
}

TEST(ViewDisplay, OpacityScalesTheAlphaPlaneOnTheScreen)
{
    struct Row {
        const char* name;
        int bpp;
        bool plane;
        uint8_t alpha;
        uint8_t opacity;
        int shown;  // alpha of the screen picture
    } rows[] = {
        {"opaque image, opacity 255", 24, true, 255, 255, 255},
        {"opaque image, opacity 0", 24, true, 255, 0, 0},
        {"opaque image, opacity 128", 24, true, 255, 128, 128},
        {"alpha 100, opacity 128: 100 x 128 / 255", 24, true, 100, 128, 50},
        {"palette image, opacity 0", 8, true, 255, 0, 0},
        {"no alpha plane: the opacity shows nothing", 24, false, 255, 0, 255},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RasterImage img(3, 2, r.bpp);
        // An 8-bit image needs a palette before it is shown; the grey one is enough here.
        if (r.bpp == 8) img.SetGrayscalePalette();
        if (r.plane) {
            ASSERT_TRUE(img.AlphaAllocate());
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) img.SetAlphaAt(x, y, r.alpha);
        }
        img.SetOpacity(r.opacity);
        const QImage q = CPictrelView::DisplayImageOf(img);
        // The expected alpha is alpha x opacity / 255, truncated: 100 x 128 / 255 = 50.2 gives 50.
        // Without a plane the result stays 255 whatever the opacity.
        EXPECT_EQ(qAlpha(q.pixel(1, 1)), r.shown);
    }
}

TEST_F(PictrelShell, PrintDirectWritesAPdfPage)
{
    auto img = Ramp(40, 30, 24);
    const QString source = FilePath(QStringLiteral("print.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    // Starting with the file on the command line gives an active document to print.
    Start({source});
    const QString pdf = FilePath(QStringLiteral("out.pdf"));
    QPrinter& printer = m_app->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(300);
    EXPECT_TRUE(m_app->SendCommand(ID_FILE_PRINT_DIRECT));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file begins with the "%PDF" header.
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    // The print dialog is asked first for Print, and a cancelled dialog prints nothing.
    QFile::remove(pdf);
    EXPECT_TRUE(m_app->SendCommand(ID_FILE_PRINT));
    // Print opens exactly one dialog. The dialog does not accept, so no file is written.
    EXPECT_EQ(m_runner.dialogTitles.size(), 1);
    EXPECT_FALSE(QFile::exists(pdf));

    // Drawn on a 300-dpi page, a 96-dpi image of 40 pixels covers 125 printer pixels.
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    // 11811 dots per metre is 300 dpi (11811 x 0.0254 = 299.99), which is what logicalDpiX/Y then
    // report.
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    CPrintInfo info;
    QPainter painter(&page);
    const QRect r = CPictrelView::PrintTargetRect(page.logicalDpiX(), page.logicalDpiY(), *ActiveDoc()->m_pImage);
    // 40 x 300 / 96 = 125 and 30 x 300 / 96 = 93.75, truncated to 93, starting at (100, 100).
    EXPECT_EQ(r, QRect(100, 100, 125, 93));
}

TEST_F(PictrelShell, EmptyDocumentShowsOnlyTheHatch)
{
    Start();
    m_app->SendCommand(ID_FILE_NEW);
    CPictrelView* view = ActiveDoc()->FirstPictrelView();
    view->resize(64, 48);
    QImage shot(view->viewport()->size(), QImage::Format_RGB32);
    // The viewport is rendered offscreen, so the colours come from the view's own painting of an
    // empty document.
    view->viewport()->render(&shot);
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    EXPECT_TRUE(colours.contains(0xFFFFFF));
    EXPECT_TRUE(colours.contains(0xBFBFBF));
    EXPECT_EQ(colours.size(), 2) << "white with the grey diagonal cross, nothing else";
}

}  // namespace
