// cmd_jpeg_compression.cpp: the JPEG compression test (ID_JPEG_COMPRESSION) of the document,
// on the user-interface thread.
//
//   OnJpegCompression   encodes a copy of the image as JPEG (format 3) or as a JPEG-2000 code
//                       stream (format 12) at the chosen quality into memory, decodes it again
//                       and opens the result as a new document titled with the quality and the
//                       compressed size
//
// Notes:
//  1. The copy keeps a grey-palette image's depth; every other image goes to 24 bits first.
//     Its transparent index is cleared, so no transparency reaches the encoder.
//  2. An encoder or decoder failure shows the kit's text and makes no document.
//  3. The counter goes up before its value is used. The active document is not changed.
//  4. A copy, or its 24-bit form, that cannot be had (memory short) is said with the kit's
//     text before anything is encoded.
#include "editor/document/pictrel_doc.h"

#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_jpeg_compression.h"
#include "editor/document/generated_documents.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/view.h"
#include "kit/raster_stream.h"

void CPictrelDoc::MapJpegCompressionCommands()
{
    MapCommand(ID_JPEG_COMPRESSION, [this] { OnJpegCompression(); });
}

void CPictrelDoc::OnJpegCompression()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app) return;
    CJpegCompressionDlg dlg(FirstView());
    dlg.m_fQuality = 50.0f;
    if (dlg.DoModal() != QDialog::Accepted) return;

    WaitCursor wait;
    OperationTimer(false);
    auto copy = std::make_unique<RasterImage>(*m_pImage, true, true, true);
    // Notes 1 and 4.
    if ((m_pImage->HasImage() && !copy->HasImage()) || (!copy->HasGrayPalette() && copy->HasImage() && !copy->IncreaseBpp(24))) {
        OperationTimer(true);
        AfxMessageBox(QString::fromUtf8(copy->LastErrorText()), MB_OK);
        return;
    }
    copy->SetTransparentIndex(-1);
    copy->SetSaveQuality(dlg.m_fQuality);
    const uint32_t format = dlg.m_nFormat == 0 ? kFormatJpg : kFormatJpc;
    RasterMemoryFile stream;
    stream.OpenEmpty();
    // Note 2.
    bool ok = copy->Encode(stream, format);
    if (ok) {
        stream.SetPosition(0);
        ok = copy->Decode(stream, format);
    }
    if (!ok) {
        AfxMessageBox(QString::fromUtf8(copy->LastErrorText()), MB_OK);
    } else {
        // Note 3.
        const int number = ++app->m_nImageCounter;
        const QString title = tr("Jpeg compr. %1, q = %2, size = %3")
                                  .arg(number)
                                  .arg(QString::asprintf("%.3f", double(dlg.m_fQuality)))
                                  .arg(qulonglong(stream.Length()));
        OpenImageDocument(std::move(copy), title);
    }
    OperationTimer(true);
    ShowImageStatus();
}
