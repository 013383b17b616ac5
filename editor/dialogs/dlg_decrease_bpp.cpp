// dlg_decrease_bpp.cpp: CDecreaseBppDlg.
#include "editor/dialogs/dlg_decrease_bpp.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdint>

CDecreaseBppDlg::CDecreaseBppDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("CDecreaseBppDlg", "Decrease Bpp"));
    // The two radio groups sit in boxes of their own, which keeps them apart.
    auto* bppBox = new QGroupBox(QCoreApplication::translate("CDecreaseBppDlg", "Bpp"), this);
    // Radio buttons are exclusive within their parent, so the three depths and the two palette
    // kinds, which have separate parents, never clear each other.
    auto* bpp = new QVBoxLayout(bppBox);
    m_radio1 = MakeRadio(bppBox, 1003, QStringLiteral("1"));
    m_radio4 = MakeRadio(bppBox, 1004, QStringLiteral("4"));
    m_radio8 = MakeRadio(bppBox, 1005, QStringLiteral("8"));
    bpp->addWidget(m_radio1);
    bpp->addWidget(m_radio4);
    bpp->addWidget(m_radio8);
    auto* paletteBox = new QGroupBox(QCoreApplication::translate("CDecreaseBppDlg", "Palette"), this);
    auto* palette = new QVBoxLayout(paletteBox);
    m_radioStandard = MakeRadio(paletteBox, 1006, QCoreApplication::translate("CDecreaseBppDlg", "Standard"));
    m_radioOptimized = MakeRadio(paletteBox, 1007, QCoreApplication::translate("CDecreaseBppDlg", "Optimized"));
    palette->addWidget(m_radioStandard);
    palette->addWidget(m_radioOptimized);
    m_checkErrorDiffusion = MakeCheck(this, 1002, QCoreApplication::translate("CDecreaseBppDlg", " Error Diffusion"));
    m_checkLimit = MakeCheck(this, 1008, QCoreApplication::translate("CDecreaseBppDlg", "Limit max colors:"));
    // The limit edit is kept in no member; data exchange and ReadIntQuiet reach it by its id,
    // 1000.
    auto* limit = MakeEdit(this, 1000);

    auto* groups = new QHBoxLayout;
    groups->addWidget(bppBox);
    groups->addWidget(paletteBox);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(m_checkLimit);
    limitRow->addWidget(limit, 1);
    auto* fields = new QVBoxLayout;
    fields->addLayout(groups);
    fields->addWidget(m_checkErrorDiffusion);
    fields->addLayout(limitRow);

    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QCoreApplication::translate("CDecreaseBppDlg", "OK"),
                            QCoreApplication::translate("CDecreaseBppDlg", "Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addLayout(fields, 1);
    top->addLayout(buttons);
}

CDecreaseBppDlg::~CDecreaseBppDlg() = default;

bool CDecreaseBppDlg::OnInitDialog()
{
    // Check states are set from the members before the base OnInitDialog runs, which comes last,
    // once m_nColorLimit is settled.
    SetOkCancelIcons(m_buttons);
    (m_nBpp == 8 ? m_radio8 : m_nBpp == 4 ? m_radio4 : m_radio1)->setChecked(true);
    (m_bOptimized ? m_radioOptimized : m_radioStandard)->setChecked(true);
    m_checkErrorDiffusion->setChecked(m_bErrorDiffusion != 0);
    m_checkLimit->setChecked(m_bLimitColors != 0);
    // Without the limit ticked, the edit opens showing 256, whatever m_nColorLimit held.
    if (!m_bLimitColors) m_nColorLimit = 256;
    return CDialog::OnInitDialog();
}

void CDecreaseBppDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1000, m_nColorLimit);
    // Limits outside 2 to 256 get the range message.
    DDV_MinMaxInt(dx, m_nColorLimit, 2, 256);
}

void CDecreaseBppDlg::OnOK()
{
    // Step 1.
    m_nBpp = m_radio8->isChecked() ? 8 : m_radio4->isChecked() ? 4 : 1;
    m_bOptimized = m_radioOptimized->isChecked() ? 1 : 0;
    m_bErrorDiffusion = m_checkErrorDiffusion->isChecked() ? 1 : 0;
    m_bLimitColors = m_checkLimit->isChecked() ? 1 : 0;
    // Step 2: only a text that is no number at all stops here.
    int64_t typed = 0;
    // For example, "abc", or "5000000000" (beyond int32), stops here; "300" passes on to the range
    // check.
    if (!ReadIntQuiet(this, 1000, typed) || typed < INT32_MIN || typed > INT32_MAX) {
        UpdateData(true);  // the standard message, the field selected
        return;
    }
    // Reads the field again with the messages enabled; the value read is kept even when the range
    // message appears.
    UpdateData(true);  // may show the range message; the value is read all the same
    // Step 3.
    const int32_t depthSize = m_nBpp == 1 ? 2 : m_nBpp == 4 ? 16 : 256;
    if (m_bLimitColors) {
        if (m_nColorLimit > depthSize) m_nColorLimit = depthSize;
    } else {
        m_nColorLimit = depthSize;
    }
    // Step 4.
    UpdateData(false);
    // A limit below 2 survives the lowering step above; for example, 1 stays 1, and the dialog
    // stays open.
    if (m_nColorLimit < 2) return;
    CDialog::OnOK();
}
