// worker_commands.cpp: the document's image commands on the worker thread.
//
//   MapWorkerCommands    the handlers of the fixed commands and the table of update handlers
//   StartCommand         a command's start (m_nCommandId, the worker)
//   PushUndoSnapshot     the undo step before every change
//   OnOperationProgress, OnOperationDone, OnOperationFailed
//                        the user-interface side of the worker's messages
//   OnUpdateImageIdle .. OnUpdateBusy   the update handlers of the image commands
//
// Messages from the threads reach the user-interface thread as queued calls on a relay object
// that the document owns (architecture: no widget is touched off that thread, message boxes
// included). The relay dies with the document, so a message still queued for a closed
// document is dropped; the first view is looked up when the message is handled, not when it
// is sent, so a view that went away in between is never touched.
#include "editor/document/pictrel_doc.h"

#include "editor/worker/image_dispatch.h"
#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_view.h"
#include "editor/app/resource.h"
#include "editor/document/undo_ring.h"
#include "editor/worker/worker_commands.h"
#include "editor/framework/dialog_runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QObject>

#include <algorithm>
#include <atomic>

namespace {

class DocWorkerClient : public WorkerClient {
public:
    explicit DocWorkerClient(CPictrelDoc& doc) : m_doc(doc) {}

    RasterImage* WorkerImage() override { return m_doc.m_pImage; }
    bool PushUndoSnapshot(std::string* error) override
    {
        m_undoTaken.store(false);
        const bool taken = m_doc.PushUndoSnapshot(error);
        m_undoTaken.store(taken);
        return taken;
    }
    bool RunWorkerCommand(RasterImage& img, WorkerCommandId id) override
    {
        if (m_operation) return m_operation(img);
        const bool ok = DispatchImageCommand(id, img);
        if (ok && (id == ID_ROTATE_LEFT || id == ID_ROTATE_RIGHT)) m_pendingTurn.store(id);
        return ok;
    }
    // The quarter turn whose outline turn is still to be done (0: none), taken once.
    CommandId TakePendingTurn() { return m_pendingTurn.exchange(0); }
    // Whether the finished run took its undo copy, and so may have changed the image; taken once.
    bool TakeUndoTaken() { return m_undoTaken.exchange(false); }
    // Set on the user-interface thread before the worker starts, read by the worker only.
    void SetOperation(ImageOperation operation) { m_operation = std::move(operation); }
    // Handles now the messages the threads have posted and the user-interface thread has not
    // yet taken.
    void DeliverPosted() { QCoreApplication::sendPostedEvents(&m_relay, QEvent::MetaCall); }
    void OperationTimer(bool stop) override { m_doc.OperationTimer(stop); }

    // A message of an earlier run is dropped when it arrives (command_worker.h, note 9).
    void PostOperationProgress(WorkerRunId run, int percent) override
    {
        QMetaObject::invokeMethod(
            &m_relay,
            [doc = &m_doc, run, percent] {
                if (doc->WorkerThreads().TakeProgress(run)) doc->OnOperationProgress(percent);
            },
            Qt::QueuedConnection);
    }
    void PostOperationDone(WorkerRunId run) override
    {
        QMetaObject::invokeMethod(
            &m_relay,
            [doc = &m_doc, run] {
                if (doc->WorkerThreads().TakeDone(run)) doc->OnOperationDone();
            },
            Qt::QueuedConnection);
    }
    void OperationDoneNow() override { m_doc.OnOperationDone(); }
    void PostOperationFailed(const std::string& text) override
    {
        // The worker's own texts have translations; any other text (the kit's) reads as it is.
        const QString message = QCoreApplication::translate("CommandWorker", text.c_str());
        QMetaObject::invokeMethod(
            &m_relay, [doc = &m_doc, message] { doc->OnOperationFailed(message); }, Qt::QueuedConnection);
    }

private:
    CPictrelDoc& m_doc;
    ImageOperation m_operation;
    std::atomic<CommandId> m_pendingTurn{0};
    std::atomic<bool> m_undoTaken{false};
    QObject m_relay;  // lives on the user-interface thread, dies with the document
};

// The table of update handlers: which commands each one keeps disabled.
constexpr CommandId kImageIdleIds[] = {
    32774, 32775, 32776, 32777, 32778, 32779, 32794, 32798, 32799, 32800, 32801, 32802, 32803,
    32808, 32809, 32810, 32811, 32812, 32813, 32814, 32815, 32816, 32817, 32818, 32855, 32856,
    32863, 32864, 32865, 32879, 32880, 32881, 32882, 32883, 32887, 32889, 32890, 32891, 32894,
    32895, 32896, 32897, 32898, 32900, 32901, 32903, 32904, 32905, 32906, 32907, 32909, 32911,
    32912, 32914, 32915, 32918, 32920, 32932, 32933, 32936, 32940, 32948, 32993, 32999, 33000,
    33001, 33009, 33010, 33020, 33021, 33022, 33026, 33034, 33035,
};
constexpr CommandId kSelectionIdleIds[] = {32848, 32934, 32935, 32997};
constexpr CommandId kAlphaIdleIds[] = {32850, 32852, 32885};
constexpr CommandId kFramesIdleIds[] = {33029, 33030};
constexpr CommandId kHasImageIds[] = {57634, 32772};
// Commands outside the family that must still wait for a running worker.
constexpr CommandId kBusyOnlyIds[] = {ID_DECREASE_BPP, ID_INCREASE_BPP, ID_OPACITY, ID_ALPHA_FROM_LIGHTNESS};

WorkerMessageObserver& Observer()
{
    static WorkerMessageObserver observer;
    return observer;
}

}  // namespace

