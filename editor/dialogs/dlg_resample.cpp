// dlg_resample.cpp: CResampleDlg.
#include "editor/dialogs/dlg_resample.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

// The edits for width and height get no member pointer: DoDataExchange and ReadEditsQuiet reach
// them by their ids 1001 and 1002, so an id passed to MakeEdit here must match those ids.
CResampleDlg::CResampleDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("CResampleDlg", "Resample"));

    m_radioFactor = MakeRadio(this, 1003, QCoreApplication::translate("CResampleDlg", "Size factor"));
    m_editFactor = MakeEdit(this, 1000);
    auto* factorBox = new QGroupBox(this);
    auto* factorRow = new QHBoxLayout(factorBox);
    factorRow->addWidget(m_radioFactor);
    factorRow->addWidget(m_editFactor, 1);

    m_radioPixels = MakeRadio(this, 1004, QCoreApplication::translate("CResampleDlg", "Pixel Width x Height"));
    auto* width = MakeEdit(this, 1001);
    auto* height = MakeEdit(this, 1002);
    m_checkKeepRatio = MakeCheck(this, 1008, QCoreApplication::translate("CResampleDlg", "Maintain original aspect ratio"));
    auto* pixelBox = new QGroupBox(this);
    auto* pixelColumn = new QVBoxLayout(pixelBox);
    pixelColumn->addWidget(m_radioPixels);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(width, 1);
    sizeRow->addWidget(MakeLabel(this, QStringLiteral("x")));
    sizeRow->addWidget(height, 1);
    pixelColumn->addLayout(sizeRow);
    pixelColumn->addWidget(m_checkKeepRatio);

    // The two radios head different group boxes; one button group keeps them exclusive.
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_radioFactor);
    radios->addButton(m_radioPixels);

    // The row order is the index kept in m_nInterpolation. OnInitDialog selects it and OnOK stores
    // it, so inserting or reordering items changes what a stored index means.
    m_listInterpolation = MakeList(
        this, 1019,
        {QStringLiteral("Nearest neighbour"), QStringLiteral("Bilinear (pixel corner)"),
         QStringLiteral("Bilinear 2 (pixel center)"), QStringLiteral("Bicubic (hard)"),
         QStringLiteral("Bicubic 2 (soft)"), QStringLiteral("BSpline (blur)"), QStringLiteral("Lanzcos (sharp)"),
         QStringLiteral("Hermite")});
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(MakeLabel(this, QCoreApplication::translate("CResampleDlg", "Interpolation:"),
                                 m_listInterpolation));
    listRow->addWidget(m_listInterpolation, 1);

    auto* fields = new QVBoxLayout;
    fields->addWidget(MakeLabel(this, QCoreApplication::translate("CResampleDlg", "New size:")));
    fields->addWidget(factorBox);
    fields->addWidget(pixelBox);
    fields->addLayout(listRow);

    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QCoreApplication::translate("CResampleDlg", "OK"),
                            QCoreApplication::translate("CResampleDlg", "Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);

    // textChanged also fires when the program sets the text, which is why every handler first
    // checks m_bFilling. A click on the check box reruns the width handler, so ticking it refits
    // the height to the current width at once.
    connect(m_editFactor, &QLineEdit::textChanged, this, [this] { OnFactorChange(); });
    connect(width, &QLineEdit::textChanged, this, [this] { OnWidthChange(); });
    connect(m_checkKeepRatio, &QCheckBox::clicked, this, [this] { OnWidthChange(); });
    connect(height, &QLineEdit::textChanged, this, [this] { OnHeightChange(); });
}

CResampleDlg::~CResampleDlg() = default;

