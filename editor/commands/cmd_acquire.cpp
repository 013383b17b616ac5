// cmd_acquire.cpp: the main frame's commands that open a new document on an image that no
// file holds.
//
//   MapAcquireCommands  Paste (with its update handler), Select Source, Acquire, Capture
//   OnEditPaste         the clipboard's image: our serialized block first, then the bitmap
//                       (BMP bytes or the platform's image), then an enhanced metafile, then a
//                       Windows metafile
//   OnSelectSource, OnAcquire, OnImageAcquired   the scanner (CTwain over SANE)
//   OnCapture           a window of the X11 display
//
// Notes:
//  1. Each opens the new document first, then gives it the image (none when reading fails),
//     titles it "<text> %d" with the application's counter and refreshes it with
//     HINT_IMAGE_CHANGED and the status texts. A document that cannot be made ends the
//     command.
//  2. Paste is enabled while the clipboard offers a bitmap or a metafile; our own type
//     alone does not enable it. Clipboard data of another program is checked before use
//     (the serialized block by its reader, bitmaps by the kit's decoders).
//  3. Metafiles: "image/x-emf" is sized from its header's bounds and drawn by the kit
//     (clipboard_image.h, note 3); a clipboard that offers it but cannot be drawn gives a
//     document without image. Without it, the "image/x-wmf" (or "application/x-msmetafile")
//     bytes go through the kit's WMF/EMF codec (format 10) at the metafile's own size.
//  4. Without libsane the scanner commands do nothing and say nothing; without an X11
//     display Capture says so plainly.
#include "editor/document/clipboard_image.h"
#include "editor/dialogs/dlg_capture.h"
#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "editor/platform/window_capture.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/doc_template.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const char* const kMetafileTypes[] = {kEmfMimeType, "image/x-wmf", "application/x-msmetafile"};

bool HasMetafile(const QMimeData& data)
{
    for (const char* type : kMetafileTypes)
        if (data.hasFormat(QString::fromLatin1(type))) return true;
    return false;
}

// Note 1: the new document of a command; null when none can be made.
CPictrelDoc* NewImageDocument()
{
    CPictrelApp* app = theApp();
    if (!app || !app->m_pDocTemplate) return nullptr;
    return qobject_cast<CPictrelDoc*>(app->m_pDocTemplate->OpenDocumentFile(QString()));
}

void FinishImageDocument(CPictrelDoc& doc, const char* format)
{
    CPictrelApp* app = theApp();
    doc.SetTitle(QCoreApplication::translate("CMainFrame", format).arg(app ? app->m_nImageCounter : 1));
    if (app) ++app->m_nImageCounter;
    doc.UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    doc.ShowImageStatus();
}

}  // namespace

void CMainFrame::MapAcquireCommands()
{
    MapCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    MapUpdate(ID_EDIT_PASTE, [this](CCmdUI* ui) { OnUpdateEditPaste(ui); });
    MapCommand(ID_SELECT_SOURCE, [this] { OnSelectSource(); });
    MapCommand(ID_ACQUIRE, [this] { OnAcquire(); });
    MapCommand(ID_CAPTURE, [this] { OnCapture(); });
}

void CMainFrame::OnUpdateEditPaste(CCmdUI* ui)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const bool offers = data && (data->hasImage() || data->hasFormat(QString::fromLatin1(kBmpMimeType)) ||
                                 HasMetafile(*data));
    if (!offers) ui->Enable(false);
}

void CMainFrame::OnEditPaste()
{
    CPictrelDoc* doc = NewImageDocument();
    if (!doc) return;
    CPictrelApp* app = theApp();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data) {
        auto image = std::make_unique<RasterImage>();
        bool ok = RasterImageFromClipboardData(*data, app ? app->m_strRasterImageMime : QString(), *image);
        if (!ok && data->hasFormat(QString::fromLatin1(kEmfMimeType))) {
            // Note 3.
            ok = RasterImageFromEnhancedMetafile(data->data(QString::fromLatin1(kEmfMimeType)), *image);
        } else if (!ok) {
            for (const char* type : kMetafileTypes) {
                const QByteArray bytes = data->data(QString::fromLatin1(type));
                if (bytes.isEmpty()) continue;
                ok = image->Decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                   kFormatWmf);
                if (ok) break;
            }
        }
        // A clipboard that could not be read leaves the document without an image.
        if (ok && image->HasImage()) doc->SetImage(std::move(image));
    }
    FinishImageDocument(*doc, QT_TRANSLATE_NOOP("CMainFrame", "Clipboard Image %1"));
}

// The scanner library is opened by the first scanner command rather than with the frame, so
// a session that never scans never loads it.
void CMainFrame::OnSelectSource()
{
    if (LoadSourceManager()) SelectSource();
}

void CMainFrame::OnAcquire()
{
    if (LoadSourceManager()) Acquire(-1);
}

void CMainFrame::OnImageAcquired(const std::vector<uint8_t>& dib, const TwainImageInfo&)
{
    CPictrelDoc* doc = NewImageDocument();
    if (!doc) return;
    if (!dib.empty()) {
        auto image = std::make_unique<RasterImage>();
        if (image->CreateFromGlobalHandle(dib.data(), dib.size())) doc->SetImage(std::move(image));
    }
    FinishImageDocument(*doc, QT_TRANSLATE_NOOP("CMainFrame", "Acquired Image %1"));
}

void CMainFrame::OnCapture()
{
    QString why;
    if (!WindowCaptureAvailable(&why)) {
        AfxMessageBox(why, MB_OK | MB_ICONINFORMATION);  // note 4
        return;
    }
    CCaptureDlg dlg(this);
    if (dlg.DoModal() != QDialog::Accepted) return;
    auto image = std::make_unique<RasterImage>();
    QString error;
    const bool ok = CaptureWindowImage(dlg.m_hSelectedWnd, *image, &error);
    raise();
    activateWindow();
    if (!ok) {
        // An empty text: the window lies off the screen, nothing to take.
        if (!error.isEmpty()) AfxMessageBox(error, MB_OK);
        return;
    }
    CPictrelDoc* doc = NewImageDocument();
    if (!doc) return;
    doc->SetImage(std::move(image));
    FinishImageDocument(*doc, QT_TRANSLATE_NOOP("CMainFrame", "Captured Image %1"));
}
