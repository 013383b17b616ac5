// cmd_alpha.cpp: the alpha and transparency commands of the document, run on the
// user-interface thread.
//
//   OnSetTransparency      the next left click in a view picks the transparent colour
//   OnRemoveTransparency   no transparent index any more (the colour stays stored)
//   OnTransparencyMask     a new 1-bit document: white where the pixel is transparent
//   OnAlphaRemove          drops the alpha plane, opacity back to 255
//   OnAlphaInvert          every alpha byte a -> 255 - a
//   OnAlphaPaletteToggle   whether the palette entries' alpha bytes count
//   OnAlphaStrip           flattens the transparency onto white (note 4)
//   OnAlphaFromLightness   the alpha plane from the inverted grey levels (dark = opaque)
//
// Notes:
//  1. Every command here takes its undo step before it changes the image, except Create
//     from lightness (which takes none, so Undo then restores the state before the previous
//     command) and the mask (which changes nothing). The pick takes its step in the view.
//  2. The update handlers are the shared family of the worker's table (image, not busy, and
//     the transparency state each command needs); Create from lightness is disabled only
//     while busy, and its handler checks the busy marker again, since the image belongs to
//     the worker then.
//  3. The mask's title takes the counter after one increment.
//  4. Strip Alpha leaves a picture without any transparency: the pixels a transparent index
//     keys become white as the transparent ones do, and the index is cleared (otherwise the
//     white set as the colour to flatten onto would key every opaque white pixel, and the
//     colour that was keyed would show).
//  5. Memory: a command whose copy, mask, plane or flattened picture cannot be had says so
//     with the kit's text and changes nothing: no document, no count, no undo step, not
//     modified (cmd_support.h). Strip Alpha puts its undo copy back when the flattening
//     fails part way, so the key is never cleared without it.
#include "editor/document/pictrel_doc.h"

#include "editor/commands/cmd_support.h"
#include "editor/document/generated_documents.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "kit/alpha_ops.h"

void CPictrelDoc::MapAlphaCommands()
{
    MapCommand(ID_SET_TRANSPARENCY, [this] { OnSetTransparency(); });
    MapUpdate(ID_SET_TRANSPARENCY, [this](CCmdUI* ui) { OnUpdateSetTransparency(ui); });
    MapCommand(ID_REMOVE_TRANSPARENCY, [this] { OnRemoveTransparency(); });
    MapCommand(ID_TRANSPARENCY_MASK, [this] { OnTransparencyMask(); });
    MapCommand(ID_ALPHA_REMOVE, [this] { OnAlphaRemove(); });
    MapCommand(ID_ALPHA_INVERT, [this] { OnAlphaInvert(); });
    MapCommand(ID_ALPHA_PALETTE_TOGGLE, [this] { OnAlphaPaletteToggle(); });
    MapCommand(ID_ALPHA_STRIP, [this] { OnAlphaStrip(); });
    MapCommand(ID_ALPHA_FROM_LIGHTNESS, [this] { OnAlphaFromLightness(); });
}

void CPictrelDoc::OnUpdateSetTransparency(CCmdUI* ui) { ui->Enable(m_pImage && !IsBusy()); }

void CPictrelDoc::OnSetTransparency() { m_bPickTransparency = 1; }

void CPictrelDoc::OnRemoveTransparency()
{
    if (!m_pImage || IsBusy() || !TakeUndoStep(*this)) return;
    m_pImage->SetTransparentIndex(-1);
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, 0);
}

void CPictrelDoc::OnTransparencyMask()
{
    if (!m_pImage || IsBusy()) return;
    auto mask = std::make_unique<RasterImage>();
    OperationTimer(false);
    const bool made = GetTransparencyMask(*m_pImage, *mask);
    OperationTimer(true);
    ShowImageStatus();
    CPictrelApp* app = theApp();
    if (!app) return;
    // Note 5.
    if (!made && m_pImage->HasImage() && MemoryShort(m_pImage->LastErrorText())) {
        AfxMessageBox(QString::fromUtf8(m_pImage->LastErrorText()), MB_OK);
        return;
    }
    // Note 3.
    ++app->m_nImageCounter;
    OpenImageDocument(std::move(mask), tr("Transparency mask %1 from %2").arg(app->m_nImageCounter).arg(GetTitle()));
}

void CPictrelDoc::OnAlphaRemove()
{
    if (!m_pImage || IsBusy() || !TakeUndoStep(*this)) return;
    m_pImage->RemoveAlpha();
    m_pImage->SetOpacity(255);
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, 0);
}

void CPictrelDoc::OnAlphaInvert()
{
    if (!m_pImage || IsBusy() || !TakeUndoStep(*this)) return;
    m_pImage->InvertAlpha();
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, 0);
}

void CPictrelDoc::OnAlphaPaletteToggle()
{
    if (!m_pImage || IsBusy() || !TakeUndoStep(*this)) return;
    m_pImage->EnablePaletteAlpha(!m_pImage->IsPaletteAlphaEnabled());
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, 0);
}

void CPictrelDoc::OnAlphaStrip()
{
    if (!m_pImage || IsBusy()) return;
    // Note 5: the key is cleared only together with a flattening that was made.
    UndoableEdit edit(*this);
    if (!edit.Begin()) return;
    bool stripped = false;
    {
        WaitCursor wait;
        OperationTimer(false);
        // Note 4: the keyed pixels are flattened onto white as well, and the key goes.
        m_pImage->ClearLastError();
        const bool flat = FlattenTransparentKey(*m_pImage, MakeRgbQuad(255, 255, 255));
        m_pImage->SetTransparentColor(MakeRgbQuad(255, 255, 255));
        stripped = flat && StripAlpha(*m_pImage);
        OperationTimer(true);
    }
    if (!stripped && MemoryShort(m_pImage->LastErrorText()))
        return edit.Abandon(QString::fromUtf8(m_pImage->LastErrorText()));
    edit.Commit();
    ShowImageStatus();
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
}

void CPictrelDoc::OnAlphaFromLightness()
{
    // Note 2.
    if (!m_pImage || IsBusy()) return;
    // Note 5: every step is checked, since no undo step could bring back a half-made plane.
    RasterImage grey(*m_pImage, true, false, false);
    bool ok = grey.HasImage() || !m_pImage->HasImage();
    if (ok && grey.HasImage()) {
        if (grey.BitsPerPixel() < 8) ok = grey.IncreaseBpp(8);
        ok = ok && grey.Negative() && grey.GrayScale();
    }
    if (!ok && MemoryShort(grey.LastErrorText())) {
        AfxMessageBox(QString::fromUtf8(grey.LastErrorText()), MB_OK);
        return;
    }
    m_pImage->ClearLastError();
    if (!AlphaFromImage(*m_pImage, grey) && MemoryShort(m_pImage->LastErrorText())) {
        AfxMessageBox(QString::fromUtf8(m_pImage->LastErrorText()), MB_OK);
        return;
    }
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, 0);
}
