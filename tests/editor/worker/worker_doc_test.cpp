// The document's commands on the worker, in the running (offscreen) editor: the messages a
// short command sends, commands disabled while busy, a close during a long operation, an
// unknown id, failures, the undo ring through the Edit commands, Copy, Duplicate, the zoom
// commands and frame stepping.
#include "tests/editor/pictrel_fixture.h"
#include "tests/editor/worker/release_gate.h"

#include "editor/document/clipboard_image.h"
#include "editor/worker/image_dispatch.h"
#include "editor/app/resource.h"
#include "editor/worker/worker_commands.h"
#include "imageops/serialized_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

namespace {

// Ids of test commands registered with the worker's dispatch.
constexpr CommandId kLongCommand = 45100;     // runs row by row until released or aborted
// Its registered operation fails with a fixed text, used to follow an operation's error through to
// the message box.
constexpr CommandId kFailingCommand = 45101;
constexpr CommandId kUnknownCommand = 45102;  // has no row

// Shared with LongOperation on the worker thread, hence atomic: g_release lets it end, and
// g_longStarted tells the test it has begun.
std::atomic<bool> g_release{false};
std::atomic<bool> g_longStarted{false};

bool LongOperation(RasterImage& img)
{
    g_longStarted = true;
    // Reports progress of row % 50 out of 100 every millisecond. A false answer from ReportRow, as
    // after an abort, makes it fail with "stopped".
    for (int64_t row = 0; !g_release; ++row) {
        if (!img.ReportRow(row % 50, 100)) return img.Fail("stopped");
        QThread::msleep(1);
    }
    return true;
}

// Fixture on the running editor. It registers the test commands and records each message the
// worker sends to a document, in arrival order, as (message, wParam).
class WorkerDoc : public PictrelShell {
protected:
    void SetUp() override
    {
        PictrelShell::SetUp();
        // Reset for each test, because these globals keep whatever an earlier test left in them.
        g_release = false;
        g_longStarted = false;
        RegisterImageCommand(kLongCommand, LongOperation);
        RegisterImageCommand(kFailingCommand, [](RasterImage& img) {
            return img.Fail("DecreaseBpp: target BPP greater than source BPP");
        });
        SetWorkerMessageObserver([this](CPictrelDoc*, int message, int wParam) {
            m_messages.emplace_back(message, wParam);
        });
    }
    void TearDown() override
    {
        // Released first, so that a LongOperation still running can end before the shell is torn
        // down.
        g_release = true;
        // Unhooks the observer, whose lambda captures this fixture.
        SetWorkerMessageObserver(nullptr);
        PictrelShell::TearDown();
    }

    // A new document holding a w x h image.
    CPictrelDoc* NewDoc(std::unique_ptr<RasterImage> image)
    {
        EXPECT_TRUE(m_app->SendCommand(ID_FILE_NEW));
        CPictrelDoc* doc = ActiveDoc();
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        // The new document takes the given image; HINT_IMAGE_CHANGED then tells its views that the
        // image was replaced.
        doc->SetImage(std::move(image));
        doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
        return doc;
    }

    // Counts every done message recorded since SetUp, so a caller that has already seen some
    // passes the total it expects, as RunFast does with before + 1.
    bool WaitDone(size_t count = 1)
    {
        return WaitUntil([&] {
            size_t done = 0;
            for (const auto& m : m_messages) done += m.first == WM_OPERATION_DONE;
            return done >= count;
        });
    }

    // Runs one worker command to its end with the poller's waits cut short.
    void RunFast(CPictrelDoc* doc, CommandId id)
    {
        // Every poller sleep shrinks to 1 ms, whatever length it asks for.
        doc->WorkerThreads().SetSleeper([](int) { QThread::msleep(1); });
        const size_t before = DoneCount();
        // Sends the command through the app; if SendCommand returns false, the command is started
        // on the document directly. The comma expression makes that branch true, so only the wait
        // below can fail.
        ASSERT_TRUE(m_app->SendCommand(id) || (doc->StartCommand(id), true));
        ASSERT_TRUE(WaitDone(before + 1));
    }
    size_t DoneCount() const
    {
        size_t n = 0;
        for (const auto& m : m_messages) n += m.first == WM_OPERATION_DONE;
        return n;
    }

