// dlg_gamma.h: CGammaDlg (dialog 152 "Gamma"): one correction for all channels, or one per
// channel. The four corrections are plain numbers (no range check; the operation refuses
// corrections of 0 or less with its own message).
#pragma once

#include "editor/dialogs/dlg_kit.h"

#include <cstdint>

class CGammaDlg : public CDialog {
    Q_OBJECT
public:
    explicit CGammaDlg(QWidget* parent = nullptr);

    uint8_t m_bIndependent = 0;  // "Independent channels" (1004) rather than "Linked channels" (1003)
    float m_fGamma = 0.0f;       // 1000
    float m_fRed = 0.0f;         // 1001
    float m_fGreen = 0.0f;       // 1002
    float m_fBlue = 0.0f;        // 1005

    void OnOK() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    dlgkit::OkCancelButtons m_buttons;
};
