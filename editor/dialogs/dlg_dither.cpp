// dlg_dither.cpp: CDitherDlg.
#include "editor/dialogs/dlg_dither.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CDitherDlg::CDitherDlg(QWidget* parent) : CDialog(parent)
{
    // This template has no translation in any language.
    setWindowTitle(QStringLiteral("Dither"));
    // Entry i labels radio 1003 + i, and its index i is the value stored in m_nMethod.
    static const char* const kMethods[10] = {"Floyd-Steinberg",
                                             "Ordered dither",
                                             "Burkes",
                                             "Stucki",
                                             "Jarvis-Judice-Ninke",
                                             "Sierra",
                                             "Stevenson-Arce",
                                             "Bayer matrix (4x4 ordered dither)",
                                             "Bayer matrix (8x8 ordered dither)",
                                             "Bayer matrix (16x16 ordered dither)"};
    auto* column = new QVBoxLayout;
    for (int i = 0; i < 10; ++i) {
        // All ten radios share this dialog as parent, so checking one clears the others.
        m_radios[size_t(i)] = MakeRadio(this, 1003 + i, QString::fromLatin1(kMethods[i]));
        column->addWidget(m_radios[size_t(i)]);
    }
    auto* buttons = new QVBoxLayout;
    m_buttons = AddOkCancel(this, buttons, QStringLiteral("OK"), QStringLiteral("Cancel"));
    auto* top = new QHBoxLayout(this);
    top->addLayout(column, 1);
    top->addLayout(buttons);
}

CDitherDlg::~CDitherDlg() = default;

bool CDitherDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetOkCancelIcons(m_buttons);
    // Any value outside 1 to 9 selects radio 0, "Floyd-Steinberg".
    m_radios[m_nMethod >= 1 && m_nMethod <= 9 ? m_nMethod : 0]->setChecked(true);
    return true;
}

void CDitherDlg::OnOK()
{
    // Method 0 is the fallback: only radios 1 to 9 are tested, so when none of them is checked,
    // radio 0 is taken.
    m_nMethod = 0;
    for (uint8_t i = 1; i <= 9; ++i)
        if (m_radios[i]->isChecked()) {
            m_nMethod = i;
            break;
        }
    // The base OK runs after m_nMethod has been set from the radios.
    CDialog::OnOK();
}
