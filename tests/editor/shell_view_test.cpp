// The view: refit of the document window, the status panes after an open, the printed
// size, printing transparency as white, and a real print into a PDF file.
#include "pictrel_fixture.h"

#include "editor/resource.h"
#include "editor/framework/raster_qimage.h"

#include <QMdiArea>
#include <QPainter>
#include <QPrinter>

namespace {

// In a 900x700 frame, a 100x80 image gives a view of 104x84. Then a 2000x1500 image is larger than
// the workspace, so its view is capped at the workspace less the child's position, less 12, plus 4
// in each direction.
TEST_F(PictrelShell, RefitSizesTheWindowToTheImagePlusFour)
{
    auto small = Ramp(100, 80, 24);
    auto large = Ramp(2000, 1500, 8);
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("small.bmp")), *small, kFormatBmp));
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("large.bmp")), *large, kFormatBmp));
    Start();
    Frame()->resize(900, 700);
    Settle();
    m_app->OpenDocumentFile(FilePath(QStringLiteral("small.bmp")));
    CPictrelView* view = ActiveDoc()->FirstPictrelView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), QSize(104, 84));
    EXPECT_EQ(Frame()->IndicatorText(ID_INDICATOR_SIZE), QStringLiteral("(100x80x24)"));
    EXPECT_EQ(Frame()->IndicatorText(ID_INDICATOR_FORMAT), QStringLiteral("BMP"));
    EXPECT_TRUE(Frame()->IndicatorText(ID_INDICATOR_PROGRESS).startsWith(QStringLiteral("Time (s): ")));

    m_app->OpenDocumentFile(FilePath(QStringLiteral("large.bmp")));
    CPictrelView* big = ActiveDoc()->FirstPictrelView();
    CMDIChildWnd* child = big->GetParentFrame();
    const QSize workspace = child->mdiArea()->viewport()->size();
    // For example, with a viewport 800 wide and the child at x 20, the expected width is 800 - 20
    // - 12 + 4 = 772.
    EXPECT_EQ(big->size(), QSize(workspace.width() - child->pos().x() - 12 + 4,
                                 workspace.height() - child->pos().y() - 12 + 4))
        << "capped by the workspace less 12";
    // Zoom 0.75 draws 101 pixels as 75.
    auto odd = Ramp(101, 10, 24);
    // At zoom 0.75, 101x10 pixels scale to 75.75x7.5, and the expected total size of 75x7 drops
    // the fractions.
    ActiveDoc()->SetImage(std::move(odd));
    ActiveDoc()->m_fZoom = 0.75f;
    ActiveDoc()->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    EXPECT_EQ(big->GetTotalSize(), QSize(75, 7));
    // A maximised window keeps its size.
    child->showMaximized();
    const QSize maxSize = child->size();
    ActiveDoc()->m_fZoom = 1.0f;
    ActiveDoc()->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    EXPECT_EQ(child->size(), maxSize);
}

// At 600 dpi, 100 pixels at 300 dpi cover 200 printer pixels, and 50 pixels at 150 dpi also cover
// 200; the rect starts at 100,100. With X taken as 96 dpi and Y still at 150, a 96-dpi target
// gives 100 and 50*96/150 = 32.
TEST_F(PictrelShell, PrintedSizeIsThePhysicalSize)
{
    RasterImage img(100, 50, 24);
    img.SetResolutionX(300);
    img.SetResolutionY(150);
    EXPECT_EQ(CPictrelView::PrintTargetRect(600, 600, img), QRect(100, 100, 200, 200));
    img.SetResolutionX(0);  // stored as 96
    EXPECT_EQ(CPictrelView::PrintTargetRect(96, 96, img).size(), QSize(100, 32));

    // Transparency prints white: the transparent index's entry and the alpha plane.
    RasterImage pal(2, 1, 8);
    pal.SetPaletteEntry(0, 10, 20, 30);
    pal.SetPaletteEntry(1, 40, 50, 60);
    pal.SetPixelIndexAt(1, 0, 1);
    pal.SetTransparentIndex(1);
    // Pixel 1 uses the transparent index and prints white. Pixel 0 keeps entry 0's colour
    // 10,20,30, which is 0x0A141E. A black pixel with alpha 0 also prints white.
    QImage q = CPictrelView::PrintableImage(pal);
    EXPECT_EQ(q.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(q.pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
    RasterImage alpha(1, 1, 24);
    alpha.SetPixelColorAt(0, 0, MakeRgbQuad(0, 0, 0));
    alpha.AlphaAllocate();
    alpha.SetAlphaAt(0, 0, 0);
    EXPECT_EQ(CPictrelView::PrintableImage(alpha).pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

// The print-direct command writes a PDF without asking. The print command asks for a dialog first,
// and the scripted runner, with an empty dialog queue, answers Rejected, so one title is recorded
// and no file appears.
TEST_F(PictrelShell, PrintDirectWritesAPdfPage)
{
    auto img = Ramp(40, 30, 24);
    const QString source = FilePath(QStringLiteral("print.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    Start({source});
    const QString pdf = FilePath(QStringLiteral("out.pdf"));
    QPrinter& printer = m_app->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(300);
    EXPECT_TRUE(m_app->SendCommand(ID_FILE_PRINT_DIRECT));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    // The print dialog is asked first for Print, and a cancelled dialog prints nothing.
    QFile::remove(pdf);
    EXPECT_TRUE(m_app->SendCommand(ID_FILE_PRINT));
    EXPECT_EQ(m_runner.dialogTitles.size(), 1);
    EXPECT_FALSE(QFile::exists(pdf));

    // Drawn on a 300-dpi page, a 96-dpi image of 40 pixels covers 125 printer pixels.
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    CPrintInfo info;
    QPainter painter(&page);
    const QRect r = CPictrelView::PrintTargetRect(page.logicalDpiX(), page.logicalDpiY(), *ActiveDoc()->m_pImage);
    EXPECT_EQ(r, QRect(100, 100, 125, 93));
}

// A new document has no image, so the rendered viewport must hold exactly two colours: white and
// the grey 0xBFBFBF.
TEST_F(PictrelShell, EmptyDocumentShowsOnlyTheHatch)
{
    Start();
    m_app->SendCommand(ID_FILE_NEW);
    CPictrelView* view = ActiveDoc()->FirstPictrelView();
    view->resize(64, 48);
    QImage shot(view->viewport()->size(), QImage::Format_RGB32);
    view->viewport()->render(&shot);
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    EXPECT_TRUE(colours.contains(0xFFFFFF));
    EXPECT_TRUE(colours.contains(0xBFBFBF));
    EXPECT_EQ(colours.size(), 2) << "white with the grey diagonal cross, nothing else";
}

}  // namespace
