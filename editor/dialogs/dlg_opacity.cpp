// dlg_opacity.cpp: COpacityDlg.
#include "editor/dialogs/dlg_opacity.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

COpacityDlg::COpacityDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("COpacityDlg", "Opacity"));
    // The label is built with the edit, which ties the label to field 1000.
    auto* edit = MakeEdit(this, 1000);
    auto* fields = new QFormLayout;
    fields->addRow(MakeLabel(this, QCoreApplication::translate("COpacityDlg", "Level [0 ... 255]"), edit), edit);
    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QCoreApplication::translate("COpacityDlg", "OK"),
                            QCoreApplication::translate("COpacityDlg", "Cancel"));
    // The field column takes the stretch, and the OK and Cancel column stays at its natural width
    // on the right.
    auto* top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);
}

COpacityDlg::~COpacityDlg() = default;

bool COpacityDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The icons are set on each opening, after the buttons already exist.
    SetOkCancelIcons(m_buttons);
    return true;
}

// Only the level is exchanged, and this method makes no separate range check.
void COpacityDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, 1000, m_byLevel); }
