// dlg_repair.cpp: CRepairDlg.
#include "editor/dialogs/dlg_repair.h"

#include "kit/color_ops.h"

#include <QBoxLayout>
#include <QFormLayout>

// Edits 1001 and 1002 are found by these design ids in DoDataExchange.
CRepairDlg::CRepairDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(tr("Repair"));
    auto* main = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    main->addLayout(form, 1);
    // The list order gives the index stored in m_nColorSpace: 0 RGB through 4 XYZ.
    m_colorSpace = dlgkit::Combo(this, 1015,
                                 {QStringLiteral("RGB"), QStringLiteral("HSL"), QStringLiteral("YUV"),
                                  QStringLiteral("YIQ"), QStringLiteral("XYZ")});
    form->addRow(tr("Color Space"), m_colorSpace);
    form->addRow(tr("Radius"), dlgkit::Edit(this, 1001));
    form->addRow(tr("Iterations"), dlgkit::Edit(this, 1002));
    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    buttons->addStretch(1);
}

void CRepairDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1001, m_fRadius);
    // The kit's bound: beyond it the smoothing only costs time and memory.
    DDV_MinMaxFloat(dx, m_fRadius, 0.0f, kMaxRepairRadius);
    DDX_Text(dx, 1002, m_nIterations);
    // Iterations are held to 1 to 50.
    DDV_MinMaxInt(dx, m_nIterations, 1, 50);
}

bool CRepairDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    // RGB is selected at every opening, whatever m_nColorSpace held before.
    m_colorSpace->setCurrentIndex(0);
    return true;
}

void CRepairDlg::OnOK()
{
    // The list is read only on OK, so a dialog closed any other way leaves m_nColorSpace
    // unchanged.
    m_nColorSpace = m_colorSpace->currentIndex();
    CDialog::OnOK();
}
