// dlg_threshold.cpp: CThresholdDlg.
#include "editor/dialogs/dlg_threshold.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Only the check box is kept as a member. The level edit and the three suggestion edits are
// reached by id through data exchange.
CThresholdDlg::CThresholdDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("CThresholdDlg", "Threshold"));
    auto* level = MakeEdit(this, 1000);
    // The three edits built with true only display the suggestions the caller computed.
    auto* mean = MakeEdit(this, 1001, true);
    auto* optimal = MakeEdit(this, 1003, true);
    auto* optimalMask = MakeEdit(this, 1004, true);
    m_checkPreserve =
        MakeCheck(this, 1002, QCoreApplication::translate("CThresholdDlg", "Preserve colors less than the threshold"));
    auto* fields = new QFormLayout;
    fields->addRow(MakeLabel(this, QCoreApplication::translate("CThresholdDlg", "Level [0 ... 255]"), level), level);
    fields->addRow(MakeLabel(this, QCoreApplication::translate("CThresholdDlg", "Mean lightness level = "), mean),
                   mean);
    fields->addRow(
        MakeLabel(this, QCoreApplication::translate("CThresholdDlg", "Optimal threshold level = "), optimal), optimal);
    fields->addRow(
        MakeLabel(this, QCoreApplication::translate("CThresholdDlg", "Optimal thresh. with mask = "), optimalMask),
        optimalMask);
    fields->addRow(m_checkPreserve);
    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QCoreApplication::translate("CThresholdDlg", "OK"),
                            QCoreApplication::translate("CThresholdDlg", "Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);
}

CThresholdDlg::~CThresholdDlg() = default;

bool CThresholdDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetOkCancelIcons(m_buttons);
    // The caller's flag goes in by hand, because the check box is not part of data exchange.
    m_checkPreserve->setChecked(m_bPreserveColors != 0);
    return true;
}

void CThresholdDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1000, m_byLevel);
    // The range check comes right after the level is read, so a level outside 0 to 255 is caught
    // there.
    DDV_MinMaxByte(dx, m_byLevel, 0, 255);
    // The suggestions are exchanged like the level. A value of -1 in m_nOptimal or m_nOptimalMask
    // means there is no suggestion.
    DDX_Text(dx, 1001, m_byMean);
    DDX_Text(dx, 1003, m_nOptimal);
    DDX_Text(dx, 1004, m_nOptimalMask);
}

void CThresholdDlg::OnOK()
{
    // The flag is stored before the base OK, so it is set even if the level fails and the dialog
    // stays open.
    m_bPreserveColors = m_checkPreserve->isChecked() ? 1 : 0;
    CDialog::OnOK();
}
