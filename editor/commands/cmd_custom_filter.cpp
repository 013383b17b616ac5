// cmd_custom_filter.cpp: Custom filter (ID_CUSTOM_FILTER) of the document.
//
//   OnCustomFilter   the dialog over the remembered kernel; on OK the kernel is remembered
//                    and the worker convolves the image with it
//
// Notes:
//  1. The remembered kernel is the whole 5 x 5 grid, its inner 3 x 3, the size, the bias and
//     the divisor. OK remembers them even when the convolution later fails.
//  2. A 3 x 3 kernel convolves with the inner 3 x 3 only; the outer ring stays in the grid.
//  3. The worker gets the kernel copied at the start (it reads nothing the user interface may
//     change); it takes the undo step and shows a failure of the convolution.
#include "editor/document/pictrel_doc.h"

#include "editor/dialogs/dlg_custom_filter.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/view.h"
#include "kit/filters.h"

#include <algorithm>
#include <array>
#include <iterator>

void CPictrelDoc::MapCustomFilterCommands() { MapCommand(ID_CUSTOM_FILTER, [this] { OnCustomFilter(); }); }

void CPictrelDoc::OnCustomFilter()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app) return;
    CCustomFilterDlg dlg(FirstView());
    dlg.m_nKernelSize = app->m_nCustomKernelSize;
    dlg.m_nBias = app->m_nCustomBias;
    dlg.m_nDivisor = app->m_nCustomDivisor;
    std::copy(std::begin(app->m_customKernel5x5), std::end(app->m_customKernel5x5), std::begin(dlg.m_nKernel));
    if (dlg.DoModal() != QDialog::Accepted) return;

    // Note 1.
    app->m_nCustomBias = dlg.m_nBias;
    app->m_nCustomDivisor = dlg.m_nDivisor;
    app->m_nCustomKernelSize = dlg.m_nKernelSize;
    std::copy(std::begin(dlg.m_nKernel), std::end(dlg.m_nKernel), std::begin(app->m_customKernel5x5));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            app->m_customKernel3x3[row * 3 + column] = app->m_customKernel5x5[(row + 1) * 5 + column + 1];

    // Notes 2, 3.
    const int size = app->m_nCustomKernelSize == 3 ? 3 : 5;
    std::array<int32_t, 25> kernel{};
    if (size == 3) std::copy(std::begin(app->m_customKernel3x3), std::end(app->m_customKernel3x3), kernel.begin());
    else std::copy(std::begin(app->m_customKernel5x5), std::end(app->m_customKernel5x5), kernel.begin());
    const int32_t divisor = app->m_nCustomDivisor;
    const int32_t bias = app->m_nCustomBias;
    StartCommand(ID_CUSTOM_FILTER, [kernel, size, divisor, bias](RasterImage& img) {
        return Convolve(img, kernel.data(), size, divisor, bias);
    });
}
