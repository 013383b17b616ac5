// dlg_custom_filter.cpp: CCustomFilterDlg.
#include "editor/dialogs/dlg_custom_filter.h"

#include "editor/formats/kernel_files.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>

#include <algorithm>
#include <iterator>

namespace {

// One row of the preset table: kernel size, divisor, bias and the 25 cells laid out row by row, so
// a 3 x 3 preset fills cells 6 to 8, 11 to 13 and 16 to 18 and leaves the rest zero.
struct Preset {
    int32_t size;
    int32_t divisor;
    int32_t bias;
    int32_t cells[25];
};

// The presets in the order of the list; 3 x 3 kernels sit in the inner 3 x 3 of the grid.
// clang-format off
constexpr Preset kPresets[] = {
    {5, 25, 0, {1, 1, 1, 1, 1,  1, 1, 1, 1, 1,  1, 1, 1, 1, 1,  1, 1, 1, 1, 1,  1, 1, 1, 1, 1}},       // Blur 5x5
    {3, 9, 0, {0, 0, 0, 0, 0,  0, 1, 1, 1, 0,  0, 1, 1, 1, 0,  0, 1, 1, 1, 0,  0, 0, 0, 0, 0}},        // Blur 3x3
    {5, 144, 0, {1, 1, 1, 1, 1,  1, 8, 8, 8, 1,  1, 8, 64, 8, 1,  1, 8, 8, 8, 1,  1, 1, 1, 1, 1}},    // Soften 5x5
    {3, 16, 0, {0, 0, 0, 0, 0,  0, 1, 1, 1, 0,  0, 1, 8, 1, 0,  0, 1, 1, 1, 0,  0, 0, 0, 0, 0}},       // Soften 3x3
    {5, 52, 0, {0, 1, 2, 1, 0,  1, 3, 4, 3, 1,  2, 4, 8, 4, 2,  1, 3, 4, 3, 1,  0, 1, 2, 1, 0}},       // Gaussian 5x5
    {3, 16, 0, {0, 0, 0, 0, 0,  0, 1, 2, 1, 0,  0, 2, 4, 2, 0,  0, 1, 2, 1, 0,  0, 0, 0, 0, 0}},       // Gaussian 3x3
    {3, 7, 0, {0, 0, 0, 0, 0,  0, -1, -1, -1, 0,  0, -1, 15, -1, 0,  0, -1, -1, -1, 0,  0, 0, 0, 0, 0}}, // Sharpen 3x3
    {3, -1, 255, {0, 0, 0, 0, 0,  0, -1, -1, -1, 0,  0, -1, 8, -1, 0,  0, -1, -1, -1, 0,  0, 0, 0, 0, 0}}, // Edge 3x3
    {3, -1, 127, {0, 0, 0, 0, 0,  0, 0, 0, -1, 0,  0, 0, 0, 0, 0,  0, 1, 0, 0, 0,  0, 0, 0, 0, 0}},    // Emboss 3x3
};
// clang-format on

bool IsOuterCell(int k)
{
    // Splits k into row and column of the 5 x 5 grid; for example k = 12 gives row 2, column 2
    // (the centre, inner), while k = 9 gives column 4 and so is outer.
    const int row = k / 5;
    const int column = k % 5;
    return row == 0 || row == 4 || column == 0 || column == 4;
}

}  // namespace

