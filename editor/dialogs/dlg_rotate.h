// dlg_rotate.h: CRotateDlg, the parameters of Rotate (template 132, "Rotate").
//
//   1000  edit "Angle [degrees]"                  m_fAngle (a number)
//   1019  list "Interpolation method"             m_nInterpolation (index)
//   1020  list "Overflow method"                  m_nOverflow (index)
//   1002  check box "Keep original size"          m_bKeepSize
//   1 / 2 OK (icon 155) / Cancel (icon 154)
//
// The list items belong to the dialog and stay English in every language.
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <cstdint>

class CRotateDlg : public CDialog {
    Q_OBJECT
public:
    explicit CRotateDlg(QWidget* parent = nullptr);
    ~CRotateDlg() override;

    // The two selections and the check box, then the base OK (which reads the angle and
    // keeps the dialog open when it is not a number).
    void OnOK() override;

    int32_t m_nInterpolation = 0;
    int32_t m_nOverflow = 0;
    uint8_t m_bKeepSize = 0;
    float m_fAngle = 0.0f;

    QCheckBox* m_checkKeepSize = nullptr;
    QComboBox* m_listInterpolation = nullptr;
    QComboBox* m_listOverflow = nullptr;
    OkCancelButtons m_buttons;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
