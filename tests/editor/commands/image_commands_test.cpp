// The Image menu's dialog commands in the running editor: Rotate and Resample (their
// dialogs, remembered parameters and worker cases), Skew, Canvas Size and Crop, and Opacity.
#include "cmd_fixture.h"

#include "editor/commands/cmd_image.h"
#include "editor/dialogs/dlg_resample.h"
#include "kit/geometry.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QSet>

#include <cmath>

namespace {

using ImageCommands = CommandShell;

// A 24-bit picture whose every pixel differs from its neighbours.
std::unique_ptr<RasterImage> Picture(int w, int h)
{
    // The channels are x * 7 + y, y * 11 and x * 3 + y * 5, each wrapped to 8 bits. So (1, 0) is
    // (7, 0, 3) and (0, 1) is (1, 11, 5), and any moved pixel shows.
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(x * 7 + y), uint8_t(y * 11), uint8_t(x * 3 + y * 5)));
    return img;
}

std::unique_ptr<RasterImage> Filled(int w, int h, RgbQuad c)
{
    // One colour everywhere, so only pixels a command adds or fills can differ from it.
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetPixelColorAt(x, y, c);
    return img;
}

bool SameColour(RgbQuad a, RgbQuad b)
{
    // The fourth byte of the quads is ignored, so only the visible colour is compared.
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// ---- Rotate ------------------------------------------------------------------------------

TEST_F(ImageCommands, FirstRotateShowsTheDefaultsAndOkTurnsTheImage)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(7, 5));
    ASSERT_TRUE(doc);
    // The expected picture is RotateRight applied to a copy. A 90-degree rotate must match it
    // pixel for pixel and turn 7 x 5 into 5 x 7.
    RasterImage expected(*doc->m_pImage);
    ASSERT_TRUE(RotateRight(expected));
    QString angle;
    // -1 marks values the handler never read.
    int interpolation = -1, overflow = -1;
    bool keepSize = false, icons = false;
    Answer([&](QDialog& d) {
        angle = EditText(d, 1000);
        interpolation = FindControlAs<QComboBox>(&d, 1019)->currentIndex();
        overflow = FindControlAs<QComboBox>(&d, 1020)->currentIndex();
        keepSize = Checked(d, 1002);
        icons = !FindControlAs<QAbstractButton>(&d, 1)->icon().isNull() &&
                !FindControlAs<QAbstractButton>(&d, 2)->icon().isNull();
        Type(d, 1000, QStringLiteral("90"));
        FindControlAs<QComboBox>(&d, 1019)->setCurrentIndex(5);  // Lanczos: the quarter turn is exact anyway
    });
    ASSERT_TRUE(SendAndWait(doc, ID_ROTATE));
    // The first dialog shows 12.345, Bilinear, overflow index 0 and keep size on. After OK the app
    // remembers 90 and interpolation index 5.
    EXPECT_EQ(angle, QStringLiteral("12.345"));
    EXPECT_EQ(interpolation, 1) << "Bilinear";
    EXPECT_EQ(overflow, 0) << "Background (or [0,0] color)";
    EXPECT_TRUE(keepSize);
    EXPECT_TRUE(icons);
    EXPECT_EQ(m_runner.dialogTitles.value(0), QStringLiteral("Rotate"));
    EXPECT_EQ(doc->m_pImage->Width(), 5);
    EXPECT_EQ(doc->m_pImage->Height(), 7);
    EXPECT_EQ(Pixels(*doc->m_pImage), Pixels(expected));
    EXPECT_EQ(doc->m_nUndoLevel, 1);
    EXPECT_FLOAT_EQ(m_app->m_fRotateAngle, 90.0f);
    EXPECT_EQ(m_app->m_nRotateInterpolation, 5);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(ImageCommands, RotateByNinetyIsRotateRightForEveryMethod)
{
    // Methods 0 to 6 are accepted, and 7 is refused in the test below. Each one must give exactly
    // the quarter turn.
    for (int32_t method = 0; method < 7; ++method) {
        auto img = Picture(6, 4);
        RasterImage expected(*img);
        ASSERT_TRUE(RotateRight(expected));
        // The fields are given as angle, interpolation index, overflow index and a flag, as in the
        // other Rotate tests.
        ASSERT_TRUE(RunRotate(*img, RotateParams{90.0f, method, 0, true})) << method;
        EXPECT_EQ(Pixels(*img), Pixels(expected)) << "method " << method;
    }
}

