// The Mix command: which documents the lists start on, the result document and its title,
// the preview's scale and flattening, and unchanged inputs.
#include "doc_commands_fixture.h"

#include "editor/dialogs/dlg_mix.h"
#include "kit/mix.h"

namespace {

std::unique_ptr<RasterImage> Solid(int w, int h, RgbQuad c)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetPixelColorAt(x, y, c);
    return img;
}

}  // namespace

TEST_F(DocCommands, MixOfOneDocumentWithItself)
{
    Start();
    CPictrelDoc* doc = NewDoc(Solid(6, 4, MakeRgbQuad(100, 50, 20)));
    ASSERT_TRUE(doc);
    // The answer is queued before the command because the dialog opens inside SendCommand, and the
    // runner answers it there.
    AnswerOk([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Mix"));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1028)->currentText(), doc->GetTitle());
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1027)->currentText(), doc->GetTitle());
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1029)->currentText(), QStringLiteral("OpAvg"));
        FindControlAs<QComboBox>(&d, 1029)->setCurrentIndex(1);  // OpAdd
    });
    ASSERT_TRUE(m_app->SendCommand(ID_MIX));
    ASSERT_EQ(Docs().size(), 2);
    CPictrelDoc* mixed = Docs().last();
    EXPECT_EQ(mixed->GetTitle(), QStringLiteral("Mix 2"));
    // OpAdd of the picture with itself gives 100+100 = 200, 50+50 = 100 and 20+20 = 40. No channel
    // reaches 255, so no clipping is involved.
    EXPECT_EQ(mixed->m_pImage->PixelColorAt(2, 2), MakeRgbQuad(200, 100, 40));
    EXPECT_EQ(doc->m_pImage->PixelColorAt(2, 2), MakeRgbQuad(100, 50, 20));
    // Both undo levels stay 0: the result is a new document, and no undoable step is recorded in
    // the input.
    EXPECT_EQ(mixed->m_nUndoLevel, 0);
    EXPECT_EQ(doc->m_nUndoLevel, 0);
}

TEST_F(DocCommands, MixTakesTheFirstDocumentAsSourceAndTheSecondAsDestination)
{
    Start();
    CPictrelDoc* first = NewDoc(Solid(4, 4, MakeRgbQuad(255, 255, 255)));
    CPictrelDoc* second = NewDoc(Solid(4, 4, MakeRgbQuad(10, 20, 30)));
    ASSERT_TRUE(first && second);
    // From here on, every pixel of the second image matches its transparent colour.
    second->m_pImage->SetTransparentIndex(0);  // 24 bits: the colour counts
    second->m_pImage->SetTransparentColor(MakeRgbQuad(10, 20, 30));
    AnswerOk([&](QDialog& d) {
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1028)->currentText(), first->GetTitle());
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1027)->currentText(), second->GetTitle());
        FindControlAs<QComboBox>(&d, 1029)->setCurrentIndex(7);  // OpSrcCopy
        // An x offset of 2 at full-size scale makes destination column x read source column x+2.
        // Columns 0 and 1 read source columns 2 and 3, while columns 2 and 3 would read 4 and 5,
        // which lie past the 4-wide source.
        SetText(d, 1000, QStringLiteral("2"));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_MIX));
    CPictrelDoc* mixed = Docs().last();
    ASSERT_EQ(Docs().size(), 3);
    // The source lands where it covers the destination: columns 0 and 1 read source 2 and 3.
    EXPECT_EQ(mixed->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(255, 255, 255));
    // Column 3 would read source column 5, which lies outside the source, so the destination's
    // colour is kept.
    EXPECT_EQ(mixed->m_pImage->PixelColorAt(3, 0), MakeRgbQuad(10, 20, 30));
}

