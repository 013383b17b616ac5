// dlg_jpeg_compression.h: CJpegCompressionDlg (dialog 168 "JPEG compression"): the quality
// (a number 0 to 100) and the format, "Jpeg standard (JPG)" (m_nFormat 0) or
// "Jpeg 2000 (JPC, JP2)" (1). Every opening starts on the standard format.
#pragma once

#include "editor/dialogs/dlg_kit.h"

#include <cstdint>

class CJpegCompressionDlg : public CDialog {
    Q_OBJECT
public:
    explicit CJpegCompressionDlg(QWidget* parent = nullptr);

    float m_fQuality = 0.0f;
    int32_t m_nFormat = 0;

    void OnOK() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    dlgkit::OkCancelButtons m_buttons;
};