TEST_F(ImageCommands, RotateFillsTheCornersByTheOverflowChoice)
{
    const RgbQuad grey = MakeRgbQuad(100, 120, 140);
    // At 45 degrees the corner (0, 0) of a 40 x 40 picture falls outside the turned image and gets
    // filled, while the centre (20, 20) stays grey. Overflow 1 fills black, 2 fills white, and 0
    // takes pixel (0, 0), here grey. With a transparent index set, 1 and 2 both give the
    // transparent colour.
    struct Row {
        const char* name;
        int32_t overflow;
        bool transparentIndex;
        RgbQuad corner;
    } rows[] = {
        {"black", 1, false, MakeRgbQuad(0, 0, 0)},
        {"white", 2, false, MakeRgbQuad(255, 255, 255)},
        {"pixel (0, 0)", 0, false, grey},
        {"black gives way to the transparent colour", 1, true, MakeRgbQuad(10, 200, 30)},
        {"white gives way to the transparent colour", 2, true, MakeRgbQuad(10, 200, 30)},
    };
    for (const Row& row : rows) {
        auto img = Filled(40, 40, grey);
        if (row.transparentIndex) {
            // Both the colour and the index are set. The transparent rows expect that colour in
            // the corner.
            img->SetTransparentColor(MakeRgbQuad(10, 200, 30));
            img->SetTransparentIndex(0);
        }
        ASSERT_TRUE(RunRotate(*img, RotateParams{45.0f, 0, row.overflow, true})) << row.name;
        EXPECT_TRUE(SameColour(img->PixelColorAt(0, 0), row.corner)) << row.name;
        EXPECT_TRUE(SameColour(img->PixelColorAt(20, 20), grey)) << row.name << ": the middle stays";
    }
}

TEST_F(ImageCommands, RotateRefusesIndicesOutsideItsLists)
{
    auto img = Picture(4, 4);
    // Method 7 is one past the last, and overflow -1 is below the first. Both fail, and the first
    // leaves a non-empty error text.
    EXPECT_FALSE(RunRotate(*img, RotateParams{10.0f, 7, 0, true}));
    EXPECT_STRNE(img->LastErrorText(), "");
    EXPECT_FALSE(RunRotate(*img, RotateParams{10.0f, 0, -1, true}));
}

// ---- Resample ----------------------------------------------------------------------------

TEST_F(ImageCommands, FirstResampleOn640x480ShowsHeight74AndFactorTwoDoubles)
{
    Start();
    // A blank 640 x 480 image, so only the sizes matter.
    CPictrelDoc* doc = NewDoc(std::make_unique<RasterImage>(640, 480, 8));
    ASSERT_TRUE(doc);
    QString width, height, factor;
    bool byFactor = false, ratio = false;
    int list = -1;
    Answer([&](QDialog& d) {
        width = EditText(d, 1001);
        height = EditText(d, 1002);
        factor = EditText(d, 1000);
        byFactor = Checked(d, 1003) && !Checked(d, 1004);
        ratio = Checked(d, 1008);
        list = FindControlAs<QComboBox>(&d, 1019)->currentIndex();
    });
    ASSERT_TRUE(SendAndWait(doc, ID_RESAMPLE));
    EXPECT_EQ(width, QStringLiteral("100"));
    EXPECT_EQ(height, QStringLiteral("74")) << "100 / 1.3333334f, truncated";
    // Size factor is selected with 2, so OK doubles 640 x 480 to 1280 x 960. The app remembers
    // that size, not the 100 x 74 shown in the pixel fields.
    EXPECT_EQ(factor, QStringLiteral("2"));
    EXPECT_TRUE(byFactor);
    EXPECT_TRUE(ratio);
    EXPECT_EQ(list, 2) << "Bilinear 2 (pixel center)";
    EXPECT_EQ(doc->m_pImage->Width(), 1280);
    EXPECT_EQ(doc->m_pImage->Height(), 960);
    EXPECT_EQ(m_app->m_nResampleWidth, 1280u);
    EXPECT_EQ(m_app->m_nResampleHeight, 960u);
}

TEST_F(ImageCommands, ResampleFactorEditWaitsForTheDecimalAndANegativeFactorActsPositive)
{
    Start();
    CPictrelDoc* doc = NewDoc(std::make_unique<RasterImage>(640, 480, 8));
    ASSERT_TRUE(doc);
    struct Row {
        const char* typed;
        const char* width;  // after typing, from 100 x 74
    } rows[] = {{"1.", "100"}, {"1.50", "100"}, {"1.5", "960"}, {"-2", "1280"}};
    std::vector<QString> widths;
    bool pixelsFirst = false, factorAfter = false;
    Answer([&](QDialog& d) {
        // Clicking 1004 first means 1003 can be checked at the end only if typing in the factor
        // selected it again.
        Click(d, 1004);
        pixelsFirst = Checked(d, 1004);
        for (const Row& row : rows) {
            Type(d, 1001, QStringLiteral("100"));
            Type(d, 1000, QString::fromLatin1(row.typed));
            widths.push_back(EditText(d, 1001));
        }
        factorAfter = Checked(d, 1003);
    });
    ASSERT_TRUE(SendAndWait(doc, ID_RESAMPLE));
    EXPECT_TRUE(pixelsFirst);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(widths[i], QString::fromLatin1(rows[i].width)) << "typed " << rows[i].typed;
    EXPECT_TRUE(factorAfter) << "typing in the factor selects \"Size factor\"";
    // The last factor typed is -2, and OK applies it as 2.
    EXPECT_EQ(doc->m_pImage->Width(), 1280) << "factor -2 acts as 2";
    EXPECT_EQ(doc->m_pImage->Height(), 960);
    EXPECT_TRUE(m_runner.messages.isEmpty()) << "no message while typing";
}

