// dlg_skew.h: CSkewDlg, the parameters of Skew (template 167, "Skew").
//
//   1000, 1001  "Pivot" x, y          m_nPivotX, m_nPivotY (integers)
//   1003, 1004  "Skew" x, y           m_fSkewX, m_fSkewY (numbers)
//   1005, 1006  "Angle", read-only    m_fAngleX, m_fAngleY (degrees)
//   1007, 1008  "Slope", read-only    m_fSlopeX, m_fSlopeY
//   1002  check box "Enable interpolation"   m_bInterpolate
//   1 / 2 OK (icon 155) / Cancel (icon 154)
//
// UpdateSkewFields (at start and whenever a Skew edit changes):
//  1. slope x = skew x / image width, slope y = skew y / image height (single precision);
//  2. angle = arctangent(slope) x 57.29577950560105 (180 / 3.141592654), in degrees.
// A Skew text that is not (yet) a number leaves the four shown values as they are; OK still
// validates every field with the standard message.
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <cstdint>

class CSkewDlg : public CDialog {
    Q_OBJECT
public:
    explicit CSkewDlg(QWidget* parent = nullptr);
    ~CSkewDlg() override;

    void OnSkewChange();
    void UpdateSkewFields();

    uint32_t m_nImageWidth = 1;
    uint32_t m_nImageHeight = 1;
    int32_t m_bInterpolate = 0;
    int32_t m_nPivotX = 0;
    int32_t m_nPivotY = 0;
    float m_fSkewX = 0.0f;
    float m_fSkewY = 0.0f;
    float m_fAngleX = 0.0f;
    float m_fAngleY = 0.0f;
    float m_fSlopeX = 0.0f;
    float m_fSlopeY = 0.0f;

    OkCancelButtons m_buttons;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    bool m_bFilling = true;  // no change handling while the fields are filled
};
