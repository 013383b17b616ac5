// Tests of imageops/text/text_box: results without pixels or font engine, the record's
// corrections, the box's place, size, rounded corners and opacity, text without a box,
// hard-edged text, italic width, and boxes cut off by the picture's edges.
#include "imageops/text/text_box.h"

#include "imageops/decrease_bpp.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

// Builds the one QGuiApplication on first call and returns the same object afterwards; argc and
// argv are static because the application keeps referring to them after construction.
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "imageops_text_tests";
    static char* argv[] = {name, nullptr};
    // The platform must be chosen before the application is constructed, so the offscreen default
    // is set first, and a value already present in the environment is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

// Every test starts from the initialised record with the same font height of -20, so measured
// sizes can be compared across cases.
TextBoxParams Record(const char16_t* text, int32_t align, bool opaque, uint8_t radius, float opacity)
{
    TextBoxParams p;
    InitTextBoxParams(&p);
    CopyUtf16(p.text, kTextBoxTextUnits, text);
    p.font.lfHeight = -20;
    p.align = align;
    p.opaque = opaque ? 1 : 0;
    p.roundradius = radius;
    p.opacity = opacity;
    return p;
}

// All bytes are 255, so any pixel the drawing leaves alone reads 0xFFFFFF through Word.
RasterImage White(int32_t w, int32_t h)
{
    RasterImage img(w, h, 24);
    img.FillPixels(255);
    return img;
}

// Packs red high and blue low: red 0x12, green 0x34, blue 0x56 gives 0x123456.
uint32_t Word(RgbQuad q)
{
    return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

}  // namespace

// Runs first: no QGuiApplication exists yet.
TEST(TextBox, NoPixelsAndNoFontEngine)
{
    TextBoxParams p = Record(u"Hi", 0, true, 20, 0.0f);
    RasterImage empty;
    // A picture without pixels gives -1.
    EXPECT_EQ(DrawTextBox(empty, 0, 0, p), -1);
    RasterImage img = White(20, 20);
    // With pixels but no application yet, the call gives 0 and paints nothing; this holds only
    // while no earlier test has called App(), since the application is static and lives until
    // exit.
    EXPECT_EQ(DrawTextBox(img, 0, 0, p), 0);
    EXPECT_EQ(img.PixelColorAt(0, 19).rgbRed, 255);
}

TEST(TextBox, RecordCorrections)
{
    App();
    struct Case {
        const char* what;
        int32_t align;
        uint8_t radius;
        float opacity;
        int32_t alignAfter;
        uint8_t radiusAfter;
        float opacityAfter;
    } cases[] = {
        {"align 7 -> 1, radius 60 -> 10", 7, 60, 0.5f, 1, 10, 0.5f},
        {"align -1 -> 1, radius 50 stays, opacity 1.5 -> 0", -1, 50, 1.5f, 1, 50, 0.0f},
        {"align 2 stays, opacity -0.1 -> 0", 2, 0, -0.1f, 2, 0, 0.0f},
        {"NaN opacity -> 0", 0, 20, std::numeric_limits<float>::quiet_NaN(), 0, 20, 0.0f},
        {"1.0 stays", 1, 20, 1.0f, 1, 20, 1.0f},
    };
    // DrawTextBox writes its corrections back into p, so the checks read the record after the
    // call; for example, align 7 comes back as 1 and radius 60 as 10.
    for (const Case& c : cases) {
        TextBoxParams p = Record(u"Hi", c.align, true, c.radius, c.opacity);
        RasterImage img = White(60, 40);
        ASSERT_EQ(DrawTextBox(img, 5, 30, p), 1) << c.what;
        EXPECT_EQ(p.align, c.alignAfter) << c.what;
        EXPECT_EQ(p.roundradius, c.radiusAfter) << c.what;
        EXPECT_EQ(p.opacity, c.opacityAfter) << c.what;
    }
}

