// cmd_fft.cpp: the FFT command (ID_FFT) of the document, on the user-interface thread.
//
//   OnFft   the kit's two-dimensional Fourier transform of the chosen real and imaginary
//           parts, shown as two new documents
//
// Notes:
//  1. A chosen document without an image counts as "(None)"; with neither part nothing is
//     made. A missing part is an all-zero 8-bit grey image of the other part's size (read
//     as -128 everywhere by the transform).
//  2. The transform works on copies of the sources' pixels; the source documents are only
//     read. A source whose own worker is running would be read while it changes, so such a
//     source is refused with a message.
//  3. The counter goes up once; its new value is in both titles. The imaginary (or phase)
//     document is made first, then the real (or magnitude) one. The transform's result is not
//     checked: the documents are made with whatever the working images hold.
//  4. Memory: when a copy of a source picture, the zero part beside it, or the transform's
//     own planes cannot be had, the kit's text is said and nothing opens (the counter stays).
#include "editor/document/pictrel_doc.h"

#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_fft.h"
#include "editor/document/generated_documents.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/view.h"
#include "kit/fft.h"


void CPictrelDoc::MapFftCommands() { MapCommand(ID_FFT, [this] { OnFft(); }); }

void CPictrelDoc::OnFft()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app) return;
    CFFTDlg dlg(OpenImageDocuments(), FirstView());
    if (dlg.DoModal() != QDialog::Accepted) return;

    // Note 2.
    for (const CPictrelDoc* source : {dlg.m_pRealDoc, dlg.m_pImagDoc}) {
        if (source && source->IsBusy()) {
            AfxMessageBox(tr("%1 is still busy with a command; choose it when the command has finished.")
                              .arg(source->GetTitle()),
                          MB_OK);
            return;
        }
    }

    WaitCursor wait;
    OperationTimer(false);
    // Note 1.
    const RasterImage* realSource = dlg.m_pRealDoc ? dlg.m_pRealDoc->m_pImage : nullptr;
    const RasterImage* imagSource = dlg.m_pImagDoc ? dlg.m_pImagDoc->m_pImage : nullptr;
    if (!realSource && !imagSource) return;
    std::unique_ptr<RasterImage> real, imag;
    if (realSource) real = std::make_unique<RasterImage>(*realSource, true, false, false);
    if (imagSource) imag = std::make_unique<RasterImage>(*imagSource, true, false, false);
    auto zeros = [](const RasterImage& other) {
        auto img = std::make_unique<RasterImage>(other.Width(), other.Height(), 8);
        img->FillPixels(0);
        img->SetGrayscalePalette();
        return img;
    };
    if (!real) real = zeros(*imag);
    if (!imag) imag = zeros(*real);

    // Note 4.
    auto notMade = [](const RasterImage* source, const RasterImage& copy) {
        return source && source->HasImage() && !copy.HasImage();
    };
    const RasterImage* missing = nullptr;
    if (notMade(realSource, *real) || notMade(imagSource, *imag)) missing = notMade(realSource, *real) ? real.get() : imag.get();
    else if (!realSource && imagSource->HasImage() && !real->HasImage()) missing = real.get();
    else if (!imagSource && realSource->HasImage() && !imag->HasImage()) missing = imag.get();
    if (missing) {
        OperationTimer(true);
        AfxMessageBox(QString::fromUtf8(missing->LastErrorText()), MB_OK);
        return;
    }

    RasterImage host;
    if (!FFT2D(host, real.get(), imag.get(), nullptr, nullptr, dlg.m_nDirection, dlg.m_bForceFFT != 0,
               dlg.m_bMagnitude != 0) &&
        MemoryShort(host.LastErrorText())) {
        OperationTimer(true);
        AfxMessageBox(QString::fromUtf8(host.LastErrorText()), MB_OK);
        return;
    }

    // Note 3.
    const int number = ++app->m_nImageCounter;
    const QString imagTitle = dlg.m_bMagnitude ? tr("FFT Phase %1") : tr("FFT Imag %1");
    const QString realTitle = dlg.m_bMagnitude ? tr("FFT Magnitude %1") : tr("FFT Real %1");
    OpenImageDocument(std::move(imag), imagTitle.arg(number));
    OpenImageDocument(std::move(real), realTitle.arg(number));
    OperationTimer(true);
    ShowImageStatus();
}
