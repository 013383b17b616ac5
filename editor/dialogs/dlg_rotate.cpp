// dlg_rotate.cpp: CRotateDlg.
#include "editor/dialogs/dlg_rotate.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The angle edit keeps no pointer: DoDataExchange reaches it by id 1000. The two lists and the
// check box are kept as members because OnInitDialog and OnOK set and read them by hand.
CRotateDlg::CRotateDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("CRotateDlg", "Rotate"));
    auto* edit = MakeEdit(this, 1000);
    // The row order is the index in m_nInterpolation. This list has one Bilinear entry where the
    // Resample list has two, so the same index names a different method in the two dialogs.
    m_listInterpolation = MakeList(this, 1019,
                                   {QStringLiteral("Nearest neighbour"), QStringLiteral("Bilinear"),
                                    QStringLiteral("Bicubic (hard)"), QStringLiteral("Bicubic 2 (soft)"),
                                    QStringLiteral("BSpline (blur)"), QStringLiteral("Lanzcos (sharp)"),
                                    QStringLiteral("Hermite")});
    // The row order is the index in m_nOverflow, which the caller supplies and reads back.
    m_listOverflow = MakeList(this, 1020,
                              {QStringLiteral("Background (or [0,0] color)"), QStringLiteral("Background (or Black)"),
                               QStringLiteral("Background (or White)"), QStringLiteral("Wrap"),
                               QStringLiteral("Repeat"), QStringLiteral("Mirror"), QStringLiteral("Transparent")});
    m_checkKeepSize = MakeCheck(this, 1002, QCoreApplication::translate("CRotateDlg", "Keep original size"));

    auto* fields = new QFormLayout;
    fields->addRow(MakeLabel(this, QCoreApplication::translate("CRotateDlg", "Angle [degrees]"), edit), edit);
    fields->addRow(MakeLabel(this, QCoreApplication::translate("CRotateDlg", "Interpolation method"),
                             m_listInterpolation),
                   m_listInterpolation);
    fields->addRow(MakeLabel(this, QCoreApplication::translate("CRotateDlg", "Overflow method"), m_listOverflow),
                   m_listOverflow);
    fields->addRow(m_checkKeepSize);

    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QCoreApplication::translate("CRotateDlg", "OK"),
                            QCoreApplication::translate("CRotateDlg", "Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);
}

CRotateDlg::~CRotateDlg() = default;

bool CRotateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();  // the angle reaches its edit here
    SetOkCancelIcons(m_buttons);
    // The caller's indices select the rows. These three controls are not part of data exchange.
    m_listInterpolation->setCurrentIndex(m_nInterpolation);
    m_listOverflow->setCurrentIndex(m_nOverflow);
    m_checkKeepSize->setChecked(m_bKeepSize != 0);
    return true;
}

// Only the angle goes through data exchange, so only the angle can make the base OK reject the
// input.
void CRotateDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, 1000, m_fAngle); }

void CRotateDlg::OnOK()
{
    // currentIndex is stored unchanged, so -1 reaches the caller when no row is selected.
    m_nInterpolation = m_listInterpolation->currentIndex();
    m_nOverflow = m_listOverflow->currentIndex();
    m_bKeepSize = m_checkKeepSize->isChecked() ? 1 : 0;
    // The selections are read first, so they are already stored even if the base OK keeps the
    // dialog open.
    CDialog::OnOK();
}
