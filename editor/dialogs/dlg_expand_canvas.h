// dlg_expand_canvas.h: CExpandCanvasDlg, the parameters of Canvas Size (template 173,
// "Expand Canvas").
//
//   1003  radio "New dimension" (left group)          m_bEnlargeSides false
//   1000, 1001  edits "Width", "Height"               m_nWidth, m_nHeight
//   1002, 1008  check boxes "Center Horizontal", "Center Vertical"   m_bCenterH, m_bCenterV
//   1011  check box "Keep Ratio"                      m_bKeepRatio
//   1004  radio "Enlarge sides" (right group)         m_bEnlargeSides true
//   1005, 1006, 1007, 1010  edits "Left", "Right", "Top", "Bottom"   the margins
//   1036  swatch button "..." labelled "Background"   m_crColor (tooltip "click to select a new color")
//   1009  check box "Use image background"            m_bUseImageBackground
//   1 / 2 OK (icon 155) / Cancel (icon 154)
//
// Change handlers: typing in Width (or clicking "Keep Ratio") keeps the ratio when it is
// ticked, height = width / aspect + 0.5, truncated; typing in Height the other way; both, and
// the two centring boxes, select "New dimension"; typing in a margin selects "Enlarge sides".
// The ratio is taken in double from the single-precision aspect (800 / 1.3333334f + 0.5 is
// 600.49999..., so 600). The edits take signed integers without a range; the ratio handlers read the two edits
// without the validation message (a text that is not yet a number changes nothing).
#pragma once

#include "editor/dialogs/dlg_common.h"
#include "kit/raster_types.h"

#include <cstdint>

class CExpandCanvasDlg : public CDialog {
    Q_OBJECT
public:
    explicit CExpandCanvasDlg(QWidget* parent = nullptr);
    ~CExpandCanvasDlg() override;

    void OnOK() override;
    void OnPickColor();
    void OnWidthChange();
    void OnHeightChange();
    void OnSidesChange();
    void OnCenterChange();

    // A ratio result clamped to the signed 32-bit range before it is truncated.
    static int32_t TruncSigned(double value);

    ColorRef m_crColor = 0;
    uint8_t m_bEnlargeSides = 0;
    uint8_t m_bCenterH = 0;
    uint8_t m_bCenterV = 0;
    uint8_t m_bKeepRatio = 0;
    uint8_t m_bUseImageBackground = 0;
    float m_fAspect = 1.0f;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nLeft = 0;
    int32_t m_nRight = 0;
    int32_t m_nTop = 0;
    int32_t m_nBottom = 0;

    QCheckBox* m_checkCenterH = nullptr;
    QCheckBox* m_checkCenterV = nullptr;
    QCheckBox* m_checkKeepRatio = nullptr;
    QCheckBox* m_checkImageBackground = nullptr;
    QRadioButton* m_radioDimension = nullptr;
    QRadioButton* m_radioSides = nullptr;
    CFlatIconButton* m_btnColor = nullptr;
    OkCancelButtons m_buttons;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    bool m_bFilling = true;
};
