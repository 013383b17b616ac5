// dlg_opacity.h: COpacityDlg, the image's opacity (template 150, "Opacity").
//
//   1000  edit "Level [0 ... 255]"   m_byLevel (a whole number 0 to 255)
//   1 / 2 OK (icon 155) / Cancel (icon 154)
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <cstdint>

class COpacityDlg : public CDialog {
    Q_OBJECT
public:
    explicit COpacityDlg(QWidget* parent = nullptr);
    ~COpacityDlg() override;

    OkCancelButtons m_buttons;
    uint8_t m_byLevel = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