CCustomFilterDlg::CCustomFilterDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(tr("Custom Filter"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);

    // The combo's item order is the order of kPresets, because OnPresetSelChange indexes the table
    // by the combo's current index.
    m_presets = dlgkit::Combo(this, 1041,
                              {tr("Blur 5x5"), tr("Blur 3x3"), tr("Soften 5x5"), tr("Soften 3x3"), tr("Gaussian 5x5"),
                               tr("Gaussian 3x3"), tr("Sharpen 3x3"), tr("Edge 3x3"), tr("Emboss 3x3")});
    // Editable with NoInsert, so text typed into the combo is never added as an item and leaves
    // the index unmatched.
    m_presets->setEditable(true);
    m_presets->setInsertPolicy(QComboBox::NoInsert);
    // No preset is shown at opening; this runs before the currentIndexChanged connection below, so
    // it cannot trigger OnPresetSelChange.
    m_presets->setCurrentIndex(-1);
    left->addWidget(m_presets);

    auto* row = new QHBoxLayout;
    left->addLayout(row);
    QGroupBox* sizeBox = dlgkit::Group(this, tr("Size"));
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    auto* sizes = new QButtonGroup(this);
    sizeLayout->addWidget(dlgkit::Radio(sizeBox, 1003, tr("&3 x 3"), sizes));
    sizeLayout->addWidget(dlgkit::Radio(sizeBox, 1004, tr("&5 x 5"), sizes));
    row->addWidget(sizeBox);
    QGroupBox* modifiers = dlgkit::Group(this, tr("Modifiers"));
    auto* modifierForm = new QFormLayout(modifiers);
    modifierForm->addRow(tr("Divisor:"), dlgkit::Edit(modifiers, 1049));
    modifierForm->addRow(tr("Bias:"), dlgkit::Edit(modifiers, 1050));
    row->addWidget(modifiers);

    QGroupBox* kernel = dlgkit::Group(this, tr("Kernel"));
    auto* grid = new QGridLayout(kernel);
    // Edit k goes to grid row k / 5, column k % 5 under the id CellId(k), which is how every
    // handler below finds a cell again.
    for (int k = 0; k < 25; ++k) {
        QLineEdit* cell = dlgkit::Edit(kernel, CellId(k));
        cell->setMaximumWidth(48);
        grid->addWidget(cell, k / 5, k % 5);
    }
    left->addWidget(kernel);

    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    m_btnLoad = dlgkit::Button(this, 1029, tr("Load ..."));
    m_btnSave = dlgkit::Button(this, 1030, tr("Save ..."));
    buttons->addWidget(m_btnLoad);
    buttons->addWidget(m_btnSave);
    buttons->addStretch(1);

    // Only user clicks reach these lambdas; when ShowSize checks a radio from code, it calls the
    // matching handler itself.
    connect(FindControlAs<QRadioButton>(this, 1003), &QRadioButton::clicked, this, [this] { OnKernel3x3(); });
    connect(FindControlAs<QRadioButton>(this, 1004), &QRadioButton::clicked, this, [this] { OnKernel5x5(); });
    connect(m_btnLoad, &QAbstractButton::clicked, this, [this] { OnKernelLoad(); });
    connect(m_btnSave, &QAbstractButton::clicked, this, [this] { OnKernelSave(); });
    connect(m_presets, &QComboBox::currentIndexChanged, this, [this] { OnPresetSelChange(); });
}

void CCustomFilterDlg::DoDataExchange(CDataExchange* dx)
{
    // Only m_nCells is tied to the edits; m_nKernel, the value the caller hands in and gets back,
    // is copied only in OnInitDialog and OnOK.
    for (int k = 0; k < 25; ++k) DDX_Text(dx, CellId(k), m_nCells[k]);
    DDX_Text(dx, 1050, m_nBias);
    DDX_Text(dx, 1049, m_nDivisor);
}

bool CCustomFilterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    dlgkit::SetIcon(m_btnLoad, IDI_ACTION);
    dlgkit::SetIcon(m_btnSave, IDI_ACTION);
    // The edits start from the caller's kernel; since m_nKernel is written back only in OnOK, a
    // cancelled dialog leaves it unchanged.
    std::copy(std::begin(m_nKernel), std::end(m_nKernel), std::begin(m_nCells));
    // Sets the size radio and the enabled state of the cells; UpdateData(false) then writes all 25
    // values, disabled cells included.
    ShowSize();
    UpdateData(false);
    return true;
}

void CCustomFilterDlg::ShowSize()
{
    // Any size other than 5, such as 0 or 7, shows as 3 x 3.
    if (m_nKernelSize == 5) {
        dlgkit::SetChecked(this, 1004);
        OnKernel5x5();
    } else {
        dlgkit::SetChecked(this, 1003);
        OnKernel3x3();
    }
}

void CCustomFilterDlg::OnKernel3x3()
{
    // Acts only when its own radio is the checked one, so a call while 5 x 5 is selected changes
    // nothing.
    if (!dlgkit::IsChecked(this, 1003)) return;
    // Note 2.
    for (int k = 0; k < 25; ++k)
        if (QWidget* cell = FindControl(this, CellId(k))) cell->setEnabled(!IsOuterCell(k));
}

