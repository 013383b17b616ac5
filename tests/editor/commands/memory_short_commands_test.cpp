// Every command and mouse tool that changes a picture, or opens a new one from it, run
// through the path its menu item, id or click runs, once with memory short and once without.
// With memory short (the kit's allocation-fault switch refuses every block and plane of the
// size of the picture, or only the larger result), the picture's bytes and planes, its undo
// ring (level and redo state), its modified flag, the document counter and the open documents
// stay as they were, and the command says why. The same row without the fault shows that the
// command does change something, so no row passes by doing nothing.
#include "tests/editor/pictrel_fixture.h"

#include "editor/app/resource.h"
#include "editor/dialogs/dlg_palette.h"
#include "editor/document/undo_ring.h"
#include "editor/framework/data_exchange.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

#include <functional>
#include <ostream>

namespace {

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

struct AllocationFault {
    explicit AllocationFault(size_t bytes) { SetLargeAllocationFault(bytes); }
    ~AllocationFault() { SetLargeAllocationFault(0); }
};

// 64 x 48 pictures: 9 256 bytes of 24-bit block, 4 136 of 8-bit block, 3 072 per plane.
constexpr size_t kNoRoom = 1024;          // no block, no plane
constexpr size_t kRoomFor8Bits = 5000;    // an 8-bit copy with its planes, no 24-bit result
constexpr size_t kNoRoomForOneBit = 256;  // not even a 1-bit picture (432 bytes)
constexpr size_t kNoRoomForAFrame = 100;  // not even a 4-bit 6 x 5 frame (124 bytes)
const QString kNoMemory = QStringLiteral("Not enough memory for the image");

enum class Picture {
    Colour,   // 24 bits, the left 41 columns selected
    Plain,    // 24 bits, no selection
    Keyed,    // 8 bits, transparent index 5, an alpha plane
    Frames,   // an animated GIF with its three frames kept
};

enum class Outcome {
    Edit,      // the picture changes with one undo step
    NoStep,    // the picture changes without an undo step (and the document is modified)
    View,      // the picture shown (a frame, a selection) changes, the document is not modified
    Opens,     // new documents open, the picture stays
};

class MemoryShortShell : public PictrelShell {
protected:
    struct Seen {
        QByteArray picture;
        int32_t level = 0;
        bool redo = false;
        bool modified = false;
        int counter = 0;
        qsizetype docs = 0;
    };

    Seen Look(CPictrelDoc* doc) const
    {
        Seen s;
        const RasterImage& img = *doc->m_pImage;
        s.picture = QByteArray(reinterpret_cast<const char*>(img.DibBlock()), qsizetype(img.DibSize()));
        const qsizetype plane = qsizetype(img.Width()) * img.Height();
        if (img.HasSelection()) s.picture += "S" + QByteArray(reinterpret_cast<const char*>(img.SelectionPlane()), plane);
        if (img.HasAlpha()) s.picture += "A" + QByteArray(reinterpret_cast<const char*>(img.AlphaPlane()), plane);
        s.picture += QByteArray::number(img.Opacity()) + "/" + QByteArray::number(img.TransparentIndex()) + "/" +
                     QByteArray::number(img.FrameIndex());
        const UndoRing ring(doc->m_undoSlots, doc->m_nUndoLevel);
        s.level = ring.Level();
        s.redo = ring.CanRedo();
        s.modified = doc->IsModified();
        s.counter = m_app->m_nImageCounter;
        s.docs = Docs().size();
        return s;
    }

    CPictrelDoc* Open(Picture picture)
    {
        if (picture == Picture::Frames) {
            const QString path = FilePath(QStringLiteral("frames.gif"));
            EXPECT_TRUE(WriteAnimatedGif(path, 3));
            m_runner.answers = {IDCANCEL, IDNO};  // the frames kept, no animation
            EXPECT_TRUE(m_app->OpenDocumentFile(path));
            m_runner.answers.clear();
            CPictrelDoc* doc = ActiveDoc();
            EXPECT_TRUE(doc && doc->m_pImage && doc->m_pImage->FrameAt(0));
            return doc;
        }
        std::unique_ptr<RasterImage> img = Ramp(64, 48, picture == Picture::Keyed ? 8 : 24);
        if (picture == Picture::Colour) {
            EXPECT_TRUE(img->SelectionFillRect(0, 0, 40, 47, 255));
        }
        if (picture == Picture::Keyed) {
            img->SetTransparentIndex(5);
            EXPECT_TRUE(img->AlphaAllocate());
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 64; ++x) img->SetAlphaAt(x, y, uint8_t(x * 4));
        }
        EXPECT_TRUE(m_app->SendCommand(ID_FILE_NEW));
        CPictrelDoc* doc = ActiveDoc();
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        doc->SetImage(std::move(img));
        doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
        Settle();
        return doc;
    }