// With the text colour equal to the background colour every pixel of the box shows the
// background, so the painted area is the box itself.
TEST(TextBox, BoxPlaceSizeAndCorners)
{
    App();
    struct Case {
        const char* what;
        int32_t align, x;
        uint8_t radius;
    } cases[] = {
        {"left, square corners", 0, 10, 0},
        {"centred", 1, 150, 0},
        {"right", 2, 290, 0},
        {"right near the left edge starts at column 0", 2, 5, 0},
        {"rounded corners (radius 50: semicircular ends)", 0, 10, 50},
        {"rounded corners, radius 20", 1, 150, 20},
    };
    for (const Case& c : cases) {
        TextBoxParams p = Record(u"Hello", c.align, true, c.radius, 0.0f);
        // The glyphs vanish into the box, so every painted pixel belongs to the box shape and the
        // test can predict each one.
        p.fcolor = p.bcolor;
        TextBoxGeometry g;
        ASSERT_TRUE(MeasureTextBox(p, g));
        ASSERT_GT(g.width, 0);
        RasterImage img = White(300, 120);
        ASSERT_EQ(DrawTextBox(img, c.x, 100, p), 1) << c.what;
        // Left-aligned boxes start at x, centred ones at x - width / 2 and right-aligned ones at x
        // - width; with width 60, centred at 150 gives 120.
        int32_t x0 = c.align == 0 ? c.x : (c.align == 1 ? c.x - g.width / 2 : c.x - g.width);
        // The box is held at column 0, which the case "right near the left edge" at x 5 relies on.
        x0 = std::max(x0, 0);
        // Turns the drawing's y into PixelColorAt's row: 120 - 100 - 1 = 19, and the box covers
        // rows 19 to 19 + height - 1 in that numbering.
        const int32_t r0 = 120 - 100 - 1;
        const uint32_t bg = 0x0050A0;  // 0xA05000 as a colour word: blue A0, green 50, red 00
        for (int32_t py = 0; py < 120; ++py)
            for (int32_t px = 0; px < 300; ++px) {
                const int32_t i = px - x0, j = py - r0;
                bool inBox = i >= 0 && i < g.width && j >= 0 && j < g.height;
                if (inBox) {
                    const int32_t r = g.radius;
                    int32_t e = 0;
                    // Near the left end, e is how many rows a rounded corner leaves out at the top
                    // and at the bottom; with r 20, column 0 gives int(20.5 - 0) = 20 and column
                    // 20 gives int(20.5 - 20) = 0.
                    if (i <= r) e = int32_t(r + 0.5 - std::sqrt(double(r) * r - double(i - r) * (i - r)));
                    else if (i >= g.width - r - 1) {
                        // The right end mirrors the left: at the last column k is -r, so e is r
                        // again.
                        const double k = double(g.width - i - r - 1);
                        e = int32_t(r + 0.5 - std::sqrt(double(r) * r - k * k));
                    }
                    inBox = j >= e && j <= g.height - e - 1;
                }
                // Every pixel of the picture is checked, so the test also proves that nothing
                // outside the box changes.
                ASSERT_EQ(Word(img.PixelColorAt(px, py)), inBox ? bg : 0xFFFFFFu) << c.what << " at " << px << "," << py;
            }
        // g.radius is the value used by the drawing; at j 0 the inset e equals r, so that row is
        // left out, while row r is painted.
        if (c.radius == 50) {
            // Column 0 of the box is painted only in rows r .. H - r - 1.
            EXPECT_EQ(Word(img.PixelColorAt(x0, r0)), 0xFFFFFFu) << c.what;
            EXPECT_EQ(Word(img.PixelColorAt(x0, r0 + g.radius)), bg) << c.what;
        }
    }
}

