// dlg_threshold.h: CThresholdDlg, the level of Threshold with three suggestions (template
// 148, "Threshold").
//
//   1000  edit "Level [0 ... 255]"                        m_byLevel (a whole number 0 to 255)
//   1001  read-only "Mean lightness level = "             m_byMean
//   1003  read-only "Optimal threshold level = "          m_nOptimal (-1: none)
//   1004  read-only "Optimal thresh. with mask = "        m_nOptimalMask (-1: none)
//   1002  check box "Preserve colors less than the threshold"   m_bPreserveColors
//   1 / 2 OK (icon 155) / Cancel (icon 154)
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <cstdint>

class CThresholdDlg : public CDialog {
    Q_OBJECT
public:
    explicit CThresholdDlg(QWidget* parent = nullptr);
    ~CThresholdDlg() override;

    // The check box into m_bPreserveColors, then the base OK (which reads the level).
    void OnOK() override;

    uint8_t m_bPreserveColors = 0;  // set by the caller
    QCheckBox* m_checkPreserve = nullptr;
    OkCancelButtons m_buttons;
    uint8_t m_byLevel = 0;
    uint8_t m_byMean = 0;
    int32_t m_nOptimal = 0;
    int32_t m_nOptimalMask = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