void CCustomFilterDlg::OnKernel5x5()
{
    // Same guard as OnKernel3x3, for the 5 x 5 radio.
    if (!dlgkit::IsChecked(this, 1004)) return;
    for (int k = 0; k < 25; ++k)
        if (QWidget* cell = FindControl(this, CellId(k))) cell->setEnabled(true);
}

void CCustomFilterDlg::OnOK()
{
    // On a field that fails to parse, the dialog stays open and neither the size nor m_nKernel is
    // touched.
    if (!UpdateData(true)) return;
    // The size comes from the radio, not from m_nKernelSize, because clicking a radio does not
    // update the member.
    m_nKernelSize = dlgkit::IsChecked(this, 1004) ? 5 : 3;
    std::copy(std::begin(m_nCells), std::end(m_nCells), std::begin(m_nKernel));
    // Ends the dialog as accepted right here, since the fields have already been read and copied.
    QDialog::done(QDialog::Accepted);
}

void CCustomFilterDlg::OnPresetSelChange()
{
    const int index = m_presets->currentIndex();
    // An index of -1 comes from cleared or unmatched combo text; for example, OnKernelLoad's
    // setCurrentIndex(-1) lands here and returns without change.
    if (index < 0 || index >= int(std::size(kPresets))) return;
    // Note 3.
    const Preset& p = kPresets[index];
    m_nKernelSize = p.size;
    m_nDivisor = p.divisor;
    m_nBias = p.bias;
    std::copy(std::begin(p.cells), std::end(p.cells), std::begin(m_nCells));
    // Values are written before ShowSize, so the radio and enabled state follow the preset's size;
    // for example, "Edge 3x3" (index 7) gives size 3, divisor -1 and bias 255.
    UpdateData(false);
    ShowSize();
}

void CCustomFilterDlg::OnKernelLoad()
{
    QString path;
    if (!dlgkit::PromptForFile(path, true, QStringLiteral("*.dat"), QStringLiteral("dat"), this)) return;
    CustomKernelFile file;
    // The file struct is filled with the dialog's current values first, so any field that
    // ReadCustomKernelFile does not overwrite keeps the value already shown.
    file.size = m_nKernelSize;
    file.bias = m_nBias;
    file.divisor = m_nDivisor;
    std::copy(std::begin(m_nCells), std::end(m_nCells), std::begin(file.cells));
    // Only the Read outcome falls through to update the dialog; the other two outcomes return
    // before any member changes.
    switch (ReadCustomKernelFile(path, file)) {
    case KernelFileRead::CannotOpen: return;
    case KernelFileRead::UnknownContents:
        AfxMessageBox(tr("Unknown contents!"), MB_OK);
        return;
    case KernelFileRead::Read: break;
    }
    // Note 4.
    m_nKernelSize = file.size == 5 ? 5 : 3;
    m_nBias = file.bias;
    m_nDivisor = file.divisor;
    std::copy(std::begin(file.cells), std::end(file.cells), std::begin(m_nCells));
    UpdateData(false);
    ShowSize();
    // Clears the combo's selection after the values are shown; the resulting index -1 makes
    // OnPresetSelChange return at its guard.
    m_presets->setCurrentIndex(-1);
}

void CCustomFilterDlg::OnKernelSave()
{
    QString path;
    if (!dlgkit::PromptForFile(path, false, QStringLiteral("*.dat"), QStringLiteral("dat"), this)) return;
    // The path is asked for before the fields are read, so a failing field shows its message only
    // after a file has been chosen.
    if (!UpdateData(true)) return;
    // As in OnOK, the radio decides the saved size, and the member is updated to match it.
    m_nKernelSize = dlgkit::IsChecked(this, 1004) ? 5 : 3;
    CustomKernelFile file;
    file.size = m_nKernelSize;
    file.bias = m_nBias;
    file.divisor = m_nDivisor;
    std::copy(std::begin(m_nCells), std::end(m_nCells), std::begin(file.cells));
    WriteCustomKernelFile(path, file);  // silent either way
}
