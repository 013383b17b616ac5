// dlg_add_shadow.cpp: CAddShadowDlg.
#include "editor/dialogs/dlg_add_shadow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The ids given to the edits and the check box here are the ones DoDataExchange reads, so an id
// changed in one place must be changed in the other; the form takes the left side and OK and
// Cancel stack on the right.
CAddShadowDlg::CAddShadowDlg(QWidget* parent) : CDialog(parent)
{
    // This template has no translation in any language.
    setWindowTitle(QStringLiteral("Add Shadow"));
    auto* offsetX = MakeEdit(this, 1000);
    auto* offsetY = MakeEdit(this, 1001);
    auto* radius = MakeEdit(this, 1004);
    auto* intensity = MakeEdit(this, 1003);
    // The swatches are painted in OnInitDialog rather than here, so they show whatever colours the
    // members hold when the dialog opens, not their defaults at construction.
    m_btnShadowColor = MakeFlatButton(this, 1030, QStringLiteral("..."));
    m_btnBackgroundColor = MakeFlatButton(this, 1031, QStringLiteral("..."));
    auto* fields = new QFormLayout;
    fields->addRow(MakeLabel(this, QStringLiteral("X displacement"), offsetX), offsetX);
    fields->addRow(MakeLabel(this, QStringLiteral("Y displacement"), offsetY), offsetY);
    fields->addRow(MakeLabel(this, QStringLiteral("Smoothing radius"), radius), radius);
    fields->addRow(MakeLabel(this, QStringLiteral("Shadow Color"), m_btnShadowColor), m_btnShadowColor);
    fields->addRow(MakeLabel(this, QStringLiteral("Background Color"), m_btnBackgroundColor), m_btnBackgroundColor);
    auto* intensityRow = new QHBoxLayout;
    intensityRow->addWidget(intensity, 1);
    intensityRow->addWidget(MakeLabel(this, QStringLiteral("range: 0 to 255")));
    fields->addRow(MakeLabel(this, QStringLiteral("Shadow intensity"), intensity), intensityRow);
    fields->addRow(MakeCheck(this, 1002, QStringLiteral("Relative to lightness")));
    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QStringLiteral("OK"), QStringLiteral("Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    // The dialog is the context of each connection, so the lambdas that capture this stop firing
    // once the dialog is destroyed.
    connect(m_btnShadowColor, &QAbstractButton::clicked, this, [this] { OnPickShadowColor(); });
    connect(m_btnBackgroundColor, &QAbstractButton::clicked, this, [this] { OnPickBackgroundColor(); });
}

CAddShadowDlg::~CAddShadowDlg() = default;

bool CAddShadowDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetOkCancelIcons(m_buttons);
    // ColorRef keeps red in the low byte, green in the next and blue in the third, so 0x0000FF
    // paints a pure red swatch.
    m_btnShadowColor->SetSwatchColor(ColorRefToQColor(m_clrShadow));
    m_btnBackgroundColor->SetSwatchColor(ColorRefToQColor(m_clrBackground));
    return true;
}

void CAddShadowDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1000, m_nOffsetX);
    DDX_Text(dx, 1001, m_nOffsetY);
    DDX_Text(dx, 1003, m_nIntensity);
    // Each range check follows its own field's exchange, so it tests the value just read; a radius
    // of 25 fails the 0 to 20 check.
    DDV_MinMaxByte(dx, m_nIntensity, 0, 255);
    DDX_Check(dx, 1002, m_bRelative);
    DDX_Text(dx, 1004, m_nRadius);
    DDV_MinMaxByte(dx, m_nRadius, 0, 20);
}

void CAddShadowDlg::OnPickShadowColor()
{
    // A cancelled chooser leaves the member and swatch as they were; an accepted one changes the
    // member at once, before and regardless of OK or Cancel on this dialog.
    if (!PickColor(this, m_clrShadow)) return;
    m_btnShadowColor->SetSwatchColor(ColorRefToQColor(m_clrShadow));
    // update() schedules a repaint so the new swatch shows without waiting for another event.
    m_btnShadowColor->update();
}

void CAddShadowDlg::OnPickBackgroundColor()
{
    if (!PickColor(this, m_clrBackground)) return;
    m_btnBackgroundColor->SetSwatchColor(ColorRefToQColor(m_clrBackground));
    m_btnBackgroundColor->update();
}
