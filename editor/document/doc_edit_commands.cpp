// doc_edit_commands.cpp: Undo, Redo, Copy and Duplicate of the document.
//
//   OnEditUndo, OnEditRedo              whole-image swaps with the undo ring
//   OnUpdateEditUndo, OnUpdateEditRedo  their states and the Undo item's count
//   OnEditCopy                          the image, or its selected box, to the clipboard
//   OnDuplicate                         the image again as a new document
//
// Notes:
//  1. Copy with a selection cuts the selection's bounding box. The box counts rows from the
//     bottom with its top edge excluded; the cut counts them from the top with its bottom
//     edge excluded, so the selected rows bottom..top-1 become the rows h-top..h-bottom-1
//     from the top: top' = h - top, bottom' = h - bottom. (h - 1 - top would take the row
//     above the selection and drop its lowest row.) An empty box copies the whole image.
//  2. The serialized block goes to the clipboard only when the copied image has a selection
//     plane, a transparent colour or an alpha plane; a plain image goes as a bitmap only.
//     When the clipboard does not take the contents, or the bitmap or the block could not
//     be made (memory short: clipboard_image.h, note 6), Copy says so: "Unable to set DIB clipboard data" for the bitmap, "Unable to
//     set RASTERIMAGE clipboard data" for the block, in English in every language.
//  3. Undo and Redo make the document modified, like any other change of its image.
#include "editor/document/pictrel_doc.h"

#include "editor/document/clipboard_image.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/document/undo_ring.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/doc_template.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

void CPictrelDoc::OnEditUndo()
{
    if (IsBusy() || !UndoRing(m_undoSlots, m_nUndoLevel).Undo(m_pImage)) return;
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    ShowImageStatus();
}

void CPictrelDoc::OnEditRedo()
{
    if (IsBusy() || !UndoRing(m_undoSlots, m_nUndoLevel).Redo(m_pImage)) return;
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    ShowImageStatus();
}

void CPictrelDoc::OnUpdateEditUndo(CCmdUI* ui)
{
    const UndoRing ring(m_undoSlots, m_nUndoLevel);
    const int32_t level = ring.Level();
    ui->Enable(m_pImage && !IsBusy() && level > 0);
    const QString text = QCoreApplication::translate("CPictrelDoc", "Undo (%d)\tCtrl+Z");
    ui->SetText(QString::asprintf(qPrintable(text), level));
}

void CPictrelDoc::OnUpdateEditRedo(CCmdUI* ui)
{
    // Busy first: the slots belong to the worker while it runs.
    ui->Enable(m_pImage && !IsBusy() && UndoRing(m_undoSlots, m_nUndoLevel).CanRedo());
}

void CPictrelDoc::OnEditCopy()
{
    if (!m_pImage || !m_pImage->HasImage() || IsBusy()) return;
    const RasterImage* source = m_pImage;
    RasterImage cut;
    const SelectionBox box = m_pImage->SelectionBounds();
    if (m_pImage->HasSelection() && !box.IsEmpty()) {
        const int32_t h = m_pImage->Height();
        // Note 1.
        if (!m_pImage->Crop(box.left, h - box.top, box.right, h - box.bottom, &cut)) {
            AfxMessageBox(QString::fromUtf8(m_pImage->LastErrorText()), MB_OK);
            return;
        }
        source = &cut;
    }
    CPictrelApp* app = theApp();
    const QString blockType = app ? app->m_strRasterImageMime : QString();
    ClipboardParts made;
    QMimeData* data = ClipboardImageData(*source, blockType, &made);
    const bool wantsBlock = NeedsSerializedImage(*source) && !blockType.isEmpty();
    // Note 2. Contents with no piece at all (memory short) leave the clipboard as it was.
    const bool taken = data && PutOnClipboard(data);
    if (!taken || !made.bitmap) AfxMessageBox(QStringLiteral("Unable to set DIB clipboard data"), MB_OK);
    if (wantsBlock && (!taken || !made.block)) AfxMessageBox(QStringLiteral("Unable to set RASTERIMAGE clipboard data"), MB_OK);
}

void CPictrelDoc::OnDuplicate()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app || !app->m_pDocTemplate) return;
    auto* doc = qobject_cast<CPictrelDoc*>(app->m_pDocTemplate->OpenDocumentFile(QString()));
    if (!doc) return;
    auto copy = std::make_unique<RasterImage>(*m_pImage, true, true, true);
    if (m_pImage->HasImage() && !copy->HasImage()) {
        const QString error = QString::fromUtf8(copy->LastErrorText());
        doc->OnCloseDocument();
        AfxMessageBox(error, MB_OK);
        return;
    }
    doc->SetImage(std::move(copy));
    const QString title = QCoreApplication::translate("CPictrelDoc", "Copy %1 of %2");
    doc->SetTitle(title.arg(app->m_nImageCounter).arg(GetTitle()));
    ++app->m_nImageCounter;
    doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
}
