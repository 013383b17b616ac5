// dlg_fft.h: CFFTDlg (dialog 161 "FFT"): the documents taken as the real and the imaginary
// part, and the options inverse, magnitude and phase, and forcing the fast transform.
//
// Notes:
//  1. Both lists (1015 "Real", 1016 "Imaginary") start with "(None)" and then hold every open
//     document in creation order; both start on "(None)". "Force FFT" starts ticked.
//  2. OK with both lists on "(None)" does nothing and keeps the dialog open.
//  3. m_nDirection is -1 when "Inverse" is ticked, else 1. Nothing is remembered.
#pragma once

#include "editor/dialogs/dlg_kit.h"

#include <QList>

#include <cstdint>

class CPictrelDoc;

class CFFTDlg : public CDialog {
    Q_OBJECT
public:
    explicit CFFTDlg(const QList<CPictrelDoc*>& documents, QWidget* parent = nullptr);

    CPictrelDoc* m_pRealDoc = nullptr;
    CPictrelDoc* m_pImagDoc = nullptr;
    int32_t m_bForceFFT = 0;
    int32_t m_bMagnitude = 0;
    int32_t m_nDirection = 1;

    void OnOK() override;

protected:
    bool OnInitDialog() override;

private:
    QList<CPictrelDoc*> m_documents;
    QComboBox* m_real = nullptr;
    QComboBox* m_imag = nullptr;
    dlgkit::OkCancelButtons m_buttons;
};
