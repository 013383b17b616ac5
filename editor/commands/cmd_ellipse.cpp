// cmd_ellipse.cpp: the Ellipse transform command (ID_ELLIPSE_TRANSFORM) of the document, on
// the user-interface thread and without progress (ellipse_transform.h). The undo step is
// taken first; the result replaces the image (its selection is gone, its alpha plane stays
// as it was). A result that cannot be made leaves no undo step behind and changes nothing.
#include "editor/document/pictrel_doc.h"

#include "editor/commands/cmd_support.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "imageops/ellipse_transform.h"

void CPictrelDoc::MapEllipseCommands() { MapCommand(ID_ELLIPSE_TRANSFORM, [this] { OnEllipseTransform(); }); }

void CPictrelDoc::OnEllipseTransform()
{
    if (!m_pImage || IsBusy() || !m_pImage->HasImage()) return;
    UndoableEdit edit(*this);
    if (!edit.Begin()) return;
    std::unique_ptr<RasterImage> result;
    {
        WaitCursor wait;
        result = EllipseTransformed(*m_pImage);
    }
    if (!result) return edit.Abandon(tr("Not enough memory for the transformed image."));
    SetImage(std::move(result));
    edit.Commit();
    UpdateAllViews(nullptr, 0);
}
