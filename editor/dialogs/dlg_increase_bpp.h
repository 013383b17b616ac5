// dlg_increase_bpp.h: CIncreaseBppDlg, the target depth of Increase Bpp (template 144,
// "Increase Bpp").
//
//   1003, 1004, 1005  radios "4", "8", "24" in the group box "Bpp"   m_nBpp
//   1 / 2 OK (icon 155) / Cancel (icon 154)
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <cstdint>

class CIncreaseBppDlg : public CDialog {
    Q_OBJECT
public:
    explicit CIncreaseBppDlg(QWidget* parent = nullptr);
    ~CIncreaseBppDlg() override;

    // m_nBpp = 4 when "4" is checked, else 8 when "8" is, else 24; then the base OK.
    void OnOK() override;

    uint8_t m_nBpp = 24;
    QRadioButton* m_radio4 = nullptr;
    QRadioButton* m_radio8 = nullptr;
    QRadioButton* m_radio24 = nullptr;
    OkCancelButtons m_buttons;

protected:
    // "4" for 4, "8" for 8, "24" for any other value.
    bool OnInitDialog() override;
};
