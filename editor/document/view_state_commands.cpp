// view_state_commands.cpp: how a document is shown: zoom, stretch, smoothing, frames and
// the animation.
//
//   OnStretchMode, OnSmooth             toggles, refreshed with hint 0
//   OnZoomIn, OnZoomOut, OnZoomNormal   the zoom ladder (zoom_steps.h), refreshed with
//                                       HINT_IMAGE_CHANGED, the zoom in status pane 2
//   OnPreviousFrame, OnNextFrame        the stored frames, wrapping
//   OnPlayAnimation, AdvanceAnimationFrame   TIMER_ANIMATION of the first view
//
// Notes:
//  1. The zoom commands do not look at the image: with an empty document the zoom changes.
//  2. A stored frame is copied into the image with its pixels, planes and record, but the
//     image keeps the file's frame count: a frame's own record may not carry it, and the
//     wrap of the next step depends on it.
//  3. Frame steps take no undo step. The animation's tick changes nothing while a worker
//     runs (the timer keeps running).
//  4. The frame is copied beside the image shown, which it replaces only once complete: a
//     copy that cannot be had (memory short) leaves the frame shown, its index and its
//     pixels as they were, stops a playing animation (whose every tick would ask again) and
//     says the kit's text.
#include "editor/document/pictrel_doc.h"

#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_view.h"
#include "editor/app/resource.h"
#include "editor/document/undo_ring.h"
#include "editor/document/zoom_steps.h"
#include "editor/framework/dialog_runner.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

void WriteProgressPane(const std::string& text)
{
    if (CMainFrame* frame = theApp() ? theApp()->MainFrame() : nullptr)
        frame->SetIndicatorText(ID_INDICATOR_PROGRESS, QString::fromStdString(text));
}

}  // namespace

void CPictrelDoc::OnStretchMode()
{
    m_bStretchMode = !m_bStretchMode;
    UpdateAllViews(nullptr, 0);
}

void CPictrelDoc::OnUpdateStretchMode(CCmdUI* ui) { ui->SetCheck(m_bStretchMode ? 1 : 0); }

void CPictrelDoc::OnSmooth()
{
    m_bSmooth = !m_bSmooth;
    UpdateAllViews(nullptr, 0);
}

void CPictrelDoc::OnUpdateSmooth(CCmdUI* ui) { ui->SetCheck(m_bSmooth ? 1 : 0); }

void CPictrelDoc::OnZoomIn()
{
    if (m_fZoom >= 16.0f) return;
    m_fZoom = ZoomInStep(m_fZoom);
    WriteProgressPane(ZoomInText(m_fZoom));
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
}

void CPictrelDoc::OnUpdateZoomIn(CCmdUI* ui) { ui->Enable(CanZoomIn(m_fZoom, m_bStretchMode != 0)); }

void CPictrelDoc::OnZoomOut()
{
    if (m_fZoom <= 0.0625f) return;
    m_fZoom = ZoomOutStep(m_fZoom);
    WriteProgressPane(ZoomOutText(m_fZoom));
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
}

void CPictrelDoc::OnUpdateZoomOut(CCmdUI* ui) { ui->Enable(CanZoomOut(m_fZoom, m_bStretchMode != 0)); }

void CPictrelDoc::OnZoomNormal()
{
    m_fZoom = 1.0f;
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
}

void CPictrelDoc::OnUpdateZoomNormal(CCmdUI* ui) { ui->Enable(CanZoomNormal(m_fZoom, m_bStretchMode != 0)); }

void CPictrelDoc::StepFrame(bool forward)
{
    if (!m_pImage || IsBusy()) return;
    const int32_t count = m_pImage->FrameCount();
    if (count < 1) return;
    const int32_t index = SteppedFrameIndex(m_pImage->FrameIndex(), count, forward);
    if (const RasterImage* frame = m_pImage->FrameAt(size_t(index))) {
        // Note 4.
        auto shown = std::make_unique<RasterImage>();
        if (!shown->CopyFrom(*frame, true, true, true)) {
            if (m_bPlaying) OnPlayAnimation();
            AfxMessageBox(QString::fromUtf8(shown->LastErrorText()), MB_OK);
            return;
        }
        shown->SetFrameCount(count);  // note 2
        UndoRing::Replace(m_pImage, std::move(shown));
    }
    m_pImage->SetFrameIndex(index);
    UpdateAllViews(nullptr, 0);
}

void CPictrelDoc::OnPreviousFrame() { StepFrame(false); }

void CPictrelDoc::OnNextFrame() { StepFrame(true); }

void CPictrelDoc::OnPlayAnimation()
{
    m_bPlaying = 1 - m_bPlaying;
    CPictrelView* view = FirstPictrelView();
    if (!view) return;
    if (m_bPlaying) view->SetTimer(TIMER_ANIMATION, 200);
    else view->KillTimer(TIMER_ANIMATION);
}

void CPictrelDoc::OnUpdatePlayAnimation(CCmdUI* ui)
{
    ui->Enable(m_pImage && !IsBusy() && m_pImage->FrameAt(0) != nullptr);
    ui->SetCheck(m_bPlaying ? 1 : 0);
}

void CPictrelDoc::AdvanceAnimationFrame()
{
    CPictrelView* view = FirstPictrelView();
    if (!view || !m_pImage || IsBusy()) return;
    // The period is the delay of the frame now shown (hundredths of a second; 0 counts as 1).
    const int32_t delay = m_pImage->FrameDuration();
    view->KillTimer(TIMER_ANIMATION);
    view->SetTimer(TIMER_ANIMATION, int(std::min<int64_t>(int64_t(delay > 0 ? delay : 1) * 10, INT32_MAX)));
    OnNextFrame();
}
