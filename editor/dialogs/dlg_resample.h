// dlg_resample.h: CResampleDlg, the parameters of Resample (template 139, "Resample").
//
//   1003  radio "Size factor" (first group)           m_bByFactor true
//   1000  edit, the factor                            m_fFactor (a number)
//   1004  radio "Pixel Width x Height" (second group) m_bByFactor false
//   1001, 1002  edits, width "x" height               m_nNewWidth, m_nNewHeight (unsigned)
//   1008  check box "Maintain original aspect ratio"  m_bKeepRatio
//   1019  list "Interpolation:"                      m_nInterpolation (index)
//   1 / 2 OK (icon 155) / Cancel (icon 154)
//
// Change handlers (they run for every real change of an edit's text that the user makes):
//   OnFactorChange  width and height = |factor| x source size, truncated; selects "Size factor"
//   OnWidthChange   with the ratio lock: height = width / aspect + 0.5, truncated; selects
//                   "Pixel Width x Height" (also run by clicks on the check box)
//   OnHeightChange  with the ratio lock: width = height x aspect + 0.5, truncated; same radio
//
// Notes:
//  1. The factor handler does nothing more while the text ends in "." or, when it holds a
//     ".", in "0": the user is still typing a decimal.
//  2. The handlers read the edits without the validation message: a text that is not (yet)
//     a number leaves the members as they are, so typing "-" or clearing a field does not
//     pop up a message box; OK still validates every field.
//  3. Nothing runs while OnInitDialog fills the controls, so the dialog opens with the
//     values its caller prepared.
//  4. Sizes are clamped to 0 .. 4294967295 before they are truncated (a factor like 1e30
//     or "nan" must not wrap).
//  5. The aspect and the factor are single-precision members, but the products and
//     quotients are taken in double: 100 / 1.3333334f is 74.99999..., truncated 74, where a
//     single-precision quotient would round to 75 first.
//  6. What a handler writes back does not run the handlers again: otherwise typing width
//     100 on a 300 x 200 image would give height 67, whose change would turn the width
//     into 67 x 1.5 + 0.5 = 101 under the user's hands.
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <cstdint>

class CResampleDlg : public CDialog {
    Q_OBJECT
public:
    explicit CResampleDlg(QWidget* parent = nullptr);
    ~CResampleDlg() override;

    void OnOK() override;
    void OnFactorChange();
    void OnWidthChange();
    void OnHeightChange();

    // Note 4: a non-negative size in floating point as an unsigned 32-bit number, truncated.
    static uint32_t TruncSize(double value);

    uint8_t m_nInterpolation = 0;
    uint8_t m_bByFactor = 0;
    float m_fAspect = 1.0f;
    uint32_t m_nSrcWidth = 0;
    uint32_t m_nSrcHeight = 0;
    uint8_t m_bKeepRatio = 0;
    float m_fFactor = 0.0f;
    uint32_t m_nNewHeight = 0;
    uint32_t m_nNewWidth = 0;

    QLineEdit* m_editFactor = nullptr;
    QCheckBox* m_checkKeepRatio = nullptr;
    QComboBox* m_listInterpolation = nullptr;
    QRadioButton* m_radioFactor = nullptr;
    QRadioButton* m_radioPixels = nullptr;
    OkCancelButtons m_buttons;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    // Note 2: the three edits into the members; false when one does not parse.
    bool ReadEditsQuiet();
    void WriteBack();
    bool m_bFilling = true;  // note 3
};
