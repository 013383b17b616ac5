// The Colors menu's dialog commands in the running editor: Decrease Bpp and Count Colors,
// Increase Bpp and Dither, and Threshold with its three suggestions.
#include "cmd_fixture.h"

#include "editor/commands/cmd_colors.h"
#include "imageops/decrease_bpp.h"
#include "imageops/octree_quantizer.h"

#include <array>
#include <set>

namespace {

using ColorCommands = CommandShell;

// A 24-bit picture with n distinct colours (n <= 65536), one per pixel, then repeated.
std::unique_ptr<RasterImage> Colourful(int w, int h, int n)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    int k = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++k) {
            const int c = k % n;
            // Red is the low byte of c, green the high byte and blue 255 minus the low byte, so
            // each c below 65536 gives its own colour. For example, c 257 gives (1, 1, 254).
            img->SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(c & 0xFF), uint8_t(c >> 8), uint8_t(255 - (c & 0xFF))));
        }
    return img;
}

std::unique_ptr<RasterImage> Grey(int w, int h, uint8_t level)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetPixelColorAt(x, y, MakeRgbQuad(level, level, level));
    return img;
}

// The distinct palette indices the pixels use; its size bounds how many colours a reduction kept.
std::set<uint32_t> UsedIndices(const RasterImage& img)
{
    std::set<uint32_t> used;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) used.insert(img.PixelIndexAt(x, y));
    return used;
}

// ---- Decrease Bpp ------------------------------------------------------------------------

