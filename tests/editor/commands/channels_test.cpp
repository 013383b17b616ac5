// Channel splits, the alpha split, Combine and Pseudo Colors: the documents they make, their
// titles and the shared counter, the channel contents, and a Combine source that is busy.
#include "doc_commands_fixture.h"

#include "editor/worker/image_dispatch.h"

#include <atomic>

namespace {

// Builds a 2×1 24-bit image with colour a at x 0 and colour b at x 1, so each channel of a split
// can be checked on exactly two known colours.
std::unique_ptr<RasterImage> TwoPixels(RgbQuad a, RgbQuad b)
{
    auto img = std::make_unique<RasterImage>(2, 1, 24);
    img->SetPixelColorAt(0, 0, a);
    img->SetPixelColorAt(1, 0, b);
    return img;
}

// Picks item `index` of list id of a dialog.
void Choose(QDialog& d, int id, int index)
{
    // A fatal assertion here returns only from Choose. A missing list fails the test with its id
    // in the message, and the dialog callback goes on with the next call.
    auto* list = FindControlAs<QComboBox>(&d, id);
    ASSERT_TRUE(list) << id;
    list->setCurrentIndex(index);
}

}  // namespace

TEST_F(DocCommands, SplitTitlesCarryTheCounterAfterOneStep)
{
    Start();
    CPictrelDoc* source = NewDoc(Ramp(5, 4, 24));
    ASSERT_TRUE(source);
    const QString name = source->GetTitle();
    // The RGB split leaves the source first in the document list and adds red, green and blue
    // after it, four documents in all.
    ASSERT_TRUE(m_app->SendCommand(ID_SPLIT_RGB));
    QList<CPictrelDoc*> docs = Docs();
    ASSERT_EQ(docs.size(), 4);
    // This first split of the session numbers its channels 2, and all three channels of one split
    // share that number.
    EXPECT_EQ(docs[1]->GetTitle(), QStringLiteral("Red Channel 2 from ") + name);
    EXPECT_EQ(docs[2]->GetTitle(), QStringLiteral("Green Channel 2 from ") + name);
    EXPECT_EQ(docs[3]->GetTitle(), QStringLiteral("Blue Channel 2 from ") + name);
    for (int i = 1; i < 4; ++i) {
        // Every channel document holds an 8-bit image with a grey palette, so a pixel's index is
        // its channel value.
        ASSERT_TRUE(docs[i]->m_pImage);
        EXPECT_EQ(docs[i]->m_pImage->BitsPerPixel(), 8);
        EXPECT_TRUE(docs[i]->m_pImage->HasGrayPalette());
    }
    // At pixel (3,2), the red document's index must equal the source's red byte and the blue
    // document's index its blue byte.
    const RgbQuad c = source->m_pImage->PixelColorAt(3, 2);
    EXPECT_EQ(docs[1]->m_pImage->PixelIndexAt(3, 2), c.rgbRed);
    EXPECT_EQ(docs[3]->m_pImage->PixelIndexAt(3, 2), c.rgbBlue);

    // Activating the source's frame again makes the YIQ split work on the source rather than on
    // whichever document is active after the RGB split.
    Frame()->MDIActivate(source->Frames().first());
    ASSERT_TRUE(m_app->SendCommand(ID_SPLIT_YIQ));
    // The YIQ split ends with Q and carries 3, so each split raises the shared counter by one.
    EXPECT_EQ(Docs().last()->GetTitle(), QStringLiteral("Q Channel 3 from ") + name);
    // Splitting makes new documents and adds no undo level to the source.
    EXPECT_EQ(source->m_nUndoLevel, 0);
}

TEST_F(DocCommands, SplitToCmykOfWhiteAndBlack)
{
    Start();
    ASSERT_TRUE(NewDoc(TwoPixels(MakeRgbQuad(255, 255, 255), MakeRgbQuad(0, 0, 0))));
    // For white the C, M and Y documents read 0 and K reads 255; for black it is the other way
    // round.
    ASSERT_TRUE(m_app->SendCommand(ID_SPLIT_CMYK));
    const QList<CPictrelDoc*> docs = Docs();
    // CMYK makes four channel documents, so there are five documents with the source.
    ASSERT_EQ(docs.size(), 5);
    const char* names[] = {"C", "M", "Y", "K"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(docs[i + 1]->GetTitle().startsWith(QString::fromLatin1(names[i]) + QStringLiteral(" Channel 2")));
        EXPECT_EQ(docs[i + 1]->m_pImage->PixelIndexAt(0, 0), i < 3 ? 0 : 255) << names[i];
        EXPECT_EQ(docs[i + 1]->m_pImage->PixelIndexAt(1, 0), i < 3 ? 255 : 0) << names[i];
    }
}