TEST(TextBox, Opacity)
{
    App();
    // A pixel of the blank right margin of a left-aligned box (the extra third of a line).
    struct Case {
        const char* what;
        float opacity;
        uint32_t expect;
    } cases[] = {
        {"0.0: the plain background", 0.0f, 0x0050A0},
        {"1.0: the plain background too (not transparent)", 1.0f, 0x0050A0},
        // 255 * 0.99 + c * 0.01: red 252.45 -> 252, green 252.45 + 0.8 -> 253, blue + 1.6 -> 254.
        {"0.99: 99 % of the picture shows", 0.99f, 0xFCFDFE},
        {"0.5: half", 0.5f, 0x7FA7CF},
    };
    for (const Case& c : cases) {
        TextBoxParams p = Record(u"Hi", 0, true, 0, c.opacity);
        TextBoxGeometry g;
        ASSERT_TRUE(MeasureTextBox(p, g));
        RasterImage img = White(200, 80);
        ASSERT_EQ(DrawTextBox(img, 10, 60, p), 1);
        // Reads the last column of the box, at its middle row; for 0.5 the colour is 127.5 + 0, +
        // 40 and + 80, truncated to 0x7F, 0xA7 and 0xCF.
        EXPECT_EQ(Word(img.PixelColorAt(10 + g.width - 1, 80 - 60 - 1 + g.height / 2)), c.expect) << c.what;
    }
}

TEST(TextBox, TextWithoutBox)
{
    App();
    for (bool antialias : {false, true}) {
        // The CR LF pair makes two lines; without a box, no inset surrounds the text.
        TextBoxParams p = Record(u"Hello\r\nWorld", 0, false, 20, 0.0f);
        p.antialias = antialias ? 1 : 0;
        p.fcolor = 0x0000FF;  // red
        TextBoxGeometry g;
        ASSERT_TRUE(MeasureTextBox(p, g));
        EXPECT_EQ(g.lines, 2);
        EXPECT_EQ(g.inset, 0);
        RasterImage img = White(200, 100);
        ASSERT_EQ(DrawTextBox(img, 20, 80, p), 1);
        const int32_t r0 = 100 - 80 - 1;
        int changed = 0;
        std::set<uint32_t> colours;
        for (int32_t py = 0; py < 100; ++py)
            for (int32_t px = 0; px < 200; ++px) {
                const uint32_t c = Word(img.PixelColorAt(px, py));
                if (c == 0xFFFFFF) continue;
                ++changed;
                colours.insert(c);
                // Changed pixels must lie within the text's extent, which starts at column 20 and
                // at row 100 - 80 - 1 = 19.
                ASSERT_TRUE(px >= 20 && px < 20 + g.width && py >= r0 && py < r0 + g.height)
                    << "only text pixels inside the text's extent change";
            }
        // More than 20 changed pixels shows that the text was really drawn in both modes.
        EXPECT_GT(changed, 20) << antialias;
        // fcolor keeps red in its low byte, so 0x0000FF reads as 0xFF0000 through Word.
        if (!antialias) EXPECT_EQ(colours, (std::set<uint32_t>{0xFF0000})) << "hard edges: the pure text colour";
        else EXPECT_TRUE(colours.count(0xFF0000)) << "antialiased text keeps its full colour inside strokes";
    }
}

TEST(TextBox, ItalicWidthAndEdges)
{
    App();
    // Empty text: the italic extra alone, half a line height per line.
    TextBoxParams one = Record(u"", 0, false, 0, 0.0f);
    one.font.lfItalic = 1;
    TextBoxGeometry g1;
    ASSERT_TRUE(MeasureTextBox(one, g1));
    EXPECT_EQ(g1.textWidth, (g1.textHeight / 2) / 1);
    TextBoxParams two = Record(u"\r\n", 0, false, 0, 0.0f);
    two.font.lfItalic = 1;
    TextBoxGeometry g2;
    ASSERT_TRUE(MeasureTextBox(two, g2));
    EXPECT_EQ(g2.lines, 2);
    // textHeight here covers both lines, so dividing by 2 again gives half of one line's height:
    // the italic extra does not grow with the line count.
    EXPECT_EQ(g2.textWidth, (g2.textHeight / 2) / 2);
    one.font.lfItalic = 0;
    // The same empty record without italic is measured into g1 again and has no width at all.
    ASSERT_TRUE(MeasureTextBox(one, g1));
    EXPECT_EQ(g1.textWidth, 0);

    // A box at the bottom-right corner is cut off by the picture's edges.
    TextBoxParams p = Record(u"Sample", 0, true, 20, 0.0f);
    RasterImage img = White(30, 10);
    // With y 9 on a 10-row picture the box starts at the bottom row and runs past the top and the
    // right edge, yet the part that fits is painted, as the bottom-right pixel shows.
    EXPECT_EQ(DrawTextBox(img, 25, 9, p), 1);
    EXPECT_EQ(Word(img.PixelColorAt(29, 0)), 0x0050A0u);

    // A palette picture stores the nearest entries and keeps its depth.
    RasterImage pal(40, 30, 8);
    SetDefaultPalette(pal);
    TextBoxParams q = Record(u"Ab", 1, true, 20, 0.0f);
    EXPECT_EQ(DrawTextBox(pal, 20, 25, q), 1);
    // The drawing stores palette entries instead of raising the picture to 24 bits.
    EXPECT_EQ(pal.BitsPerPixel(), 8);
}