    // Each worker message in arrival order, as (message id, wParam).
    std::vector<std::pair<int, int>> m_messages;
};

TEST_F(WorkerDoc, ShortCommandSendsProgressTwiceThenDoneAndShowsTheTime)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(6, 4, 24));
    ASSERT_TRUE(doc);
    const RgbQuad before = doc->m_pImage->PixelColorAt(2, 1);
    // The poll of a loaded machine must not come before so short an operation has ended.
    CommandWorkerThreads& threads = doc->WorkerThreads();
    // A sleep of the poll length is followed by further waits while the worker still runs, so the
    // poll never finds the worker running; other lengths sleep as asked.
    threads.SetSleeper([&threads](int ms) {
        QThread::msleep(ms);
        while (ms == CommandWorkerThreads::kPollMs && threads.IsWorkerRunning()) QThread::msleep(1);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_NEGATIVE));
    ASSERT_TRUE(WaitDone());
    // Negative reports progress 100 twice and then done with 0, with nothing else in between.
    const std::vector<std::pair<int, int>> expected = {
        {WM_OPERATION_PROGRESS, 100}, {WM_OPERATION_PROGRESS, 100}, {WM_OPERATION_DONE, 0}};
    EXPECT_EQ(m_messages, expected);
    // Negative maps each channel byte v to 255 - v.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(2, 1).rgbRed, 255 - before.rgbRed);
    EXPECT_TRUE(Frame()->IndicatorText(ID_INDICATOR_PROGRESS).startsWith(QStringLiteral("Time (s): ")));
    // The size pane shows width x height x bits per pixel.
    EXPECT_EQ(Frame()->IndicatorText(ID_INDICATOR_SIZE), QStringLiteral("(6x4x24)"));
    EXPECT_TRUE(doc->IsModified());
    // No message box was shown.
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

// A command started while the previous one's poller is still in its last waits: the window
// does not wait for that thread, the previous command's done is answered as the next begins
// (before its worker owns the image), and no done is answered while a worker runs.
TEST_F(WorkerDoc, TheNextCommandRightAfterAQuickOneNeitherWaitsNorMeetsItsDone)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(6, 4, 24));
    ASSERT_TRUE(doc);
    std::vector<bool> busyAtDone;
    // Replaces the fixture's observer: this test records only whether the document is busy at each
    // done.
    SetWorkerMessageObserver([&busyAtDone](CPictrelDoc* d, int message, int) {
        if (message == WM_OPERATION_DONE) busyAtDone.push_back(d->IsBusy());
    });
    ReleaseGate gate;
    // Each poller sleep first stops at the gate, so Negative's poller stays there until the gate
    // opens.
    doc->WorkerThreads().SetSleeper([&gate](int) {
        gate.Pass();
        QThread::msleep(1);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_NEGATIVE));
    gate.WaitForAThread();
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsBusy(); }));
    Settle();
    // The worker has ended and the document is no longer busy, but the poller is held at the gate,
    // so no done has reached the window yet.
    EXPECT_TRUE(busyAtDone.empty()) << "the poller still holds the done message";

    // The next command starts while Negative's poller is still held, and Negative's done is
    // answered at this point, with the document not busy.
    doc->StartCommand(kLongCommand);
    // Had StartCommand waited for that poller, it could only have gone on once the gate opened by
    // itself after a minute.
    EXPECT_FALSE(gate.OpenedByItself()) << "the start waited for the previous poller";
    EXPECT_EQ(busyAtDone, std::vector<bool>{false}) << "Negative's done, answered before the next command ran";
    ASSERT_TRUE(WaitUntil([] { return g_longStarted.load(); }));
    // The gate opens before the long command ends, so that command's own poller passes straight
    // through.
    gate.Open();
    Settle();
    g_release = true;
    ASSERT_TRUE(WaitUntil([&] { return busyAtDone.size() == 2; }));
    doc->WaitForCommand();
    Settle();
    EXPECT_EQ(busyAtDone, (std::vector<bool>{false, false}));
    // Two commands have run, giving two undo steps.
    EXPECT_EQ(doc->m_nUndoLevel, 2);
}