TEST_F(ImageCommands, ResampleRatioLockFollowsTheWidthAndSelectsPixels)
{
    Start();
    CPictrelDoc* doc = NewDoc(std::make_unique<RasterImage>(300, 200, 8));
    ASSERT_TRUE(doc);
    QString height;
    bool pixels = false;
    Answer([&](QDialog& d) {
        // The ratio is 300 / 200 = 1.5, so width 100 gives 100 / 1.5 + 0.5 = 67.17, truncated to
        // 67. Typing the width also selects pixels, so OK makes 100 x 67 and remembers factor mode
        // off.
        TypeKeys(d, 1001, QStringLiteral("100"));
        height = EditText(d, 1002);
        pixels = Checked(d, 1004) && !Checked(d, 1003);
        // Index 0 is chosen so the remembered interpolation can be checked as 0 afterwards.
        FindControlAs<QComboBox>(&d, 1019)->setCurrentIndex(0);
    });
    ASSERT_TRUE(SendAndWait(doc, ID_RESAMPLE));
    EXPECT_EQ(height, QStringLiteral("67")) << "100 / 1.5 + 0.5, truncated";
    EXPECT_TRUE(pixels);
    EXPECT_EQ(doc->m_pImage->Width(), 100);
    EXPECT_EQ(doc->m_pImage->Height(), 67);
    EXPECT_EQ(m_app->m_bResampleByFactor, 0);
    EXPECT_EQ(m_app->m_nResampleInterpolation, 0);
}

TEST_F(ImageCommands, ResampleOkKeepsTheDialogOpenOnAFactorThatIsNotANumber)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(10, 10));
    ASSERT_TRUE(doc);
    // A factor that is not a number makes OK show a message and keep the dialog open. SendAndWait
    // reports false and the remembered factor stays 2.
    Answer([&](QDialog& d) { Type(d, 1000, QStringLiteral("two")); });
    EXPECT_FALSE(SendAndWait(doc, ID_RESAMPLE));
    EXPECT_TRUE(m_lastStayedOpen);
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Please enter a number.")});
    EXPECT_EQ(doc->m_pImage->Width(), 10);
    EXPECT_FLOAT_EQ(m_app->m_fResampleFactor, 2.0f) << "nothing remembered";
}

TEST_F(ImageCommands, ResampleBilinearTwoShrinksByAreaOnlyWhenBothSidesShrink)
{
    // Method 2 must equal QIShrink's area mean only when both sides shrink. 50 x 150 grows the
    // height, so it must equal bilinear resampling with repeat overflow instead.
    struct Row {
        const char* name;
        int32_t w, h;
        bool areaMean;
    } rows[] = {{"50 x 50 of 100 x 100", 50, 50, true}, {"50 x 150 of 100 x 100", 50, 150, false}};
    for (const Row& row : rows) {
        auto img = Picture(100, 100);
        RasterImage expected(*img);
        if (row.areaMean) ASSERT_TRUE(QIShrink(expected, row.w, row.h, nullptr, false));
        else ASSERT_TRUE(ResampleInterpolated(expected, row.w, row.h, kInterpBilinear, kOverflowRepeat));
        ASSERT_TRUE(RunResample(*img, ResampleParams{uint32_t(row.w), uint32_t(row.h), 2})) << row.name;
        EXPECT_EQ(Pixels(*img), Pixels(expected)) << row.name;
    }
}

TEST_F(ImageCommands, ResampleToNothingSaysSoInsteadOfAnOlderText)
{
    auto img = Picture(8, 8);
    // A stale error text is set first, so the check catches a failure that sets no text of its
    // own. Width 0 must fail and leave the picture at 8 x 8.
    img->Fail("an older failure");
    EXPECT_FALSE(RunResample(*img, ResampleParams{0, 5, 1}));
    EXPECT_STRNE(img->LastErrorText(), "an older failure");
    EXPECT_STRNE(img->LastErrorText(), "");
    EXPECT_EQ(img->Width(), 8);
}

// ---- Skew --------------------------------------------------------------------------------

TEST_F(ImageCommands, SkewDialogDerivesSlopesAndAnglesFromTheImageSize)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(550, 400));
    ASSERT_TRUE(doc);
    double slopeX = 0, slopeY = 0, angleX = 0, angleY = 0;
    Answer([&](QDialog& d) {
        // The slopes are the offsets over the sides, 5.5 / 550 = 0.01 and -5 / 400 = -0.0125. The
        // angles are their arctangents in degrees, 0.5729 and -0.7162.
        slopeX = EditText(d, 1007).toDouble();
        slopeY = EditText(d, 1008).toDouble();
        angleX = EditText(d, 1005).toDouble();
        angleY = EditText(d, 1006).toDouble();
        EXPECT_EQ(EditText(d, 1003), QStringLiteral("5.5"));
        EXPECT_EQ(EditText(d, 1004), QStringLiteral("-5"));
        EXPECT_TRUE(Checked(d, 1002));
    });
    ASSERT_TRUE(SendAndWait(doc, ID_SKEW));
    EXPECT_NEAR(slopeX, 0.01, 1e-7);
    EXPECT_NEAR(slopeY, -0.0125, 1e-7);
    EXPECT_NEAR(angleX, 0.5729, 1e-4);
    EXPECT_NEAR(angleY, -0.7162, 1e-4);
    EXPECT_NEAR(m_app->m_fSkewSlopeX, 0.01f, 1e-7);
    EXPECT_NEAR(m_app->m_fSkewSlopeY, -0.0125f, 1e-7);
    EXPECT_EQ(doc->m_nUndoLevel, 1);
}

