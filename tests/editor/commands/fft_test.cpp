// The FFT command: the dialog's "(None)" rule, the documents it makes with their titles and
// sizes, the zero part, and sources that hold no image.
#include "doc_commands_fixture.h"

namespace {

// The index at (x, y) is (x * 7 + y * 3) & 0xFF, so (5, 5) holds 50. A test can read a source
// pixel afterwards and tell whether the command wrote to it.
std::unique_ptr<RasterImage> Grey(int w, int h)
{
    auto img = std::make_unique<RasterImage>(w, h, 8);
    img->SetGrayscalePalette();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetPixelIndexAt(x, y, uint8_t((x * 7 + y * 3) & 0xFF));
    return img;
}

// ASSERT_TRUE in a void helper returns only from the helper, so a missing list fails the test but
// the caller's handler goes on.
void Choose(QDialog& d, int id, int index)
{
    auto* list = FindControlAs<QComboBox>(&d, id);
    ASSERT_TRUE(list) << id;
    list->setCurrentIndex(index);
}

}  // namespace

TEST_F(DocCommands, FftWithBothPartsNoneStaysOpen)
{
    Start();
    ASSERT_TRUE(NewDoc(Grey(8, 8)));
    // Both part lists open on "(None)". OK must then leave the dialog open, with its result still
    // Rejected, and the handler cancels. No document is made and the image counter stays at 1.
    m_runner.dialogs.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("FFT"));
        EXPECT_TRUE(Checked(d, 1004));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1015)->currentText(), QStringLiteral("(None)"));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1016)->currentText(), QStringLiteral("(None)"));
        static_cast<CDialog&>(d).OnOK();
        EXPECT_EQ(d.result(), int(QDialog::Rejected)) << "still open";
        return int(QDialog::Rejected);  // then Cancel
    });
    ASSERT_TRUE(m_app->SendCommand(ID_FFT));
    EXPECT_EQ(Docs().size(), 1);
    EXPECT_EQ(m_app->m_nImageCounter, 1);
}

TEST_F(DocCommands, FftOfARealPartMakesImaginaryThenReal)
{
    Start();
    ASSERT_TRUE(NewDoc(Grey(256, 256)));
    // Entry 1 in list 1015 names the source. The command adds two documents, imaginary first and
    // then real, both titled with counter value 2.
    AnswerOk([](QDialog& d) { Choose(d, 1015, 1); });
    ASSERT_TRUE(m_app->SendCommand(ID_FFT));
    const QList<CPictrelDoc*> docs = Docs();
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[1]->GetTitle(), QStringLiteral("FFT Imag 2"));
    EXPECT_EQ(docs[2]->GetTitle(), QStringLiteral("FFT Real 2"));
    for (int i = 1; i < 3; ++i) {
        ASSERT_TRUE(docs[i]->m_pImage->HasImage());
        EXPECT_EQ(docs[i]->m_pImage->Width(), 256);
        EXPECT_EQ(docs[i]->m_pImage->Height(), 256);
        EXPECT_EQ(docs[i]->m_pImage->BitsPerPixel(), 8);
    }
    EXPECT_EQ(docs[0]->m_pImage->PixelIndexAt(5, 5), (5 * 7 + 5 * 3) & 0xFF) << "the source is only read";
}

TEST_F(DocCommands, FftForceFlagSizesAndMagnitudeTitles)
{
    struct Row {
        const char* name;
        bool force;
        bool magnitude;
        int width, height;
        const char* first;
        const char* second;
    };
    // Each row runs on the same 100 x 60 source. Forced rows give 128 x 64, the next powers of two
    // above each side, while the direct row keeps 100 x 60. Choosing magnitude renames the pair
    // Phase and Magnitude.
    const Row rows[] = {
        {"forced to powers of two", true, false, 128, 64, "FFT Imag %1", "FFT Real %1"},
        {"direct transform", false, false, 100, 60, "FFT Imag %1", "FFT Real %1"},
        {"magnitude and phase", true, true, 128, 64, "FFT Phase %1", "FFT Magnitude %1"},
    };
    Start();
    CPictrelDoc* source = NewDoc(Grey(100, 60));
    ASSERT_TRUE(source);
    for (const Row& r : rows) {
        // The new FFT documents take the focus, so the source's frame is activated again before
        // each row sends the command.
        Frame()->MDIActivate(source->Frames().first());
        const int before = int(Docs().size());
        AnswerOk([&r](QDialog& d) {
            Choose(d, 1015, 1);
            if (!r.force) Click(d, 1004);
            if (r.magnitude) Click(d, 1003);
        });
        ASSERT_TRUE(m_app->SendCommand(ID_FFT)) << r.name;
        const QList<CPictrelDoc*> docs = Docs();
        ASSERT_EQ(int(docs.size()), before + 2) << r.name;
        // The titles carry the counter's value after the command, so each row is checked against
        // it rather than a fixed number.
        const int number = m_app->m_nImageCounter;
        EXPECT_EQ(docs[before]->GetTitle(), QString::fromLatin1(r.first).arg(number)) << r.name;
        EXPECT_EQ(docs[before + 1]->GetTitle(), QString::fromLatin1(r.second).arg(number)) << r.name;
        EXPECT_EQ(docs[before]->m_pImage->Width(), r.width) << r.name;
        EXPECT_EQ(docs[before + 1]->m_pImage->Height(), r.height) << r.name;
    }
}

TEST_F(DocCommands, FftOfAnImaginaryPartAlone)
{
    Start();
    ASSERT_TRUE(NewDoc(Grey(16, 8)));
    // Only list 1016 names the source, so the real part is zero. The third document still comes
    // out at the source's 16 x 8.
    AnswerOk([](QDialog& d) { Choose(d, 1016, 1); });
    ASSERT_TRUE(m_app->SendCommand(ID_FFT));
    const QList<CPictrelDoc*> docs = Docs();
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[2]->m_pImage->Width(), 16) << "the zero real part takes the imaginary part's size";
    EXPECT_EQ(docs[2]->m_pImage->Height(), 8);
}

TEST_F(DocCommands, FftSourcesWithoutImagesMakeNothing)
{
    Start();
    CPictrelDoc* active = NewDoc(Grey(8, 8));
    // ID_FILE_NEW adds a document with no image, and entry 2 in both lists picks it. The command
    // must then add nothing, leave the counter at 1 and restore any cursor it overrode.
    ASSERT_TRUE(m_app->SendCommand(ID_FILE_NEW));  // an empty document
    Frame()->MDIActivate(active->Frames().first());
    AnswerOk([](QDialog& d) {
        Choose(d, 1015, 2);
        Choose(d, 1016, 2);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_FFT));
    EXPECT_EQ(Docs().size(), 2);
    EXPECT_EQ(m_app->m_nImageCounter, 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the arrow is back";
}
