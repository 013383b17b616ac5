// dlg_expand_canvas.cpp: CExpandCanvasDlg.
#include "editor/dialogs/dlg_expand_canvas.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <limits>

// The two choices, New dimension and Enlarge sides, sit in separate group boxes. The background
// swatch and the image-background box apply to both.
CExpandCanvasDlg::CExpandCanvasDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("CExpandCanvasDlg", "Expand Canvas"));

    // Left group: the new dimension.
    m_radioDimension = MakeRadio(this, 1003, QCoreApplication::translate("CExpandCanvasDlg", "New dimension"));
    auto* width = MakeEdit(this, 1000);
    auto* height = MakeEdit(this, 1001);
    m_checkCenterH = MakeCheck(this, 1002, QCoreApplication::translate("CExpandCanvasDlg", "Center Horizontal"));
    m_checkCenterV = MakeCheck(this, 1008, QCoreApplication::translate("CExpandCanvasDlg", "Center Vertical"));
    m_checkKeepRatio = MakeCheck(this, 1011, QCoreApplication::translate("CExpandCanvasDlg", "Keep Ratio"));
    auto* dimensionBox = new QGroupBox(this);
    auto* dimension = new QFormLayout(dimensionBox);
    dimension->addRow(m_radioDimension);
    dimension->addRow(MakeLabel(this, QCoreApplication::translate("CExpandCanvasDlg", "Width"), width), width);
    dimension->addRow(MakeLabel(this, QCoreApplication::translate("CExpandCanvasDlg", "Height"), height), height);
    dimension->addRow(m_checkCenterH);
    dimension->addRow(m_checkCenterV);
    dimension->addRow(m_checkKeepRatio);

    // Right group: the margins.
    m_radioSides = MakeRadio(this, 1004, QCoreApplication::translate("CExpandCanvasDlg", "Enlarge sides"));
    auto* sidesBox = new QGroupBox(this);
    auto* sides = new QFormLayout(sidesBox);
    sides->addRow(m_radioSides);
    // QT_TRANSLATE_NOOP only marks each label for extraction; the translation happens when the row
    // is built below.
    const struct {
        int id;
        const char* label;
    } margins[] = {{1005, QT_TRANSLATE_NOOP("CExpandCanvasDlg", "Left")},
                   {1006, QT_TRANSLATE_NOOP("CExpandCanvasDlg", "Right")},
                   {1007, QT_TRANSLATE_NOOP("CExpandCanvasDlg", "Top")},
                   {1010, QT_TRANSLATE_NOOP("CExpandCanvasDlg", "Bottom")}};
    for (const auto& m : margins) {
        auto* edit = MakeEdit(this, m.id);
        sides->addRow(MakeLabel(this, QCoreApplication::translate("CExpandCanvasDlg", m.label), edit), edit);
        // Typing in any of the four margins selects Enlarge sides through OnSidesChange.
        connect(edit, &QLineEdit::textChanged, this, [this] { OnSidesChange(); });
    }

    // The layouts place the two radios in different group boxes, so Qt's automatic exclusivity
    // would not link them. This group makes checking one radio uncheck the other.
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_radioDimension);
    radios->addButton(m_radioSides);

    m_btnColor = MakeFlatButton(this, 1036, QStringLiteral("..."));
    m_checkImageBackground =
        MakeCheck(this, 1009, QCoreApplication::translate("CExpandCanvasDlg", "Use image background"));
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(MakeLabel(this, QCoreApplication::translate("CExpandCanvasDlg", "Background"), m_btnColor));
    colourRow->addWidget(m_btnColor);
    colourRow->addWidget(m_checkImageBackground, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(dimensionBox);
    groups->addWidget(sidesBox);
    auto* fields = new QVBoxLayout;
    fields->addLayout(groups);
    fields->addLayout(colourRow);

    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QCoreApplication::translate("CExpandCanvasDlg", "OK"),
                            QCoreApplication::translate("CExpandCanvasDlg", "Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);

    connect(m_btnColor, &QAbstractButton::clicked, this, [this] { OnPickColor(); });
    connect(width, &QLineEdit::textChanged, this, [this] { OnWidthChange(); });
    // Clicking Keep Ratio recomputes the height from the current width at once, as if the width
    // had been typed.
    connect(m_checkKeepRatio, &QCheckBox::clicked, this, [this] { OnWidthChange(); });
    connect(height, &QLineEdit::textChanged, this, [this] { OnHeightChange(); });
    connect(m_checkCenterH, &QCheckBox::clicked, this, [this] { OnCenterChange(); });
    connect(m_checkCenterV, &QCheckBox::clicked, this, [this] { OnCenterChange(); });
}

CExpandCanvasDlg::~CExpandCanvasDlg() = default;

// NaN gives 0, values at or past either end of the int32 range are clamped, and anything else is
// truncated toward zero. For example, 1e10 gives 2147483647 and -3.7 gives -3. With an aspect of
// 0, width / 0 is infinite and clamps, while 0 / 0 is NaN and gives 0.
int32_t CExpandCanvasDlg::TruncSigned(double value)
{
    if (value != value) return 0;  // NaN
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

bool CExpandCanvasDlg::OnInitDialog()
{
    // m_bFilling also starts true in its declaration, so signals raised while building and filling
    // the controls reach the change handlers and are ignored. Without it, the initial edit texts
    // would flip the radio away from the stored choice.
    m_bFilling = true;
    CDialog::OnInitDialog();
    SetOkCancelIcons(m_buttons);
    // Any nonzero m_bEnlargeSides selects Enlarge sides; zero selects New dimension.
    if (m_bEnlargeSides) m_radioSides->setChecked(true);
    else m_radioDimension->setChecked(true);
    m_checkCenterH->setChecked(m_bCenterH != 0);
    m_checkCenterV->setChecked(m_bCenterV != 0);
    m_checkKeepRatio->setChecked(m_bKeepRatio != 0);
    m_checkImageBackground->setChecked(m_bUseImageBackground != 0);
    m_btnColor->SetSwatchColor(ColorRefToQColor(m_crColor));
    m_btnColor->SetTooltipText(QCoreApplication::translate("CExpandCanvasDlg", "click to select a new color"));
    m_bFilling = false;
    return true;
}

void CExpandCanvasDlg::DoDataExchange(CDataExchange* dx)
{
    // Only the six numeric edits are exchanged; the radios and check boxes are read directly in
    // OnOK.
    DDX_Text(dx, 1000, m_nWidth);
    DDX_Text(dx, 1001, m_nHeight);
    DDX_Text(dx, 1005, m_nLeft);
    DDX_Text(dx, 1006, m_nRight);
    DDX_Text(dx, 1007, m_nTop);
    DDX_Text(dx, 1010, m_nBottom);
}

void CExpandCanvasDlg::OnOK()
{
    // The widget states are copied into the byte flags, 1 or 0, before the base OK closes the
    // dialog.
    m_bEnlargeSides = m_radioSides->isChecked() ? 1 : 0;
    m_bCenterH = m_checkCenterH->isChecked() ? 1 : 0;
    m_bCenterV = m_checkCenterV->isChecked() ? 1 : 0;
    m_bKeepRatio = m_checkKeepRatio->isChecked() ? 1 : 0;
    m_bUseImageBackground = m_checkImageBackground->isChecked() ? 1 : 0;
    CDialog::OnOK();
}

void CExpandCanvasDlg::OnPickColor()
{
    // When the chooser is cancelled, m_crColor and the swatch stay as they were.
    if (!PickColor(this, m_crColor)) return;
    m_btnColor->SetSwatchColor(ColorRefToQColor(m_crColor));
    m_btnColor->update();
}

// Both edits must read as integers, even though only the width is used, so a height that is not
// yet a number stops the update. With width 800 and aspect 1.3333334f, the height becomes 600.
void CExpandCanvasDlg::OnWidthChange()
{
    if (m_bFilling) return;
    int64_t w = 0, h = 0;
    if (m_checkKeepRatio->isChecked() && ReadIntQuiet(this, 1000, w) && ReadIntQuiet(this, 1001, h) &&
        w >= std::numeric_limits<int32_t>::min() && w <= std::numeric_limits<int32_t>::max()) {
        m_nWidth = int32_t(w);
        m_nHeight = TruncSigned(double(m_nWidth) / double(m_fAspect) + 0.5);
        m_bFilling = true;  // the height written here does not turn the width back
        // Writing only a different text avoids an extra textChanged when the computed height is
        // already shown.
        SetTextIfDifferent(FindControlAs<QLineEdit>(this, 1001), QString::number(m_nHeight));
        m_bFilling = false;
    }
    // Typing in Width selects New dimension even when the ratio is off or the text is not a
    // number.
    m_radioDimension->setChecked(true);
}

void CExpandCanvasDlg::OnHeightChange()
{
    if (m_bFilling) return;
    int64_t w = 0, h = 0;
    if (m_checkKeepRatio->isChecked() && ReadIntQuiet(this, 1000, w) && ReadIntQuiet(this, 1001, h) &&
        h >= std::numeric_limits<int32_t>::min() && h <= std::numeric_limits<int32_t>::max()) {
        m_nHeight = int32_t(h);
        // The inverse of OnWidthChange: 600 * 1.3333334 + 0.5 is 800.50000..., which truncates to
        // 800.
        m_nWidth = TruncSigned(double(m_nHeight) * double(m_fAspect) + 0.5);
        m_bFilling = true;
        SetTextIfDifferent(FindControlAs<QLineEdit>(this, 1000), QString::number(m_nWidth));
        m_bFilling = false;
    }
    m_radioDimension->setChecked(true);
}

void CExpandCanvasDlg::OnSidesChange()
{
    // Only typing by the user moves the selection; margin text filled during initialisation is
    // ignored.
    if (m_bFilling) return;
    m_radioSides->setChecked(true);
}

void CExpandCanvasDlg::OnCenterChange()
{
    if (m_bFilling) return;
    m_radioDimension->setChecked(true);
}
