// cmd_colors.cpp: the dialog commands of the Colors menu and Count Colors.
//
//   MapColorCommands   the handlers of Decrease Bpp, Count Colors, Increase Bpp, Dither and
//                      Threshold (their update handlers are the shared family of
//                      worker_commands.cpp)
//   OnDecreaseBpp, OnIncreaseBpp, OnDither, OnThreshold   dialog, remembered parameters, worker
//   OnCountColors      the octree's leaf count in a message box, on the user-interface thread
//   RunDecreaseBpp .. CountColors   the worker cases and measures (cmd_colors.h)
#include "editor/commands/cmd_colors.h"
#include "editor/commands/cmd_support.h"

#include "editor/dialogs/dlg_decrease_bpp.h"
#include "editor/dialogs/dlg_dither.h"
#include "editor/dialogs/dlg_increase_bpp.h"
#include "editor/dialogs/dlg_threshold.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "imageops/decrease_bpp.h"
#include "imageops/octree_quantizer.h"
#include "imageops/threshold.h"
#include "kit/dither.h"
#include "kit/filters.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

// ---- worker cases ------------------------------------------------------------------------

bool RunDecreaseBpp(RasterImage& img, const DecreaseBppParams& p)
{
    const RgbQuad transparent = img.TransparentColor();
    // The table always has room for 256 entries; the quantizer writes at most its limit.
    std::array<RgbQuad, 256> table{};
    const auto limit = uint32_t(std::clamp(p.colorLimit, 0, 256));
    bool ok = false;
    if (p.optimized && (p.bpp == 4 || p.bpp == 8)) {
        const uint32_t colourBits = p.bpp == 4 || limit <= 16 ? 8 : 7;
        {
            COctreeQuantizer quantizer(limit, colourBits);
            quantizer.BuildFromImage(img);
            quantizer.FillPaletteTable(table.data());
        }
        ok = DecreaseBpp(img, p.bpp, p.errorDiffusion, table.data(), limit);
    } else if (p.optimized) {
        ok = DecreaseBpp(img, p.bpp, p.errorDiffusion, nullptr, limit);
    } else {
        ok = DecreaseBpp(img, p.bpp, p.errorDiffusion, nullptr, 0);
    }
    // Whatever the result: a palette without alpha bytes does not ask for palette alpha, and
    // a transparent image stays transparent on the entry nearest its old colour.
    if (!img.HasPaletteAlpha()) img.EnablePaletteAlpha(false);
    if (img.HasTransparency()) img.SetTransparentIndex(img.NearestPaletteIndex(transparent));
    return ok;
}

bool RunIncreaseBpp(RasterImage& img, uint8_t bpp)
{
    img.ClearLastError();
    if (img.IncreaseBpp(bpp)) return true;
    if (img.LastErrorText()[0] == 0 && img.HasImage() && img.BitsPerPixel() > bpp) {
        char text[96];
        std::snprintf(text, sizeof text, "IncreaseBpp: the image already has more than %u bits per pixel",
                      unsigned(bpp));
        img.Fail(text);
    }
    return false;
}

bool RunDither(RasterImage& img, uint8_t method) { return Dither(img, method); }

bool RunThreshold(RasterImage& img, const ThresholdParams& p)
{
    if (p.preserve) return ThresholdRecolor(img, p.level, true, RgbQuad{255, 255, 255, 0}, true);
    return ThresholdLevel(img, p.level);
}

