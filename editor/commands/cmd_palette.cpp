// cmd_palette.cpp: the palette editor command (ID_PALETTE) of the document.
//
//   OnPalette         the editor over a copy of the image's palette; OK with a change
//                     applies it in the chosen way, with an undo step
//   OnUpdatePalette   an image with a palette, no worker
//
// Ways of applying (the dialog's load mode):
//  1. Maintain indexes: the entries change, every pixel keeps its index.
//  2. Nearest color matching: the image goes to 24 bits and back to its depth onto the new
//     palette, each pixel taking its nearest entry.
//  3. Error diffusion dithering: as 2 with the error diffusion of the colour-depth reduction.
// OK without a change (also a palette file that set no entry), and Cancel, leave the image
// untouched. An undo copy that cannot be made, or a reduction that fails, says so with the
// kit's text and leaves the image, the undo steps and the modified flag as they were
// (cmd_support.h).
#include "editor/document/pictrel_doc.h"

#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_palette.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/view.h"
#include "imageops/decrease_bpp.h"

#include <algorithm>

void CPictrelDoc::MapPaletteCommands()
{
    MapCommand(ID_PALETTE, [this] { OnPalette(); });
    MapUpdate(ID_PALETTE, [this](CCmdUI* ui) { OnUpdatePalette(ui); });
}

void CPictrelDoc::OnUpdatePalette(CCmdUI* ui)
{
    ui->Enable(m_pImage && m_pImage->PaletteColorCount() != 0 && !IsBusy());
}

void CPictrelDoc::OnPalette()
{
    if (!m_pImage || IsBusy() || m_pImage->PaletteColorCount() == 0) return;
    CPaletteDlg dlg(FirstView());
    dlg.m_nColors = int32_t(std::min<uint32_t>(m_pImage->PaletteColorCount(), 256));
    std::copy_n(m_pImage->PaletteData(), dlg.m_nColors, dlg.m_palette);
    if (dlg.DoModal() != QDialog::Accepted || !dlg.m_bModified) return;
    // A palette that came back as it was (a file that set no entry) applies nothing.
    const bool same = std::equal(dlg.m_palette, dlg.m_palette + dlg.m_nColors, m_pImage->PaletteData(),
                                 [](const RgbQuad& a, const RgbQuad& b) {
                                     return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen &&
                                            a.rgbBlue == b.rgbBlue && a.rgbReserved == b.rgbReserved;
                                 });
    if (same) return;
    UndoableEdit edit(*this);
    if (!edit.Begin()) return;
    if (dlg.m_nLoadMode == 1) {
        m_pImage->SetPaletteQuads(dlg.m_palette, uint32_t(dlg.m_nColors));
    } else {
        const int bpp = m_pImage->BitsPerPixel();
        if (!m_pImage->IncreaseBpp(24) || !DecreaseBpp(*m_pImage, uint32_t(bpp), dlg.m_nLoadMode == 3, dlg.m_palette, 0))
            return edit.Abandon(FailureText(*m_pImage));
    }
    edit.Commit();
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
}