TEST_F(ImageCommands, SkewAboutTheOriginKeepsTheBottomRow)
{
    auto img = Picture(30, 20);
    RasterImage before(*img);
    // An x slope of 0.2 about the origin shifts each row by 0.2 times its number, so row 0 stays
    // where it is.
    ASSERT_TRUE(RunSkew(*img, SkewParams{0.2f, 0.0f, 0, 0, false}));
    for (int x = 0; x < 30; ++x) EXPECT_EQ(img->PixelColorAt(x, 0), before.PixelColorAt(x, 0)) << x;
    EXPECT_EQ(img->PixelColorAt(5, 10), before.PixelColorAt(7, 10)) << "row 10 moves by 0.2 x 10";
}

// ---- Canvas Size -------------------------------------------------------------------------

TEST_F(ImageCommands, CanvasSizeRaisesTheDimensionAndCentresVertically)
{
    Start();
    // The dialog shows width 1000, with the remembered 800 raised to the image's width, and height
    // 600. The 100 extra rows are then centred.
    CPictrelDoc* doc = NewDoc(Filled(1000, 500, MakeRgbQuad(9, 9, 9)));
    ASSERT_TRUE(doc);
    QString width, height;
    Answer([&](QDialog& d) {
        width = EditText(d, 1000);
        height = EditText(d, 1001);
        EXPECT_TRUE(Checked(d, 1003));
        EXPECT_TRUE(Checked(d, 1002));
        EXPECT_TRUE(Checked(d, 1008));
        EXPECT_EQ(FindControlAs<QAbstractButton>(&d, 1036)->toolTip(), QStringLiteral("click to select a new color"));
    });
    ASSERT_TRUE(SendAndWait(doc, ID_CANVAS_SIZE));
    EXPECT_EQ(width, QStringLiteral("1000")) << "raised from 800";
    EXPECT_EQ(height, QStringLiteral("600"));
    EXPECT_EQ(doc->m_pImage->Width(), 1000);
    EXPECT_EQ(doc->m_pImage->Height(), 600);
    // 50 white rows above and below (rows count from the bottom).
    EXPECT_TRUE(SameColour(doc->m_pImage->PixelColorAt(500, 49), MakeRgbQuad(255, 255, 255)));
    // Rows 0..49 and 550..599 are new white rows, and rows 50..549 keep the image colour 9, 9, 9.
    EXPECT_TRUE(SameColour(doc->m_pImage->PixelColorAt(500, 50), MakeRgbQuad(9, 9, 9)));
    EXPECT_TRUE(SameColour(doc->m_pImage->PixelColorAt(500, 549), MakeRgbQuad(9, 9, 9)));
    EXPECT_TRUE(SameColour(doc->m_pImage->PixelColorAt(500, 550), MakeRgbQuad(255, 255, 255)));
}

TEST_F(ImageCommands, CanvasMarginsSplitTheExtraPixels)
{
    // An odd extra pixel goes right or to the bottom. 101 - 100 = 1 goes right, and 103 - 100 = 3
    // splits 1 to the top and 2 to the bottom. Not centred, all of it goes right and below. With
    // enlargeSides, the values 1, 2, 3, 4 come back as left 1, right 2, top 3, bottom 4.
    struct Row {
        const char* name;
        int32_t imageW, imageH;
        CanvasParams p;
        int32_t left, top, right, bottom;
    } rows[] = {
        {"1000 x 500 to 1000 x 600, centred", 1000, 500, {false, 1000, 600, 0, 0, 0, 0, true, true}, 0, 50, 0, 50},
        {"odd pixel to the right", 100, 100, {false, 101, 100, 0, 0, 0, 0, true, true}, 0, 0, 1, 0},
        {"odd pixel to the bottom", 100, 100, {false, 100, 103, 0, 0, 0, 0, true, true}, 0, 1, 0, 2},
        {"not centred: all right and below", 100, 100, {false, 110, 107, 0, 0, 0, 0, false, false}, 0, 0, 10, 7},
        {"enlarge sides", 10, 10, {true, 0, 0, 1, 2, 3, 4, true, true}, 1, 3, 2, 4},
    };
    for (const Row& row : rows) {
        const CanvasMarginsResult m = CanvasMargins(row.imageW, row.imageH, row.p);
        EXPECT_EQ(m.left, row.left) << row.name;
        EXPECT_EQ(m.top, row.top) << row.name;
        EXPECT_EQ(m.right, row.right) << row.name;
        EXPECT_EQ(m.bottom, row.bottom) << row.name;
    }
}