TEST_F(WorkerDoc, WithoutCounterFrequencyTheTimeIsMinusOne)
{
    // An override of 0 stands for a missing counter frequency. It is in force while the editor
    // starts and the document is made, and is put back to -1 afterwards.
    CPictrelDoc::s_counterFrequencyOverride = 0;
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(3, 3, 8));
    CPictrelDoc::s_counterFrequencyOverride = -1;
    ASSERT_TRUE(doc);
    RunFast(doc, ID_FLIP);
    // With no frequency, the elapsed time is shown as -1 with three decimals.
    EXPECT_EQ(Frame()->IndicatorText(ID_INDICATOR_PROGRESS), QStringLiteral("Time (s): -1.000"));
}

TEST_F(WorkerDoc, CommandsAreDisabledWhileBusyAndComeBackAfter)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(8, 8, 24));
    ASSERT_TRUE(doc);
    RunFast(doc, ID_NEGATIVE);  // something to undo
    // Commands that change or read the image, plus Save As and Duplicate; each must be enabled
    // while idle.
    const CommandId watched[] = {ID_NEGATIVE, ID_MIRROR, ID_EDIT_UNDO, ID_EDIT_COPY, ID_FILE_SAVE_AS,
                                 ID_DUPLICATE, ID_SOFTEN, ID_HISTOGRAM_EQUALIZE};
    for (CommandId id : watched) EXPECT_TRUE(m_app->QueryCommand(id).IsEnabled()) << id;

    doc->StartCommand(kLongCommand);
    ASSERT_TRUE(WaitUntil([] { return g_longStarted.load(); }));
    for (CommandId id : watched) EXPECT_FALSE(m_app->QueryCommand(id).IsEnabled()) << id;
    EXPECT_FALSE(m_app->QueryCommand(ID_DECREASE_BPP).IsEnabled());
    EXPECT_FALSE(m_app->SendCommand(ID_MIRROR)) << "a sent command meets its update handler";
    // The view-only commands stay available.
    EXPECT_TRUE(m_app->QueryCommand(ID_ZOOM_IN).IsEnabled());

    const size_t done = DoneCount();
    g_release = true;
    ASSERT_TRUE(WaitDone(done + 1));
    for (CommandId id : watched) EXPECT_TRUE(m_app->QueryCommand(id).IsEnabled()) << id;
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(WorkerDoc, ClosingTheDocumentDuringALongOperationStopsItSilently)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(8, 8, 24));
    ASSERT_TRUE(doc);
    // The long command keeps the worker busy until it is released or stopped.
    doc->StartCommand(kLongCommand);
    ASSERT_TRUE(WaitUntil([] { return g_longStarted.load(); }));
    ASSERT_TRUE(Frame()->MDIGetActive());
    Frame()->MDIGetActive()->close();  // the document is unmodified: no question
    Settle();
    EXPECT_TRUE(Docs().isEmpty());
    // Whatever was still queued for the closed document goes nowhere.
    for (int i = 0; i < 20; ++i) Settle();
    EXPECT_TRUE(m_runner.messages.isEmpty()) << m_runner.messages.join(QLatin1Char('|')).toStdString();
    // No done reaches the observer for the closed document.
    for (const auto& m : m_messages) EXPECT_NE(m.first, WM_OPERATION_DONE);
}

TEST_F(WorkerDoc, FailureShowsTheOperationsTextAndKeepsTheUndoStep)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 8));
    ASSERT_TRUE(doc);
    RunFast(doc, kFailingCommand);
    // The operation's own Fail text becomes the message box text, with the program name as its
    // caption.
    EXPECT_EQ(m_runner.messages, (QStringList{"DecreaseBpp: target BPP greater than source BPP"}));
    EXPECT_EQ(m_runner.captions.value(0), QStringLiteral("pictrel"));
    // The undo step taken before the command remains, even though the command failed.
    EXPECT_TRUE(m_app->QueryCommand(ID_EDIT_UNDO).IsEnabled());
}

