// cmd_image.cpp: the dialog commands of the Image menu and Crop and Opacity.
//
//   MapImageCommands   the handlers of Rotate, Resample, Skew, Canvas Size, Crop, Opacity
//                      (their update handlers are the shared family of worker_commands.cpp)
//   OnRotate, OnResample, OnSkew, OnCanvasSize   dialog, remembered parameters, worker
//   OnCrop             the select tool's rectangle (turned or not) or the selection's box,
//                      on the user-interface thread with an undo step
//   OnOpacity          the image's opacity byte, on the user-interface thread
// Crop and Opacity make no change when their undo copy or their result (the cropped picture,
// the alpha plane) cannot be had: they say so (cmd_support.h).
//   RunRotate .. SelectionCropRect   the worker cases and the crop geometry (cmd_image.h)
#include "editor/commands/cmd_image.h"

#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_expand_canvas.h"
#include "editor/dialogs/dlg_opacity.h"
#include "editor/dialogs/dlg_resample.h"
#include "editor/dialogs/dlg_rotate.h"
#include "editor/dialogs/dlg_skew.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "kit/geometry.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// ---- worker cases ------------------------------------------------------------------------

bool RunRotate(RasterImage& img, const RotateParams& p)
{
    static constexpr int kInterpolation[] = {kInterpNearest, kInterpBilinear, kInterpBicubic, kInterpBicubic2,
                                             kInterpBSpline, kInterpLanczos, kInterpHermite};
    static constexpr int kOverflow[] = {kOverflowBackground, kOverflowBackground, kOverflowBackground, kOverflowWrap,
                                        kOverflowRepeat,     kOverflowMirror,     kOverflowTransparent};
    // Both indices are checked before either table is read, so an index outside 0..6 fails with a
    // text and never reads past the seven entries of the two tables.
    if (p.interpolation < 0 || p.interpolation >= 7) return img.Fail("Rotate: unknown interpolation method");
    if (p.overflow < 0 || p.overflow >= 7) return img.Fail("Rotate: unknown overflow method");
    // The colour lives in this frame so that the background pointer stays valid through the
    // RotateByAngle call; overflow indices 2 to 6 leave the pointer null and pass no colour.
    RgbQuad colour{};
    const RgbQuad* background = nullptr;
    // Indices 0, 1 and 2 all map to the background overflow, and they differ only here: 0 takes
    // the bottom-left pixel, 1 takes black with a zero alpha byte, and 2 passes no colour.
    if (p.overflow == 0) {
        colour = img.PixelColorAt(0, 0, true);  // the bottom-left pixel, with its alpha byte
        background = &colour;
    } else if (p.overflow == 1) {
        colour = RgbQuad{0, 0, 0, 0};
        background = &colour;
    }
    return RotateByAngle(img, p.angle, nullptr, kInterpolation[p.interpolation], kOverflow[p.overflow], background,
                         true, p.keepSize);
}

bool RunResample(RasterImage& img, const ResampleParams& p)
{
    // The sizes arrive unsigned but the kit takes int32_t, so anything above the signed maximum is
    // refused here; without the check, 3000000000 would turn negative in the casts below.
    constexpr uint32_t kMax = uint32_t(std::numeric_limits<int32_t>::max());
    if (p.width == 0 || p.height == 0 || p.width > kMax || p.height > kMax)
        return img.Fail("Resample: the new width and height must be between 1 and 2147483647");
    const auto w = int32_t(p.width);
    const auto h = int32_t(p.height);
    switch (p.interpolation) {
    // The first two list entries are swapped against the kit's modes: index 0 calls mode 1 and
    // index 1 calls mode 0.
    case 0: return Resample(img, w, h, 1);
    case 1: return Resample(img, w, h, 0);
    case 2:
        // QIShrink is used only when both sides shrink. For example, 800x600 to 400x300 takes
        // QIShrink, while 800x600 to 400x700 takes bilinear interpolation. The comparisons are
        // signed because w and h are already int32_t.
        if (img.Width() > w && img.Height() > h) return QIShrink(img, w, h, nullptr, false);
        return ResampleInterpolated(img, w, h, kInterpBilinear, kOverflowRepeat);
    case 3: return ResampleInterpolated(img, w, h, kInterpBicubic, kOverflowRepeat);
    case 4: return ResampleInterpolated(img, w, h, kInterpBicubic2, kOverflowRepeat);
    case 5: return ResampleInterpolated(img, w, h, kInterpBSpline, kOverflowRepeat);
    case 6: return ResampleInterpolated(img, w, h, kInterpLanczos, kOverflowRepeat);
    case 7: return ResampleInterpolated(img, w, h, kInterpHermite, kOverflowRepeat);
    default: return img.Fail("Resample: unknown interpolation method");
    }
}

