// The alpha and transparency commands: their enabling, the pick request, the undo steps, the
// transparency mask document, flattening onto white and alpha from lightness.
#include "doc_commands_fixture.h"

#include "kit/alpha_ops.h"

namespace {

// A w x h 24-bit image with an alpha plane whose left half is alphaLeft and right half
// alphaRight.
std::unique_ptr<RasterImage> HalfAlpha(int w, int h, uint8_t alphaLeft, uint8_t alphaRight)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(x * 40), uint8_t(y * 90), 80));
    img->AlphaAllocate();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetAlphaAt(x, y, x < w / 2 ? alphaLeft : alphaRight);
    return img;
}

}  // namespace

// Enablement is checked in three states: a plain 8-bit ramp, the same image once it has a keyed
// index and a palette entry with partial alpha, and a document whose image has been removed.
TEST_F(DocCommands, AlphaCommandsFollowTheImagesTransparencyState)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 8));
    ASSERT_TRUE(doc);
    struct Row {
        CommandId id;
        bool enabled;
    };
    // With no transparency of any kind, only setting transparency and alpha from lightness are
    // offered; every command that works on existing transparency or an alpha plane is off.
    const Row plain[] = {{ID_SET_TRANSPARENCY, true},     {ID_REMOVE_TRANSPARENCY, false},
                         {ID_TRANSPARENCY_MASK, false},   {ID_ALPHA_REMOVE, false},
                         {ID_ALPHA_INVERT, false},        {ID_ALPHA_PALETTE_TOGGLE, false},
                         {ID_ALPHA_STRIP, false},         {ID_ALPHA_FROM_LIGHTNESS, true}};
    for (const Row& r : plain) EXPECT_EQ(m_app->QueryCommand(r.id).IsEnabled(), r.enabled) << r.id;

    // Index 3 becomes the keyed colour and palette entry 5 gets alpha 128, so commands that read
    // either one become available. ID_ALPHA_REMOVE is still expected off: this image never had an
    // alpha plane allocated.
    doc->m_pImage->SetTransparentIndex(3);
    doc->m_pImage->SetPaletteEntry(5, 1, 2, 3, 128);
    const Row transparent[] = {{ID_REMOVE_TRANSPARENCY, true}, {ID_TRANSPARENCY_MASK, true},
                               {ID_ALPHA_PALETTE_TOGGLE, true}, {ID_ALPHA_STRIP, true},
                               {ID_ALPHA_REMOVE, false}};
    for (const Row& r : transparent) EXPECT_EQ(m_app->QueryCommand(r.id).IsEnabled(), r.enabled) << r.id;

    // Once the image is gone, even the command that was on in the plain state turns off.
    doc->SetImage(nullptr);
    EXPECT_FALSE(m_app->QueryCommand(ID_SET_TRANSPARENCY).IsEnabled());
}

TEST_F(DocCommands, SetTransparencyWaitsForTheClickAndRemoveTransparencyCanBeUndone)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 8));
    ASSERT_TRUE(doc);
    // The command only arms a pick mode on the document. The colour is chosen later by a click in
    // the view, so the command itself records no undo step.
    ASSERT_TRUE(m_app->SendCommand(ID_SET_TRANSPARENCY));
    EXPECT_EQ(doc->m_bPickTransparency, 1);
    EXPECT_EQ(doc->m_nUndoLevel, 0) << "the pick's step is the view's";

    // A key is set directly and then removed through the command. TransparentIndex -1 means no
    // key, and the undo step must bring back 7.
    doc->m_pImage->SetTransparentIndex(7);
    ASSERT_TRUE(m_app->SendCommand(ID_REMOVE_TRANSPARENCY));
    EXPECT_EQ(doc->m_pImage->TransparentIndex(), -1);
    EXPECT_FALSE(m_app->QueryCommand(ID_REMOVE_TRANSPARENCY).IsEnabled());
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(doc->m_pImage->TransparentIndex(), 7);
}

