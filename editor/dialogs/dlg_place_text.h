// dlg_place_text.h: CPlaceTextDlg, "Place text to image", the text tool's record editor.
//
//   CPlaceTextDlg    edits a working copy of a TextBoxParams record: text, font, text and
//                    background colours, the background box with its opacity and corner
//                    radius, alignment and antialiasing
//   LogFontToQFont / QFontToLogFont   the record's font as Qt's and back
//
// Notes:
//  1. Design ids as object names: text 1000, OK 1, Cancel 2, Font 3, text colour 1021,
//     background 1002, background colour 1022, opacity slider 1023 with label 1025, radius
//     slider 1024 with label 1026, alignment 1003 centred / 1004 left / 1005 right,
//     antialias 1038.
//  2. The sliders reach the record only while their thumb is dragged; arrow keys and clicks
//     on the channel move the thumb but leave the record as it was.
//  3. Opacity: the slider starts at opacity x 100 truncated (0.29 shows 28) and the label at
//     the rounded per cent ("29%"); a drag stores position x 0.01 in single precision.
//  4. The background controls start enabled whatever the record says; only toggling
//     "Text has background" enables or disables them.
//  5. The record holds at most 4095 characters of text, counted as typed (a line break is one,
//     though the record keeps it as CR LF): OK with a longer text says so and keeps the dialog
//     open, so nothing is cut without the user's knowing.
//  6. The edit field previews the text in the record's font and colours; lines are kept as
//     CR LF in the record.
#pragma once

#include "editor/framework/data_exchange.h"
#include "imageops/text_box_params.h"

#include <QColor>
#include <QFont>

class CFlatIconButton;
class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;
class QTextEdit;

QFont LogFontToQFont(const LogFont& lf);
// Keeps the fields Qt's font does not have (character set, precisions, quality) from base.
LogFont QFontToLogFont(const QFont& font, const LogFont& base);

class CPlaceTextDlg : public CDialog {
    Q_OBJECT
public:
    explicit CPlaceTextDlg(QWidget* parent = nullptr);

    TextBoxParams m_params{};

    void OnOK() override;
    void OnFont();
    void OnPickTextColor();
    void OnPickBackgroundColor();
    void OnBackgroundToggle();
    void OnAntialias();
    void OnAlignCenter() { m_params.align = 1; }
    void OnAlignLeft() { m_params.align = 0; }
    void OnAlignRight() { m_params.align = 2; }
    // A drag of a slider's thumb (note 2).
    void OnHScroll(QSlider* slider, int position);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    bool PickColor(ColorRef& color);
    void ApplyEditLook();

    QTextEdit* m_editText = nullptr;
    QCheckBox* m_checkBackground = nullptr;
    QCheckBox* m_checkAntialias = nullptr;
    CFlatIconButton* m_btnBackground = nullptr;
    QSlider* m_sliderOpacity = nullptr;
    QSlider* m_sliderRadius = nullptr;
    QLabel* m_labelOpacity = nullptr;
    QLabel* m_labelRadius = nullptr;
    QRadioButton* m_radioCenter = nullptr;
    QRadioButton* m_radioLeft = nullptr;
    QRadioButton* m_radioRight = nullptr;
    int m_bBackground = 0;
    int m_bAntialias = 0;
    QColor m_customColors[16];
};
