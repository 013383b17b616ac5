// cmd_colorize.cpp: Colorize, Gamma and Repair of the document.
//
//   OnColorize, OnGamma   the dialog over the remembered values; on OK the values are
//                         remembered and the worker runs RunColorize / RunGamma on a copy
//   OnRepair              the dialog (radius 0.25, 2 iterations, RGB every time), then the
//                         worker runs the kit's Repair on a copy of the values
//
// Notes:
//  1. The worker gets its parameters copied at the start, so it reads nothing that the user
//     interface may change while it runs (the commands are disabled then anyway).
//  2. The worker takes the undo step, times the operation and shows a failure (a correction
//     of 0 or less, an image without pixels) with the operation's text.
//  3. Repair's cost grows with the picture, the radius and the iterations (a photo with a
//     large radius takes many seconds), so it runs on the worker like the other long commands:
//     progress in the status bar, the editor stays responsive, and closing the document stops
//     it. Its result is the command's result; it comes back 24-bit with its alpha plane.
#include "editor/commands/cmd_colorize.h"

#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_colorize.h"
#include "editor/dialogs/dlg_gamma.h"
#include "editor/dialogs/dlg_repair.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "editor/framework/view.h"
#include "imageops/tone.h"
#include "kit/color_ops.h"

bool RunColorize(RasterImage& img, const ColorizeParams& p)
{
    switch (p.mode) {
    case 1: return Colorize(img, p.hue, p.saturation, float(p.blend) * 0.01f);
    case 2: return Solarize(img, p.solarizeLevel, p.solarizeLinked != 0);
    default: return ShiftChannels(img, p.red, p.green, p.blue);
    }
}

bool RunGamma(RasterImage& img, const GammaParams& p)
{
    if (p.independent) return GammaPerChannel(img, p.red, p.green, p.blue);
    return Gamma(img, p.gamma);
}

void CPictrelDoc::MapColorizeCommands()
{
    MapCommand(ID_COLORIZE, [this] { OnColorize(); });
    MapCommand(ID_GAMMA, [this] { OnGamma(); });
    MapCommand(ID_REPAIR, [this] { OnRepair(); });
}

void CPictrelDoc::OnColorize()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app) return;
    CColorizeDlg dlg(FirstView());
    dlg.m_nMode = app->m_nColorizeMode;
    dlg.m_nBlend = app->m_nColorizeBlend;
    dlg.m_nSaturation = app->m_nColorizeSaturation;
    dlg.m_nHue = app->m_nColorizeHue;
    dlg.m_nRed = app->m_nShiftRed;
    dlg.m_nGreen = app->m_nShiftGreen;
    dlg.m_nBlue = app->m_nShiftBlue;
    dlg.m_nLightness = app->m_nSolarizeLevel;
    dlg.m_bLinked = app->m_bSolarizeLinked;
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_nColorizeMode = dlg.m_nMode;
    app->m_nColorizeBlend = dlg.m_nBlend;
    app->m_nColorizeSaturation = dlg.m_nSaturation;
    app->m_nColorizeHue = dlg.m_nHue;
    app->m_nShiftRed = dlg.m_nRed;
    app->m_nShiftGreen = dlg.m_nGreen;
    app->m_nShiftBlue = dlg.m_nBlue;
    app->m_nSolarizeLevel = dlg.m_nLightness;
    app->m_bSolarizeLinked = dlg.m_bLinked;
    // Note 1.
    const ColorizeParams p{app->m_nColorizeMode,  app->m_nColorizeBlend, app->m_nColorizeSaturation,
                           app->m_nColorizeHue,   app->m_nShiftRed,      app->m_nShiftGreen,
                           app->m_nShiftBlue,     app->m_nSolarizeLevel, app->m_bSolarizeLinked};
    StartCommand(ID_COLORIZE, [p](RasterImage& img) { return RunColorize(img, p); });
}

void CPictrelDoc::OnGamma()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app) return;
    CGammaDlg dlg(FirstView());
    dlg.m_fGamma = app->m_fGamma;
    dlg.m_fRed = app->m_fGammaRed;
    dlg.m_fGreen = app->m_fGammaGreen;
    dlg.m_fBlue = app->m_fGammaBlue;
    dlg.m_bIndependent = app->m_bGammaIndependent;
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_fGamma = dlg.m_fGamma;
    app->m_fGammaRed = dlg.m_fRed;
    app->m_fGammaGreen = dlg.m_fGreen;
    app->m_fGammaBlue = dlg.m_fBlue;
    app->m_bGammaIndependent = dlg.m_bIndependent;
    const GammaParams p{app->m_fGamma, app->m_fGammaRed, app->m_fGammaGreen, app->m_fGammaBlue,
                        app->m_bGammaIndependent};
    StartCommand(ID_GAMMA, [p](RasterImage& img) { return RunGamma(img, p); });
}

void CPictrelDoc::OnRepair()
{
    if (!m_pImage || IsBusy()) return;
    CRepairDlg dlg(FirstView());
    dlg.m_fRadius = 0.25f;
    dlg.m_nIterations = 2;
    if (dlg.DoModal() != QDialog::Accepted) return;
    // Notes 1 and 3.
    const float radius = dlg.m_fRadius;
    const int iterations = dlg.m_nIterations;
    const int space = dlg.m_nColorSpace;
    StartCommand(ID_REPAIR, [radius, iterations, space](RasterImage& img) {
        return Repair(img, radius, iterations, space);
    });
}