TEST_F(ImageCommands, CanvasDialogRatioAndRadioFollowTheEdits)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(400, 300));
    ASSERT_TRUE(doc);
    QString height;
    bool sidesAfterLeft = false, dimensionAfterCentre = false;
    Answer(
        [&](QDialog& d) {
            Click(d, 1011);  // Keep Ratio on
            // 800 over the ratio 400 / 300 gives 600.5, truncated to 600. Typing in 1005 then
            // selects the sides option, and clicking 1008 switches back.
            TypeKeys(d, 1000, QStringLiteral("800"));
            height = EditText(d, 1001);
            Type(d, 1005, QStringLiteral("3"));
            sidesAfterLeft = Checked(d, 1004) && !Checked(d, 1003);
            Click(d, 1008);
            dimensionAfterCentre = Checked(d, 1003) && !Checked(d, 1004);
        },
        false);
    // Passing false makes the handler cancel, so SendAndWait reports false and the remembered
    // width stays 800.
    EXPECT_FALSE(SendAndWait(doc, ID_CANVAS_SIZE));
    EXPECT_EQ(height, QStringLiteral("600")) << "800 / 1.3333334 + 0.5, truncated";
    EXPECT_TRUE(sidesAfterLeft);
    EXPECT_TRUE(dimensionAfterCentre);
    EXPECT_EQ(m_app->m_nCanvasWidth, 800) << "Cancel remembers nothing";
}

TEST_F(ImageCommands, CanvasSmallerThanTheImageIsRefusedButRemembered)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(50, 40));
    ASSERT_TRUE(doc);
    Answer([&](QDialog& d) {
        // 49 is below the image width 50. OK shows the message and adds no undo step, but 49 is
        // still remembered.
        Type(d, 1000, QStringLiteral("49"));
        Click(d, 1003);
    });
    EXPECT_FALSE(SendAndWait(doc, ID_CANVAS_SIZE));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("New canvas size must be greater than the original")});
    EXPECT_EQ(m_app->m_nCanvasWidth, 49);
    EXPECT_EQ(doc->m_nUndoLevel, 0);

    // -1 in 1006 is refused the same way with a second message, and -1 is remembered as the right
    // margin. The picture stays 50 wide.
    Answer([&](QDialog& d) { Type(d, 1006, QStringLiteral("-1")); });
    EXPECT_FALSE(SendAndWait(doc, ID_CANVAS_SIZE));
    EXPECT_EQ(m_runner.messages.size(), 2);
    EXPECT_EQ(m_app->m_nCanvasRight, -1);
    EXPECT_EQ(doc->m_pImage->Width(), 50);
}

TEST_F(ImageCommands, CanvasWithTheImageBackgroundFillsWithTheTransparentColour)
{
    auto img = Filled(4, 4, MakeRgbQuad(1, 2, 3));
    img->SetTransparentColor(MakeRgbQuad(200, 100, 50));
    // Two columns are added on the left of a 4 x 4 picture. useImageBackground fills them with the
    // transparent colour 200, 100, 50, seen at (0, 0).
    CanvasParams p;
    p.enlargeSides = true;
    p.left = 2;
    p.useImageBackground = true;
    ASSERT_TRUE(RunCanvasSize(*img, p));
    EXPECT_EQ(img->Width(), 6);
    EXPECT_TRUE(SameColour(img->PixelColorAt(0, 0), MakeRgbQuad(200, 100, 50)));
}

// ---- Crop --------------------------------------------------------------------------------

// The select tool's closed rectangle, points with y from the top.
void SetRectangle(CPictrelDoc* doc, std::initializer_list<SelectionPoint> corners)
{
    // The corners are copied in order, and the first is repeated at index 4 to close the outline.
    // The points are then marked as a rectangle selection.
    int i = 0;
    for (const SelectionPoint& p : corners) doc->m_selectionPoints[size_t(i++)] = p;
    doc->m_selectionPoints[4] = doc->m_selectionPoints[0];
    doc->m_nSelectionPoints = 5;
    doc->m_bRectSelection = 1;
}

