// dlg_dither.h: CDitherDlg, the method of Dither (template 147, "Dither"; English in every
// language).
//
//   1003 .. 1012  radios, method 0 .. 9: "Floyd-Steinberg", "Ordered dither", "Burkes",
//                 "Stucki", "Jarvis-Judice-Ninke", "Sierra", "Stevenson-Arce",
//                 "Bayer matrix (4x4 ordered dither)", "Bayer matrix (8x8 ordered dither)",
//                 "Bayer matrix (16x16 ordered dither)"          m_nMethod
//   1 / 2 OK (icon 155) / Cancel (icon 154)
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <array>
#include <cstdint>

class CDitherDlg : public CDialog {
    Q_OBJECT
public:
    explicit CDitherDlg(QWidget* parent = nullptr);
    ~CDitherDlg() override;

    // m_nMethod = the first checked of methods 1 to 9, else 0; then the base OK.
    void OnOK() override;

    uint8_t m_nMethod = 0;
    std::array<QRadioButton*, 10> m_radios{};
    OkCancelButtons m_buttons;

protected:
    // The radio of m_nMethod for 1 to 9; "Floyd-Steinberg" for 0 and any other value.
    bool OnInitDialog() override;
};
