// Whole-picture copies on the user-interface thread when memory is short: each command says
// so (its own text or the kit's) and leaves the documents as they were, and nothing that
// runs out of memory there ends the program. The allocations really fail: the kit's pixel
// blocks and the clipboard's picture buffers are refused above a size by the allocation
// path's own switch (SetLargeAllocationFault), as an exhausted heap would refuse them.
#include "tests/editor/pictrel_fixture.h"

#include "editor/app/resource.h"
#include "editor/document/clipboard_image.h"
#include "imageops/serialized_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <new>

namespace {

struct AllocationFault {
    explicit AllocationFault(size_t bytes) { SetLargeAllocationFault(bytes); }
    ~AllocationFault() { SetLargeAllocationFault(0); }
};

class OutOfMemory : public PictrelShell {
protected:
    // A 300 x 200 24-bit picture (180 000 bytes of rows) as the one open document.
    CPictrelDoc* OpenPicture(bool withAlpha)
    {
        const QString path = FilePath(QStringLiteral("big.bmp"));
        EXPECT_TRUE(WriteFile(path, *Ramp(300, 200, 24), kFormatBmp));
        Start({path});
        CPictrelDoc* doc = ActiveDoc();
        if (doc && withAlpha) {
            EXPECT_TRUE(doc->m_pImage->AlphaAllocate());
        }
        return doc;
    }
    static void OfferText(const QString& text)
    {
        auto* data = new QMimeData;
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    static QByteArray ClipboardBmp()
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->data(QString::fromLatin1(kBmpMimeType)) : QByteArray();
    }
};

TEST_F(OutOfMemory, CopySaysWhatItCouldNotPutOnTheClipboard)
{
    const QString dib = QStringLiteral("Unable to set DIB clipboard data");
    const QString block = QStringLiteral("Unable to set RASTERIMAGE clipboard data");
    struct Row {
        const char* what;
        bool alpha;
        bool roomForTheBitmap;  // the fault lies between the bitmap's size and the block's
        QStringList messages;
    } rows[] = {
        {"plain picture, no room", false, false, {dib}},
        {"picture with alpha, no room", true, false, {dib, block}},
        {"picture with alpha, room for the bitmap only", true, true, {block}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CPictrelDoc* doc = OpenPicture(r.alpha);
        ASSERT_TRUE(doc);
        const QByteArray before(reinterpret_cast<const char*>(doc->m_pImage->DibBlock()),
                                qsizetype(doc->m_pImage->DibSize()));
        OfferText(QStringLiteral("kept"));
        const size_t bmpBytes = 14 + doc->m_pImage->DibSize();
        ASSERT_LT(bmpBytes, SerializedSize(*doc->m_pImage));
        m_runner.messages.clear();
        {
            AllocationFault fault(r.roomForTheBitmap ? bmpBytes + 1 : 64 * 1024);
            EXPECT_TRUE(m_app->SendCommand(ID_EDIT_COPY));
        }
        EXPECT_EQ(m_runner.messages, r.messages);
        if (r.roomForTheBitmap) {
            EXPECT_EQ(ClipboardBmp().size(), qsizetype(bmpBytes)) << "the bitmap went on its own";
        } else {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept")) << "the clipboard as it was";
        }
        ASSERT_EQ(Docs().size(), 1);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(doc->m_pImage->DibBlock()),
                               qsizetype(doc->m_pImage->DibSize())) == before);

        // With memory back, the same Copy succeeds without a word.
        m_runner.messages.clear();
        EXPECT_TRUE(m_app->SendCommand(ID_EDIT_COPY));
        EXPECT_TRUE(m_runner.messages.isEmpty());
        EXPECT_EQ(ClipboardBmp().size(), qsizetype(bmpBytes));
        m_app->CloseAllDocuments(false);
        Settle();
        m_app.reset();
    }
}

// Duplicate, a split into channels, and Paste of a picture whose pixels cannot be had: the
// kit's text, and no new document.
TEST_F(OutOfMemory, CommandsThatOpenACopySayWhyAndOpenNothing)
{
    CPictrelDoc* doc = OpenPicture(false);
    ASSERT_TRUE(doc);
    m_app->m_nImageCounter = 3;
    for (CommandId id : {CommandId(ID_DUPLICATE), CommandId(ID_SPLIT_RGB)}) {
        SCOPED_TRACE(id);
        m_runner.messages.clear();
        {
            AllocationFault fault(32 * 1024);
            EXPECT_TRUE(m_app->SendCommand(id));
        }
        EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Not enough memory for the image")});
        EXPECT_EQ(Docs().size(), 1);
        EXPECT_EQ(m_app->m_nImageCounter, 3);
        EXPECT_FALSE(doc->IsModified());
    }
}

// What no command of its own catches: the handler's std::bad_alloc closes the documents the
// command had opened and is told; one thrown by any other event handler is told by the last
// defence. The program goes on in both cases.
TEST_F(OutOfMemory, NothingThatRunsOutOfMemoryEndsTheProgram)
{
    CPictrelDoc* doc = OpenPicture(false);
    ASSERT_TRUE(doc);
    const CommandId kProbe = 0xE123;
    m_app->MapCommand(kProbe, [&] {
        m_app->OpenDocumentFile(QString());  // a document the command began
        throw std::bad_alloc();
    });
    EXPECT_TRUE(m_app->SendCommand(kProbe));
    Settle();
    EXPECT_EQ(Docs(), QList<CPictrelDoc*>{doc});
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Not enough memory for this command.")});

    m_runner.messages.clear();
    QTimer::singleShot(0, m_app.get(), [] { throw std::bad_alloc(); });
    Settle();
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Not enough memory for this command.")});
    EXPECT_EQ(Docs(), QList<CPictrelDoc*>{doc});
}

}  // namespace