TEST_F(ColorCommands, FirstDecreaseBppShowsTheDefaultsAndGivesSixteenColours)
{
    Start();
    CPictrelDoc* doc = NewDoc(Colourful(32, 32, 300));
    ASSERT_TRUE(doc);
    bool four = false, optimized = false, diffusion = true, limit = true;
    QString limitText;
    // The defaults are read inside the dialog before OK: the 4-bit radio, optimized rather than
    // 1006, no diffusion, the limit box off, and 256 in the limit field.
    Answer([&](QDialog& d) {
        four = Checked(d, 1004) && !Checked(d, 1003) && !Checked(d, 1005);
        optimized = Checked(d, 1007) && !Checked(d, 1006);
        diffusion = Checked(d, 1002);
        limit = Checked(d, 1008);
        limitText = EditText(d, 1000);
    });
    ASSERT_TRUE(SendAndWait(doc, ID_DECREASE_BPP));
    EXPECT_TRUE(four);
    EXPECT_TRUE(optimized);
    EXPECT_FALSE(diffusion);
    EXPECT_FALSE(limit);
    EXPECT_EQ(limitText, QStringLiteral("256"));
    EXPECT_EQ(m_runner.dialogTitles.value(0), QStringLiteral("Decrease Bpp"));
    EXPECT_EQ(doc->m_pImage->BitsPerPixel(), 4);
    EXPECT_EQ(m_app->m_nDecColorLimit, 16) << "without the limit: the depth's full size";
    // At most 16 indices are in use after the reduction, whatever the 300 source colours were.
    EXPECT_LE(UsedIndices(*doc->m_pImage).size(), 16u);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(ColorCommands, DecreaseBppLimitIsLoweredToTheDepthOrRefused)
{
    struct Row {
        const char* name;
        int bppRadio;  // 1003 "1", 1004 "4", 1005 "8"
        const char* typed;
        bool closes;
        int32_t remembered;
        int messages;
    } rows[] = {
        {"4 bits, 100 becomes 16", 1004, "100", true, 16, 0},
        {"8 bits, 300 becomes 256 after the range message", 1005, "300", true, 256, 1},
        {"1 bit, 200 becomes 2", 1003, "200", true, 2, 0},
        {"below 2 keeps the dialog open", 1005, "1", false, 256, 1},
        {"not a number keeps the dialog open", 1005, "many", false, 256, 1},
    };
    Start();
    // Each row gets a new document, no messages and a limit of 256, so a row that keeps the dialog
    // open shows 256 remembered.
    for (const Row& row : rows) {
        CPictrelDoc* doc = NewDoc(Colourful(16, 16, 100));
        ASSERT_TRUE(doc);
        m_runner.messages.clear();
        m_app->m_nDecColorLimit = 256;
        Answer([&](QDialog& d) {
            Click(d, row.bppRadio);
            FindControlAs<QCheckBox>(&d, 1008)->setChecked(true);
            Type(d, 1000, QString::fromLatin1(row.typed));
        });
        // SendAndWait is false when the dialog stays open, because the command id is never set and
        // no worker runs.
        EXPECT_EQ(SendAndWait(doc, ID_DECREASE_BPP), row.closes) << row.name;
        // A refused value leaves the dialog open after OK, which the fixture records in
        // m_lastStayedOpen.
        EXPECT_EQ(m_lastStayedOpen, !row.closes) << row.name;
        EXPECT_EQ(m_app->m_nDecColorLimit, row.remembered) << row.name;
        EXPECT_EQ(m_runner.messages.size(), row.messages) << row.name << ": " << m_runner.messages.join('|').toStdString();
    }
}

TEST_F(ColorCommands, DecreaseBppQuantizerWorksAtSevenBitsAboveSixteenColours)
{
    // The palette of the reduction is the quantizer's at 8 colour bits up to 16 colours and
    // at 7 bits from 17 on.
    for (int32_t limit : {16, 17, 200}) {
        auto img = Colourful(40, 40, 1000);
        std::array<RgbQuad, 256> expected{};
        {
            // A quantizer built on the same picture with the same limit and colour bits yields the
            // expected palette; it is scoped to end before the reduction runs on the same image.
            COctreeQuantizer q(uint32_t(limit), limit <= 16 ? 8 : 7);
            ASSERT_TRUE(q.BuildFromImage(*img));
            q.FillPaletteTable(expected.data());
        }
        ASSERT_TRUE(RunDecreaseBpp(*img, DecreaseBppParams{8, true, false, limit}));
        ASSERT_EQ(img->BitsPerPixel(), 8);
        // Only the first `limit` entries are compared, and only their red, green and blue.
        for (int i = 0; i < limit; ++i) {
            const RgbQuad got = img->PaletteEntry(uint32_t(i));
            EXPECT_EQ(got.rgbRed, expected[size_t(i)].rgbRed) << "limit " << limit << " entry " << i;
            EXPECT_EQ(got.rgbGreen, expected[size_t(i)].rgbGreen) << "limit " << limit << " entry " << i;
            EXPECT_EQ(got.rgbBlue, expected[size_t(i)].rgbBlue) << "limit " << limit << " entry " << i;
        }
    }
}

TEST_F(ColorCommands, DecreaseBppToOneBitIsBlackAndWhite)
{
    auto img = Colourful(20, 20, 50);
    ASSERT_TRUE(RunDecreaseBpp(*img, DecreaseBppParams{1, true, true, 2}));
    EXPECT_EQ(img->BitsPerPixel(), 1);
    // A 1-bit reduction gives the palette black, then white.
    EXPECT_EQ(img->PaletteEntry(0), MakeRgbQuad(0, 0, 0));
    EXPECT_EQ(img->PaletteEntry(1), MakeRgbQuad(255, 255, 255));
}

TEST_F(ColorCommands, DecreaseBppKeepsTheTransparentColourTransparent)
{
    auto img = std::make_unique<RasterImage>(8, 8, 8);
    // Entry i is (i, 255-i, 40), and the pixels use x·30+y, at most 217.
    for (uint32_t i = 0; i < 256; ++i) img->SetPaletteEntry(i, uint8_t(i), uint8_t(255 - i), 40);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) img->SetPixelIndexAt(x, y, uint8_t(x * 30 + y));
    img->SetTransparentIndex(200);
    // The transparent colour is taken before reduction, to be found again in the new 4-bit
    // palette.
    const RgbQuad transparent = img->TransparentColor();
    ASSERT_TRUE(RunDecreaseBpp(*img, DecreaseBppParams{4, false, false, 0}));
    ASSERT_EQ(img->BitsPerPixel(), 4);
    ASSERT_TRUE(img->HasTransparency());
    // The transparent index moves to the new palette entry nearest the old transparent colour, and
    // palette alpha stays off.
    EXPECT_EQ(img->TransparentIndex(), int32_t(img->NearestPaletteIndex(transparent)));
    EXPECT_FALSE(img->IsPaletteAlphaEnabled());
}

TEST_F(ColorCommands, DecreaseBppAboveTheDepthFailsWithTheOperationsText)
{
    Start();
    CPictrelDoc* doc = NewDoc(std::make_unique<RasterImage>(8, 8, 4));
    ASSERT_TRUE(doc);
    // 1005 asks for 8 bits from a 4-bit picture.
    Answer([&](QDialog& d) { Click(d, 1005); });
    // The worker still runs and finishes. The operation's error text comes as the only message,
    // the depth stays 4, and the undo level taken before the run stays at 1.
    ASSERT_TRUE(SendAndWait(doc, ID_DECREASE_BPP));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("DecreaseBpp: target BPP greater than source BPP")});
    EXPECT_EQ(doc->m_pImage->BitsPerPixel(), 4);
    EXPECT_EQ(doc->m_nUndoLevel, 1);
}