    // One earlier step to undo and one to redo, not modified: what a command must keep.
    static void PrepareRing(CPictrelDoc* doc)
    {
        EXPECT_TRUE(doc->PushUndoSnapshot());
        EXPECT_TRUE(doc->PushUndoSnapshot());
        doc->OnEditUndo();
        doc->SetModifiedFlag(false);
    }

    // Sends id; a command that started the worker is waited for, with its messages.
    void Send(CPictrelDoc* doc, CommandId id)
    {
        doc->WorkerThreads().SetSleeper([](int) { QThread::msleep(1); });
        EXPECT_TRUE(m_app->SendCommand(id));
        EXPECT_TRUE(WaitUntil([&] { return !doc->IsBusy() && !doc->WorkerThreads().IsPollerRunning(); }));
        Settle();
    }

    static void Mouse(CPictrelDoc* doc, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
    {
        CPictrelView* view = doc->FirstPictrelView();
        ASSERT_TRUE(view);
        QMouseEvent ev(type, QPointF(p), QPointF(view->viewport()->mapToGlobal(p)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &ev);
    }
    static void Click(CPictrelDoc* doc, QPoint p)
    {
        Mouse(doc, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        Mouse(doc, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }

    // The next dialog: fill runs on it, then OK.
    void AnswerOk(std::function<void(QDialog&)> fill = {})
    {
        m_runner.dialogs.push_back([fill](QDialog& d) {
            if (fill) fill(d);
            static_cast<CDialog&>(d).OnOK();
            return d.result();
        });
    }
    static void Choose(QDialog& d, int id, int index)
    {
        if (auto* list = FindControlAs<QComboBox>(&d, id)) list->setCurrentIndex(index);
    }
    static void Type(QDialog& d, int id, const QString& text)
    {
        if (auto* edit = FindControlAs<QLineEdit>(&d, id)) edit->setText(text);
    }
    static void Press(QDialog& d, int id)
    {
        if (auto* button = FindControlAs<QAbstractButton>(&d, id)) button->click();
    }
};

struct Row {
    const char* what;
    Picture picture;
    // Runs without the fault, before it: dialogs to answer, a tool to choose.
    std::function<void(MemoryShortShell&, CPictrelDoc*)> prepare;
    // The command itself.
    std::function<void(MemoryShortShell&, CPictrelDoc*)> act;
    Outcome outcome;
    size_t fault;
    QString message;
};

// The fixture's helpers are protected; the rows reach them through this test's own class.
class MemoryShortTable : public MemoryShortShell {
protected:
    using Fn = std::function<void(MemoryShortShell&, CPictrelDoc*)>;
    static Fn Command(CommandId id)
    {
        return [id](MemoryShortShell& t, CPictrelDoc* doc) { static_cast<MemoryShortTable&>(t).Send(doc, id); };
    }
    static Fn Dialog(std::function<void(QDialog&)> fill = {})
    {
        return [fill](MemoryShortShell& t, CPictrelDoc*) { static_cast<MemoryShortTable&>(t).AnswerOk(fill); };
    }
    static Fn ClickAt(QPoint p)
    {
        return [p](MemoryShortShell&, CPictrelDoc* doc) { Click(doc, p); };
    }
    static Fn Tool(CommandId id, std::function<void(QDialog&)> dialog = {}, bool withDialog = false)
    {
        return [=](MemoryShortShell& t, CPictrelDoc* doc) {
            auto& self = static_cast<MemoryShortTable&>(t);
            if (withDialog) self.AnswerOk(dialog);
            self.Send(doc, id);
        };
    }
    static Fn SelectDrag()
    {
        return [](MemoryShortShell&, CPictrelDoc* doc) {
            Mouse(doc, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
            Mouse(doc, QEvent::MouseMove, {30, 6}, Qt::NoButton, Qt::LeftButton);
            Mouse(doc, QEvent::MouseMove, {30, 30}, Qt::NoButton, Qt::LeftButton);
            Mouse(doc, QEvent::MouseMove, {6, 30}, Qt::NoButton, Qt::LeftButton);
            Mouse(doc, QEvent::MouseButtonRelease, {6, 30}, Qt::LeftButton, Qt::NoButton);
        };
    }
    static void ChangePalette(QDialog& d, int mode)
    {
        auto& dlg = static_cast<CPaletteDlg&>(d);
        dlg.m_palette[3] = RgbQuad{1, 2, 3, 0};
        dlg.m_bModified = 1;
        Press(d, mode);
    }

    void RunRow(const Row& r, bool withFault)
    {
        SCOPED_TRACE(::testing::Message() << r.what << (withFault ? " with memory short" : " as a control"));
        m_app->CloseAllDocuments(false);
        Settle();
        m_runner.messages.clear();
        m_runner.dialogs.clear();
        m_app->m_nImageCounter = 5;
        CPictrelDoc* doc = Open(r.picture);
        ASSERT_TRUE(doc);
        PrepareRing(doc);
        if (r.prepare) r.prepare(*this, doc);
        m_runner.messages.clear();
        const Seen before = Look(doc);
        {
            std::unique_ptr<AllocationFault> fault;
            if (withFault) fault = std::make_unique<AllocationFault>(r.fault);
            r.act(*this, doc);
        }
        Settle();
        ASSERT_TRUE(Docs().contains(doc));
        const Seen after = Look(doc);
        EXPECT_TRUE(m_runner.dialogs.empty()) << "every dialog asked";
        if (withFault) {
            EXPECT_TRUE(after.picture == before.picture) << "the picture as it was";
            EXPECT_EQ(after.level, before.level);
            EXPECT_EQ(after.redo, before.redo);
            EXPECT_EQ(after.modified, before.modified);
            EXPECT_EQ(after.counter, before.counter);
            EXPECT_EQ(after.docs, before.docs);
            EXPECT_EQ(m_runner.messages, QStringList{r.message});
            return;
        }
        EXPECT_TRUE(m_runner.messages.isEmpty()) << m_runner.messages.join(QStringLiteral(" | ")).toStdString();
        switch (r.outcome) {
        case Outcome::Edit:
        case Outcome::NoStep:
            EXPECT_FALSE(after.picture == before.picture) << "the command changes the picture";
            EXPECT_EQ(after.level, before.level + (r.outcome == Outcome::Edit ? 1 : 0));
            EXPECT_TRUE(after.modified);
            EXPECT_EQ(after.docs, before.docs);
            break;
        case Outcome::View:
            EXPECT_FALSE(after.picture == before.picture) << "another frame is shown";
            EXPECT_EQ(after.level, before.level);
            EXPECT_FALSE(after.modified);
            break;
        case Outcome::Opens:
            EXPECT_TRUE(after.picture == before.picture);
            EXPECT_GT(after.docs, before.docs);
            EXPECT_EQ(after.level, before.level);
            EXPECT_FALSE(after.modified);
            break;
        }
    }
};

TEST_F(MemoryShortTable, NoCommandChangesAnythingWhenItsCopiesCannotBeMade)
{
    const Row rows[] = {
        // Direct edits on the user-interface thread.
        {"Crop", Picture::Colour, {}, Command(ID_CROP), Outcome::Edit, kNoRoom, kNoMemory},
        {"Opacity", Picture::Colour, Dialog([](QDialog& d) { Type(d, 1000, QStringLiteral("100")); }),
         Command(ID_OPACITY), Outcome::Edit, kNoRoom, kNoMemory},
        {"Remove Selection", Picture::Colour, {}, Command(ID_REMOVE_SELECTION), Outcome::Edit, kNoRoom, kNoMemory},
        {"Remove Transparency", Picture::Keyed, {}, Command(ID_REMOVE_TRANSPARENCY), Outcome::Edit, kNoRoom,
         kNoMemory},
        {"Remove Alpha", Picture::Keyed, {}, Command(ID_ALPHA_REMOVE), Outcome::Edit, kNoRoom, kNoMemory},
        {"Invert Alpha", Picture::Keyed, {}, Command(ID_ALPHA_INVERT), Outcome::Edit, kNoRoom, kNoMemory},
        {"Strip Alpha", Picture::Keyed, {}, Command(ID_ALPHA_STRIP), Outcome::Edit, kNoRoom, kNoMemory},
        {"Strip Alpha, room for the undo copy only", Picture::Keyed, {}, Command(ID_ALPHA_STRIP), Outcome::Edit,
         kRoomFor8Bits, QStringLiteral("StripAlpha: not enough memory")},
        {"Create from lightness", Picture::Colour, {}, Command(ID_ALPHA_FROM_LIGHTNESS), Outcome::NoStep, kNoRoom,
         kNoMemory},
        {"Pseudo Colors", Picture::Plain, {}, Command(ID_PSEUDO_COLORS), Outcome::Edit, kNoRoom, kNoMemory},
        {"Palette", Picture::Keyed, Dialog([](QDialog& d) { ChangePalette(d, 1003); }), Command(ID_PALETTE),
         Outcome::Edit, kNoRoom, kNoMemory},
        {"Palette by nearest colour, room for the undo copy only", Picture::Keyed,
         Dialog([](QDialog& d) { ChangePalette(d, 1004); }), Command(ID_PALETTE), Outcome::Edit, kRoomFor8Bits,
         kNoMemory},
        {"Ellipse", Picture::Plain, {}, Command(ID_ELLIPSE_TRANSFORM), Outcome::Edit, kNoRoom, kNoMemory},
        // The mouse tools.
        {"flood-fill click", Picture::Colour, Tool(ID_TOOL_FLOOD_FILL), ClickAt({10, 10}), Outcome::Edit, kNoRoom,
         kNoMemory},
        {"text click", Picture::Plain, Tool(ID_TOOL_TEXT, {}, true), ClickAt({20, 30}), Outcome::Edit, kNoRoom,
         kNoMemory},
        {"transparency click", Picture::Plain, Tool(ID_SET_TRANSPARENCY), ClickAt({10, 10}), Outcome::Edit, kNoRoom,
         kNoMemory},
        {"free-hand selection", Picture::Plain, Tool(ID_TOOL_SELECT), SelectDrag(), Outcome::View, kNoRoom,
         QStringLiteral("Not enough memory for the selection")},
        // Frames.
        {"Next Frame", Picture::Frames, {}, Command(ID_NEXT_FRAME), Outcome::View, kNoRoomForAFrame, kNoMemory},
        // Commands that open a new document.
        {"Duplicate", Picture::Colour, {}, Command(ID_DUPLICATE), Outcome::Opens, kNoRoom, kNoMemory},
        {"Split RGB", Picture::Colour, {}, Command(ID_SPLIT_RGB), Outcome::Opens, kNoRoom, kNoMemory},
        {"Alpha split", Picture::Keyed, {}, Command(ID_ALPHA_SPLIT), Outcome::Opens, kNoRoom, kNoMemory},
        {"Get Transparency Mask", Picture::Keyed, {}, Command(ID_TRANSPARENCY_MASK), Outcome::Opens,
         kNoRoomForOneBit, kNoMemory},
        {"Combine", Picture::Colour, Dialog(), Command(ID_COMBINE), Outcome::Opens, kNoRoom, kNoMemory},
        {"FFT", Picture::Colour, Dialog([](QDialog& d) { Choose(d, 1015, 1); }), Command(ID_FFT), Outcome::Opens,
         kNoRoom, kNoMemory},
        {"Mix", Picture::Colour, Dialog(), Command(ID_MIX), Outcome::Opens, kNoRoom, kNoMemory},
        {"JPEG compression", Picture::Colour, Dialog(), Command(ID_JPEG_COMPRESSION), Outcome::Opens, kNoRoom,
         kNoMemory},
        {"Add Shadow", Picture::Colour, Dialog(), Command(ID_ADD_SHADOW), Outcome::Opens, kNoRoom, kNoMemory},
        {"Add Shadow of an 8-bit picture, room for its copy only", Picture::Keyed, Dialog(), Command(ID_ADD_SHADOW),
         Outcome::Opens, kRoomFor8Bits, kNoMemory},
        // Commands on the worker.
        {"Mirror", Picture::Colour, {}, Command(ID_MIRROR), Outcome::Edit, kNoRoom, kNoMemory},
        {"Negative", Picture::Colour, {}, Command(ID_NEGATIVE), Outcome::Edit, kNoRoom, kNoMemory},
        {"Rotate Left", Picture::Colour, {}, Command(ID_ROTATE_LEFT), Outcome::Edit, kNoRoom, kNoMemory},
        {"Rotate", Picture::Colour, Dialog(), Command(ID_ROTATE), Outcome::Edit, kNoRoom, kNoMemory},
    };
    Start();
    for (const Row& r : rows) {
        for (bool withFault : {false, true}) RunRow(r, withFault);
    }
}

}  // namespace
