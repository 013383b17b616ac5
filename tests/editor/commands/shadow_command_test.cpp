// Add Shadow: the shadow's colours, where it falls, what takes it, and the command that opens
// the result as a new document.
#include "cmd_fixture.h"

#include "editor/commands/cmd_shadow.h"

namespace {

using ShadowCommand = CommandShell;

// kWhite also serves as the background colour for the default ShadowParams: the grey picture below
// never reaches 255 and counts as having no background, and the plain 90-grey picture is said to
// have none either.
const RgbQuad kWhite = MakeRgbQuad(255, 255, 255);
const RgbQuad kBlack = MakeRgbQuad(0, 0, 0);

// A white w x h picture with a black square of side s whose top-left corner is (x0, y0) on
// screen.
std::unique_ptr<RasterImage> SquareOnWhite(int w, int h, int x0, int y0, int s)
{
    // The picture is 24 bits so SetPixelColorAt stores each colour as it is. Stored rows run
    // bottom-up, which is why the square's rows are flipped with h - 1 - y.
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetPixelColorAt(x, y, kWhite);
    // For w = h = 40 and y0 = 10, s = 8, the screen rows 10..17 land on stored rows 29..22.
    for (int y = y0; y < y0 + s; ++y)
        for (int x = x0; x < x0 + s; ++x) img->SetPixelColorAt(x, h - 1 - y, kBlack);
    return img;
}

// The colour at (x, y) with y counted from the top.
RgbQuad ScreenPixel(const RasterImage& img, int x, int y) { return img.PixelColorAt(x, img.Height() - 1 - y); }

TEST_F(ShadowCommand, PaletteRunsFromTheBackgroundToNearlyTheShadow)
{
    struct Row {
        const char* name;
        uint8_t intensity;
        int i;
        uint8_t grey;
    } rows[] = {
        {"mask 255 is the background", 255, 0, 255},
        {"full intensity, mask 0: nearly black", 255, 255, 1},
        {"half intensity, mask 0: the shift rounds down", 128, 255, 127},
        {"no intensity: always the background", 0, 255, 255},
    };
    for (const Row& row : rows) {
        // The first argument is the shadow colour and the second is the background: index 0 (mask
        // 255) gives white. Full intensity at mask 0 stops at 1, not 0, so the blend never quite
        // reaches the shadow colour.
        const RgbQuad c = ShadowPaletteEntry(kBlack, kWhite, row.intensity, row.i);
        // Every entry is expected with its fourth byte 0.
        EXPECT_EQ(c, MakeRgbQuad(row.grey, row.grey, row.grey, 0)) << row.name;
    }
    // Towards a lighter shadow the shift rounds down as well (253.01).
    EXPECT_EQ(ShadowPaletteEntry(kWhite, kBlack, 255, 255).rgbRed, 253);
}

TEST_F(ShadowCommand, TheShadowFallsRightAndBelowTheContent)
{
    // The square covers screen columns and rows 10..17.
    auto img = SquareOnWhite(40, 40, 10, 10, 8);
    auto out = MakeShadowImage(*img, ShadowParams{});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->BitsPerPixel(), 24);
    EXPECT_EQ(out->Width(), 40);
    EXPECT_EQ(ScreenPixel(*out, 13, 13), kBlack) << "the content stays";
    // Shifted 5 right and 5 down, the square's shadow covers 15..22, so (20, 20) lies in it but
    // outside the square itself.
    const RgbQuad below = ScreenPixel(*out, 20, 20);  // beside the square, 5 right and 5 down
    EXPECT_LT(below.rgbRed, 200);
    // Equal red and blue show the shadow is a grey, like the palette's blend of black towards
    // white.
    EXPECT_EQ(below.rgbRed, below.rgbBlue);
    // Both points lie outside the square and its shifted copy, so they keep the background.
    EXPECT_EQ(ScreenPixel(*out, 6, 6), kWhite) << "nothing above and to the left";
    EXPECT_EQ(ScreenPixel(*out, 38, 2), kWhite);
    EXPECT_FALSE(out->HasTransparency());
    EXPECT_FALSE(out->HasSelection());
}

