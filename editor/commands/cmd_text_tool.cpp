// cmd_text_tool.cpp: the text tool.
//
//   MapTextToolCommands  ID_TOOL_TEXT: the dialog on a copy of the application's text record;
//                        OK takes the copy and switches to the text tool
//   TextToolClick        the click in the view (cmd_tools.h)
//
// Notes:
//  1. Without an image the command does nothing; Cancel keeps both the record and the tool.
//     The command itself is never disabled.
//  2. A click whose undo copy or text box cannot be had (the box's canvas and mask are
//     whole pictures of their own) changes nothing and says so (cmd_support.h).
#include "editor/commands/cmd_tools.h"
#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_place_text.h"
#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "editor/document/view_tools.h"

void CPictrelDoc::MapTextToolCommands()
{
    MapCommand(ID_TOOL_TEXT, [this] {
        CPictrelApp* app = theApp();
        if (!m_pImage || !app) return;
        CPlaceTextDlg dlg(app->m_pMainWnd);
        dlg.m_params = app->m_textBoxParams;
        if (dlg.DoModal() != QDialog::Accepted) return;
        app->m_textBoxParams = dlg.m_params;
        m_toolMode = TOOL_TEXT;
    });
    MapUpdate(ID_TOOL_TEXT, [this](CCmdUI* ui) {
        ui->SetCheck(m_toolMode == TOOL_TEXT ? 1 : 0);
    });
}

void TextToolClick(CPictrelDoc& doc, int32_t x, int32_t y)
{
    CPictrelApp* app = theApp();
    if (!doc.m_pImage || !app) return;
    // Note 2.
    UndoableEdit edit(doc);
    if (!edit.Begin()) return;
    doc.m_pImage->ClearLastError();
    if (!DrawTextBoxAt(*doc.m_pImage, x, y, app->m_textBoxParams)) return edit.Abandon(FailureText(*doc.m_pImage));
    edit.Commit();
    doc.UpdateAllViews(nullptr, 0);
}
