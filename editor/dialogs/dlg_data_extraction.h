// dlg_data_extraction.h: CDataExtractionDlg (dialog 169 "Data Extraction"): the axes, how
// curve pixels are detected, the output columns, a preview of the detection, and "Process",
// which puts the table on the clipboard (data_extraction.h) and may be pressed any number of
// times. The dialog has no Cancel button; closing it cancels.
//
// Notes:
//  1. The preview (1031) shows the image at 150 x 90 (the aspect is not kept); with "Preview"
//     ticked (at every opening) it shows the detection: the grey threshold's black and white,
//     or the pixels of the match colour black on white. Reading the fields for it may show
//     the standard message; the preview then uses the values stored so far.
//  2. Typing into the threshold selects the grey mode; choosing a colour with "..." selects
//     the colour mode (also when the chooser is cancelled).
//  3. "Process" reads the fields (a failure shows the standard message and extracts nothing),
//     refuses an empty image ("empty image!!!") and logarithmic axes whose bounds are not
//     both above zero, and uses the check boxes as they stand, not the remembered flags. It
//     ends with "%d points saved to clipboard".
//  4. OK stores the check states and the fields; the caller remembers them.
#pragma once

#include "editor/commands/data_extraction.h"
#include "editor/dialogs/dlg_kit.h"

#include <QImage>
#include <QLabel>

#include <cstdint>

class RasterImage;

class CDataExtractionDlg : public CDialog {
    Q_OBJECT
public:
    explicit CDataExtractionDlg(QWidget* parent = nullptr);

    const RasterImage* m_pSourceImage = nullptr;  // not owned
    ColorRef m_crMatch = 0;
    uint8_t m_bGrayMode = 1;
    uint8_t m_bOutputMinMax = 1;
    uint8_t m_bOutputAverage = 1;
    uint8_t m_bLogX = 0;
    uint8_t m_bLogY = 0;
    float m_fYMax = 100.0f;
    float m_fYMin = 0.0f;
    float m_fXMin = 0.0f;
    float m_fXMax = 100.0f;
    uint8_t m_nThreshold = 200;
    QImage m_previewBitmap;

    void SetSettings(const DataExtractionSettings& s);
    DataExtractionSettings Settings() const;

    void OnOK() override;
    void OnProcess();
    void OnPickColor();
    void OnThresholdChange();
    void OnDetectionMode();
    void OnPreview();
    void UpdateDetectionPreview();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    QLabel* m_picture = nullptr;
    CFlatIconButton* m_btnOk = nullptr;
    CFlatIconButton* m_btnProcess = nullptr;
    CFlatIconButton* m_btnColor = nullptr;
};