TEST_F(WorkerDoc, UnknownIdChangesNothingButTakesAnUndoStep)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(5, 3, 24));
    ASSERT_TRUE(doc);
    const std::vector<uint8_t> before(doc->m_pImage->Bits(), doc->m_pImage->Bits() + doc->m_pImage->ImageSize());
    // kUnknownCommand has no row, so the dispatch returns true without touching the image, yet the
    // document still takes its undo step.
    RunFast(doc, kUnknownCommand);
    EXPECT_EQ(std::vector<uint8_t>(doc->m_pImage->Bits(), doc->m_pImage->Bits() + doc->m_pImage->ImageSize()), before);
    EXPECT_EQ(doc->m_nUndoLevel, 1);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(WorkerDoc, DialogCommandRunsTheOperationItHandsOver)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 24));
    ASSERT_TRUE(doc);
    doc->WorkerThreads().SetSleeper([](int) { QThread::msleep(1); });
    const int level = 7;  // a "remembered parameter", copied into the operation
    // StartCommand with an operation runs that operation under the given id in place of the id's
    // row; the lambda holds its own copy of level.
    doc->StartCommand(ID_THRESHOLD, [level](RasterImage& img) {
        img.FillPixels(uint8_t(level));
        return true;
    });
    ASSERT_TRUE(WaitDone());
    // Byte 5 lies in the first row of the 4 x 4 24-bit image, and after the fill every byte is 7.
    EXPECT_EQ(doc->m_pImage->Bits()[5], 7);
    // The document records the dialog's id as its current command.
    EXPECT_EQ(doc->m_nCommandId, int32_t(ID_THRESHOLD));
    EXPECT_EQ(doc->m_nUndoLevel, 1);
    // The next command without an operation of its own runs its row again.
    RunFast(doc, ID_NEGATIVE);
    // 255 - 7 = 248: Negative's own row ran over the filled image.
    EXPECT_EQ(doc->m_pImage->Bits()[5], 255 - 7);
}

TEST_F(WorkerDoc, QuarterTurnsTurnTheFreeHandOutline)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(5, 3, 24));  // 5 wide, 3 high
    ASSERT_TRUE(doc);
    // A two-point free-hand outline at (1, 0) and (4, 2).
    doc->m_selectionPoints[0] = {1, 0};
    doc->m_selectionPoints[1] = {4, 2};
    doc->m_nSelectionPoints = 2;
    RunFast(doc, ID_ROTATE_LEFT);  // now 3 wide, 5 high: (x, y) -> (y, 5 - x - 1)
    EXPECT_EQ(doc->m_pImage->Width(), 3);
    // (1, 0) goes to (0, 5 - 1 - 1) = (0, 3), and (4, 2) goes to (2, 5 - 4 - 1) = (2, 0).
    EXPECT_EQ(doc->m_selectionPoints[0].x, 0);
    EXPECT_EQ(doc->m_selectionPoints[0].y, 3);
    EXPECT_EQ(doc->m_selectionPoints[1].x, 2);
    EXPECT_EQ(doc->m_selectionPoints[1].y, 0);
    RunFast(doc, ID_ROTATE_RIGHT);  // back to 5 x 3: (x, y) -> (5 - y - 1, x)
    // (0, 3) returns to (5 - 3 - 1, 0) = (1, 0), and (2, 0) to (5 - 0 - 1, 2) = (4, 2).
    EXPECT_EQ(doc->m_selectionPoints[0].x, 1);
    EXPECT_EQ(doc->m_selectionPoints[0].y, 0);
    EXPECT_EQ(doc->m_selectionPoints[1].x, 4);
    EXPECT_EQ(doc->m_selectionPoints[1].y, 2);
    RunFast(doc, ID_NEGATIVE);  // other commands leave it alone
    EXPECT_EQ(doc->m_selectionPoints[1].x, 4);
}