bool RunSkew(RasterImage& img, const SkewParams& p)
{
    return Skew(img, p.slopeX, p.slopeY, p.pivotX, p.pivotY, p.interpolate);
}

namespace {

// Saturates rather than wraps, so a 64-bit margin beyond the int32_t range becomes the nearest
// limit.
int32_t ClampToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

}  // namespace

CanvasMarginsResult CanvasMargins(int32_t imageWidth, int32_t imageHeight, const CanvasParams& p)
{
    CanvasMarginsResult m;
    // With enlargeSides the four margins pass through unchanged, and the width and height fields
    // are not read.
    if (p.enlargeSides) {
        m.left = p.left;
        m.top = p.top;
        m.right = p.right;
        m.bottom = p.bottom;
        return m;
    }
    // The differences are taken in 64 bits so that subtracting two int32_t values cannot overflow
    // before the clamp. For example, a 101-pixel image and a new width of 200 give dw 99, left 49
    // and right 50 when centred.
    const int64_t dw = int64_t(p.width) - imageWidth;
    const int64_t dh = int64_t(p.height) - imageHeight;
    // The odd extra pixel goes to the right and to the bottom.
    const int64_t left = p.centerH ? dw / 2 : 0;
    const int64_t top = p.centerV ? dh / 2 : 0;
    m.left = ClampToInt32(left);
    m.right = ClampToInt32(dw - left);
    m.top = ClampToInt32(top);
    m.bottom = ClampToInt32(dh - top);
    return m;
}

bool CanvasTooSmall(int32_t imageWidth, int32_t imageHeight, const CanvasParams& p)
{
    // Equal sizes or zero margins are accepted, so a canvas the same size as the image goes
    // through with all margins 0.
    if (p.enlargeSides) return p.left < 0 || p.right < 0 || p.top < 0 || p.bottom < 0;
    return p.width < imageWidth || p.height < imageHeight;
}

bool RunCanvasSize(RasterImage& img, const CanvasParams& p)
{
    // With useImageBackground the colour comes from the image's transparent colour; otherwise it
    // is converted from the dialog's colour word.
    const RgbQuad fill = p.useImageBackground ? img.TransparentColor() : ColorRefToRgbQuad(p.color);
    const CanvasMarginsResult m = CanvasMargins(img.Width(), img.Height(), p);
    return ExpandCanvas(img, m.left, m.top, m.right, m.bottom, fill, nullptr);
}