TEST_F(ImageCommands, CropKeepsTheShiftRectangleWhicheverWayItWasDragged)
{
    // The same box, columns 10..110 and rows 20..70 from the top, started from each of its
    // corners. Every row must crop to 100 x 50, so the far edges at 110 and 70 are left out.
    struct Row {
        const char* name;
        std::initializer_list<SelectionPoint> corners;
    } rows[] = {
        {"top-left to bottom-right", {{10, 20}, {110, 20}, {110, 70}, {10, 70}}},
        {"bottom-right to top-left", {{110, 70}, {10, 70}, {10, 20}, {110, 20}}},
        {"top-right to bottom-left", {{110, 20}, {10, 20}, {10, 70}, {110, 70}}},
        {"bottom-left to top-right", {{10, 70}, {110, 70}, {110, 20}, {10, 20}}},
    };
    Start();
    for (const Row& row : rows) {
        // Each row works on a new document of its own, all under one Start.
        CPictrelDoc* doc = NewDoc(Picture(200, 100));
        ASSERT_TRUE(doc);
        RasterImage source(*doc->m_pImage);
        // The selection plane the tool leaves (rows from the bottom).
        ASSERT_TRUE(doc->m_pImage->SelectionFillRect(10, 100 - 1 - 20, 110, 100 - 1 - 70, 255));
        SetRectangle(doc, row.corners);
        ASSERT_TRUE(m_app->QueryCommand(ID_CROP).IsEnabled());
        ASSERT_TRUE(m_app->SendCommand(ID_CROP));
        EXPECT_EQ(doc->m_pImage->Width(), 100) << row.name;
        EXPECT_EQ(doc->m_pImage->Height(), 50) << row.name;
        // Column 10, row 20 from the top is the new top-left pixel.
        EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 49), source.PixelColorAt(10, 100 - 1 - 20)) << row.name;
        // The bottom-right result pixel is source column 109, row 69 from the top, one inside the
        // dragged corner (110, 70).
        EXPECT_EQ(doc->m_pImage->PixelColorAt(99, 0), source.PixelColorAt(109, 100 - 1 - 69)) << row.name;
        EXPECT_EQ(doc->m_nUndoLevel, 1);
        EXPECT_EQ(doc->m_nSelectionPoints, 5) << "the outline stays";
    }
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(ImageCommands, CropOfATurnedRectangleStraightensIt)
{
    // A linear ramp: bilinear samples of it are exact up to rounding.
    auto img = std::make_unique<RasterImage>(200, 200, 24);
    // Red is x and green is the bottom-up row, so a sampled colour tells where it came from.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) img->SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(x), uint8_t(y), 0));
    // The rectangle 60 x 30 with its corner at (70, 50) (from the top), turned by 30 degrees
    // clockwise on screen.
    const double a = 30.0 * 3.14159265358979 / 180.0;
    // Side one runs along u for 60 pixels and side two along v for 30. The int32_t casts drop
    // fractions, which is why the sizes are checked within 2.
    const double cx = 70, cy = 50;
    auto at = [&](double u, double v) {
        return SelectionPoint{int32_t(cx + u * std::cos(a) - v * std::sin(a)),
                              int32_t(cy + u * std::sin(a) + v * std::cos(a))};
    };
    const SelectionPoint pts[5] = {at(0, 0), at(60, 0), at(60, 30), at(0, 30), at(0, 0)};
    // The rectangle must give back the corner (70, 50), sides near 60 and 30, and an angle within
    // 0.03 rad of 30 degrees, which is 0.5236 rad.
    const RotatedCrop r = RotatedCropFromRectangle(pts);
    EXPECT_EQ(r.x, 70);
    EXPECT_EQ(r.y, 50);
    EXPECT_NEAR(r.width, 60, 2) << "the corners are whole pixels";
    EXPECT_NEAR(r.height, 30, 2);
    EXPECT_NEAR(r.angle, a, 0.03);

    Start();
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    // A box around the turned rectangle is filled, so the command has a selection to crop.
    ASSERT_TRUE(doc->m_pImage->SelectionFillRect(60, 150, 140, 100, 255));
    SetRectangle(doc, {pts[0], pts[1], pts[2], pts[3]});
    ASSERT_TRUE(m_app->SendCommand(ID_CROP));
    RasterImage& out = *doc->m_pImage;
    EXPECT_EQ(out.Width(), r.width);
    EXPECT_EQ(out.Height(), r.height);
    // Result pixel (u, v) from the top samples the source at corner + u side1 + v side2.
    for (const auto& [u, v] : {std::pair{0, 0}, std::pair{20, 10}, std::pair{50, 25}}) {
        // The expected source point uses y from the top. Green holds the bottom-up row, so the
        // expected green is 199 - sy, and the result row is flipped the same way.
        const double sx = r.x + u * std::cos(r.angle) - v * std::sin(r.angle);
        const double sy = r.y + u * std::sin(r.angle) + v * std::cos(r.angle);
        const RgbQuad c = out.PixelColorAt(u, out.Height() - 1 - v);
        EXPECT_NEAR(c.rgbRed, sx, 1.5) << u << "," << v;
        EXPECT_NEAR(c.rgbGreen, 199 - sy, 1.5) << u << "," << v;
    }
}

