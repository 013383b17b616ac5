// cmd_data_extraction.cpp: Data extraction (ID_DATA_EXTRACTION) of the document.
//
//   OnDataExtraction   the dialog over the document's image and the remembered settings;
//                      OK remembers them in the application for the rest of the run (they
//                      are not in the profile). The image is only read.
#include "editor/document/pictrel_doc.h"

#include "editor/commands/data_extraction.h"
#include "editor/dialogs/dlg_data_extraction.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/view.h"

void CPictrelDoc::MapDataExtractionCommands() { MapCommand(ID_DATA_EXTRACTION, [this] { OnDataExtraction(); }); }

void CPictrelDoc::OnDataExtraction()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app) return;
    CDataExtractionDlg dlg(FirstView());
    dlg.m_pSourceImage = m_pImage;
    dlg.SetSettings(app->m_dataExtraction);
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_dataExtraction = dlg.Settings();
}