// The Undo menu text, or an empty string when the query gives none.
QString UndoText(CPictrelApp& app) { return app.QueryCommand(ID_EDIT_UNDO).Text().value_or(QString()); }

TEST_F(WorkerDoc, UndoRingThroughTheEditCommands)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 2, 24));
    ASSERT_TRUE(doc);
    // The number in the text counts the steps that can be undone.
    EXPECT_EQ(UndoText(*m_app), QStringLiteral("Undo (0)\tCtrl+Z"));
    EXPECT_FALSE(m_app->QueryCommand(ID_EDIT_UNDO).IsEnabled());
    const uint8_t original = doc->m_pImage->Bits()[0];
    for (int i = 0; i < 3; ++i) RunFast(doc, ID_NEGATIVE);
    EXPECT_EQ(UndoText(*m_app), QStringLiteral("Undo (3)\tCtrl+Z"));
    EXPECT_FALSE(m_app->QueryCommand(ID_EDIT_REDO).IsEnabled());
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(UndoText(*m_app), QStringLiteral("Undo (2)\tCtrl+Z"));
    EXPECT_TRUE(m_app->QueryCommand(ID_EDIT_REDO).IsEnabled());
    // Two Negatives cancel out, so the state before the third one equals the original.
    EXPECT_EQ(doc->m_pImage->Bits()[0], original) << "back before the third Negative";

    // Undo twice more, then a new command: the redo states are gone.
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(doc->m_pImage->Bits()[0], original);
    // A new command after undoing drops the redo states, and the count goes on from the step kept
    // below it.
    RunFast(doc, ID_MIRROR);
    EXPECT_FALSE(m_app->QueryCommand(ID_EDIT_REDO).IsEnabled());
    EXPECT_EQ(UndoText(*m_app), QStringLiteral("Undo (1)\tCtrl+Z"));

    // Nine more commands leave eight steps.
    for (int i = 0; i < 9; ++i) RunFast(doc, ID_NEGATIVE);
    // 1 + 9 = 10 steps were taken, but the ring keeps only eight.
    EXPECT_EQ(UndoText(*m_app), QStringLiteral("Undo (8)\tCtrl+Z"));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_FALSE(m_app->SendCommand(ID_EDIT_UNDO)) << "the ninth step back is gone";
}

TEST_F(WorkerDoc, UndoTextOfTheChineseMenus)
{
    for (Language language : {Language::SimplifiedChinese, Language::TraditionalChinese}) {
        // Start with no files and the given language; both scripts expect the same Undo text.
        Start({}, language);
        ASSERT_TRUE(NewDoc(Ramp(2, 2, 24)));
        EXPECT_EQ(UndoText(*m_app), QStringLiteral("撤销 (0)\tCtrl+Z"));
        // Documents are closed without a question and the app is reset, so the next Start builds a
        // fresh editor in the other language.
        m_app->CloseAllDocuments(false);
        Settle();
        m_app.reset();
    }
}

TEST_F(WorkerDoc, CopyWithoutSelectionPutsOnlyTheBitmap)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(6, 4, 24));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_COPY));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The bitmap, and the PNG that other programs may ask for; no serialized block.
    EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("image/bmp"), QStringLiteral("image/png")}));
    EXPECT_FALSE(data->hasFormat(m_app->m_strRasterImageMime));
    RasterImage back;
    // The image is read back from the bitmap, since no serialized block is offered.
    ASSERT_TRUE(RasterImageFromClipboardData(*data, m_app->m_strRasterImageMime, back)) << back.LastErrorText();
    EXPECT_EQ(back.Width(), 6);
    EXPECT_EQ(back.PixelColorAt(5, 3), doc->m_pImage->PixelColorAt(5, 3));
}

