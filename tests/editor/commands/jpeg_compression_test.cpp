// The JPEG compression test: the new document and its title, the quality range, the depths
// the copy is encoded at, the transparent index, and the JPEG-2000 code stream.
#include "doc_commands_fixture.h"

#include "kit/raster_stream.h"

#include <QRegularExpression>

namespace {

// The encoded size a document's title names.
qint64 SizeInTitle(const QString& title)
{
    // The pattern takes the digits that end the title, so "…, size = 1234" gives 1234; a title
    // without them gives -1, which the size checks below reject.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("size = (\\d+)$")).match(title);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

}  // namespace

TEST_F(DocCommands, JpegCompressionOpensTheDecodedCopy)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(32, 24, 24));
    ASSERT_TRUE(doc);
    // A transparent index on the source lets the test check that the opened copy drops it while
    // the source keeps it.
    doc->m_pImage->SetTransparentIndex(0);
    // The dialog opens with quality 50 in control 1000 and control 1003 checked; OK accepts these.
    AnswerOk([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("JPEG compression"));
        EXPECT_EQ(Text(d, 1000), QStringLiteral("50"));
        EXPECT_TRUE(Checked(d, 1003));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_JPEG_COMPRESSION));
    ASSERT_EQ(Docs().size(), 2);
    CPictrelDoc* result = Docs().last();
    EXPECT_TRUE(result->GetTitle().startsWith(QStringLiteral("Jpeg compr. 2, q = 50.000, size = ")));
    // The size is that of the encoded data: encode the same copy again.
    RasterImage again(*doc->m_pImage, true, true, true);
    again.SetTransparentIndex(-1);
    again.SetSaveQuality(50.0f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(again.Encode(bytes, kFormatJpg));
    EXPECT_EQ(SizeInTitle(result->GetTitle()), qint64(bytes.size()));
    EXPECT_EQ(result->m_pImage->Width(), 32);
    EXPECT_EQ(result->m_pImage->BitsPerPixel(), 24);
    EXPECT_EQ(result->m_pImage->TransparentIndex(), -1);
    // The command only opens a new document, so the source keeps its index and gains no undo step.
    EXPECT_EQ(doc->m_pImage->TransparentIndex(), 0) << "the active document is not changed";
    EXPECT_EQ(doc->m_nUndoLevel, 0);
}

TEST_F(DocCommands, JpegCompressionQualityRange)
{
    struct Row {
        const char* text;
        bool accepted;
    };
    // 0 and 100 are the accepted bounds. 101 and -1 must open nothing and leave a message.
    const Row rows[] = {{"0", true}, {"100", true}, {"101", false}, {"-1", false}};
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(8, 8, 24));
    ASSERT_TRUE(doc);
    for (const Row& r : rows) {
        // Each row reactivates the source, so it compresses the same picture even after an earlier
        // row opened a new document.
        Frame()->MDIActivate(doc->Frames().first());
        const qsizetype before = Docs().size();
        // Cleared per row so the message check sees only this row's messages.
        m_runner.messages.clear();
        AnswerOk([&r](QDialog& d) { SetText(d, 1000, QString::fromLatin1(r.text)); });
        ASSERT_TRUE(m_app->SendCommand(ID_JPEG_COMPRESSION));
        EXPECT_EQ(Docs().size(), before + (r.accepted ? 1 : 0)) << r.text;
        EXPECT_EQ(m_runner.messages.isEmpty(), r.accepted) << r.text;
    }
}

TEST_F(DocCommands, JpegCompressionDepthOfTheEncodedCopy)
{
    struct Row {
        const char* name;
        int bpp;
        bool greyPalette;
        int decodedBpp;
    };
    // Only an 8-bit picture with a grey palette comes back at 8 bits. A colour palette and the 1-
    // and 4-bit pictures come back at 24.
    const Row rows[] = {{"grey palette stays 8-bit", 8, true, 8},
                        {"colour palette goes 24-bit", 8, false, 24},
                        {"1-bit goes 24-bit", 1, false, 24},
                        {"4-bit goes 24-bit", 4, false, 24}};
    Start();
    for (const Row& r : rows) {
        auto img = Ramp(16, 8, r.bpp);
        if (r.greyPalette) img->SetGrayscalePalette();
        ASSERT_TRUE(NewDoc(std::move(img)));
        AnswerOk();
        ASSERT_TRUE(m_app->SendCommand(ID_JPEG_COMPRESSION));
        EXPECT_EQ(Docs().last()->m_pImage->BitsPerPixel(), r.decodedBpp) << r.name;
    }
}

TEST_F(DocCommands, JpegCompressionToAJpeg2000CodeStream)
{
    Start();
    ASSERT_TRUE(NewDoc(Ramp(16, 16, 24)));
    AnswerOk([](QDialog& d) {
        // Control 1004 is clicked for the code-stream output this test names, before the quality
        // is set.
        Click(d, 1004);
        SetText(d, 1000, QStringLiteral("87.5"));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_JPEG_COMPRESSION));
    ASSERT_TRUE(m_runner.messages.isEmpty()) << m_runner.messages.join(QLatin1Char('|')).toStdString();
    CPictrelDoc* result = Docs().last();
    // A fractional quality shows in the title with three decimals: 87.5 gives "87.500".
    EXPECT_TRUE(result->GetTitle().startsWith(QStringLiteral("Jpeg compr. 2, q = 87.500, size = ")));
    // A positive size shows that encoded data was produced and that the title carried its size.
    EXPECT_GT(SizeInTitle(result->GetTitle()), 0);
    EXPECT_EQ(result->m_pImage->Width(), 16);
}
