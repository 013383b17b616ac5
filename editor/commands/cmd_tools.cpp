// cmd_tools.cpp: the tool commands of the document and the transparency click.
//
//   MapToolCommands        Move, Select, Zoom and Tracker with their check marks (Text and
//                          Flood Fill have files of their own)
//   PickTransparencyClick  see cmd_tools.h
//
// Notes:
//  1. A tool command only sets m_toolMode; the view reads it at every mouse message.
//  2. The transparency click changes nothing when its undo copy cannot be made, and says so.
#include "editor/commands/cmd_tools.h"
#include "editor/commands/cmd_support.h"

#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"

void CPictrelDoc::MapToolCommands()
{
    const struct {
        CommandId id;
        ToolMode mode;
    } tools[] = {{ID_TOOL_MOVE, TOOL_MOVE}, {ID_TOOL_SELECT, TOOL_SELECT}, {ID_TOOL_ZOOM, TOOL_ZOOM},
                 {ID_TOOL_TRACKER, TOOL_TRACKER}};
    for (const auto& t : tools) {
        MapCommand(t.id, [this, mode = t.mode] { m_toolMode = mode; });
        MapUpdate(t.id, [this, mode = t.mode](CCmdUI* ui) {
            ui->SetCheck(m_toolMode == mode ? 1 : 0);
        });
    }
}

void PickTransparencyClick(CPictrelDoc& doc, int32_t x, int32_t y)
{
    RasterImage* img = doc.m_pImage;
    if (!img || !img->ContainsPoint(x, y)) return;
    if (!TakeUndoStep(doc)) return;
    const int32_t row = img->Height() - y - 1;
    img->SetTransparentIndex(img->PixelIndexAt(x, row) & 0xFF);
    img->SetTransparentColor(img->PixelColorAt(x, row));
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr, 0);
}
