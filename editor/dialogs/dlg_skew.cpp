// dlg_skew.cpp: CSkewDlg.
#include "editor/dialogs/dlg_skew.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Two edits labelled "x :" and "y :" in a group box.
QGroupBox* PairBox(QWidget* parent, const QString& title, QLineEdit* x, QLineEdit* y)
{
    // Column 0 holds the labels and column 1 the edits. The x pair sits on row 0 and the y pair on
    // row 1.
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    grid->addWidget(MakeLabel(parent, QStringLiteral("x :"), x), 0, 0);
    grid->addWidget(x, 0, 1);
    grid->addWidget(MakeLabel(parent, QStringLiteral("y :"), y), 1, 0);
    grid->addWidget(y, 1, 1);
    return box;
}

}  // namespace

CSkewDlg::CSkewDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("CSkewDlg", "Skew"));
    auto* pivotX = MakeEdit(this, 1000);
    auto* pivotY = MakeEdit(this, 1001);
    auto* skewX = MakeEdit(this, 1003);
    auto* skewY = MakeEdit(this, 1004);
    // The four edits built with true show the derived angle and slope. Only UpdateSkewFields
    // writes them.
    auto* angleX = MakeEdit(this, 1005, true);
    auto* angleY = MakeEdit(this, 1006, true);
    auto* slopeX = MakeEdit(this, 1007, true);
    auto* slopeY = MakeEdit(this, 1008, true);

    auto* fields = new QVBoxLayout;
    fields->addWidget(PairBox(this, QCoreApplication::translate("CSkewDlg", "Pivot"), pivotX, pivotY));
    // The box shares its English text with the caption but not its Chinese one.
    auto* skewBox = new QGroupBox(QCoreApplication::translate("CSkewDlgGroup", "Skew"), this);
    auto* grid = new QGridLayout(skewBox);
    // Row 0 holds the column headings. In rows 1 and 2 the columns are label, skew edit, angle and
    // slope.
    grid->addWidget(MakeLabel(this, QCoreApplication::translate("CSkewDlg", "Angle")), 0, 2);
    grid->addWidget(MakeLabel(this, QCoreApplication::translate("CSkewDlg", "Slope")), 0, 3);
    grid->addWidget(MakeLabel(this, QStringLiteral("x :"), skewX), 1, 0);
    grid->addWidget(skewX, 1, 1);
    grid->addWidget(angleX, 1, 2);
    grid->addWidget(slopeX, 1, 3);
    grid->addWidget(MakeLabel(this, QStringLiteral("y :"), skewY), 2, 0);
    grid->addWidget(skewY, 2, 1);
    grid->addWidget(angleY, 2, 2);
    grid->addWidget(slopeY, 2, 3);
    fields->addWidget(skewBox);
    // The check box keeps no pointer. DDX_Check reaches it by id 1002.
    fields->addWidget(MakeCheck(this, 1002, QCoreApplication::translate("CSkewDlg", "Enable interpolation")));

    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QCoreApplication::translate("CSkewDlg", "OK"),
                            QCoreApplication::translate("CSkewDlg", "Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);

    // Only the two skew edits are connected, so editing the pivot never recomputes the shown
    // values.
    connect(skewX, &QLineEdit::textChanged, this, [this] { OnSkewChange(); });
    connect(skewY, &QLineEdit::textChanged, this, [this] { OnSkewChange(); });
}

CSkewDlg::~CSkewDlg() = default;

bool CSkewDlg::OnInitDialog()
{
    // Change handling is off while the base class fills the edits. It is turned back on before the
    // first UpdateSkewFields, so the dialog opens with angle and slope derived from the caller's
    // skew.
    m_bFilling = true;
    CDialog::OnInitDialog();
    SetOkCancelIcons(m_buttons);
    m_bFilling = false;
    UpdateSkewFields();
    return true;
}

void CSkewDlg::DoDataExchange(CDataExchange* dx)
{
    // The derived angle and slope are exchanged too. Their shown texts are put into the edits and
    // can be read back into the members like any other field.
    DDX_Text(dx, 1000, m_nPivotX);
    DDX_Text(dx, 1001, m_nPivotY);
    DDX_Text(dx, 1003, m_fSkewX);
    DDX_Text(dx, 1004, m_fSkewY);
    DDX_Text(dx, 1005, m_fAngleX);
    DDX_Text(dx, 1006, m_fAngleY);
    DDX_Text(dx, 1007, m_fSlopeX);
    DDX_Text(dx, 1008, m_fSlopeY);
    DDX_Check(dx, 1002, m_bInterpolate);
}

void CSkewDlg::OnSkewChange()
{
    if (m_bFilling) return;
    UpdateSkewFields();
}

void CSkewDlg::UpdateSkewFields()
{
    double x = 0, y = 0;
    // If either skew text does not parse, nothing is changed, not even the value that did parse.
    if (!ReadNumberQuiet(this, 1003, x) || !ReadNumberQuiet(this, 1004, y)) return;
    m_fSkewX = float(x);
    m_fSkewY = float(y);
    // The x value goes with the width and the y value with the height.
    m_fSlopeX = m_fSkewX / float(m_nImageWidth ? m_nImageWidth : 1);
    m_fSlopeY = m_fSkewY / float(m_nImageHeight ? m_nImageHeight : 1);
    // The constant is degrees per radian, so slope 0.25 gives an angle of about 14.036. The result
    // always lies between -90 and 90.
    m_fAngleX = float(std::atan(double(m_fSlopeX)) * 57.29577950560105);
    m_fAngleY = float(std::atan(double(m_fSlopeY)) * 57.29577950560105);
    // Only the shown values are written: the edits the user types in stay as typed.
    m_bFilling = true;
    SetTextIfDifferent(FindControlAs<QLineEdit>(this, 1005), FormatFloat(m_fAngleX));
    SetTextIfDifferent(FindControlAs<QLineEdit>(this, 1006), FormatFloat(m_fAngleY));
    SetTextIfDifferent(FindControlAs<QLineEdit>(this, 1007), FormatFloat(m_fSlopeX));
    SetTextIfDifferent(FindControlAs<QLineEdit>(this, 1008), FormatFloat(m_fSlopeY));
    m_bFilling = false;
}
