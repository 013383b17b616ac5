// cmd_flood_fill.cpp: the flood-fill tool and Remove Selection.
//
//   MapFloodFillCommands   ID_TOOL_FLOOD_FILL (the tool and its palette) and
//                          ID_REMOVE_SELECTION
//   FloodFillClick         the tool's click (cmd_tools.h)
//
// Notes:
//  1. Both paint white with tolerance 255 and opacity 255 through FloodFill; the click also
//     selects what it painted. The values shown in the palette are not used (the palette
//     only shows the remembered values from when its window was made).
//  2. Remove Selection fills from the bottom-left pixel: when that pixel is selected, the
//     selected region connected to it becomes white; otherwise nothing changes. The selection
//     plane and the outline stay.
//  3. Remove Selection takes an undo step like every other change of the pixels, so the
//     erased area can be brought back with Undo.
//  4. Choosing another tool hides the palette at the next command-update pass.
//  5. A fill whose undo copy, or whose own mask or 24-bit working picture, cannot be had
//     (memory short) changes nothing and says so (cmd_support.h). The fill fails only then:
//     a click outside the picture or its selection succeeds without painting.
#include "editor/commands/cmd_tools.h"
#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_flood_fill.h"
#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "imageops/flood_fill.h"

namespace {

constexpr RgbQuad kWhite{255, 255, 255, 0};

CFloodFillDlg* Palette(bool create)
{
    CPictrelApp* app = theApp();
    CMainFrame* frame = app ? app->MainFrame() : nullptr;
    if (!frame) return nullptr;
    if (!frame->m_pFloodFillDlg && create) frame->m_pFloodFillDlg = new CFloodFillDlg(frame);
    return qobject_cast<CFloodFillDlg*>(frame->m_pFloodFillDlg);
}

void Remember(uint8_t select)
{
    if (CPictrelApp* app = theApp()) {
        app->m_fillColor = kWhite;
        app->m_fillTolerance = 255;
        app->m_fillOpacity = 255;
        app->m_fillSelect = select;
    }
}

}  // namespace

void CPictrelDoc::MapFloodFillCommands()
{
    MapCommand(ID_TOOL_FLOOD_FILL, [this] {
        m_toolMode = TOOL_FLOOD_FILL;
        CFloodFillDlg* palette = Palette(true);
        CPictrelApp* app = theApp();
        if (!palette || !app) return;
        if (palette->IsWindowCreated()) {
            palette->show();
            return;
        }
        palette->m_color = RgbQuadToColorRef(app->m_fillColor);
        palette->m_nTolerance = app->m_fillTolerance;
        palette->m_nOpacity = app->m_fillOpacity;
        palette->m_bSelect = app->m_fillSelect;
        palette->CreateModeless();
    });
    MapUpdate(ID_TOOL_FLOOD_FILL, [this](CCmdUI* ui) {
        ui->SetCheck(m_toolMode == TOOL_FLOOD_FILL ? 1 : 0);
        CFloodFillDlg* palette = Palette(false);
        if (palette && palette->IsWindowCreated() && m_toolMode != TOOL_FLOOD_FILL) palette->hide();  // note 4
    });
    // The update handler is the shared OnUpdateSelectionIdle of the worker commands.
    MapCommand(ID_REMOVE_SELECTION, [this] {
        if (m_pImage && m_pImage->HasImage() && !IsBusy()) {
            Remember(0);
            UndoableEdit edit(*this);  // notes 3, 5
            if (!edit.Begin()) return;
            m_pImage->ClearLastError();
            if (!FloodFill(*m_pImage, 0, 0, kWhite, 255, 255, false, 255)) return edit.Abandon(FailureText(*m_pImage));
            edit.Commit();
        }
        UpdateAllViews(nullptr, 0);
    });
}

void FloodFillClick(CPictrelDoc& doc, int32_t x, int32_t y)
{
    CPictrelApp* app = theApp();
    if (!doc.m_pImage || !app) return;
    Remember(1);
    UndoableEdit edit(doc);  // note 5
    if (!edit.Begin()) return;
    RasterImage& img = *doc.m_pImage;
    img.ClearLastError();
    if (!FloodFill(img, x, img.Height() - y - 1, app->m_fillColor, app->m_fillTolerance, app->m_fillOpacity,
                   app->m_fillSelect != 0, 255))
        return edit.Abandon(FailureText(img));
    edit.Commit();
    doc.UpdateAllViews(nullptr, 0);
}
