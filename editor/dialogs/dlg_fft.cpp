// dlg_fft.cpp: CFFTDlg.
#include "editor/dialogs/dlg_fft.h"

#include "editor/document/pictrel_doc.h"

#include <QBoxLayout>
#include <QFormLayout>

namespace {

// Each list item stores a document pointer as an integer. "(None)" stores 0, so it gives null.
CPictrelDoc* DocOf(const QComboBox* list)
{
    return reinterpret_cast<CPictrelDoc*>(list->currentData().value<quintptr>());
}

}  // namespace

CFFTDlg::CFFTDlg(const QList<CPictrelDoc*>& documents, QWidget* parent) : CDialog(parent), m_documents(documents)
{
    setWindowTitle(tr("FFT"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);
    auto* form = new QFormLayout;
    m_real = dlgkit::Combo(this, 1015);
    m_imag = dlgkit::Combo(this, 1016);
    form->addRow(tr("Real"), m_real);
    form->addRow(tr("Imaginary"), m_imag);
    left->addLayout(form);
    left->addWidget(dlgkit::Check(this, 1002, tr("Inverse")));
    left->addWidget(dlgkit::Check(this, 1003, tr("Compute magnitude")));
    left->addWidget(dlgkit::Check(this, 1004, tr("Force FFT")));
    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    buttons->addStretch(1);
}

bool CFFTDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    dlgkit::SetChecked(this, 1004);
    // Note 1.
    for (QComboBox* list : {m_real, m_imag}) list->addItem(tr("(None)"), QVariant::fromValue<quintptr>(0));
    // Both lists get the documents in the same order, so the same index names the same document in
    // each list.
    for (CPictrelDoc* doc : m_documents) {
        m_real->addItem(doc->GetTitle(), QVariant::fromValue(quintptr(doc)));
        m_imag->addItem(doc->GetTitle(), QVariant::fromValue(quintptr(doc)));
    }
    m_real->setCurrentIndex(0);
    m_imag->setCurrentIndex(0);
    return true;
}

void CFFTDlg::OnOK()
{
    // Both pointers are overwritten before the check. When both lists are on "(None)", they are
    // left null and the dialog stays open.
    m_pRealDoc = DocOf(m_real);
    m_pImagDoc = DocOf(m_imag);
    if (!m_pRealDoc && !m_pImagDoc) return;  // note 2
    // m_nDirection, m_bForceFFT and m_bMagnitude are set only when at least one document is
    // chosen.
    m_nDirection = dlgkit::IsChecked(this, 1002) ? -1 : 1;
    m_bForceFFT = dlgkit::IsChecked(this, 1004) ? 1 : 0;
    m_bMagnitude = dlgkit::IsChecked(this, 1003) ? 1 : 0;
    CDialog::OnOK();
}
