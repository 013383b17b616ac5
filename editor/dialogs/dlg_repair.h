// dlg_repair.h: CRepairDlg (dialog 162 "Repair"): the colour space, the radius and the number
// of iterations of the kit's channel repair. The iterations are checked to 1 to 50; the
// radius is a plain number.
#pragma once

#include "editor/dialogs/dlg_kit.h"

#include <cstdint>

class CRepairDlg : public CDialog {
    Q_OBJECT
public:
    explicit CRepairDlg(QWidget* parent = nullptr);

    int32_t m_nColorSpace = 0;   // list 1015: 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ
    float m_fRadius = 0.0f;      // 1001
    int32_t m_nIterations = 0;   // 1002

    void OnOK() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    dlgkit::OkCancelButtons m_buttons;
    QComboBox* m_colorSpace = nullptr;
};