RotatedCrop RotatedCropFromRectangle(const SelectionPoint* pts)
{
    // Rule 1: on a full tie the later point wins, hence "<=" on equal points.
    int c = 0;
    // Only pts[0..3] are read; the fifth point of the select tool's outline repeats the first and
    // is not passed through here.
    for (int i = 1; i < 4; ++i)
        if (pts[i].y < pts[c].y || (pts[i].y == pts[c].y && pts[i].x <= pts[c].x)) c = i;
    // Twice the signed area with y down: positive when the points run clockwise on screen.
    int64_t area = 0;
    // This is the shoelace sum, with products in 64 bits so that int32_t coordinates cannot
    // overflow. For the points (0,0), (10,0), (10,5), (0,5) it gives 0 + 50 + 50 + 0 = 100, which
    // is clockwise.
    for (int i = 0; i < 4; ++i) {
        const SelectionPoint& a = pts[i];
        const SelectionPoint& b = pts[(i + 1) % 4];
        area += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    int n = (c + 1) % 4;
    int prev = (c + 3) % 4;
    // Traversing the same rectangle as (0,0), (0,5), (10,5), (10,0) gives an area of -100. With C
    // = (0,0), the swap makes N = (10,0) and P = (0,5), so the width is 10 and the height 5, as in
    // the clockwise order.
    if (area < 0) std::swap(n, prev);
    const SelectionPoint& C = pts[c];
    const SelectionPoint& N = pts[n];
    const SelectionPoint& P = pts[prev];
    RotatedCrop r;
    r.x = C.x;
    r.y = C.y;
    // Lengths of int32 differences can pass the int32 range; such a rectangle crops nothing
    // anyway, but its length must not wrap.
    constexpr double kMaxLength = double(std::numeric_limits<int32_t>::max());
    // Lengths are measured in double, capped at the int32_t maximum, then truncated by the cast;
    // for example, a side of length 10.9 becomes 10.
    r.width = int32_t(std::min(kMaxLength, std::hypot(double(N.x) - C.x, double(N.y) - C.y)));
    r.height = int32_t(std::min(kMaxLength, std::hypot(double(C.x) - P.x, double(C.y) - P.y)));
    // For the example rectangle, atan2(0, 10) gives an angle of 0, so the crop is the unturned
    // 10x5 block starting at (0,0).
    r.angle = float(std::atan2(double(N.y) - C.y, double(N.x) - C.x));
    return r;
}

CropRect SelectionCropRect(const RasterImage& img)
{
    // Example: for a height of 100 and a box with top 60 and bottom 20, the rectangle gets top 40
    // and bottom 80.
    const SelectionBox box = img.SelectionBounds();
    const int32_t h = img.Height();
    return CropRect{box.left, h - box.top, box.right, h - box.bottom};
}

// ---- handlers ----------------------------------------------------------------------------

void CPictrelDoc::MapImageCommands()
{
    MapCommand(ID_ROTATE, [this] { OnRotate(); });
    MapCommand(ID_RESAMPLE, [this] { OnResample(); });
    MapCommand(ID_SKEW, [this] { OnSkew(); });
    MapCommand(ID_CANVAS_SIZE, [this] { OnCanvasSize(); });
    MapCommand(ID_CROP, [this] { OnCrop(); });
    MapCommand(ID_OPACITY, [this] { OnOpacity(); });
}

// Each dialog handler follows the same pattern: it refuses while a worker runs, seeds the dialog
// from the application's remembered values, and on acceptance stores them back before starting the
// worker.
void CPictrelDoc::OnRotate()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CRotateDlg dlg(DialogParent());
    dlg.m_fAngle = app->m_fRotateAngle;
    dlg.m_nInterpolation = app->m_nRotateInterpolation;
    dlg.m_nOverflow = app->m_nRotateOverflow;
    dlg.m_bKeepSize = app->m_bRotateKeepSize;
    // Cancelling returns before anything is stored, so the remembered values keep what was last
    // accepted.
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_fRotateAngle = dlg.m_fAngle;
    app->m_nRotateInterpolation = dlg.m_nInterpolation;
    app->m_nRotateOverflow = dlg.m_nOverflow;
    app->m_bRotateKeepSize = dlg.m_bKeepSize;
    const RotateParams p{dlg.m_fAngle, dlg.m_nInterpolation, dlg.m_nOverflow, dlg.m_bKeepSize != 0};
    // The lambda captures p by value, so the worker gets its own copy of the parameters.
    StartCommand(ID_ROTATE, [p](RasterImage& img) { return RunRotate(img, p); });
}

