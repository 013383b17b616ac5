// dlg_decrease_bpp.h: CDecreaseBppDlg, the parameters of Decrease Bpp (template 143,
// "Decrease Bpp").
//
//   1003, 1004, 1005  radios "1", "4", "8" in the group box "Bpp"      m_nBpp
//   1006, 1007        radios "Standard", "Optimized" in "Palette"     m_bOptimized
//   1002  check box " Error Diffusion"                                m_bErrorDiffusion
//   1008  check box "Limit max colors:"                               m_bLimitColors
//   1000  edit, the colour limit, a whole number 2 to 256             m_nColorLimit
//   1 / 2 OK (icon 155) / Cancel (icon 154)
//
// OnOK, in order:
//  1. depth, palette kind and the two check boxes from the controls;
//  2. the limit from its edit; a text that is not a whole number shows the standard message
//     and keeps the dialog open (its value would otherwise be lost); a number outside 2 to
//     256 shows the range message and goes on;
//  3. with the limit ticked, a limit above the depth's size (2, 16, 256) is lowered to it
//     (a limit below 2 is not raised); without it the limit is the depth's size;
//  4. the members go back into the controls and the base OK validates again: a limit below
//     2 keeps the dialog open (its message was shown once, in step 2).
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <cstdint>

class CDecreaseBppDlg : public CDialog {
    Q_OBJECT
public:
    explicit CDecreaseBppDlg(QWidget* parent = nullptr);
    ~CDecreaseBppDlg() override;

    void OnOK() override;

    uint8_t m_bOptimized = 0;
    uint8_t m_nBpp = 0;
    uint8_t m_bErrorDiffusion = 0;
    uint8_t m_bLimitColors = 0;
    int32_t m_nColorLimit = 0;

    QRadioButton* m_radio1 = nullptr;
    QRadioButton* m_radio4 = nullptr;
    QRadioButton* m_radio8 = nullptr;
    QRadioButton* m_radioStandard = nullptr;
    QRadioButton* m_radioOptimized = nullptr;
    QCheckBox* m_checkErrorDiffusion = nullptr;
    QCheckBox* m_checkLimit = nullptr;
    OkCancelButtons m_buttons;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