TEST_F(DocCommands, SplitOfAOneBitImageGivesEightBitGreyDocuments)
{
    Start();
    ASSERT_TRUE(NewDoc(Ramp(9, 3, 1)));
    // A 1-bit 9×3 ramp splits into three 8-bit documents of the same 9×3 size.
    ASSERT_TRUE(m_app->SendCommand(ID_SPLIT_HSL));
    const QList<CPictrelDoc*> docs = Docs();
    ASSERT_EQ(docs.size(), 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(docs[i]->m_pImage->BitsPerPixel(), 8);
        EXPECT_EQ(docs[i]->m_pImage->Width(), 9);
        EXPECT_EQ(docs[i]->m_pImage->Height(), 3);
    }
}

TEST_F(DocCommands, AlphaSplitNeedsAnAlphaPlane)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 2, 24));
    ASSERT_TRUE(doc);
    // Before an alpha plane exists the command is disabled.
    EXPECT_FALSE(m_app->QueryCommand(ID_ALPHA_SPLIT).IsEnabled());
    doc->m_pImage->AlphaAllocate();
    doc->m_pImage->SetAlphaAt(1, 1, 77);
    ASSERT_TRUE(m_app->SendCommand(ID_ALPHA_SPLIT));
    CPictrelDoc* alpha = Docs().last();
    EXPECT_EQ(alpha->GetTitle(), QStringLiteral("Alpha Channel 2 from ") + doc->GetTitle());
    EXPECT_EQ(alpha->m_pImage->PixelIndexAt(1, 1), 77);
    // Only (1,1) was set to 77; (0,0) reads 255, so a newly allocated plane starts at 255 here.
    EXPECT_EQ(alpha->m_pImage->PixelIndexAt(0, 0), 255);
}

TEST_F(DocCommands, CombineReproducesTheSourceAndTitlesBeforeCounting)
{
    Start();
    CPictrelDoc* source = NewDoc(Ramp(5, 4, 24));
    ASSERT_TRUE(source);
    // The dialog's defaults are checked before OK: alpha source "(None)", the active document in
    // list 1010, "red" in 1014, "gray" in 1020 and "RGB" in 1015.
    AnswerOk([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Combine"));
        auto* alpha = FindControlAs<QComboBox>(&d, 1013);
        EXPECT_EQ(alpha->currentText(), QStringLiteral("(None)"));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1010)->currentText(), source->GetTitle());
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1014)->currentText(), QStringLiteral("red"));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1020)->currentText(), QStringLiteral("gray"));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1015)->currentText(), QStringLiteral("RGB"));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_COMBINE));
    CPictrelDoc* result = Docs().last();
    ASSERT_NE(result, source);
    // The result is titled with 1 and the counter then reads 2, so the title takes the counter's
    // value before it is raised.
    EXPECT_EQ(result->GetTitle(), QStringLiteral("NewImage1"));
    EXPECT_EQ(m_app->m_nImageCounter, 2);
    ASSERT_EQ(result->m_pImage->BitsPerPixel(), 24);
    // Every one of the 20 pixels matches, so Combine with its defaults puts the source's own
    // channels back together.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(result->m_pImage->PixelColorAt(x, y), source->m_pImage->PixelColorAt(x, y)) << x << "," << y;
    EXPECT_FALSE(result->m_pImage->HasAlpha());

    // A split after it uses 3.
    Frame()->MDIActivate(source->Frames().first());
    ASSERT_TRUE(m_app->SendCommand(ID_SPLIT_RGB));
    EXPECT_TRUE(Docs().last()->GetTitle().startsWith(QStringLiteral("Blue Channel 3 from ")));
}

TEST_F(DocCommands, CombineOfGreyChannelsAndAnAlphaSourceOfAnotherSize)
{
    Start();
    CPictrelDoc* source = NewDoc(Ramp(6, 4, 24));
    // A 3×2 grey image filled with 40 serves as the alpha source; it is smaller than the 6×4
    // source.
    auto alphaImage = std::make_unique<RasterImage>(3, 2, 8);
    alphaImage->SetGrayscalePalette();
    alphaImage->FillPixels(40);
    ASSERT_TRUE(NewDoc(std::move(alphaImage)));
    // The source is made active again after the second NewDoc, so the Combine dialog opens with it
    // as the active document.
    Frame()->MDIActivate(source->Frames().first());
    AnswerOk([](QDialog& d) {
        for (int id : {1014, 1018, 1019}) Choose(d, id, 0);  // gray
        Choose(d, 1013, 2);                                   // the second document
    });
    ASSERT_TRUE(m_app->SendCommand(ID_COMBINE));
    CPictrelDoc* result = Docs().last();
    ASSERT_EQ(Docs().size(), 3);
    ASSERT_TRUE(result->m_pImage->HasImage());
    // The result takes the source's width of 6, not the alpha image's 3.
    EXPECT_EQ(result->m_pImage->Width(), 6);
    ASSERT_TRUE(result->m_pImage->HasAlpha());
    // (5,3) lies outside the 3×2 alpha image yet reads 40, so the alpha plane covers the whole 6×4
    // result.
    EXPECT_EQ(result->m_pImage->AlphaAt(5, 3), 40);
    const RgbQuad c = result->m_pImage->PixelColorAt(2, 1);
    // With gray picked for all three channels, R, G and B are equal and match the source's grey at
    // (2,1).
    EXPECT_EQ(c.rgbRed, c.rgbGreen);
    EXPECT_EQ(c.rgbGreen, c.rgbBlue);
    EXPECT_EQ(c.rgbRed, source->m_pImage->PixelGrayAt(2, 1));
}