TEST_F(ColorCommands, DepthCommandsWithoutAnImageAreEnabledAndDoNothing)
{
    Start();
    ASSERT_TRUE(m_app->SendCommand(ID_FILE_NEW));
    // Without an image the two depth commands stay enabled and return true, yet open no dialog.
    for (CommandId id : {ID_DECREASE_BPP, ID_INCREASE_BPP}) {
        EXPECT_TRUE(m_app->QueryCommand(id).IsEnabled()) << id;
        EXPECT_TRUE(m_app->SendCommand(id)) << id;
    }
    for (CommandId id : {ID_DITHER, ID_THRESHOLD, ID_COUNT_COLORS})
        EXPECT_FALSE(m_app->QueryCommand(id).IsEnabled()) << id;
    EXPECT_TRUE(m_runner.dialogTitles.isEmpty());
}

// ---- Count Colors ------------------------------------------------------------------------

TEST_F(ColorCommands, CountColorsTellsTheDistinctColours)
{
    // A full 256-entry palette of which the checkerboard uses only entries 0 (black) and 255
    // (white).
    auto twoOfMany = std::make_unique<RasterImage>(10, 10, 8);
    for (uint32_t i = 0; i < 256; ++i) twoOfMany->SetPaletteEntry(i, uint8_t(i), uint8_t(i / 2), 7);
    twoOfMany->SetPaletteEntry(0, 0, 0, 0);
    twoOfMany->SetPaletteEntry(255, 255, 255, 255);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) twoOfMany->SetPixelIndexAt(x, y, (x + y) % 2 ? 255 : 0);
    struct Row {
        const char* name;
        std::unique_ptr<RasterImage> image;
        const char* message;
    } rows[] = {
        {"1000 colours in 24 bits", Colourful(50, 40, 1000), "The number of colors in the active image is: 1000"},
        {"black and white of a 256-entry palette", std::move(twoOfMany),
         "The number of colors in the active image is: 2"},
    };
    Start();
    for (Row& row : rows) {
        CPictrelDoc* doc = NewDoc(std::move(row.image));
        ASSERT_TRUE(doc);
        m_runner.messages.clear();
        const std::vector<uint8_t> before = Pixels(*doc->m_pImage);
        ASSERT_TRUE(m_app->SendCommand(ID_COUNT_COLORS)) << row.name;
        // The count is 2 for this picture, not 256, so it counts colours the pixels use, not
        // palette entries.
        EXPECT_EQ(m_runner.messages, QStringList{QString::fromLatin1(row.message)}) << row.name;
        // Counting leaves the pixels as they were, adds no undo level, and leaves the elapsed time
        // in the progress indicator.
        EXPECT_EQ(Pixels(*doc->m_pImage), before) << row.name;
        EXPECT_EQ(doc->m_nUndoLevel, 0) << row.name;
        EXPECT_TRUE(Frame()->IndicatorText(ID_INDICATOR_PROGRESS).startsWith(QStringLiteral("Time (s): ")));
    }
}

// ---- Increase Bpp and Dither -------------------------------------------------------------

TEST_F(ColorCommands, FirstIncreaseBppIsTwentyFourAndKeepsTheLook)
{
    Start();
    auto img = std::make_unique<RasterImage>(9, 3, 1);
    img->SetPaletteEntry(0, 10, 20, 30);
    img->SetPaletteEntry(1, 200, 210, 220);
    for (int x = 0; x < 9; ++x) img->SetPixelIndexAt(x, 1, uint8_t(x % 2));
    // A copy taken before the image is handed over keeps the 1-bit colours for comparison.
    RasterImage before(*img);
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    bool twentyFour = false;
    // The first opening has 24 bits (1005) checked and neither 1003 nor 1004.
    Answer([&](QDialog& d) { twentyFour = Checked(d, 1005) && !Checked(d, 1003) && !Checked(d, 1004); });
    ASSERT_TRUE(SendAndWait(doc, ID_INCREASE_BPP));
    EXPECT_TRUE(twentyFour);
    ASSERT_EQ(doc->m_pImage->BitsPerPixel(), 24);
    // Row 1 alternates entries 0 and 1, and after the rise to 24 bits each pixel keeps its palette
    // colour.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(doc->m_pImage->PixelColorAt(x, 1), before.PixelColorAt(x, 1)) << x;
}

