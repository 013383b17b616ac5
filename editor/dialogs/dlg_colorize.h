// dlg_colorize.h: CColorizeDlg (dialog 149 "Colorize"): an HSL tint, a shift of the three
// channels, or a solarize, with a colour chooser that fills the fields from one colour.
//
// Notes:
//  1. Mode: 0 "RGB" (shift channels), 1 "HSL" (tint), 2 "Solarize"; OnOK takes 0, then 1
//     when "HSL" is checked, then 2 when "Solarize" is checked.
//  2. Hue, saturation, blend and lightness are bytes (0 to 255, the standard message
//     otherwise); the three offsets take any 32-bit integer (the ranges in the labels are
//     not enforced).
//  3. "Colors..." starts the chooser at the tint's colour (hue, saturation, lightness 128)
//     when "HSL" is checked, else at the colour of the offsets' low bytes. A chosen colour
//     (R, G, B) sets hue and saturation to its HSL, the offsets to R, G, B and the solarize
//     level to its grey level (R x 306 + G x 601 + B x 117) >> 10. When the fields do not
//     validate, the chooser does not open.
#pragma once

#include "editor/dialogs/dlg_kit.h"

#include <cstdint>

class CColorizeDlg : public CDialog {
    Q_OBJECT
public:
    explicit CColorizeDlg(QWidget* parent = nullptr);

    uint8_t m_nMode = 0;
    uint8_t m_bLinked = 0;
    uint8_t m_nHue = 0;
    uint8_t m_nSaturation = 0;
    int32_t m_nRed = 0;
    int32_t m_nGreen = 0;
    int32_t m_nBlue = 0;
    uint8_t m_nBlend = 50;
    uint8_t m_nLightness = 0;

    void OnOK() override;
    void OnColors();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    dlgkit::OkCancelButtons m_buttons;
    CFlatIconButton* m_btnColors = nullptr;
};