// Each table row adds a fresh black document and makes it the destination. It then checks the
// preview scale and the sizes of the destination thumbnail and the preview bitmap, and cancels.
TEST_F(DocCommands, MixPreviewScaleAndFlattening)
{
    struct Row {
        int w, h;
        float scale;
        int thumbW, thumbH;
    };
    // A 400×100 picture is previewed at half scale (200×50), while a 150×120 picture stays at
    // scale 1.
    const Row rows[] = {{400, 100, 0.5f, 200, 50}, {150, 120, 1.0f, 150, 120}};
    Start();
    for (const Row& r : rows) {
        ASSERT_TRUE(NewDoc(Solid(r.w, r.h, MakeRgbQuad(0, 0, 0))));
        AnswerCancel([&r](QDialog& d) {
            auto& dlg = static_cast<CMixDlg&>(d);
            auto* dst = FindControlAs<QComboBox>(&d, 1027);
            // Documents pile up across rows, so the last list entry is the one just added.
            dst->setCurrentIndex(dst->count() - 1);  // the new document
            // Exact float comparison is sound here because 0.5 and 1.0 are exactly representable.
            EXPECT_EQ(dlg.m_fPreviewScale, r.scale);
            EXPECT_EQ(dlg.m_dstThumb.Width(), r.thumbW);
            EXPECT_EQ(dlg.m_dstThumb.Height(), r.thumbH);
            EXPECT_EQ(dlg.m_previewBitmap.size(), QSize(r.thumbW, r.thumbH));
        });
        ASSERT_TRUE(m_app->SendCommand(ID_MIX));
    }

    // "Mix alpha channel": a transparent black source over itself shows white.
    auto img = Solid(10, 10, MakeRgbQuad(0, 0, 0));
    // Allocates an alpha channel and sets every value to 0, giving a fully transparent black
    // picture.
    img->AlphaAllocate();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) img->SetAlphaAt(x, y, 0);
    ASSERT_TRUE(NewDoc(std::move(img)));
    AnswerCancel([](QDialog& d) {
        auto& dlg = static_cast<CMixDlg&>(d);
        // Index 2 is this third document, after the two the table added. It is chosen in both
        // lists, so it is mixed with itself.
        FindControlAs<QComboBox>(&d, 1027)->setCurrentIndex(2);
        FindControlAs<QComboBox>(&d, 1028)->setCurrentIndex(2);
        // Before the alpha option changes, the preview shows the plain black pixels.
        EXPECT_EQ(QColor(dlg.m_previewBitmap.pixel(5, 5)), QColor(0, 0, 0)) << "without alpha mixing";
        Click(d, 1002);
        Click(d, 1030);
        // After the clicks the preview carries no alpha channel, so the transparent pixel is
        // flattened to white instead of being kept as transparency.
        EXPECT_FALSE(dlg.m_previewBitmap.hasAlphaChannel());
        EXPECT_EQ(QColor(dlg.m_previewBitmap.pixel(5, 5)), QColor(255, 255, 255));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_MIX));
}

// At 400×100 the preview is half size (as in the table above), so a source offset is halved before
// it shifts preview columns.
TEST_F(DocCommands, MixOffsetInTheHalfSizePreview)
{
    Start();
    auto dst = Solid(400, 100, MakeRgbQuad(0, 0, 0));
    CPictrelDoc* source = NewDoc(Solid(400, 100, MakeRgbQuad(255, 255, 255)));
    ASSERT_TRUE(source);
    // The white picture is added first and the black one second, so they start as source and
    // destination, as in the second test.
    ASSERT_TRUE(NewDoc(std::move(dst)));
    AnswerCancel([](QDialog& d) {
        auto& dlg = static_cast<CMixDlg&>(d);
        FindControlAs<QComboBox>(&d, 1029)->setCurrentIndex(7);  // OpSrcCopy: nothing is transparent
        FindControlAs<QComboBox>(&d, 1029)->setCurrentIndex(1);  // OpAdd
        // Worked example: -33 × 0.5 = -16.5, and the expected pixels show preview column x reading
        // source column x-16. Columns 0 to 15 get no source and stay black; column 16 reads white,
        // and 0+255 gives white.
        SetText(d, 1000, QStringLiteral("-33"));
        Click(d, 1030);
        // Destination column x reads source column x - 16: the first 16 columns stay black.
        EXPECT_EQ(QColor(dlg.m_previewBitmap.pixel(15, 10)), QColor(0, 0, 0));
        EXPECT_EQ(QColor(dlg.m_previewBitmap.pixel(16, 10)), QColor(255, 255, 255));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_MIX));
}

// Offsets at the ends of the int range, or far past the picture, must mix without a message and
// still open a result. The source then covers nothing, so the result keeps the 10,10,10 fill.
TEST_F(DocCommands, MixOffsetsTakeAnySignedInteger)
{
    Start();
    CPictrelDoc* doc = NewDoc(Solid(8, 6, MakeRgbQuad(10, 10, 10)));
    ASSERT_TRUE(doc);
    struct Case {
        const char* what;
        int field;
        const char* text;
    };
    const Case cases[] = {
        {"x at INT_MAX", 1000, "2147483647"},
        {"x at INT_MIN", 1000, "-2147483648"},
        {"y at INT_MIN", 1001, "-2147483648"},
        {"y beyond any picture", 1001, "268435457"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so each case is checked only against its own messages.
        m_runner.messages.clear();
        AnswerOk([&](QDialog& d) {
            FindControlAs<QComboBox>(&d, 1029)->setCurrentIndex(1);  // OpAdd
            SetText(d, c.field, QString::fromLatin1(c.text));
            Click(d, 1030);
        });
        // Results accumulate across cases, so growth is measured from the count before this case.
        const auto before = Docs().size();
        ASSERT_TRUE(m_app->SendCommand(ID_MIX)) << c.what;
        EXPECT_TRUE(m_runner.messages.isEmpty()) << c.what << ": " << m_runner.messages.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(Docs().size(), before + 1) << c.what << ": the mix opened its document";
        // The result is expected to be the active document after the mix.
        CPictrelDoc* mixed = ActiveDoc();
        ASSERT_TRUE(mixed && mixed->m_pImage) << c.what;
        // The source lies wholly off the destination: nothing is added.
        EXPECT_EQ(mixed->m_pImage->PixelColorAt(3, 3), MakeRgbQuad(10, 10, 10)) << c.what;
    }
}