ThresholdSuggestions MeasureThreshold(RasterImage& img)
{
    ThresholdSuggestions s;
    RasterImage mask(img, true, false, false);
    if (!mask.HasImage()) return s;
    // An edge-density map: non-zero near edges, 0 in flat areas.
    static constexpr int32_t kEdge[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    static constexpr int32_t kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Each step fails only when memory is short; then there are no suggestions to show.
    if (!mask.GrayScale() || !Convolve(mask, kEdge, 3, 1, 0) || !Convolve(mask, kBox, 3, 9, 0)) return s;
    if (img.HasGrayPalette()) {
        s.optimal = OptimalThreshold(img, 0, nullptr, nullptr);
        s.optimalMask = OptimalThreshold(img, 0, nullptr, &mask);
    } else {
        RasterImage grey(img, true, false, false);
        if (!grey.HasImage() || !grey.GrayScale()) return s;
        s.optimal = OptimalThreshold(grey, 0, nullptr, nullptr);
        s.optimalMask = OptimalThreshold(grey, 0, nullptr, &mask);
    }
    s.maskMade = true;
    // The mean covers the selection box; the low byte of the truncated value is shown.
    s.mean = uint8_t(int32_t(MeanGray(img)) & 0xFF);
    return s;
}

int64_t CountColors(const RasterImage& img)
{
    if (!img.HasImage()) return -1;
    try {
        COctreeQuantizer quantizer(16777216u, 8);
        if (!quantizer.BuildFromImage(img)) return -1;
        return int64_t(quantizer.LeafCount());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// ---- handlers ----------------------------------------------------------------------------

void CPictrelDoc::MapColorCommands()
{
    MapCommand(ID_DECREASE_BPP, [this] { OnDecreaseBpp(); });
    MapCommand(ID_COUNT_COLORS, [this] { OnCountColors(); });
    MapCommand(ID_INCREASE_BPP, [this] { OnIncreaseBpp(); });
    MapCommand(ID_DITHER, [this] { OnDither(); });
    MapCommand(ID_THRESHOLD, [this] { OnThreshold(); });
}

void CPictrelDoc::OnDecreaseBpp()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CDecreaseBppDlg dlg(DialogParent());
    dlg.m_bOptimized = app->m_bDecOptimized;
    dlg.m_nBpp = app->m_nDecBpp;
    dlg.m_bErrorDiffusion = app->m_bDecErrorDiffusion;
    dlg.m_bLimitColors = app->m_bDecLimitColors;
    dlg.m_nColorLimit = app->m_nDecColorLimit;
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_bDecOptimized = dlg.m_bOptimized;
    app->m_nDecBpp = dlg.m_nBpp;
    app->m_bDecErrorDiffusion = dlg.m_bErrorDiffusion;
    app->m_bDecLimitColors = dlg.m_bLimitColors;
    app->m_nDecColorLimit = dlg.m_nColorLimit;
    const DecreaseBppParams p{dlg.m_nBpp, dlg.m_bOptimized != 0, dlg.m_bErrorDiffusion != 0, dlg.m_nColorLimit};
    StartCommand(ID_DECREASE_BPP, [p](RasterImage& img) { return RunDecreaseBpp(img, p); });
}

void CPictrelDoc::OnCountColors()
{
    if (!m_pImage || IsBusy()) return;
    int64_t count = -1;
    {
        WaitCursor wait;
        OperationTimer(false);
        count = CountColors(*m_pImage);
        OperationTimer(true);
        ShowImageStatus();
    }
    if (count < 0) {
        // A tree that could not be built has no count to tell.
        AfxMessageBox(QCoreApplication::translate("CPictrelDoc", "Not enough memory to count the colors."), MB_OK);
        return;
    }
    AfxMessageBox(
        QCoreApplication::translate("CPictrelDoc", "The number of colors in the active image is: %1").arg(count), MB_OK);
}

void CPictrelDoc::OnIncreaseBpp()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CIncreaseBppDlg dlg(DialogParent());
    dlg.m_nBpp = app->m_nIncBpp;
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_nIncBpp = dlg.m_nBpp;
    const uint8_t bpp = dlg.m_nBpp;
    StartCommand(ID_INCREASE_BPP, [bpp](RasterImage& img) { return RunIncreaseBpp(img, bpp); });
}

void CPictrelDoc::OnDither()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CDitherDlg dlg(DialogParent());
    dlg.m_nMethod = app->m_nDitherMethod;
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_nDitherMethod = dlg.m_nMethod;
    const uint8_t method = dlg.m_nMethod;
    StartCommand(ID_DITHER, [method](RasterImage& img) { return RunDither(img, method); });
}

void CPictrelDoc::OnThreshold()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CThresholdDlg dlg(DialogParent());
    // The measures run here, before the dialog opens, so it opens after a pause that grows
    // with the image.
    ThresholdSuggestions s;
    {
        WaitCursor wait;
        s = MeasureThreshold(*m_pImage);
    }
    if (!s.maskMade) {
        AfxMessageBox(QStringLiteral("cannot create ContrastMask"), MB_OK);
        return;
    }
    dlg.m_nOptimal = s.optimal;
    dlg.m_nOptimalMask = s.optimalMask;
    dlg.m_byMean = s.mean;
    dlg.m_byLevel = app->m_byThresholdLevel;
    dlg.m_bPreserveColors = app->m_bThresholdPreserve;
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_byThresholdLevel = dlg.m_byLevel;
    app->m_bThresholdPreserve = dlg.m_bPreserveColors;
    const ThresholdParams p{dlg.m_byLevel, dlg.m_bPreserveColors != 0};
    StartCommand(ID_THRESHOLD, [p](RasterImage& img) { return RunThreshold(img, p); });
}