TEST_F(WorkerDoc, CopyWithSelectionPutsTheBoxAlsoSerialized)
{
    Start();
    auto img = Ramp(8, 6, 24);
    // Columns 2..4 and rows 1..3 counted from the bottom.
    ASSERT_TRUE(img->SelectionFillRect(2, 3, 4, 1, 255));
    const SelectionBox box = img->SelectionBounds();
    ASSERT_EQ(box, (SelectionBox{2, 4, 5, 1}));
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_COPY));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->hasFormat(m_app->m_strRasterImageMime));
    const QByteArray block = data->data(m_app->m_strRasterImageMime);
    RasterImage back;
    // DeserializeImage must consume the whole block.
    ASSERT_EQ(DeserializeImage(back, reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size())),
              size_t(block.size()));
    // The block holds only the 3 x 3 box: pixel (x, y) comes from (x + 2, y + 1) of the document.
    ASSERT_EQ(back.Width(), 3);
    ASSERT_EQ(back.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.PixelColorAt(x, y), doc->m_pImage->PixelColorAt(x + 2, y + 1)) << x << "," << y;
    EXPECT_TRUE(back.HasSelection());
    // The bitmap for other programs is the same box.
    RasterImage bmp;
    const QByteArray file = data->data(QStringLiteral("image/bmp"));
    // Skips the 14-byte BMP file header, so the rest reads as a DIB.
    ASSERT_TRUE(bmp.CreateFromGlobalHandle(reinterpret_cast<const uint8_t*>(file.constData()) + 14,
                                           size_t(file.size() - 14)));
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.PixelColorAt(0, 0), doc->m_pImage->PixelColorAt(2, 1));
}

TEST_F(WorkerDoc, CopyThatTheClipboardRefusesSaysSo)
{
    struct Row {
        const char* what;
        bool selection;  // adds the serialized block
        bool taken;
        QStringList messages;
    } rows[] = {
        {"taken, bitmap only", false, true, {}},
        {"taken, bitmap and block", true, true, {}},
        {"refused, bitmap only", false, false, {"Unable to set DIB clipboard data"}},
        {"refused, bitmap and block", true, false,
         {"Unable to set DIB clipboard data", "Unable to set RASTERIMAGE clipboard data"}},
    };
    Start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto img = Ramp(6, 4, 24);
        if (r.selection) {
            ASSERT_TRUE(img->SelectionFillRect(1, 2, 3, 0, 255));
        }
        ASSERT_TRUE(NewDoc(std::move(img)));
        QStringList handed;
        // The hook receives the data before it reaches the clipboard. It records the formats
        // offered, deletes the data and answers as the row says.
        ClipboardHandOver() = [&](QMimeData* data) {
            handed = data->formats();
            delete data;
            return r.taken;
        };
        m_runner.messages.clear();
        const bool sent = m_app->SendCommand(ID_EDIT_COPY);
        // Cleared right after the command, so that its lambda, which refers to this iteration's
        // row and locals, is not called later.
        ClipboardHandOver() = nullptr;
        ASSERT_TRUE(sent);
        EXPECT_EQ(handed.contains(m_app->m_strRasterImageMime), r.selection);
        // A refused copy gives one message for each format it tried to set, so two messages when a
        // selection adds the serialized block.
        EXPECT_EQ(m_runner.messages, r.messages);
    }
    // The offscreen clipboard keeps the contents inside the program: taken.
    m_runner.messages.clear();
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_COPY));
    EXPECT_TRUE(m_runner.messages.isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/bmp")));
}

