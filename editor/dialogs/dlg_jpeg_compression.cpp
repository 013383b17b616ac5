// dlg_jpeg_compression.cpp: CJpegCompressionDlg.
#include "editor/dialogs/dlg_jpeg_compression.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>

CJpegCompressionDlg::CJpegCompressionDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(tr("JPEG compression"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);
    left->addWidget(new QLabel(tr("Quality [0 ... 100]"), this));
    // Edit 1000 holds the quality and is bound to m_fQuality by DoDataExchange.
    left->addWidget(dlgkit::Edit(this, 1000));
    QGroupBox* format = dlgkit::Group(this, tr("Format"));
    auto* formatLayout = new QVBoxLayout(format);
    // The two format radios share this group, so checking one unchecks the other.
    auto* group = new QButtonGroup(this);
    formatLayout->addWidget(dlgkit::Radio(format, 1003, tr("Jpeg standard (JPG)"), group));
    formatLayout->addWidget(dlgkit::Radio(format, 1004, tr("Jpeg 2000 (JPC, JP2)"), group));
    left->addWidget(format);
    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    buttons->addStretch(1);
}

void CJpegCompressionDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1000, m_fQuality);
    // Both bounds are inclusive: 0 and 100 pass, and 100.5 is refused.
    DDV_MinMaxFloat(dx, m_fQuality, 0.0f, 100.0f);
}

bool CJpegCompressionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    // The dialog always opens on the standard format, whatever m_nFormat held before.
    dlgkit::SetChecked(this, 1003);
    return true;
}

void CJpegCompressionDlg::OnOK()
{
    // m_nFormat is 0 for the standard format and 1 whenever radio 1003 is not checked.
    m_nFormat = dlgkit::IsChecked(this, 1003) ? 0 : 1;
    CDialog::OnOK();
}