TEST_F(DocCommands, TransparencyMaskOfTheAlphaPlaneOpensAOneBitDocument)
{
    Start();
    // An 8x3 image whose columns 0 to 3 have alpha 0 and columns 4 to 7 have alpha 255.
    CPictrelDoc* source = NewDoc(HalfAlpha(8, 3, 0, 255));
    ASSERT_TRUE(source);
    const QString sourceTitle = source->GetTitle();
    // The mask opens as a new active document, and the source keeps its pixels.
    ASSERT_TRUE(m_app->SendCommand(ID_TRANSPARENCY_MASK));
    CPictrelDoc* mask = ActiveDoc();
    ASSERT_NE(mask, source);
    // The number in the title is the application's image counter, which is 2 after this document.
    EXPECT_EQ(mask->GetTitle(), QStringLiteral("Transparency mask 2 from ") + sourceTitle);
    EXPECT_EQ(m_app->m_nImageCounter, 2);
    ASSERT_TRUE(mask->m_pImage && mask->m_pImage->HasImage());
    EXPECT_EQ(mask->m_pImage->BitsPerPixel(), 1);
    // Row 1 stands for every row. Transparent columns (x < 4) come out with red 255 and opaque
    // ones with red 0.
    for (int x = 0; x < 8; ++x) {
        const RgbQuad c = mask->m_pImage->PixelColorAt(x, 1);
        EXPECT_EQ(c.rgbRed, x < 4 ? 255 : 0) << x;
    }
    // Building the mask changes neither document: the source records no undo step and the mask
    // starts unmodified.
    EXPECT_EQ(source->m_nUndoLevel, 0);
    EXPECT_FALSE(mask->IsModified());
}

TEST_F(DocCommands, InvertTwiceRestoresAndRemoveResetsOpacity)
{
    Start();
    CPictrelDoc* doc = NewDoc(HalfAlpha(6, 2, 10, 200));
    ASSERT_TRUE(doc);
    // Opacity is lowered first so that Remove can be seen to reset it to 255.
    doc->m_pImage->SetOpacity(100);
    // Inversion maps a to 255 - a, so 10 at column 0 becomes 245 and 200 at column 5 becomes 55. A
    // second inversion returns both to their starting values.
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_INVERT));
    EXPECT_EQ(doc->m_pImage->AlphaAt(0, 0), 245);
    EXPECT_EQ(doc->m_pImage->AlphaAt(5, 1), 55);
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_INVERT));
    EXPECT_EQ(doc->m_pImage->AlphaAt(0, 0), 10);
    EXPECT_EQ(doc->m_pImage->AlphaAt(5, 1), 200);
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_REMOVE));
    EXPECT_FALSE(doc->m_pImage->HasAlpha());
    EXPECT_EQ(doc->m_pImage->Opacity(), 255);
    // The two inversions and the removal each add one undo step, which gives 3.
    EXPECT_EQ(doc->m_nUndoLevel, 3);
    EXPECT_FALSE(m_app->QueryCommand(ID_ALPHA_INVERT).IsEnabled());
}

TEST_F(DocCommands, TogglePaletteAlphaFlipsTheFlag)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 8));
    ASSERT_TRUE(doc);
    // Index 2 gets alpha 64 while palette alpha starts disabled. The toggle turns the flag on and
    // undo turns it off again.
    doc->m_pImage->SetPaletteEntry(2, 9, 9, 9, 64);
    ASSERT_FALSE(doc->m_pImage->IsPaletteAlphaEnabled());
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_PALETTE_TOGGLE));
    EXPECT_TRUE(doc->m_pImage->IsPaletteAlphaEnabled());
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_FALSE(doc->m_pImage->IsPaletteAlphaEnabled());
}

TEST_F(DocCommands, StripAlphaFlattensOntoWhite)
{
    Start();
    // Left half fully transparent, right half opaque.
    CPictrelDoc* doc = NewDoc(HalfAlpha(6, 2, 0, 255));
    ASSERT_TRUE(doc);
    // An opaque pixel's colour is kept before stripping so it can be compared afterwards.
    const RgbQuad right = doc->m_pImage->PixelColorAt(4, 1);
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_STRIP));
    RasterImage& img = *doc->m_pImage;
    EXPECT_FALSE(img.HasAlpha());
    EXPECT_EQ(img.PixelColorAt(1, 0), MakeRgbQuad(255, 255, 255));
    const RgbQuad after = img.PixelColorAt(4, 1);
    // Opaque pixels go through (255 + 255 * c) >> 8. That formula returns c for every byte value,
    // so they keep their colour: c = 160 gives 41055 >> 8 = 160, and c = 0 stays 0.
    EXPECT_EQ(after.rgbRed, (255 + 255 * right.rgbRed) >> 8);
    EXPECT_EQ(after.rgbGreen, (255 + 255 * right.rgbGreen) >> 8);
    EXPECT_EQ(after.rgbBlue, (255 + 255 * right.rgbBlue) >> 8);
    // Stripping reports its run time in the frame's progress indicator.
    EXPECT_TRUE(Frame()->IndicatorText(ID_INDICATOR_PROGRESS).startsWith(QStringLiteral("Time (s): ")));
    EXPECT_EQ(doc->m_nUndoLevel, 1);
}