void SetWorkerMessageObserver(WorkerMessageObserver observer) { Observer() = std::move(observer); }

void CPictrelDoc::MapWorkerCommands()
{
    m_pWorkerClient = std::make_unique<DocWorkerClient>(*this);
    m_pWorkerThreads = std::make_unique<CommandWorkerThreads>(
        *m_pWorkerClient, WorkerHandles{m_hWorker, m_hProgressThread, m_workerThread, m_progressThread});

    for (CommandId id : FixedImageCommandIds()) MapCommand(id, [this, id] { StartCommand(id); });

    auto map = [this](const auto& ids, void (CPictrelDoc::*handler)(CCmdUI*)) {
        for (CommandId id : ids) MapUpdate(id, [this, handler](CCmdUI* ui) { (this->*handler)(ui); });
    };
    map(kImageIdleIds, &CPictrelDoc::OnUpdateImageIdle);
    map(kSelectionIdleIds, &CPictrelDoc::OnUpdateSelectionIdle);
    map(kAlphaIdleIds, &CPictrelDoc::OnUpdateAlphaIdle);
    MapUpdate(32853, [this](CCmdUI* ui) { OnUpdateAlphaPaletteIdle(ui); });
    MapUpdate(32854, [this](CCmdUI* ui) { OnUpdateAnyAlphaIdle(ui); });
    MapUpdate(32793, [this](CCmdUI* ui) { OnUpdateTransparentIndexIdle(ui); });
    MapUpdate(32937, [this](CCmdUI* ui) { OnUpdateTransparencyIdle(ui); });
    map(kFramesIdleIds, &CPictrelDoc::OnUpdateFramesIdle);
    map(kHasImageIds, &CPictrelDoc::OnUpdateHasImage);
    map(kBusyOnlyIds, &CPictrelDoc::OnUpdateBusy);

    MapCommand(ID_EDIT_UNDO, [this] { OnEditUndo(); });
    MapUpdate(ID_EDIT_UNDO, [this](CCmdUI* ui) { OnUpdateEditUndo(ui); });
    MapCommand(ID_EDIT_REDO, [this] { OnEditRedo(); });
    MapUpdate(ID_EDIT_REDO, [this](CCmdUI* ui) { OnUpdateEditRedo(ui); });
    MapCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    MapCommand(ID_DUPLICATE, [this] { OnDuplicate(); });

    MapCommand(ID_STRETCH_MODE, [this] { OnStretchMode(); });
    MapUpdate(ID_STRETCH_MODE, [this](CCmdUI* ui) { OnUpdateStretchMode(ui); });
    MapCommand(ID_SMOOTH, [this] { OnSmooth(); });
    MapUpdate(ID_SMOOTH, [this](CCmdUI* ui) { OnUpdateSmooth(ui); });
    MapCommand(ID_ZOOM_IN, [this] { OnZoomIn(); });
    MapUpdate(ID_ZOOM_IN, [this](CCmdUI* ui) { OnUpdateZoomIn(ui); });
    MapCommand(ID_ZOOM_OUT, [this] { OnZoomOut(); });
    MapUpdate(ID_ZOOM_OUT, [this](CCmdUI* ui) { OnUpdateZoomOut(ui); });
    MapCommand(ID_ZOOM_NORMAL, [this] { OnZoomNormal(); });
    MapUpdate(ID_ZOOM_NORMAL, [this](CCmdUI* ui) { OnUpdateZoomNormal(ui); });
    MapCommand(ID_PREVIOUS_FRAME, [this] { OnPreviousFrame(); });
    MapCommand(ID_NEXT_FRAME, [this] { OnNextFrame(); });
    MapCommand(ID_PLAY_ANIMATION, [this] { OnPlayAnimation(); });
    MapUpdate(ID_PLAY_ANIMATION, [this](CCmdUI* ui) { OnUpdatePlayAnimation(ui); });
}

void CPictrelDoc::StartCommand(CommandId id, std::function<bool(RasterImage&)> operation)
{
    if (IsBusy()) return;
    m_nCommandId = int32_t(id);
    static_cast<DocWorkerClient&>(*m_pWorkerClient).SetOperation(std::move(operation));
    std::string error;
    if (!m_pWorkerThreads->Start(id, &error) && !IsBusy())
        AfxMessageBox(
            QCoreApplication::translate("CPictrelDoc", "Cannot start the command: no thread is available."), MB_OK);
}