TEST_F(ColorCommands, IncreaseBppToTheSameDepthChangesNothingAndBelowSaysWhy)
{
    auto img = Colourful(5, 5, 25);
    ASSERT_TRUE(DecreaseBpp(*img, 8, false));
    const std::vector<uint8_t> before = Pixels(*img);
    // Raising to the depth the image already has returns true and leaves every byte as it was.
    EXPECT_TRUE(RunIncreaseBpp(*img, 8));
    EXPECT_EQ(Pixels(*img), before);
    img->Fail("an older failure");
    // Asking for 4 from 8 fails; the new text replaces the earlier failure and the depth stays 8.
    EXPECT_FALSE(RunIncreaseBpp(*img, 4));
    EXPECT_STREQ(img->LastErrorText(), "IncreaseBpp: the image already has more than 4 bits per pixel");
    EXPECT_EQ(img->BitsPerPixel(), 8);
}

TEST_F(ColorCommands, DitherRemembersItsMethodAndGivesBlackAndWhite)
{
    Start();
    CPictrelDoc* doc = NewDoc(Colourful(16, 16, 200));
    ASSERT_TRUE(doc);
    bool floyd = false;
    Answer([&](QDialog& d) {
        // 1003 is checked on the first opening; clicking 1012 then makes m_nDitherMethod read 9
        // and the result black and white.
        floyd = Checked(d, 1003);
        Click(d, 1012);
    });
    ASSERT_TRUE(SendAndWait(doc, ID_DITHER));
    EXPECT_TRUE(floyd);
    EXPECT_EQ(m_app->m_nDitherMethod, 9);
    EXPECT_EQ(doc->m_pImage->BitsPerPixel(), 1);
    EXPECT_EQ(doc->m_pImage->PaletteEntry(0), MakeRgbQuad(0, 0, 0));
    EXPECT_EQ(doc->m_pImage->PaletteEntry(1), MakeRgbQuad(255, 255, 255));
    bool sixteen = false;
    // The second opening is cancelled, so no worker runs, yet the dialog shows 1012 checked and
    // 1003 not.
    Answer([&](QDialog& d) { sixteen = Checked(d, 1012) && !Checked(d, 1003); }, false);
    EXPECT_FALSE(SendAndWait(doc, ID_DITHER));
    EXPECT_TRUE(sixteen) << "the next opening shows the remembered method";
}

// ---- Threshold ---------------------------------------------------------------------------

TEST_F(ColorCommands, ThresholdSuggestionsOfUniformAndEdgedPictures)
{
    struct Row {
        const char* name;
        std::unique_ptr<RasterImage> image;
        int32_t optimal;
        int32_t optimalMask;
        uint8_t mean;
    } rows[] = {
        {"uniform grey 100: no edges", Grey(12, 12, 100), 99, -1, 100},
        {"uniform black", Grey(12, 12, 0), 0, -1, 0},
    };
    for (Row& row : rows) {
        // For a uniform picture the optimal level is 99 for grey 100 and 0 for black, the mask
        // suggestion is -1, and the mean is the level itself.
        const ThresholdSuggestions s = MeasureThreshold(*row.image);
        EXPECT_TRUE(s.maskMade) << row.name;
        EXPECT_EQ(s.optimal, row.optimal) << row.name;
        EXPECT_EQ(s.optimalMask, row.optimalMask) << row.name;
        EXPECT_EQ(s.mean, row.mean) << row.name;
        EXPECT_EQ(row.image->BitsPerPixel(), 24) << "the measures leave the picture as it is";
    }
    // Half dark, half light: both levels fall between the two.
    auto halves = Grey(20, 20, 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x) halves->SetPixelColorAt(x, y, MakeRgbQuad(200, 200, 200));
    const ThresholdSuggestions s = MeasureThreshold(*halves);
    EXPECT_GE(s.optimal, 40);
    EXPECT_LT(s.optimal, 200);
    EXPECT_GE(s.optimalMask, 40);
    EXPECT_LT(s.optimalMask, 200);
    // Two equal halves of 40 and 200 give a mean of (40+200)/2 = 120; both other suggestions lie
    // in [40, 200).
    EXPECT_EQ(s.mean, 120);
}

