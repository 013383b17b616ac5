// dlg_add_shadow.h: CAddShadowDlg, the parameters of Add Shadow (template 175, "Add Shadow";
// English in every language).
//
//   1000  edit "X displacement"                  m_nOffsetX (an integer)
//   1001  edit "Y displacement"                  m_nOffsetY (an integer)
//   1004  edit "Smoothing radius"                m_nRadius (a whole number 0 to 20)
//   1030  swatch button "..." "Shadow Color"     m_clrShadow
//   1031  swatch button "..." "Background Color" m_clrBackground
//   1003  edit "Shadow intensity" ("range: 0 to 255")   m_nIntensity (0 to 255)
//   1002  check box "Relative to lightness"      m_bRelative
//   1 / 2 OK (icon 155) / Cancel (icon 154)
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <cstdint>

class CAddShadowDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAddShadowDlg(QWidget* parent = nullptr);
    ~CAddShadowDlg() override;

    void OnPickShadowColor();
    void OnPickBackgroundColor();

    ColorRef m_clrShadow = 0;
    ColorRef m_clrBackground = 0;
    CFlatIconButton* m_btnBackgroundColor = nullptr;
    CFlatIconButton* m_btnShadowColor = nullptr;
    OkCancelButtons m_buttons;
    int32_t m_nOffsetX = 0;
    int32_t m_nOffsetY = 0;
    uint8_t m_nIntensity = 0;
    int32_t m_bRelative = 0;
    uint8_t m_nRadius = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