TEST_F(DocCommands, StripAlphaOfAPaletteImageWithATransparentBlackEntryFlattensOntoWhite)
{
    Start();
    // A GIF-like picture: index 0 is black and transparent, index 1 white, index 2 a grey.
    auto img = std::make_unique<RasterImage>(3, 1, 8);
    img->SetPaletteEntry(0, 0, 0, 0);
    img->SetPaletteEntry(1, 255, 255, 255);
    img->SetPaletteEntry(2, 100, 100, 100);
    // Pixel x uses palette index x, so column 0 is the keyed black, column 1 white and column 2
    // grey.
    for (int x = 0; x < 3; ++x) img->SetPixelIndexAt(x, 0, uint8_t(x));
    img->SetTransparentIndex(0);
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    // Lightness: the white pixel becomes fully transparent, the black one opaque.
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_FROM_LIGHTNESS));
    // Stripping a palette image after lightness gives a 24-bit image with no alpha plane.
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_STRIP));
    RasterImage& out = *doc->m_pImage;
    EXPECT_EQ(out.BitsPerPixel(), 24);
    EXPECT_FALSE(out.HasAlpha());
    EXPECT_EQ(out.PixelColorAt(1, 0), MakeRgbQuad(255, 255, 255)) << "alpha 0 shows the white it is flattened on";
    EXPECT_EQ(out.PixelColorAt(0, 0), MakeRgbQuad(255, 255, 255)) << "keyed transparent: flattened onto white too";
    EXPECT_EQ(out.TransparentIndex(), -1) << "nothing is keyed any more";
    // Grey 100: alpha 155 (255 - 100), so e = 155 and v = (255 x 101 + 100 x 155) >> 8.
    const uint8_t grey = uint8_t((255 * (256 - 155) + 100 * 155) >> 8);
    EXPECT_EQ(out.PixelColorAt(2, 0), MakeRgbQuad(grey, grey, grey));
}

TEST_F(DocCommands, StripAlphaLeavesNoKeyedColour)
{
    Start();
    // Opaque red, white and blue pixels; red was picked as the transparent colour.
    auto img = std::make_unique<RasterImage>(3, 1, 24);
    img->SetPixelColorAt(0, 0, MakeRgbQuad(255, 0, 0));
    img->SetPixelColorAt(1, 0, MakeRgbQuad(255, 255, 255));
    img->SetPixelColorAt(2, 0, MakeRgbQuad(0, 0, 255));
    img->AlphaAllocate();
    for (int x = 0; x < 3; ++x) img->SetAlphaAt(x, 0, 255);
    // Every alpha value is 255, so only the key (index 0 and the red colour) makes column 0
    // transparent before stripping.
    img->SetTransparentIndex(0);
    img->SetTransparentColor(MakeRgbQuad(255, 0, 0));
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_STRIP));
    RasterImage& out = *doc->m_pImage;
    EXPECT_EQ(out.TransparentIndex(), -1);
    EXPECT_FALSE(out.HasAlpha());
    EXPECT_EQ(out.PixelColorAt(0, 0), MakeRgbQuad(255, 255, 255)) << "the keyed red was transparent: white";
    EXPECT_EQ(out.PixelColorAt(1, 0), MakeRgbQuad(255, 255, 255));
    EXPECT_EQ(out.PixelColorAt(2, 0), MakeRgbQuad(0, 0, 255)) << "opaque: 0 and 255 stay";
    // What the view shows: nothing transparent.
    RasterImage mask;
    // GetTransparencyMask reads the image the way the view does. Index 0 in every column means no
    // pixel is marked.
    ASSERT_TRUE(GetTransparencyMask(out, mask));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(mask.PixelIndexAt(x, 0), 0) << x;
    // Undo brings the key and the plane back.
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(doc->m_pImage->TransparentIndex(), 0);
    EXPECT_TRUE(doc->m_pImage->HasAlpha());
}

TEST_F(DocCommands, AlphaFromLightnessMakesDarkOpaqueAndTakesNoUndoStep)
{
    Start();
    auto img = std::make_unique<RasterImage>(2, 1, 24);
    // White and black sit at the two ends of the lightness scale, so they map to alpha 0 and 255.
    img->SetPixelColorAt(0, 0, MakeRgbQuad(255, 255, 255));
    img->SetPixelColorAt(1, 0, MakeRgbQuad(0, 0, 0));
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_FROM_LIGHTNESS));
    ASSERT_TRUE(doc->m_pImage->HasAlpha());
    EXPECT_EQ(doc->m_pImage->AlphaAt(0, 0), 0);
    EXPECT_EQ(doc->m_pImage->AlphaAt(1, 0), 255);
    EXPECT_EQ(doc->m_pImage->BitsPerPixel(), 24) << "the image itself keeps its pixels";
    // Unlike the strip and invert commands, this one records no undo step.
    EXPECT_EQ(doc->m_nUndoLevel, 0);
}