uint32_t CResampleDlg::TruncSize(double value)
{
    // A comparison with NaN is false, so NaN, zero and negative values all end here as 0.
    if (!(value > 0.0)) return 0;  // also NaN
    // The maximum is exact in a double, so 1e30 or infinity gives 4294967295. Below it, the cast
    // truncates toward zero: 74.99 becomes 74.
    if (value >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return uint32_t(value);
}

bool CResampleDlg::OnInitDialog()
{
    // The guard is raised before the base class and the lines below fill the controls, so no
    // handler recomputes the caller's values while they are put into the edits.
    m_bFilling = true;
    CDialog::OnInitDialog();
    SetOkCancelIcons(m_buttons);
    if (m_bByFactor) m_radioFactor->setChecked(true);
    else m_radioPixels->setChecked(true);
    // OnOK turns an index of -1 (nothing selected) into 0 before it narrows the index to uint8_t.
    m_listInterpolation->setCurrentIndex(m_nInterpolation);
    m_checkKeepRatio->setChecked(m_bKeepRatio != 0);
    m_bFilling = false;
    return true;
}

// Only the three edits go through data exchange. The radios, the list and the check box are set in
// OnInitDialog and read back in OnOK.
void CResampleDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1000, m_fFactor);
    DDX_Text(dx, 1001, m_nNewWidth);
    DDX_Text(dx, 1002, m_nNewHeight);
}

// The members are assigned only after all three texts parse and both sizes fit 0 to 4294967295. A
// width of "-" or "5000000000" therefore leaves all three members unchanged.
bool CResampleDlg::ReadEditsQuiet()
{
    double factor = 0;
    int64_t w = 0, h = 0;
    if (!ReadNumberQuiet(this, 1000, factor) || !ReadIntQuiet(this, 1001, w) || !ReadIntQuiet(this, 1002, h))
        return false;
    if (w < 0 || h < 0 || w > std::numeric_limits<uint32_t>::max() || h > std::numeric_limits<uint32_t>::max())
        return false;
    m_fFactor = float(factor);
    m_nNewWidth = uint32_t(w);
    m_nNewHeight = uint32_t(h);
    return true;
}

void CResampleDlg::WriteBack()
{
    // Note 6.
    m_bFilling = true;
    // The handlers that this refill fires see m_bFilling and return at once.
    UpdateData(false);
    m_bFilling = false;
}

void CResampleDlg::OnOK()
{
    m_nInterpolation = uint8_t(std::max(0, m_listInterpolation->currentIndex()));
    // If neither radio is checked, m_bByFactor keeps the value the caller gave it.
    if (m_radioFactor->isChecked()) m_bByFactor = 1;
    if (m_radioPixels->isChecked()) m_bByFactor = 0;
    m_bKeepRatio = m_checkKeepRatio->isChecked() ? 1 : 0;
    CDialog::OnOK();
}

void CResampleDlg::OnFactorChange()
{
    if (m_bFilling) return;
    const QString text = m_editFactor->text();
    // Note 1.
    const bool typingDecimal =
        text.endsWith(QLatin1Char('.')) || (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')));
    if (!typingDecimal && ReadEditsQuiet()) {
        // Note 5.
        const double factor = std::fabs(double(m_fFactor));
        m_nNewWidth = TruncSize(factor * double(m_nSrcWidth));
        m_nNewHeight = TruncSize(factor * double(m_nSrcHeight));
        WriteBack();
    }
    // The factor radio is selected even when the text did not parse.
    m_radioFactor->setChecked(true);
}

void CResampleDlg::OnWidthChange()
{
    if (m_bFilling) return;
    if (m_checkKeepRatio->isChecked() && ReadEditsQuiet()) {
        // m_fAspect acts as width divided by height here. Example with 1.5: width 450 gives 300 +
        // 0.5, truncated to 300. The added 0.5 rounds a positive quotient to the nearest whole
        // number. An aspect of 0 gives an infinite quotient, which TruncSize clamps to the
        // maximum.
        m_nNewHeight = TruncSize(double(m_nNewWidth) / double(m_fAspect) + 0.5);
        WriteBack();
    }
    m_radioPixels->setChecked(true);
}

void CResampleDlg::OnHeightChange()
{
    if (m_bFilling) return;
    if (m_checkKeepRatio->isChecked() && ReadEditsQuiet()) {
        // Example with aspect 1.5: height 150 gives 225 + 0.5, truncated to 225.
        m_nNewWidth = TruncSize(double(m_nNewHeight) * double(m_fAspect) + 0.5);
        WriteBack();
    }
    m_radioPixels->setChecked(true);
}
