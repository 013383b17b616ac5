// cmd_shadow.cpp: Add Shadow.
//
//   MapShadowCommands   the handler of ID_ADD_SHADOW (its update handler is the shared
//                       OnUpdateImageIdle)
//   OnAddShadow         dialog, remembered parameters, the shadow on the user-interface
//                       thread under the wait cursor, the result as a new document
//                       "NewImage%d"; a shadow that cannot be made (memory short) is said
//                       with the kit's text and opens nothing
//   MakeShadowImage, ShadowPaletteEntry   (cmd_shadow.h)
#include "editor/commands/cmd_shadow.h"
#include "editor/commands/cmd_support.h"
#include "editor/document/generated_documents.h"

#include "editor/dialogs/dlg_add_shadow.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "editor/framework/doc_template.h"
#include "editor/framework/dialog_runner.h"
#include "imageops/gaussian.h"
#include "kit/alpha_ops.h"
#include "kit/mix.h"

#include <QCoreApplication>

RgbQuad ShadowPaletteEntry(RgbQuad shadow, RgbQuad background, uint8_t intensity, int i)
{
    auto channel = [intensity, i](int s, int b) {
        // C++20 shifts negative values arithmetically: the division rounds down.
        return uint8_t(b + (((s - b) * int(intensity) * i) >> 16));
    };
    return RgbQuad{channel(shadow.rgbBlue, background.rgbBlue), channel(shadow.rgbGreen, background.rgbGreen),
                   channel(shadow.rgbRed, background.rgbRed), 0};
}

std::unique_ptr<RasterImage> MakeShadowImage(const RasterImage& src, const ShadowParams& p, std::string* error)
{
    const RgbQuad shadow = ColorRefToRgbQuad(p.shadow);
    const RgbQuad background = ColorRefToRgbQuad(p.background);
    // Every step below fails only when its image or plane cannot be had.
    auto failed = [error](const RasterImage& img) {
        if (error) *error = img.LastErrorText();
        return nullptr;
    };

    if (!src.HasImage()) return nullptr;
    auto work = std::make_unique<RasterImage>(src, true, true, true);
    if (!work->HasImage() || !work->IncreaseBpp(24)) return failed(*work);

    // The silhouette: 255 where the picture shows the background colour.
    if (work->HasSelection() && !work->SelectionReset(0)) return failed(*work);
    if (!SelectionFillMatchingColor(*work, background, 255)) return failed(*work);
    RasterImage mask;
    if (!SelectionToImage(*work, &mask)) return failed(*work);
    work->SelectionDiscard();

    if (p.relative) {
        RasterImage grey(src, true, true, true);
        if (!grey.HasImage() || !grey.GrayScale()) return failed(grey);
        if (!Mix(mask, grey, kOpOr, 0, 0, false)) return failed(mask);
    }
    if (!GaussianSmooth(mask, float(p.radius))) return failed(mask);
    if (mask.HasImage() && mask.PaletteColorCount() == 256)
        for (int i = 0; i < 256; ++i)
            mask.SetPaletteEntryQuad(uint32_t(255 - i), ShadowPaletteEntry(shadow, background, p.intensity, i));

    // Only the background pixels take the shadow.
    work->SetTransparentColor(background);
    work->SetTransparentIndex(0);
    if (!Mix(*work, mask, kOpSrcCopy, p.offsetX, p.offsetY, false)) return failed(*work);
    work->SetTransparentIndex(-1);
    return work;
}

void CPictrelDoc::MapShadowCommands()
{
    MapCommand(ID_ADD_SHADOW, [this] { OnAddShadow(); });
}

void CPictrelDoc::OnAddShadow()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CAddShadowDlg dlg(DialogParent());
    dlg.m_nOffsetX = app->m_nShadowOffsetX;
    dlg.m_nOffsetY = app->m_nShadowOffsetY;
    dlg.m_nRadius = app->m_nShadowRadius;
    dlg.m_clrShadow = app->m_clrShadowColor;
    dlg.m_clrBackground = app->m_clrShadowBackground;
    dlg.m_nIntensity = app->m_nShadowIntensity;
    dlg.m_bRelative = app->m_bShadowRelative;
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_nShadowOffsetX = dlg.m_nOffsetX;
    app->m_nShadowOffsetY = dlg.m_nOffsetY;
    app->m_nShadowRadius = dlg.m_nRadius;
    app->m_clrShadowColor = dlg.m_clrShadow;
    app->m_clrShadowBackground = dlg.m_clrBackground;
    app->m_nShadowIntensity = dlg.m_nIntensity;
    app->m_bShadowRelative = uint8_t(dlg.m_bRelative != 0);

    std::string error;
    std::unique_ptr<RasterImage> result;
    {
        WaitCursor wait;
        OperationTimer(false);
        ShadowParams p;
        p.offsetX = dlg.m_nOffsetX;
        p.offsetY = dlg.m_nOffsetY;
        p.radius = dlg.m_nRadius;
        p.shadow = dlg.m_clrShadow;
        p.background = dlg.m_clrBackground;
        p.intensity = dlg.m_nIntensity;
        p.relative = dlg.m_bRelative != 0;
        result = MakeShadowImage(*m_pImage, p, &error);
        if (result && OpenImageDocument(std::move(result), QStringLiteral("NewImage%1").arg(app->m_nImageCounter)))
            ++app->m_nImageCounter;
        OperationTimer(true);
        ShowImageStatus();
    }
    // A picture with pixels whose shadow could not be made (memory short): said, nothing opened.
    if (!error.empty()) AfxMessageBox(QString::fromUtf8(error.c_str()), MB_OK);
}
