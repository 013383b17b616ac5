// dlg_increase_bpp.cpp: CIncreaseBppDlg.
#include "editor/dialogs/dlg_increase_bpp.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

CIncreaseBppDlg::CIncreaseBppDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("CIncreaseBppDlg", "Increase Bpp"));
    // All three radios are children of this one box, so Qt's automatic exclusivity makes them one
    // choice without a button group.
    auto* box = new QGroupBox(QCoreApplication::translate("CIncreaseBppDlg", "Bpp"), this);
    auto* column = new QVBoxLayout(box);
    m_radio4 = MakeRadio(box, 1003, QStringLiteral("4"));
    m_radio8 = MakeRadio(box, 1004, QStringLiteral("8"));
    m_radio24 = MakeRadio(box, 1005, QStringLiteral("24"));
    column->addWidget(m_radio4);
    column->addWidget(m_radio8);
    column->addWidget(m_radio24);
    auto* buttons = new QVBoxLayout;
    // The OK and Cancel buttons are laid out here; their icons are set in OnInitDialog.
    m_buttons = AddOkCancel(this, buttons, QCoreApplication::translate("CIncreaseBppDlg", "OK"),
                            QCoreApplication::translate("CIncreaseBppDlg", "Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addWidget(box, 1);
    top->addLayout(buttons);
}

CIncreaseBppDlg::~CIncreaseBppDlg() = default;

bool CIncreaseBppDlg::OnInitDialog()
{
    // The radio is checked after the base initialisation has run.
    CDialog::OnInitDialog();
    SetOkCancelIcons(m_buttons);
    (m_nBpp == 4 ? m_radio4 : m_nBpp == 8 ? m_radio8 : m_radio24)->setChecked(true);
    return true;
}

void CIncreaseBppDlg::OnOK()
{
    // When no radio is checked, the result is 24.
    m_nBpp = m_radio4->isChecked() ? 4 : m_radio8->isChecked() ? 8 : 24;
    CDialog::OnOK();
}