TEST(TextBox, BoxBeyondThePixelLimitIsRefusedBeforeItsCanvas)
{
    App();
    // Twenty lines of 200 characters in the largest font: about 10^10 pixels of box.
    std::u16string text;
    for (int line = 0; line < 20; ++line) {
        // A lone CR separates lines as well, giving 20 lines.
        if (line) text += u'\r';
        text += std::u16string(200, u'W');
    }
    TextBoxParams p = Record(text.c_str(), 0, true, 20, 0.0f);
    p.font.lfHeight = -4096;
    TextBoxGeometry g;
    ASSERT_TRUE(MeasureTextBox(p, g));
    // The product is formed in 64 bits, since this area does not fit in 32.
    ASSERT_GT(uint64_t(g.width) * uint64_t(g.height), RasterImage::kMaxPixels);
    RasterImage img = White(8, 8);
    // Measuring succeeds, but drawing is refused with 0 before any canvas is made, and the picture
    // stays white.
    EXPECT_EQ(DrawTextBox(img, 0, 0, p), 0);
    EXPECT_EQ(img.PixelColorAt(0, 0).rgbRed, 255) << "nothing drawn";
}

TEST(TextBox, PointsAtTheEndsOfAnInt)
{
    App();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        int32_t align, x, y;
        bool drawn;  // the box reaches the bottom-left pixel
    };
    // Only the right-aligned case reaches the picture, because its left edge is held at column 0.
    const Case cases[] = {
        {"centred at INT_MIN, INT_MIN: far above the picture", 1, kMin, kMin, false},
        {"right-aligned at INT_MIN on the bottom row: held at column 0", 2, kMin, 9, true},
        {"left-aligned at INT_MAX: far to the right", 0, kMax, 9, false},
        {"left-aligned at y INT_MAX: far below the picture", 0, 0, kMax, false},
        {"centred at x INT_MAX, y INT_MIN", 1, kMax, kMin, false},
    };
    for (const Case& c : cases) {
        TextBoxParams p = Record(u"Hi", c.align, true, 0, 0.0f);
        RasterImage img = White(20, 10);
        // Even boxes entirely off the picture count as drawn (1); they simply paint nothing.
        ASSERT_EQ(DrawTextBox(img, c.x, c.y, p), 1) << c.what;
        // With y 9 on 10 rows the box starts at row 0, so pixel (0, 0) shows whether any part
        // landed.
        EXPECT_EQ(Word(img.PixelColorAt(0, 0)), c.drawn ? 0x0050A0u : 0xFFFFFFu) << c.what;
    }
    // A font height of INT_MIN is read as the largest size the renderer draws.
    TextBoxParams big = Record(u"", 0, false, 0, 0.0f);
    big.font.lfHeight = kMin;
    TextBoxGeometry g;
    ASSERT_TRUE(MeasureTextBox(big, g));
    // The test only requires a height above 2000 for INT_MIN, not an exact size.
    EXPECT_GT(g.textHeight, 2000);
}