TEST_F(WorkerDoc, DuplicateTitlesFromTheCounter)
{
    auto img = Ramp(5, 5, 8);
    const QString path = FilePath(QStringLiteral("photo.bmp"));
    ASSERT_TRUE(WriteFile(path, *img, kFormatBmp));
    Start({path});
    CPictrelDoc* source = ActiveDoc();
    ASSERT_TRUE(source);
    // A selection on the source, so the test can check that the duplicate keeps it.
    ASSERT_TRUE(source->m_pImage->SelectionFillRect(0, 0, 1, 1, 255));
    // The counter starts at 1 so the title's number is known in advance; each Duplicate uses the
    // counter and then raises it.
    m_app->m_nImageCounter = 1;
    ASSERT_TRUE(m_app->SendCommand(ID_DUPLICATE));
    CPictrelDoc* copy = ActiveDoc();
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->GetTitle(), QStringLiteral("Copy 1 of photo.bmp"));
    EXPECT_EQ(m_app->m_nImageCounter, 2);
    ASSERT_TRUE(copy->m_pImage);
    EXPECT_EQ(0, std::memcmp(copy->m_pImage->DibBlock(), source->m_pImage->DibBlock(), source->m_pImage->DibSize()));
    EXPECT_TRUE(copy->m_pImage->HasSelection());
    // The duplicate starts with no undo steps and at zoom 1.
    EXPECT_EQ(copy->m_nUndoLevel, 0);
    EXPECT_EQ(copy->m_fZoom, 1.0f);
    // The source is made active again, so the second Duplicate copies it rather than the copy, and
    // its title takes 2 from the counter.
    Frame()->MDIActivate(source->Frames().value(0));
    ASSERT_TRUE(m_app->SendCommand(ID_DUPLICATE));
    EXPECT_EQ(ActiveDoc()->GetTitle(), QStringLiteral("Copy 2 of photo.bmp"));
}

TEST_F(WorkerDoc, ZoomCommandsWriteThePaneAndStopAtTheEnds)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 24));
    ASSERT_TRUE(doc);
    QStringList texts;
    // Zoom In is sent until it disables itself, and the pane text is collected after each step.
    while (m_app->QueryCommand(ID_ZOOM_IN).IsEnabled()) {
        ASSERT_TRUE(m_app->SendCommand(ID_ZOOM_IN));
        texts << Frame()->IndicatorText(ID_INDICATOR_PROGRESS);
    }
    // From 100 % the steps are 150, 200, 400, 800 and 1600, and the last one disables Zoom In.
    EXPECT_EQ(texts, (QStringList{" 150 %", " 200 %", " 400 %", " 800 %", "1600 %"}));
    ASSERT_TRUE(m_app->SendCommand(ID_ZOOM_NORMAL));
    EXPECT_EQ(doc->m_fZoom, 1.0f);
    EXPECT_FALSE(m_app->QueryCommand(ID_ZOOM_NORMAL).IsEnabled());
    texts.clear();
    while (m_app->QueryCommand(ID_ZOOM_OUT).IsEnabled()) {
        ASSERT_TRUE(m_app->SendCommand(ID_ZOOM_OUT));
        texts << Frame()->IndicatorText(ID_INDICATOR_PROGRESS);
    }
    // Going down from 100 %: 75, 50, 25 and 12.5, each shown with one decimal.
    EXPECT_EQ(texts, (QStringList{"75.0 %", "50.0 %", "25.0 %", "12.5 %"}));
    // Stretch mode disables all three and keeps the zoom for later.
    ASSERT_TRUE(m_app->SendCommand(ID_STRETCH_MODE));
    EXPECT_EQ(m_app->QueryCommand(ID_STRETCH_MODE).Check(), std::optional<int>(1));
    EXPECT_FALSE(m_app->QueryCommand(ID_ZOOM_IN).IsEnabled());
    EXPECT_FALSE(m_app->QueryCommand(ID_ZOOM_NORMAL).IsEnabled());
    ASSERT_TRUE(m_app->SendCommand(ID_STRETCH_MODE));
    // Leaving stretch mode gives back the zoom it found, the 12.5 % of the last Zoom Out.
    EXPECT_EQ(doc->m_fZoom, 0.125f);
    EXPECT_TRUE(m_app->QueryCommand(ID_ZOOM_IN).IsEnabled());
}

// An image with `count` stored frames; frame k has every byte 10 * (k + 1) and delay 5 k.
std::unique_ptr<RasterImage> Animated(int count)
{
    auto img = std::make_unique<RasterImage>(3, 2, 24);
    img->FramesCreate();
    for (int k = 0; k < count; ++k) {
        auto frame = std::make_unique<RasterImage>(3, 2, 24);
        frame->FillPixels(uint8_t(10 * (k + 1)));
        frame->SetFrameDuration(5 * k);
        img->FrameAdd(std::move(frame));
    }
    // Before any step the image shows frame 0's bytes, 10.
    img->FillPixels(10);
    img->SetFrameCount(count);
    return img;
}