TEST_F(ImageCommands, CropWithoutRectangleCutsTheSelectionsBox)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(20, 10));
    ASSERT_TRUE(doc);
    RasterImage source(*doc->m_pImage);
    // Columns 3..7 and rows 2..5 from the bottom.
    ASSERT_TRUE(doc->m_pImage->SelectionFillRect(3, 5, 7, 2, 255));
    // The box is inclusive, so 7 - 3 + 1 = 5 columns and 5 - 2 + 1 = 4 rows.
    ASSERT_TRUE(m_app->SendCommand(ID_CROP));
    EXPECT_EQ(doc->m_pImage->Width(), 5);
    EXPECT_EQ(doc->m_pImage->Height(), 4);
    // Result row 0 is source row 2, the bottom row of the selection.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), source.PixelColorAt(3, 2));
    EXPECT_EQ(doc->m_pImage->PixelColorAt(4, 3), source.PixelColorAt(7, 5));
}

TEST_F(ImageCommands, CropNeedsASelection)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(20, 10));
    ASSERT_TRUE(doc);
    // With no selection the command is disabled, and sending it fails without an undo step.
    EXPECT_FALSE(m_app->QueryCommand(ID_CROP).IsEnabled());
    EXPECT_FALSE(m_app->SendCommand(ID_CROP));
    EXPECT_EQ(doc->m_nUndoLevel, 0);
}

// ---- Opacity -----------------------------------------------------------------------------

TEST_F(ImageCommands, OpacityOkCreatesAnOpaquePlaneAndUndoBringsTheOldImageBack)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(6, 6));
    ASSERT_TRUE(doc);
    QString shown;
    Answer([&](QDialog& d) {
        // The dialog shows 255 for a picture with no alpha plane. Typing 0 adds an alpha plane of
        // 255 everywhere and sets Opacity to 0, so the two values are held apart.
        shown = EditText(d, 1000);
        Type(d, 1000, QStringLiteral("0"));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_OPACITY));
    EXPECT_EQ(shown, QStringLiteral("255"));
    ASSERT_TRUE(doc->m_pImage->HasAlpha());
    EXPECT_EQ(doc->m_pImage->AlphaAt(3, 3), 255);
    EXPECT_EQ(doc->m_pImage->Opacity(), 0);
    EXPECT_EQ(doc->m_nUndoLevel, 1);
    // One Undo removes the plane and brings opacity back to 255.
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_FALSE(doc->m_pImage->HasAlpha());
    EXPECT_EQ(doc->m_pImage->Opacity(), 255);
}

TEST_F(ImageCommands, OpacityZeroHidesThePictureInTheViewAndUndoShowsItAgain)
{
    Start();
    CPictrelDoc* doc = NewDoc(Filled(6, 6, MakeRgbQuad(200, 0, 0)));
    ASSERT_TRUE(doc);
    CPictrelView* view = doc->FirstPictrelView();
    ASSERT_TRUE(view);
    // The colours that the view paints over its image's top-left 6 x 6 pixels. The view is
    // never shown here, so it has no laid-out viewport to grab: it paints as its paint event
    // has it paint, at scroll position 0.
    auto shown = [view] {
        // The view paints into a 40 x 40 black image, and the distinct RGB values of its top-left
        // 6 x 6 are collected with alpha masked off.
        QImage shot(40, 40, QImage::Format_RGB32);
        shot.fill(Qt::black);
        {
            QPainter painter(&shot);
            view->OnDraw(&painter);
        }
        QSet<QRgb> colours;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
        return colours;
    };
    // While opaque, the picture shows only its red 200, 0, 0.
    EXPECT_EQ(shown(), QSet<QRgb>{0xC80000u});
    Answer([&](QDialog& d) { Type(d, 1000, QStringLiteral("0")); });
    ASSERT_TRUE(m_app->SendCommand(ID_OPACITY));
    // The display image carries alpha 0 after the command, and the painted pixels then lose the
    // red.
    EXPECT_EQ(qAlpha(view->DisplayImage().pixel(2, 2)), 0);
    const QSet<QRgb> hidden = shown();
    EXPECT_FALSE(hidden.contains(0xC80000u)) << "the picture disappears";
    EXPECT_TRUE(hidden.contains(0xBFBFBFu)) << "the hatch shows through";
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(shown(), QSet<QRgb>{0xC80000u});
}

TEST_F(ImageCommands, OpacityCancelAndBadInputChangeNothing)
{
    Start();
    CPictrelDoc* doc = NewDoc(Picture(6, 6));
    ASSERT_TRUE(doc);
    // 256 is out of range, so OK shows the message and keeps the dialog open. The second run types
    // 10 but cancels, which leaves no alpha, opacity 255 and no undo step.
    Answer([&](QDialog& d) { Type(d, 1000, QStringLiteral("256")); });
    ASSERT_TRUE(m_app->SendCommand(ID_OPACITY));
    EXPECT_TRUE(m_lastStayedOpen);
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Please enter an integer between 0 and 255.")});
    Answer([&](QDialog& d) { Type(d, 1000, QStringLiteral("10")); }, false);
    ASSERT_TRUE(m_app->SendCommand(ID_OPACITY));
    EXPECT_FALSE(doc->m_pImage->HasAlpha());
    EXPECT_EQ(doc->m_pImage->Opacity(), 255);
    EXPECT_EQ(doc->m_nUndoLevel, 0);
}