TEST_F(ShadowCommand, WithoutBackgroundOrIntensityTheResultIsThePictureInTwentyFourBits)
{
    auto grey = std::make_unique<RasterImage>(12, 12, 8);
    // This is an identity grey palette, so index i shows grey level i.
    for (uint32_t i = 0; i < 256; ++i) grey->SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) grey->SetPixelIndexAt(x, y, uint8_t(20 + x * 5 + y));
    struct Row {
        const char* name;
        const RasterImage* picture;
        ShadowParams p;
    };
    auto square = SquareOnWhite(20, 20, 5, 5, 6);
    ShadowParams none;
    none.intensity = 0;
    const Row rows[] = {
        {"no pixel of the background colour", grey.get(), ShadowParams{}},
        {"intensity 0", square.get(), none},
    };
    for (const Row& row : rows) {
        // The expected result is the source widened to 24 bits, compared pixel by pixel.
        RasterImage expected(*row.picture);
        ASSERT_TRUE(expected.IncreaseBpp(24));
        auto out = MakeShadowImage(*row.picture, row.p);
        ASSERT_TRUE(out) << row.name;
        EXPECT_EQ(Pixels(*out), Pixels(expected)) << row.name;
    }
}

TEST_F(ShadowCommand, FullyTransparentPixelsTakeTheShadowToo)
{
    auto img = std::make_unique<RasterImage>(20, 20, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) img->SetPixelColorAt(x, y, MakeRgbQuad(90, 90, 90));
    ASSERT_TRUE(img->AlphaAllocate());
    // Only this pixel is fully transparent; the rest of the picture is an opaque 90 grey.
    img->SetAlphaAt(10, 10, 0);
    auto out = MakeShadowImage(*img, ShadowParams{});
    ASSERT_TRUE(out);
    // Nothing is the background colour, so the whole mask is 0: half intensity of black.
    EXPECT_EQ(out->PixelColorAt(10, 10), MakeRgbQuad(127, 127, 127));
    // The opaque neighbour keeps its own colour.
    EXPECT_EQ(out->PixelColorAt(11, 10), MakeRgbQuad(90, 90, 90));
}

TEST_F(ShadowCommand, CommandOpensNumberedDocumentsAndLeavesTheSourceAlone)
{
    Start();
    CPictrelDoc* doc = NewDoc(SquareOnWhite(30, 30, 5, 5, 8));
    ASSERT_TRUE(doc);
    const std::vector<uint8_t> before = Pixels(*doc->m_pImage);
    QStringList shown;
    // The handler runs when the dialog opens and records fields 1000, 1001, 1004 and 1003, then
    // the state of check box 1002.
    Answer([&](QDialog& d) {
        for (int id : {1000, 1001, 1004, 1003}) shown << EditText(d, id);
        shown << (Checked(d, 1002) ? QStringLiteral("relative") : QStringLiteral("plain"));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_ADD_SHADOW));
    EXPECT_EQ(shown, (QStringList{"-5", "5", "7", "128", "plain"}));
    Answer([&](QDialog& d) { Type(d, 1000, QStringLiteral("3")); });
    ASSERT_TRUE(m_app->SendCommand(ID_ADD_SHADOW));

    QStringList titles;
    for (CPictrelDoc* d : Docs()) titles << d->GetTitle();
    EXPECT_TRUE(titles.contains(QStringLiteral("NewImage1"))) << titles.join(',').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("NewImage2"))) << titles.join(',').toStdString();
    // Two shadows made NewImage1 and NewImage2, leaving the counter at the next number.
    EXPECT_EQ(m_app->m_nImageCounter, 3);
    EXPECT_EQ(m_app->m_nShadowOffsetX, 3);
    // The command only opens new documents: the source's pixels and undo level stay as they were.
    EXPECT_EQ(Pixels(*doc->m_pImage), before);
    EXPECT_EQ(doc->m_nUndoLevel, 0);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(ShadowCommand, DialogRefusesIntensityAndRadiusOutOfRange)
{
    struct Row {
        const char* name;
        int id;
        const char* typed;
    } rows[] = {{"intensity 256", 1003, "256"}, {"radius 21", 1004, "21"}};
    Start();
    CPictrelDoc* doc = NewDoc(SquareOnWhite(10, 10, 2, 2, 3));
    ASSERT_TRUE(doc);
    for (const Row& row : rows) {
        Answer([&](QDialog& d) { Type(d, row.id, QString::fromLatin1(row.typed)); });
        ASSERT_TRUE(m_app->SendCommand(ID_ADD_SHADOW));
        // A refused value keeps the dialog open instead of closing it.
        EXPECT_TRUE(m_lastStayedOpen) << row.name;
    }
    EXPECT_EQ(Docs().size(), 1) << "no new document";
    // Each refused value shows one message.
    EXPECT_EQ(m_runner.messages.size(), 2);
}

}  // namespace
