// dlg_gamma.cpp: CGammaDlg.
#include "editor/dialogs/dlg_gamma.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFormLayout>

// The two radios sit in separate group boxes, so the shared button group is what makes them
// exclusive.
CGammaDlg::CGammaDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(tr("Gamma"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);
    auto* group = new QButtonGroup(this);

    QGroupBox* linked = dlgkit::Group(this, QString());
    auto* linkedForm = new QFormLayout(linked);
    linkedForm->addRow(dlgkit::Radio(linked, 1003, tr("Linked channels"), group));
    linkedForm->addRow(tr("Correction [0...5]"), dlgkit::Edit(linked, 1000));
    left->addWidget(linked);

    QGroupBox* independent = dlgkit::Group(this, QString());
    auto* independentForm = new QFormLayout(independent);
    independentForm->addRow(dlgkit::Radio(independent, 1004, tr("Independent channels"), group));
    independentForm->addRow(tr("Red"), dlgkit::Edit(independent, 1001));
    independentForm->addRow(tr("Green"), dlgkit::Edit(independent, 1002));
    independentForm->addRow(tr("Blue"), dlgkit::Edit(independent, 1005));
    left->addWidget(independent);

    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    buttons->addStretch(1);
}

// All four corrections are exchanged whichever radio is chosen, so an unused set must still hold
// valid numbers for OK to succeed.
void CGammaDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1000, m_fGamma);
    DDX_Text(dx, 1001, m_fRed);
    DDX_Text(dx, 1002, m_fGreen);
    DDX_Text(dx, 1005, m_fBlue);
}

bool CGammaDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    // Only the value 1 selects Independent channels; 0 or any other value, such as 2, selects
    // Linked channels.
    dlgkit::SetChecked(this, m_bIndependent == 1 ? 1004 : 1003);
    return true;
}

void CGammaDlg::OnOK()
{
    // The choice is stored as 1 or 0 from the radio 1004 before the base OK.
    m_bIndependent = dlgkit::IsChecked(this, 1004) ? 1 : 0;
    CDialog::OnOK();
}