void CPictrelDoc::OnResample()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CResampleDlg dlg(DialogParent());
    dlg.m_nSrcWidth = uint32_t(m_pImage->Width());
    dlg.m_nSrcHeight = uint32_t(m_pImage->Height());
    // The ratio is width over height, taken in double and then narrowed to float for the dialog's
    // locked-ratio arithmetic.
    dlg.m_fAspect = float(double(m_pImage->Width()) / double(m_pImage->Height()));
    dlg.m_bByFactor = app->m_bResampleByFactor;
    dlg.m_fFactor = app->m_fResampleFactor;
    dlg.m_nNewWidth = app->m_nResampleWidth;
    dlg.m_nNewHeight = app->m_nResampleHeight;
    dlg.m_bKeepRatio = app->m_bResampleKeepRatio;
    dlg.m_nInterpolation = app->m_nResampleInterpolation;
    // The height follows the width while the ratio is locked (truncated; dlg_resample.h,
    // note 5).
    if (dlg.m_bKeepRatio) dlg.m_nNewHeight = CResampleDlg::TruncSize(double(dlg.m_nNewWidth) / double(dlg.m_fAspect));
    if (dlg.DoModal() != QDialog::Accepted) return;
    // The sign of the factor is dropped for the sizes, but the factor is remembered as entered.
    // For example, 0.5 applied to 800x600 gives 400x300.
    if (dlg.m_bByFactor) {
        const double factor = std::fabs(double(dlg.m_fFactor));
        dlg.m_nNewWidth = CResampleDlg::TruncSize(factor * double(dlg.m_nSrcWidth));
        dlg.m_nNewHeight = CResampleDlg::TruncSize(factor * double(dlg.m_nSrcHeight));
    }
    app->m_bResampleByFactor = dlg.m_bByFactor;
    app->m_fResampleFactor = dlg.m_fFactor;
    app->m_nResampleWidth = dlg.m_nNewWidth;
    app->m_nResampleHeight = dlg.m_nNewHeight;
    app->m_bResampleKeepRatio = dlg.m_bKeepRatio;
    app->m_nResampleInterpolation = dlg.m_nInterpolation;
    const ResampleParams p{dlg.m_nNewWidth, dlg.m_nNewHeight, dlg.m_nInterpolation};
    StartCommand(ID_RESAMPLE, [p](RasterImage& img) { return RunResample(img, p); });
}

void CPictrelDoc::OnSkew()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CSkewDlg dlg(DialogParent());
    dlg.m_nImageWidth = uint32_t(m_pImage->Width());
    dlg.m_nImageHeight = uint32_t(m_pImage->Height());
    dlg.m_fSkewX = app->m_fSkewX;
    dlg.m_fSkewY = app->m_fSkewY;
    dlg.m_nPivotX = app->m_nSkewPivotX;
    dlg.m_nPivotY = app->m_nSkewPivotY;
    dlg.m_bInterpolate = app->m_bSkewInterpolate;
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_fSkewX = dlg.m_fSkewX;
    app->m_fSkewY = dlg.m_fSkewY;
    // The slopes computed by the dialog are stored alongside the skew values it was seeded from;
    // the worker receives the slopes.
    app->m_fSkewSlopeX = dlg.m_fSlopeX;
    app->m_fSkewSlopeY = dlg.m_fSlopeY;
    app->m_nSkewPivotX = dlg.m_nPivotX;
    app->m_nSkewPivotY = dlg.m_nPivotY;
    app->m_bSkewInterpolate = uint8_t(dlg.m_bInterpolate != 0);
    const SkewParams p{dlg.m_fSlopeX, dlg.m_fSlopeY, dlg.m_nPivotX, dlg.m_nPivotY, dlg.m_bInterpolate != 0};
    StartCommand(ID_SKEW, [p](RasterImage& img) { return RunSkew(img, p); });
}