TEST_F(ImageCommands, OpacityWithoutAnImageIsEnabledAndDoesNothing)
{
    Start();
    // A document with no image. The opacity command stays enabled and sending it succeeds, but it
    // opens no dialog.
    ASSERT_TRUE(m_app->SendCommand(ID_FILE_NEW));
    EXPECT_TRUE(m_app->QueryCommand(ID_OPACITY).IsEnabled());
    EXPECT_TRUE(m_app->SendCommand(ID_OPACITY));
    EXPECT_TRUE(m_runner.dialogTitles.isEmpty());
}

}  // namespace

namespace {

// ---- Chinese texts -----------------------------------------------------------------------

TEST_F(ImageCommands, ChineseDialogsHaveTheirOwnTextsAndEnglishLists)
{
    // Each row starts the app in the row's language, reads the caption and OK text, then cancels.
    // Dither keeps English even under Simplified Chinese.
    struct Row {
        const char* name;
        Language language;
        CommandId id;
        const char* caption;
        const char* okText;
    } rows[] = {
        {"Rotate, Traditional", Language::TraditionalChinese, ID_ROTATE, "任意角旋轉", "確認"},
        {"Resample, Traditional", Language::TraditionalChinese, ID_RESAMPLE, "影像大小調整", "確定"},
        {"Skew, Simplified", Language::SimplifiedChinese, ID_SKEW, "扭转设置", "确定"},
        {"Canvas Size, Simplified", Language::SimplifiedChinese, ID_CANVAS_SIZE, "调整画布大小", "确认"},
        {"Increase Bpp, Simplified", Language::SimplifiedChinese, ID_INCREASE_BPP, "图像深度设置", "确认"},
        {"Dither stays English", Language::SimplifiedChinese, ID_DITHER, "Dither", "OK"},
    };
    for (const Row& row : rows) {
        // Start runs per row with the row's language. The documents are closed and the app is
        // reset at the end so the next Start builds a fresh one.
        Start({}, row.language);
        CPictrelDoc* doc = NewDoc(Picture(8, 8));
        ASSERT_TRUE(doc);
        QString caption, ok, lastItem;
        Answer(
            [&](QDialog& d) {
                caption = d.windowTitle();
                ok = FindControlAs<QAbstractButton>(&d, 1)->text();
                // count() - 2 picks the second-to-last entry. Dialogs without list 1019 leave
                // lastItem empty, and only Rotate's entry is checked.
                if (auto* list = FindControlAs<QComboBox>(&d, 1019)) lastItem = list->itemText(list->count() - 2);
            },
            false);
        m_app->SendCommand(row.id);
        EXPECT_EQ(caption, QString::fromUtf8(row.caption)) << row.name;
        EXPECT_EQ(ok, QString::fromUtf8(row.okText)) << row.name;
        if (row.id == ID_ROTATE) {
            EXPECT_EQ(lastItem, QStringLiteral("Lanzcos (sharp)")) << row.name;
        }
        m_app->CloseAllDocuments(false);
        Settle();
        m_app.reset();
    }
}

TEST_F(ImageCommands, ChineseDialogsOfTheLaterCommandsShowTranslatedLabels)
{
    // Labels are gathered from every QLabel child, so the translated label only has to appear
    // somewhere. OK is checked against the word for the row's script.
    struct Row {
        const char* name;
        Language language;
        CommandId id;
        const char* caption;
        const char* label;
    } rows[] = {
        {"Repair, Traditional", Language::TraditionalChinese, ID_REPAIR, "修復", "反覆次數"},
        {"Gamma, Simplified", Language::SimplifiedChinese, ID_GAMMA, "Gamma 校正", "校正值 [0...5]"},
        {"Options, Traditional", Language::TraditionalChinese, ID_OPTIONS, "選項", "JPEG 品質 [0 ... 100]"},
        {"Custom Filter, Simplified", Language::SimplifiedChinese, ID_CUSTOM_FILTER, "自定义滤镜", "除数:"},
    };
    for (const Row& row : rows) {
        Start({}, row.language);
        CPictrelDoc* doc = NewDoc(Picture(8, 8));
        ASSERT_TRUE(doc);
        QString caption, ok;
        QStringList labels;
        Answer(
            [&](QDialog& d) {
                caption = d.windowTitle();
                // ok stays empty when there is no control 1, which would then fail the check.
                if (auto* b = FindControlAs<QAbstractButton>(&d, 1)) ok = b->text();
                for (const QLabel* l : d.findChildren<QLabel*>()) labels << l->text();
            },
            false);
        m_app->SendCommand(row.id);
        EXPECT_EQ(caption, QString::fromUtf8(row.caption)) << row.name;
        EXPECT_EQ(ok, row.language == Language::TraditionalChinese ? QStringLiteral("確定") : QStringLiteral("确定"))
            << row.name;
        EXPECT_TRUE(labels.contains(QString::fromUtf8(row.label))) << row.name << ": " << labels.join(u'|').toStdString();
        m_app->CloseAllDocuments(false);
        Settle();
        m_app.reset();
    }
}

}  // namespace