TEST_F(DocCommands, PseudoColorsRecolourThePalette)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 24));
    ASSERT_TRUE(doc);
    // The grey of (1,2) is read before the command, because the command turns the picture into
    // indices.
    const uint8_t grey = doc->m_pImage->PixelGrayAt(1, 2);
    ASSERT_TRUE(m_app->SendCommand(ID_PSEUDO_COLORS));
    RasterImage& img = *doc->m_pImage;
    ASSERT_EQ(img.BitsPerPixel(), 8);
    // After the command the pixel's index is its former grey value, and palette entry 100 is
    // HslToRgb of hue 100, saturation 240, lightness 120.
    EXPECT_EQ(img.PixelIndexAt(1, 2), grey);
    EXPECT_EQ(img.PaletteEntry(100), RasterImage::HslToRgb(MakeRgbQuad(100, 240, 120)));
    EXPECT_EQ(doc->m_nUndoLevel, 1);

    // A 4-bit grey ramp keeps its 16 entries and gets the hues 0, 17, 34 ...
    auto ramp = std::make_unique<RasterImage>(4, 4, 4);
    // Entry i is the grey (i, i, i). Hue 17·i spreads the 16 entries over 0 to 255; for example
    // entry 15 gets hue 255.
    for (uint8_t i = 0; i < 16; ++i) ramp->SetPaletteEntry(i, i, i, i);
    CPictrelDoc* small = NewDoc(std::move(ramp));
    ASSERT_TRUE(m_app->SendCommand(ID_PSEUDO_COLORS));
    // A 4-bit image keeps its depth instead of becoming 8-bit.
    EXPECT_EQ(small->m_pImage->BitsPerPixel(), 4);
    for (uint8_t i : {0, 1, 15})
        EXPECT_EQ(small->m_pImage->PaletteEntry(i), RasterImage::HslToRgb(MakeRgbQuad(uint8_t(17 * i), 240, 120)));
}

namespace {

// g_started is set by the worker once the held command runs; g_release is set by the test to let
// it return. Both are atomic because the two threads share them.
std::atomic<bool> g_release{false};
std::atomic<bool> g_started{false};
// The id under which the held command is registered below.
constexpr CommandId kHoldCommand = 45200;

}  // namespace

TEST_F(DocCommands, CombineRefusesASourceWhoseCommandIsRunning)
{
    // The command polls every millisecond until it is released or the image is aborted, which
    // keeps the busy document's worker running while Combine is tried.
    RegisterImageCommand(kHoldCommand, [](RasterImage& img) {
        g_started = true;
        while (!g_release && !img.Aborted()) QThread::msleep(1);
        return true;
    });
    // Both flags are static, so they are reset before each run of this test.
    g_release = false;
    g_started = false;
    Start();
    CPictrelDoc* busy = NewDoc(Ramp(4, 4, 24));
    CPictrelDoc* active = NewDoc(Ramp(4, 4, 24));
    ASSERT_TRUE(busy && active);
    busy->WorkerThreads().SetSleeper([](int) { QThread::msleep(1); });
    busy->StartCommand(kHoldCommand);
    // Combine is tried only once the worker has surely entered the command.
    ASSERT_TRUE(WaitUntil([] { return g_started.load(); }));
    // Index 0 of list 1010 is picked; the message check below shows it names the busy document.
    AnswerOk([](QDialog& d) { Choose(d, 1010, 0); });
    ASSERT_TRUE(m_app->SendCommand(ID_COMBINE));
    // Exactly one message comes, starting with the busy document's title, and no new document is
    // made.
    EXPECT_EQ(m_runner.messages.size(), 1);
    EXPECT_TRUE(m_runner.messages.value(0).startsWith(busy->GetTitle()));
    EXPECT_EQ(Docs().size(), 2) << "nothing was combined";
    g_release = true;
    // After the release, the test waits until both the command and the poller have stopped, so
    // Settle and teardown never meet a running worker.
    ASSERT_TRUE(WaitUntil([&] { return !busy->IsBusy() && !busy->WorkerThreads().IsPollerRunning(); }));
    Settle();
}