void CPictrelDoc::OnCanvasSize()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || !app || IsBusy()) return;
    CExpandCanvasDlg dlg(DialogParent());
    dlg.m_bEnlargeSides = app->m_bCanvasEnlargeSides;
    // The dialog's new dimensions start no smaller than the image, so an older, smaller remembered
    // size does not open in a refused state.
    dlg.m_nWidth = std::max(app->m_nCanvasWidth, m_pImage->Width());
    dlg.m_nHeight = std::max(app->m_nCanvasHeight, m_pImage->Height());
    dlg.m_nLeft = app->m_nCanvasLeft;
    dlg.m_nRight = app->m_nCanvasRight;
    dlg.m_nTop = app->m_nCanvasTop;
    dlg.m_nBottom = app->m_nCanvasBottom;
    dlg.m_bCenterH = app->m_bCanvasCenterH;
    dlg.m_bCenterV = app->m_bCanvasCenterV;
    dlg.m_bKeepRatio = app->m_bCanvasKeepRatio;
    dlg.m_bUseImageBackground = app->m_bCanvasUseImageBackground;
    dlg.m_crColor = app->m_crCanvasColor;
    dlg.m_fAspect = float(double(m_pImage->Width()) / double(m_pImage->Height()));
    if (dlg.DoModal() != QDialog::Accepted) return;
    app->m_bCanvasEnlargeSides = dlg.m_bEnlargeSides;
    app->m_nCanvasWidth = dlg.m_nWidth;
    app->m_nCanvasHeight = dlg.m_nHeight;
    app->m_nCanvasLeft = dlg.m_nLeft;
    app->m_nCanvasRight = dlg.m_nRight;
    app->m_nCanvasTop = dlg.m_nTop;
    app->m_nCanvasBottom = dlg.m_nBottom;
    app->m_bCanvasCenterH = dlg.m_bCenterH;
    app->m_bCanvasCenterV = dlg.m_bCenterV;
    app->m_bCanvasKeepRatio = dlg.m_bKeepRatio;
    app->m_bCanvasUseImageBackground = dlg.m_bUseImageBackground;
    app->m_crCanvasColor = dlg.m_crColor;
    CanvasParams p;
    p.enlargeSides = dlg.m_bEnlargeSides != 0;
    p.width = dlg.m_nWidth;
    p.height = dlg.m_nHeight;
    p.left = dlg.m_nLeft;
    p.right = dlg.m_nRight;
    p.top = dlg.m_nTop;
    p.bottom = dlg.m_nBottom;
    p.centerH = dlg.m_bCenterH != 0;
    p.centerV = dlg.m_bCenterV != 0;
    p.useImageBackground = dlg.m_bUseImageBackground != 0;
    p.color = dlg.m_crColor;
    // This check runs after the values are remembered, so a refused size reappears the next time
    // the dialog opens.
    if (CanvasTooSmall(m_pImage->Width(), m_pImage->Height(), p)) {
        AfxMessageBox(QCoreApplication::translate("CPictrelDoc", "New canvas size must be greater than the original"),
                      MB_OK);
        return;
    }
    StartCommand(ID_CANVAS_SIZE, [p](RasterImage& img) { return RunCanvasSize(img, p); });
}

void CPictrelDoc::OnCrop()
{
    if (!m_pImage || IsBusy()) return;
    // The undo step starts before either crop path touches the picture.
    UndoableEdit edit(*this);
    if (!edit.Begin()) return;
    // The turned crop is used only for a closed five-point select-tool rectangle whose last point
    // equals the first; every other selection is cropped to its bounding box.
    const bool rectangle = m_bRectSelection && m_nSelectionPoints == 5 &&
                           m_selectionPoints[4].x == m_selectionPoints[0].x &&
                           m_selectionPoints[4].y == m_selectionPoints[0].y;
    // Clearing first means the MemoryShort test reads only this crop's text, not one left by an
    // earlier failure.
    m_pImage->ClearLastError();
    bool cropped = false;
    if (rectangle) {
        const RotatedCrop r = RotatedCropFromRectangle(m_selectionPoints.data());
        cropped = CropRotated(*m_pImage, r.x, r.y, r.width, r.height, r.angle, nullptr);
    } else {
        const CropRect r = SelectionCropRect(*m_pImage);
        cropped = m_pImage->Crop(r.left, r.top, r.right, r.bottom, nullptr);
    }
    // A crop whose result could not be made (memory short) is said and changes nothing;
    // any other crop keeps its undo step whatever it did, and says nothing.
    if (!cropped && MemoryShort(m_pImage->LastErrorText())) {
        edit.Abandon(QString::fromUtf8(m_pImage->LastErrorText()));
        return;
    }
    edit.Commit();
    // The status is refreshed because a crop changes the image size.
    ShowImageStatus();
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
}

void CPictrelDoc::OnOpacity()
{
    if (!m_pImage || IsBusy()) return;
    COpacityDlg dlg(DialogParent());
    // The dialog opens at the image's current opacity.
    dlg.m_byLevel = m_pImage->Opacity();
    if (dlg.DoModal() == QDialog::Accepted) {
        // The undo step first, so Undo brings back the image without the new plane.
        UndoableEdit edit(*this);
        if (!edit.Begin()) return;
        // An alpha plane is allocated only when the image has none. Because this happens inside
        // the undo step, a failed allocation is abandoned with the kit's text.
        if (!m_pImage->HasAlpha() && !m_pImage->AlphaAllocate()) {
            edit.Abandon(FailureText(*m_pImage));
            return;
        }
        m_pImage->SetOpacity(dlg.m_byLevel);
        edit.Commit();
    }
    // The views are redrawn on Cancel as well as after a change.
    UpdateAllViews(nullptr, 0);
}
