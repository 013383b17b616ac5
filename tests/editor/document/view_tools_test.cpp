// The view's mouse tools in the running (offscreen) editor: the pixel read-out, the tracker,
// the zoom tool, the transparency click, the Shift rectangle and the right-button gestures,
// the context menu, Esc in full-screen mode, the move tool's drag; and the pure helpers
// (point conversion, dashes, tracker handles).
#include "tests/editor/pictrel_fixture.h"

#include "editor/app/menu_resources.h"
#include "editor/app/resource.h"
#include "editor/document/view_tools.h"
#include "editor/framework/data_exchange.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

// The fixture drives a live view with synthetic mouse events sent straight to its viewport and
// reads results from the document and the status bar.
class ViewTools : public PictrelShell {
protected:
    // A new document showing img; returns its view.
    CPictrelView* Show(std::unique_ptr<RasterImage> img)
    {
        // An empty path makes the template create a new document. qobject_cast gives null if the
        // result is not a CPictrelDoc, which the next line reports.
        auto* doc = qobject_cast<CPictrelDoc*>(m_app->m_pDocTemplate->OpenDocumentFile(QString()));
        EXPECT_TRUE(doc);
        doc->SetImage(std::move(img));
        // Views are told about the new image before any event arrives, so their sizes and the
        // point conversion use it.
        doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
        Settle();
        return doc->FirstPictrelView();
    }
    static void Send(CPictrelView* view, QEvent::Type type, QPoint p, Qt::MouseButton button,
                     Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The local position is in viewport coordinates and the global one is derived from it.
        // sendEvent delivers the event synchronously, so results can be checked right after each
        // call.
        QMouseEvent ev(type, QPointF(p), QPointF(view->viewport()->mapToGlobal(p)), button, buttons, mods);
        QCoreApplication::sendEvent(view->viewport(), &ev);
    }
    static void Drag(CPictrelView* view, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
                     Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Send(view, QEvent::MouseButtonPress, from, button, button, mods);
        // Move events carry NoButton as the button and the held button in buttons, as Qt itself
        // reports them. The midpoint gives the tool a step in between.
        Send(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, mods);
        Send(view, QEvent::MouseMove, to, Qt::NoButton, button, mods);
        Send(view, QEvent::MouseButtonRelease, to, button, Qt::NoButton, mods);
    }
    static void Click(CPictrelView* view, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        Send(view, QEvent::MouseButtonPress, p, button, button);
        Send(view, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }
    // Pane 0 is where the pixel read-out appears.
    QString Pane0() const { return Frame()->StatusBar()->GetPaneText(0); }
};

TEST(ViewToolHelpers, ClientToImagePointTable)
{
    CPictrelDoc doc;
    RasterImage img(100, 50, 24);
    struct Row {
        const char* what;
        float zoom;
        int stretch;
        QPoint scroll;
        QSize client;
        QPoint in;
        QPoint out;
    } rows[] = {
        {"1:1 without scrolling", 1.0f, 0, {0, 0}, {300, 300}, {7, 9}, {7, 9}},
        {"zoom 2 adds the scroll first", 2.0f, 0, {10, 4}, {300, 300}, {5, 5}, {7, 4}},
        {"zoom 0.75 truncates", 0.75f, 0, {0, 0}, {300, 300}, {10, 10}, {13, 13}},
        {"stretch scales by image over client", 1.0f, 1, {0, 0}, {200, 25}, {50, 10}, {25, 20}},
        {"no clamping outside the picture", 1.0f, 0, {0, 0}, {300, 300}, {-3, 500}, {-3, 500}},
    };
    // Row 2: (5 + 10) / 2 = 7.5 gives 7, and (5 + 4) / 2 = 4.5 gives 4. Row 3: 10 / 0.75 = 13.3
    // gives 13. Row 4 scales by the 100 x 50 image over the 200 x 25 client: 50 x 100 / 200 = 25
    // and 10 x 50 / 25 = 20.
    for (const Row& r : rows) {
        doc.m_fZoom = r.zoom;
        doc.m_bStretchMode = r.stretch;
        int32_t x = r.in.x(), y = r.in.y();
        EXPECT_TRUE(ClientToImagePoint(&doc, &img, r.scroll, r.client, x, y)) << r.what;
        EXPECT_EQ(QPoint(x, y), r.out) << r.what;
    }
    int32_t x = 1, y = 2;
    // With no image the call fails and leaves x and y untouched.
    EXPECT_FALSE(ClientToImagePoint(&doc, nullptr, {}, {10, 10}, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(1, 2));
}

TEST(ViewToolHelpers, DashesAreFourWhiteFourBlackAndRunOnAcrossSegments)
{
    std::vector<QPoint> black, white;
    int32_t counter = 0;
    MarchingAntsSegment({0, 0}, {10, 0}, counter, black, white);
    // The end point belongs to the next segment.
    ASSERT_EQ(black.size() + white.size(), 10u);
    EXPECT_EQ(white.front(), QPoint(0, 0));
    EXPECT_EQ(white[3], QPoint(3, 0));
    EXPECT_EQ(black.front(), QPoint(4, 0));
    EXPECT_EQ(black.back(), QPoint(7, 0));
    EXPECT_EQ(white.back(), QPoint(9, 0));
    // The counter is the position within the 8-step cycle: 10 steps leave it at 2.
    EXPECT_EQ(counter, 2);
    // The counter goes on into the next segment: two more white, then black.
    black.clear();
    white.clear();
    MarchingAntsSegment({10, 0}, {10, 4}, counter, black, white);
    // Starting at count 2, the next two points are white, then black begins; (10, 4) itself is
    // left for the following segment.
    EXPECT_EQ(white, (std::vector<QPoint>{{10, 0}, {10, 1}}));
    EXPECT_EQ(black, (std::vector<QPoint>{{10, 2}, {10, 3}}));
    // A phase shifts the pattern by one pixel per step.
    black.clear();
    white.clear();
    counter = 1;
    MarchingAntsSegment({0, 0}, {8, 0}, counter, black, white);
    // Starting at count 1, only x 0..2 are white, so black starts at x 3.
    EXPECT_EQ(black.front(), QPoint(3, 0));
}

TEST(ViewToolHelpers, TrackerHandlesLieOutsideTheRectangle)
{
    const QRect r(10, 10, 20, 10);
    // The rectangle spans x 10..29 and y 10..19. The handles at (5, 5) and (31, 21) lie outside
    // it.
    EXPECT_EQ(TrackerHitTest(r, {5, 5}), TrackerHit::TopLeft);
    EXPECT_EQ(TrackerHitTest(r, {31, 21}), TrackerHit::BottomRight);
    EXPECT_EQ(TrackerHitTest(r, {15, 15}), TrackerHit::Middle);
    EXPECT_EQ(TrackerHitTest(r, {100, 100}), TrackerHit::Nothing);
    EXPECT_EQ(TrackerHitTest(QRect(), {0, 0}), TrackerHit::Nothing);
    EXPECT_EQ(TrackerApply(r, TrackerHit::Middle, {3, -2}), QRect(13, 8, 20, 10));
    // Moving the left edge by 25 takes it from 10 to 35, and the width becomes 20 - 25 = -5.
    EXPECT_EQ(TrackerApply(r, TrackerHit::Left, {25, 0}), QRect(35, 10, -5, 10)) << "inverted until normalised";
}

TEST_F(ViewTools, ReadoutShowsIndexColourAndAlpha)
{
    Start();
    auto img = std::make_unique<RasterImage>(4, 3, 8);
    img->SetPaletteEntry(5, 10, 20, 30, 77);
    // Rows are stored bottom-up, so row 2 of a 3-row image is the top row, shown at y 0.
    img->SetPixelIndexAt(1, 2, 5);  // row 2 from the bottom = y 0 from the top
    CPictrelView* view = Show(std::move(img));
    Send(view, QEvent::MouseMove, {1, 0}, Qt::NoButton, Qt::NoButton);
    // At zoom 1 the client point (1, 0) is pixel (1, 0); the alpha 77 comes from the palette
    // entry.
    EXPECT_EQ(Pane0(), QStringLiteral("x: 1 y: 0  idx: 5  RGBA: (10, 20, 30, 77)"));
    Send(view, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Pane0(), QStringLiteral(" ")) << "outside the picture: one blank";

    auto rgb = std::make_unique<RasterImage>(2, 2, 24);
    // Row 1 of a 2-row image is the top row; a true-colour pixel reads index 0.
    rgb->SetPixelColorAt(0, 1, MakeRgbQuad(1, 2, 3));
    rgb->AlphaAllocate();
    rgb->SetAlphaAt(0, 1, 200);
    view = Show(std::move(rgb));
    Send(view, QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Pane0(), QStringLiteral("x: 0 y: 0  idx: 0  RGBA: (1, 2, 3, 200)"));
}

TEST_F(ViewTools, TrackerRubberBandSelectsTheRectangleInclusive)
{
    Start();
    CPictrelView* view = Show(Ramp(40, 30, 24));
    CPictrelDoc* doc = view->GetDocument();
    Frame()->SendCommand(ID_TOOL_TRACKER);
    EXPECT_EQ(doc->m_toolMode, TOOL_TRACKER);
    EXPECT_EQ(*Frame()->QueryCommand(ID_TOOL_TRACKER).Check(), 1);
    Drag(view, {12, 9}, {2, 3});  // drawn backwards: normalised
    // The drag runs from (12, 9) back to (2, 3); the rectangle is normalised to start at (2, 3),
    // 10 x 6.
    EXPECT_EQ(view->m_trackerRect, QRect(2, 3, 10, 6));
    RasterImage& img = *doc->m_pImage;
    ASSERT_TRUE(img.HasSelection());
    // Columns 2..12 and rows (from the top) 3..9, edges included.
    const int h = img.Height();
    // h - y - 1 turns a top-down row into the bottom-up row that SelectionAt takes.
    EXPECT_NE(img.SelectionAt(2, h - 3 - 1), 0);
    EXPECT_NE(img.SelectionAt(12, h - 9 - 1), 0);
    EXPECT_EQ(img.SelectionAt(13, h - 5 - 1), 0);
    EXPECT_EQ(img.SelectionAt(5, h - 10 - 1), 0);
    EXPECT_EQ(img.SelectionAt(1, h - 5 - 1), 0);

    // Dragging the middle moves the rectangle and the selection with it.
    Drag(view, {5, 5}, {15, 5});
    // The press at (5, 5) falls inside the rectangle, so the drag moves it by +10 in x: left edge
    // 2 becomes 12.
    EXPECT_EQ(view->m_trackerRect, QRect(12, 3, 10, 6));
    EXPECT_EQ(img.SelectionAt(2, h - 3 - 1), 0);
    // The selected columns move with it: 2 is cleared and 12 + 10 = 22 is set.
    EXPECT_NE(img.SelectionAt(22, h - 3 - 1), 0);

    // A click on empty ground removes the tracker but keeps the selection.
    Click(view, {35, 25});
    // (35, 25) lies beyond the rectangle's x 12..22 and y 3..9 and its handles.
    EXPECT_TRUE(view->m_trackerRect.isNull());
    EXPECT_NE(img.SelectionAt(22, h - 3 - 1), 0);
}

TEST_F(ViewTools, ZoomToolAndThePendingTransparencyClick)
{
    Start();
    auto img = std::make_unique<RasterImage>(6, 6, 8);
    img->SetPaletteEntry(3, 9, 8, 7);
    img->SetPixelIndexAt(2, 5, 3);  // (2, 0) from the top
    CPictrelView* view = Show(std::move(img));
    CPictrelDoc* doc = view->GetDocument();
    Frame()->SendCommand(ID_TOOL_ZOOM);
    Click(view, {1, 1});
    Settle();
    // A left click with the zoom tool takes the zoom from 1 to 1.5; the right click below takes it
    // back.
    EXPECT_EQ(doc->m_fZoom, 1.5f);
    Click(view, {1, 1}, Qt::RightButton);
    Settle();
    EXPECT_EQ(doc->m_fZoom, 1.0f);
    EXPECT_EQ(view->LastContextMenu(), nullptr) << "no context menu in zoom mode";

    // The pending click picks the transparent colour and does not zoom.
    doc->m_nSelectionPoints = 4;
    doc->m_bPickTransparency = 1;
    // Client (2, 0) is pixel (2, 0), which holds index 3 from stored row 5 of 6.
    Click(view, {2, 0});
    Settle();
    EXPECT_EQ(doc->m_fZoom, 1.0f);
    EXPECT_EQ(doc->m_bPickTransparency, 0);
    EXPECT_EQ(doc->m_pImage->TransparentIndex(), 3);
    EXPECT_EQ(doc->m_pImage->TransparentColor().rgbRed, 9);
    // The pick adds one undo step.
    EXPECT_EQ(doc->m_nUndoLevel, 1);
    EXPECT_EQ(doc->m_nSelectionPoints, 4) << "the pick keeps the outline";
    // Every other left press removes the outline.
    Click(view, {2, 0});
    Settle();
    // With no pick pending, the left click removes the outline.
    EXPECT_EQ(doc->m_nSelectionPoints, 0);
}

TEST_F(ViewTools, ShiftRectangleAndRightButtonGestures)
{
    Start();
    CPictrelView* view = Show(Ramp(60, 60, 24));
    CPictrelDoc* doc = view->GetDocument();
    Frame()->SendCommand(ID_TOOL_SELECT);
    ASSERT_EQ(doc->m_toolMode, TOOL_SELECT);
    Send(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    Send(view, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    Send(view, QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(doc->m_bRectSelection, 1);
    // Shift makes this a rectangle: four corners plus the first one repeated to close it.
    ASSERT_EQ(doc->m_nSelectionPoints, 5);
    // The release selects the rectangle with its border rows and columns, and the ants run.
    Send(view, QEvent::MouseButtonRelease, {30, 20}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    {
        const RasterImage& img = *doc->m_pImage;
        ASSERT_TRUE(img.HasSelection());
        // Columns 10..30 and rows 10..20 are selected, borders included; column 31 and row 21 are
        // not.
        EXPECT_NE(img.SelectionAt(10, 60 - 10 - 1), 0);
        EXPECT_NE(img.SelectionAt(30, 60 - 20 - 1), 0);
        EXPECT_EQ(img.SelectionAt(31, 60 - 15 - 1), 0);
        EXPECT_EQ(img.SelectionAt(20, 60 - 21 - 1), 0);
        EXPECT_TRUE(view->IsTimerActive(TIMER_MARCHING_ANTS));
        EXPECT_EQ(view->TimerInterval(TIMER_MARCHING_ANTS), 333);
    }
    // The outline runs clockwise from the press point and ends on its first corner again.
    const std::vector<std::pair<int, int>> rect = {{10, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 10}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::make_pair(doc->m_selectionPoints[size_t(i)].x, doc->m_selectionPoints[size_t(i)].y), rect[size_t(i)]);

    // Right drag with Ctrl shifts the outline by whole pixels; no context menu follows.
    Drag(view, {40, 40}, {43, 38}, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(doc->m_selectionPoints[0].x, 13);
    EXPECT_EQ(doc->m_selectionPoints[0].y, 8);
    EXPECT_EQ(view->LastContextMenu(), nullptr);

    // Without Ctrl it turns the rectangle about ((x0 + x1) / 2, (y0 + y3) / 2) = (23, 13):
    // a quarter turn from the right of the centre to below it.
    Send(view, QEvent::MouseButtonPress, {43, 13}, Qt::RightButton, Qt::RightButton);
    Send(view, QEvent::MouseMove, {23, 33}, Qt::NoButton, Qt::RightButton);
    Send(view, QEvent::MouseButtonRelease, {23, 33}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(doc->m_selectionPoints[0].x, 28);
    EXPECT_EQ(doc->m_selectionPoints[0].y, 3);
    EXPECT_EQ(doc->m_selectionPoints[2].x, 18);
    EXPECT_EQ(doc->m_selectionPoints[2].y, 23);

    // A plain click removes the image's selection.
    doc->m_pImage->SelectionReset(255);
    Click(view, {5, 5});
    EXPECT_FALSE(doc->m_pImage->HasSelection());
    EXPECT_EQ(doc->m_nSelectionPoints, 0);
}

TEST_F(ViewTools, FreeHandOutlineClosesAndSelectsWhatItEncloses)
{
    Start();
    CPictrelView* view = Show(Ramp(40, 40, 24));
    CPictrelDoc* doc = view->GetDocument();
    Frame()->SendCommand(ID_TOOL_SELECT);
    Send(view, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    for (QPoint p : {QPoint(5, 5), QPoint(25, 5), QPoint(25, 25), QPoint(5, 25)})
        Send(view, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    // The release repeats point 0, which gives the five points checked next.
    Send(view, QEvent::MouseButtonRelease, {5, 25}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(doc->m_nSelectionPoints, 5) << "closed with point 0 again";
    EXPECT_EQ(doc->m_selectionPoints[4].x, 5);
    const RasterImage& img = *doc->m_pImage;
    EXPECT_NE(img.SelectionAt(15, 40 - 15 - 1), 0) << "inside";
    EXPECT_NE(img.SelectionAt(25, 40 - 25 - 1), 0) << "on the outline";
    EXPECT_EQ(img.SelectionAt(30, 40 - 15 - 1), 0) << "outside";
}

TEST_F(ViewTools, TextToolClickDrawsTheRecordWithAnUndoStep)
{
    Start();
    auto img = std::make_unique<RasterImage>(120, 60, 24);
    CPictrelView* view = Show(std::move(img));
    CPictrelDoc* doc = view->GetDocument();
    // The queued handler accepts the dialog the text tool opens, so the click goes on to draw.
    m_runner.dialogs.push_back([](QDialog& d) {
        static_cast<CDialog&>(d).OnOK();
        return d.result();
    });
    Frame()->SendCommand(ID_TOOL_TEXT);
    ASSERT_EQ(doc->m_toolMode, TOOL_TEXT);
    Send(view, QEvent::MouseButtonPress, {60, 50}, Qt::LeftButton, Qt::LeftButton);
    Send(view, QEvent::MouseButtonRelease, {60, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(doc->m_nUndoLevel, 1);
    // The opaque box of the default record (background 0xA05000) sits above the clicked row.
    const RgbQuad c = doc->m_pImage->PixelColorAt(60, 60 - 50 - 1 + 5);
    EXPECT_EQ(RgbQuadToColorRef(c) != 0, true);
}

TEST_F(ViewTools, FreeHandPointsIgnoreStretchAndStopGrowingAt7998)
{
    Start();
    CPictrelView* view = Show(Ramp(50, 50, 24));
    CPictrelDoc* doc = view->GetDocument();
    Frame()->SendCommand(ID_TOOL_SELECT);
    doc->m_fZoom = 2.0f;
    doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    Send(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    // At zoom 2, client (11, 21) becomes pixel (11 / 2, 21 / 2) = (5, 10). The press alone adds no
    // point.
    Send(view, QEvent::MouseMove, {11, 21}, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(doc->m_nSelectionPoints, 1);
    EXPECT_EQ(doc->m_selectionPoints[0].x, 5);
    EXPECT_EQ(doc->m_selectionPoints[0].y, 10);
    doc->m_nSelectionPoints = 7998;
    Send(view, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::LeftButton);
    Send(view, QEvent::MouseMove, {42, 40}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(doc->m_nSelectionPoints, 7998);
    // At the limit each move overwrites index 7998; the last move gives 42 / 2 = 21.
    EXPECT_EQ(doc->m_selectionPoints[7998].x, 21) << "the last point is overwritten";
}

TEST_F(ViewTools, ContextMenuFollowsTheLanguageData)
{
    struct Row {
        Language language;
        bool hasOpacity;
        bool hasOptions;
    } rows[] = {{Language::English, true, false}, {Language::SimplifiedChinese, false, true}};
    for (const Row& r : rows) {
        Start({}, r.language);
        CPictrelView* view = Show(Ramp(20, 20, 24));
        Click(view, {3, 3}, Qt::RightButton);
        QMenu* menu = view->LastContextMenu();
        ASSERT_TRUE(menu);
        QList<CommandId> ids;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) ids << CommandId(a->data().toUInt());
        EXPECT_TRUE(ids.contains(ID_MIRROR));
        EXPECT_TRUE(ids.contains(ID_EDIT_UNDO));
        EXPECT_EQ(ids.contains(ID_OPACITY), r.hasOpacity);
        EXPECT_EQ(ids.contains(ID_OPTIONS), r.hasOptions);
        // Commands of the image are enabled by their update handlers; Undo has nothing yet.
        for (QAction* a : menu->actions()) {
            if (a->data().toUInt() == ID_MIRROR) {
                EXPECT_TRUE(a->isEnabled());
            }
            if (a->data().toUInt() == ID_EDIT_UNDO) {
                EXPECT_FALSE(a->isEnabled());
            }
        }
        menu->hide();
        // Tearing down and setting up again lets the next row start a fresh editor in its own
        // language; the menu is hidden first.
        TearDown();
        SetUp();
    }
}

TEST_F(ViewTools, MoveToolDragScrollsAndEscLeavesFullScreen)
{
    Start();
    Frame()->resize(500, 400);
    CPictrelView* view = Show(Ramp(2000, 1500, 24));
    view->GetParentFrame()->showMaximized();
    Settle();
    // The maximised view must be narrower than the picture's total width, or the drag would have
    // nothing to scroll.
    ASSERT_GT(view->GetTotalSize().width(), view->width());
    Drag(view, {100, 100}, {60, 70});
    // No tool was chosen, so this drag scrolls the view. The pointer moved by (-40, -30) and the
    // scroll position becomes (40, 30), so the picture follows the pointer.
    EXPECT_EQ(view->GetScrollPosition(), QPoint(40, 30));

    Frame()->SendCommand(ID_FULL_SCREEN);
    ASSERT_TRUE(Frame()->m_bFullScreen);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the view itself, not to the frame.
    QCoreApplication::sendEvent(view, &esc);
    Settle();
    EXPECT_FALSE(Frame()->m_bFullScreen);
}

}  // namespace