void CPictrelDoc::WaitForCommand()
{
    if (!IsBusy()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The threads' messages (progress, done, a failure) and repaints go on while the command
    // runs; what the user types or clicks waits until it has finished. Neither thread waits
    // for this one (command_worker.h, note 5), so the wait ends when the command does.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [this, &loop] {
        if (!IsBusy() && !m_pWorkerThreads->IsPollerRunning()) loop.quit();
    });
    check.start(20);
    if (IsBusy() || m_pWorkerThreads->IsPollerRunning()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    check.stop();
    m_pWorkerThreads->Wait();
    QApplication::restoreOverrideCursor();
    static_cast<DocWorkerClient&>(*m_pWorkerClient).DeliverPosted();
}

bool CPictrelDoc::PushUndoSnapshot(std::string* error)
{
    return UndoRing(m_undoSlots, m_nUndoLevel).Push(m_pImage, error);
}

void CPictrelDoc::OnOperationProgress(int percent)
{
    if (!FirstView()) return;
    if (Observer()) Observer()(this, WM_OPERATION_PROGRESS, percent);
    if (CMainFrame* frame = theApp() ? theApp()->MainFrame() : nullptr)
        frame->SetIndicatorText(ID_INDICATOR_PROGRESS, QString::asprintf("%d %%", percent));
}

// The free-hand outline (points counted from the top) turns with the image: after a left
// turn (x, y) becomes (y, H - x - 1), after a right turn (W - y - 1, x), W and H being the
// turned image's size. It is turned here, on the user-interface thread that draws it, once
// the worker has finished, rather than by the worker while the view may be drawing it.
static void TurnOutline(CPictrelDoc& doc, CommandId turn)
{
    if (!doc.m_pImage || turn == 0) return;
    const int32_t w = doc.m_pImage->Width();
    const int32_t h = doc.m_pImage->Height();
    const int32_t n = std::clamp<int32_t>(doc.m_nSelectionPoints, 0, int32_t(doc.m_selectionPoints.size()));
    for (int32_t i = 0; i < n; ++i) {
        SelectionPoint& p = doc.m_selectionPoints[size_t(i)];
        const SelectionPoint old = p;
        if (turn == ID_ROTATE_LEFT) p = {old.y, h - old.x - 1};
        else p = {w - old.y - 1, old.x};
    }
}

void CPictrelDoc::OnOperationDone()
{
    auto& client = static_cast<DocWorkerClient&>(*m_pWorkerClient);
    TurnOutline(*this, client.TakePendingTurn());
    // A command that ran took its undo step and may have changed the image; one whose undo copy
    // could not be made ran nothing, and the document stays as it was.
    if (client.TakeUndoTaken()) SetModifiedFlag(true);
    if (!FirstView()) return;
    if (Observer()) Observer()(this, WM_OPERATION_DONE, 0);
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    ShowImageStatus();
}

void CPictrelDoc::OnOperationFailed(const QString& text)
{
    // A document on its way out says nothing (its destructor sets the abort flag first).
    if (m_bClosing || (m_pImage && m_pImage->AbortFlag() != 0)) return;
    AfxMessageBox(text, MB_OK);
}

// ---- update handlers -------------------------------------------------------------------

void CPictrelDoc::OnUpdateImageIdle(CCmdUI* ui)
{
    if (!m_pImage || IsBusy()) ui->Enable(false);
}

void CPictrelDoc::OnUpdateSelectionIdle(CCmdUI* ui)
{
    if (!m_pImage || IsBusy() || !m_pImage->HasSelection()) ui->Enable(false);
}

void CPictrelDoc::OnUpdateAlphaIdle(CCmdUI* ui)
{
    if (!m_pImage || IsBusy() || !m_pImage->HasAlpha()) ui->Enable(false);
}

void CPictrelDoc::OnUpdateAlphaPaletteIdle(CCmdUI* ui)
{
    if (!m_pImage || IsBusy() || !m_pImage->HasPaletteAlpha()) ui->Enable(false);
}

void CPictrelDoc::OnUpdateAnyAlphaIdle(CCmdUI* ui)
{
    if (!m_pImage || IsBusy() || (!m_pImage->HasAlpha() && !m_pImage->HasPaletteAlpha())) ui->Enable(false);
}

void CPictrelDoc::OnUpdateTransparentIndexIdle(CCmdUI* ui)
{
    if (!m_pImage || IsBusy() || !m_pImage->HasTransparency()) ui->Enable(false);
}

void CPictrelDoc::OnUpdateTransparencyIdle(CCmdUI* ui)
{
    if (!m_pImage || IsBusy() || (!m_pImage->HasTransparency() && !m_pImage->HasAlpha())) ui->Enable(false);
}

void CPictrelDoc::OnUpdateFramesIdle(CCmdUI* ui)
{
    if (!m_pImage || IsBusy() || !m_pImage->FrameAt(0)) ui->Enable(false);
}

void CPictrelDoc::OnUpdateHasImage(CCmdUI* ui)
{
    if (!m_pImage || IsBusy()) ui->Enable(false);
}

void CPictrelDoc::OnUpdateBusy(CCmdUI* ui)
{
    if (IsBusy()) ui->Enable(false);
}