TEST_F(WorkerDoc, FrameSteppingWrapsAtBothEnds)
{
    Start();
    CPictrelDoc* doc = NewDoc(Animated(3));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(m_app->QueryCommand(ID_NEXT_FRAME).IsEnabled());
    // Previous from frame 0 wraps to the last one, frame 2 with bytes 30; Next from there wraps to
    // 0.
    ASSERT_TRUE(m_app->SendCommand(ID_PREVIOUS_FRAME));
    EXPECT_EQ(doc->m_pImage->FrameIndex(), 2);
    EXPECT_EQ(doc->m_pImage->Bits()[0], 30);
    ASSERT_TRUE(m_app->SendCommand(ID_NEXT_FRAME));
    EXPECT_EQ(doc->m_pImage->FrameIndex(), 0);
    EXPECT_EQ(doc->m_pImage->Bits()[0], 10);
    ASSERT_TRUE(m_app->SendCommand(ID_NEXT_FRAME));
    EXPECT_EQ(doc->m_pImage->FrameIndex(), 1);
    EXPECT_EQ(doc->m_pImage->Bits()[0], 20);
    EXPECT_EQ(doc->m_pImage->FrameCount(), 3);
    EXPECT_EQ(doc->m_nUndoLevel, 0) << "frame steps take no undo step";
}

TEST_F(WorkerDoc, AnimationStartsAt200msThenFollowsTheFrameDelays)
{
    Start();
    CPictrelDoc* doc = NewDoc(Animated(2));
    ASSERT_TRUE(doc);
    CPictrelView* view = doc->FirstPictrelView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(m_app->QueryCommand(ID_PLAY_ANIMATION).IsEnabled());
    ASSERT_TRUE(m_app->SendCommand(ID_PLAY_ANIMATION));
    EXPECT_EQ(m_app->QueryCommand(ID_PLAY_ANIMATION).Check(), std::optional<int>(1));
    ASSERT_TRUE(view->IsTimerActive(TIMER_ANIMATION));
    EXPECT_EQ(view->TimerInterval(TIMER_ANIMATION), 200) << "the first period";
    // A tick: the shown frame (delay 0 counts as 1) sets the next period, then the step.
    doc->m_pImage->SetFrameDuration(0);
    view->OnTimer(TIMER_ANIMATION);
    EXPECT_EQ(view->TimerInterval(TIMER_ANIMATION), 10);
    EXPECT_EQ(doc->m_pImage->FrameIndex(), 1);
    view->OnTimer(TIMER_ANIMATION);  // frame 1 has delay 5
    // 5 x 10 = 50 ms, and the step wraps back to frame 0.
    EXPECT_EQ(view->TimerInterval(TIMER_ANIMATION), 50);
    EXPECT_EQ(doc->m_pImage->FrameIndex(), 0);
    // Sending Play a second time stops the timer.
    ASSERT_TRUE(m_app->SendCommand(ID_PLAY_ANIMATION));
    EXPECT_FALSE(view->IsTimerActive(TIMER_ANIMATION));
}

TEST_F(WorkerDoc, WithoutStoredFramesFrameCommandsAndPlayStayDisabled)
{
    Start();
    auto img = Ramp(3, 3, 8);
    img->SetFrameCount(3);  // a file with three pages of which none was kept
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    // The frame commands and Play need stored frames; a frame count on its own does not enable
    // them.
    EXPECT_FALSE(m_app->QueryCommand(ID_NEXT_FRAME).IsEnabled());
    EXPECT_FALSE(m_app->QueryCommand(ID_PREVIOUS_FRAME).IsEnabled());
    EXPECT_FALSE(m_app->QueryCommand(ID_PLAY_ANIMATION).IsEnabled());
}

}  // namespace
