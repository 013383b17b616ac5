// cmd_options.cpp: the Options command (ID_OPTIONS) of the document and of the application.
//
//   CPictrelDoc::OnOptions        the active document's image: quality, resolution, the five
//                                 option words and the EXIF record of its JPEG file
//   CPictrelDoc::OnUpdateOptions  disabled while the document's worker runs (note 2)
//   CPictrelApp::OnOptions        no document active: the remembered quality, JPEG and RAW
//                                 words over the defaults of a new image
//
// Notes:
//  1. The document's handler stores into the image, in this order, the quality, X and Y
//     resolution and the TIFF, GIF, JPEG, PNG and RAW words, then copies the quality and the
//     JPEG and RAW words into the application, which pushes them into every image that is
//     refreshed afterwards. It takes no undo step and marks nothing modified.
//  2. The handler reads and rewrites the image (a resolution also rewrites the bitmap
//     header), which must not race an operation that replaces the bitmap on the worker
//     thread; so the document's command is disabled while its worker runs.
//  3. The application's handler keeps only the quality and the JPEG and RAW words; the
//     resolution and the TIFF, GIF and PNG groups it shows are those of a new image and are
//     discarded.
#include "editor/document/pictrel_doc.h"

#include "editor/dialogs/dlg_options.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/frames.h"
#include "editor/framework/view.h"

void CPictrelDoc::MapOptionsCommands()
{
    MapCommand(ID_OPTIONS, [this] { OnOptions(); });
    MapUpdate(ID_OPTIONS, [this](CCmdUI* ui) { OnUpdateOptions(ui); });
}

void CPictrelDoc::OnUpdateOptions(CCmdUI* ui)
{
    // Note 2.
    if (IsBusy()) ui->Enable(false);
}

void CPictrelDoc::OnOptions()
{
    if (!m_pImage || IsBusy()) return;
    COptionsDlg dlg(FirstView());
    dlg.m_fJpegQuality = m_pImage->SaveQuality();
    dlg.m_nXDpi = m_pImage->ResolutionX();
    dlg.m_dwYDpi = uint32_t(m_pImage->ResolutionY());
    dlg.m_dwTiffOptions = m_pImage->FormatOptions(kFormatTif);
    dlg.m_dwGifOptions = m_pImage->FormatOptions(kFormatGif);
    dlg.m_dwJpegOptions = m_pImage->FormatOptions(kFormatJpg);
    dlg.m_dwPngOptions = m_pImage->FormatOptions(kFormatPng);
    dlg.m_dwRawOptions = m_pImage->FormatOptions(kFormatRaw);
    dlg.m_pExifHolder = &m_jpegInfo;
    if (dlg.DoModal() != QDialog::Accepted) return;

    // Note 1.
    m_pImage->SetSaveQuality(dlg.m_fJpegQuality);
    m_pImage->SetResolutionX(dlg.m_nXDpi);
    m_pImage->SetResolutionY(int32_t(dlg.m_dwYDpi));
    m_pImage->SetFormatOptions(dlg.m_dwTiffOptions, kFormatTif);
    m_pImage->SetFormatOptions(dlg.m_dwGifOptions, kFormatGif);
    m_pImage->SetFormatOptions(dlg.m_dwJpegOptions, kFormatJpg);
    m_pImage->SetFormatOptions(dlg.m_dwPngOptions, kFormatPng);
    m_pImage->SetFormatOptions(dlg.m_dwRawOptions, kFormatRaw);
    if (CPictrelApp* app = theApp()) {
        app->m_fJpegQuality = dlg.m_fJpegQuality;
        app->m_dwJpegOptions = dlg.m_dwJpegOptions;
        app->m_dwRawOptions = dlg.m_dwRawOptions;
    }
}

void CPictrelApp::OnOptions()
{
    // Note 3: a new image's defaults (96 DPI, every word 0) fill what the application does
    // not remember.
    const RasterImage defaults(kFormatUnknown);
    COptionsDlg dlg(m_pMainWnd);
    dlg.m_fJpegQuality = m_fJpegQuality;
    dlg.m_dwJpegOptions = m_dwJpegOptions;
    dlg.m_dwRawOptions = m_dwRawOptions;
    dlg.m_nXDpi = defaults.ResolutionX();
    dlg.m_dwYDpi = uint32_t(defaults.ResolutionY());
    dlg.m_dwTiffOptions = defaults.FormatOptions(kFormatTif);
    dlg.m_dwGifOptions = defaults.FormatOptions(kFormatGif);
    dlg.m_dwPngOptions = defaults.FormatOptions(kFormatPng);
    dlg.m_pExifHolder = nullptr;
    if (dlg.DoModal() != QDialog::Accepted) return;
    m_fJpegQuality = dlg.m_fJpegQuality;
    m_dwJpegOptions = dlg.m_dwJpegOptions;
    m_dwRawOptions = dlg.m_dwRawOptions;
}