TEST_F(ColorCommands, ThresholdMeanCoversTheSelectionBox)
{
    auto img = Grey(20, 20, 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x) img->SetPixelColorAt(x, y, MakeRgbQuad(200, 200, 200));
    // The selected box lies inside the light half, so the mean over it is 200, while the optimal
    // level still measures the whole picture.
    ASSERT_TRUE(img->SelectionFillRect(12, 19, 19, 0, 255));
    const ThresholdSuggestions s = MeasureThreshold(*img);
    EXPECT_EQ(s.mean, 200) << "the mean of the selected box";
    EXPECT_LT(s.optimal, 200) << "the optimal level covers the whole picture";
}

TEST_F(ColorCommands, ThresholdDialogShowsTheSuggestionsAndOkMakesBlackAndWhite)
{
    Start();
    CPictrelDoc* doc = NewDoc(Grey(12, 12, 100));
    ASSERT_TRUE(doc);
    QString level, mean, optimal, optimalMask;
    bool preserve = true;
    // The fields are read before 99 is typed into the level field: the default level 128, then
    // mean 100, optimal 99 and mask -1, with preserve off.
    Answer([&](QDialog& d) {
        level = EditText(d, 1000);
        mean = EditText(d, 1001);
        optimal = EditText(d, 1003);
        optimalMask = EditText(d, 1004);
        preserve = Checked(d, 1002);
        Type(d, 1000, QStringLiteral("99"));
    });
    ASSERT_TRUE(SendAndWait(doc, ID_THRESHOLD));
    EXPECT_EQ(level, QStringLiteral("128"));
    EXPECT_EQ(mean, QStringLiteral("100"));
    EXPECT_EQ(optimal, QStringLiteral("99"));
    EXPECT_EQ(optimalMask, QStringLiteral("-1"));
    EXPECT_FALSE(preserve);
    EXPECT_EQ(doc->m_pImage->BitsPerPixel(), 1);
    // Grey 100 is above the level 99, so the pixel becomes white in the 1-bit result.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(3, 3), MakeRgbQuad(255, 255, 255)) << "100 is above 99";
    EXPECT_EQ(m_app->m_byThresholdLevel, 99);

    // Cancel keeps the remembered values for the next run, in any document.
    CPictrelDoc* other = NewDoc(Grey(4, 4, 10));
    ASSERT_TRUE(other);
    // The first Cancel has 5 typed into the field, and the next opening still shows 99, so a
    // cancelled dialog keeps the remembered level.
    Answer([&](QDialog& d) { Type(d, 1000, QStringLiteral("5")); }, false);
    EXPECT_FALSE(SendAndWait(other, ID_THRESHOLD));
    Answer([&](QDialog& d) { level = EditText(d, 1000); }, false);
    EXPECT_FALSE(SendAndWait(other, ID_THRESHOLD));
    EXPECT_EQ(level, QStringLiteral("99"));
}

TEST_F(ColorCommands, ThresholdRefusesALevelOutsideAByte)
{
    Start();
    CPictrelDoc* doc = NewDoc(Grey(4, 4, 100));
    ASSERT_TRUE(doc);
    Answer([&](QDialog& d) { Type(d, 1000, QStringLiteral("256")); });
    // 256 does not fit in a byte, so the dialog stays open, no worker runs, and the level stays at
    // its default of 128.
    EXPECT_FALSE(SendAndWait(doc, ID_THRESHOLD));
    EXPECT_TRUE(m_lastStayedOpen);
    EXPECT_EQ(m_app->m_byThresholdLevel, 128);
}

TEST_F(ColorCommands, ThresholdPreservingColoursWhitensAndClearsTheBrightPixels)
{
    auto img = Grey(4, 1, 50);
    img->SetPixelColorAt(2, 0, MakeRgbQuad(180, 170, 160));
    ASSERT_TRUE(img->AlphaAllocate());
    // With preserve on, the picture stays 24-bit. The bright pixel becomes white with alpha 0, and
    // the grey 50 pixel keeps its colour with alpha 255.
    ASSERT_TRUE(RunThreshold(*img, ThresholdParams{128, true}));
    EXPECT_EQ(img->BitsPerPixel(), 24);
    EXPECT_EQ(img->PixelColorAt(2, 0), MakeRgbQuad(255, 255, 255));
    EXPECT_EQ(img->AlphaAt(2, 0), 0);
    EXPECT_EQ(img->PixelColorAt(1, 0), MakeRgbQuad(50, 50, 50));
    EXPECT_EQ(img->AlphaAt(1, 0), 255);
}

}  // namespace
