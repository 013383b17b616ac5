// cmd_mix.cpp: the Mix command (ID_MIX) of the document, on the user-interface thread.
//
//   OnMix   mixes the source document's image into a copy of the destination document's
//           image and opens the result as "Mix %d"
//
// Notes:
//  1. The copy of the destination keeps its selection and alpha plane; the mix works inside
//     that selection. Neither input document changes; the result has no undo history.
//  2. The counter goes up before its value is used (the first mix of a run is "Mix 2").
//  3. A chosen document without an image mixes nothing. A chosen document whose own worker
//     is running would be read while it changes, so it is refused with a message.
//  4. Memory: a copy of the destination, or a mix whose own copy or alpha plane cannot be
//     had, says the kit's text and opens nothing (the counter stays).
#include "editor/document/pictrel_doc.h"

#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_mix.h"
#include "editor/document/generated_documents.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/view.h"
#include "kit/mix.h"

void CPictrelDoc::MapMixCommands() { MapCommand(ID_MIX, [this] { OnMix(); }); }

void CPictrelDoc::OnMix()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app) return;
    CMixDlg dlg(OpenImageDocuments(), FirstView());
    if (dlg.DoModal() != QDialog::Accepted) return;
    // Note 3.
    for (const CPictrelDoc* doc : {dlg.m_pSrcDoc, dlg.m_pDstDoc}) {
        if (doc && doc->IsBusy()) {
            AfxMessageBox(tr("%1 is still busy with a command; choose it when the command has finished.")
                              .arg(doc->GetTitle()),
                          MB_OK);
            return;
        }
    }
    WaitCursor wait;
    OperationTimer(false);
    const RasterImage* source = dlg.m_pSrcDoc ? dlg.m_pSrcDoc->m_pImage : nullptr;
    const RasterImage* destination = dlg.m_pDstDoc ? dlg.m_pDstDoc->m_pImage : nullptr;
    if (!source || !destination) return;
    auto result = std::make_unique<RasterImage>(*destination, true, true, true);
    if (destination->HasImage() && !result->HasImage()) {
        // The copy of the picture could not be made (memory short): nothing opens.
        OperationTimer(true);
        AfxMessageBox(QString::fromUtf8(result->LastErrorText()), MB_OK);
        return;
    }
    // Note 4.
    result->ClearLastError();
    if (!Mix(*result, *source, dlg.m_nOpType, dlg.m_nXOffset, dlg.m_nYOffset, dlg.m_bMixAlpha != 0) &&
        MemoryShort(result->LastErrorText())) {
        OperationTimer(true);
        AfxMessageBox(QString::fromUtf8(result->LastErrorText()), MB_OK);
        return;
    }
    // Note 2.
    const int number = ++app->m_nImageCounter;
    OpenImageDocument(std::move(result), tr("Mix %1").arg(number));
    OperationTimer(true);
    ShowImageStatus();
}
