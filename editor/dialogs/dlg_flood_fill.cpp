// dlg_flood_fill.cpp: CFloodFillDlg.
#include "editor/dialogs/dlg_flood_fill.h"

#include "editor/framework/dialog_runner.h"
#include "editor/framework/flat_icon_button.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Translates text in the CFloodFillDlg context, the same one the window title uses.
QString Tr(const char* text) { return QCoreApplication::translate("CFloodFillDlg", text); }

}  // namespace

// m_pOwner decides how OnOK and OnCancel end. With an owner, the palette only hides; without one,
// the base dialog handling runs.
CFloodFillDlg::CFloodFillDlg(QWidget* owner)
    : CDialog(owner), m_pOwner(owner)
{
    // A caption bar without system menu; no OK or Cancel button (Enter and Esc close it).
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setObjectName(QStringLiteral("174"));
    setWindowTitle(QCoreApplication::translate("CFloodFillDlg", "Flood Fill"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Tr("Fill Color"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    m_btnColor = new CFlatIconButton(this);
    m_btnColor->setObjectName(QStringLiteral("1030"));
    // Without auto-default, Enter does not press the swatch and open the colour chooser;
    // keyPressEvent sends Enter to OnOK instead.
    m_btnColor->setAutoDefault(false);
    layout->addWidget(m_btnColor, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(Tr("Tolerance"), this));
    auto* tolerance = new QLineEdit(this);
    tolerance->setObjectName(QStringLiteral("1000"));
    layout->addWidget(tolerance);
    layout->addWidget(new QLabel(Tr("Opacity"), this));
    auto* opacity = new QLineEdit(this);
    opacity->setObjectName(QStringLiteral("1001"));
    layout->addWidget(opacity);
    auto* select = new QCheckBox(Tr("select"), this);
    select->setObjectName(QStringLiteral("1002"));
    layout->addWidget(select);
    connect(m_btnColor, &QPushButton::clicked, this, [this] { OnPickColor(); });
}

bool CFloodFillDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A ColorRef holds red in its low byte, then green, then blue. For example, 0x00FF8000 gives
    // red 0x00, green 0x80 and blue 0xFF.
    m_btnColor->SetSwatchColor(QColor(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF));
    return true;
}

void CFloodFillDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1000, m_nTolerance);
    // Only the tolerance gets a 0 to 255 check; opacity has no DDV check, only its uint8_t type.
    DDV_MinMaxByte(dx, m_nTolerance, 0, 255);
    DDX_Check(dx, 1002, m_bSelect);
    DDX_Text(dx, 1001, m_nOpacity);
}

// OnInitDialog is called directly so that the swatch shows m_color before the window appears. The
// flag is set before show, so IsWindowCreated is already true while the window opens.
void CFloodFillDlg::CreateModeless()
{
    OnInitDialog();
    m_bWindowCreated = true;
    show();
}

void CFloodFillDlg::OnPickColor()
{
    QColorDialog dlg(QColor(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF), this);
    // A cancelled chooser leaves m_color and the swatch unchanged.
    if (DialogRunner::Current().RunModal(dlg) != QDialog::Accepted) return;
    const QColor c = dlg.currentColor();
    // The chosen colour is packed back into the same byte order that OnInitDialog unpacks.
    m_color = MakeColorRef(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
    m_btnColor->SetSwatchColor(c);
    m_btnColor->update();
}

void CFloodFillDlg::OnOK()
{
    // Without an owner, the palette behaves as an ordinary dialog and ends through the base OK.
    if (!m_pOwner) return CDialog::OnOK();
    UpdateData(true);  // a bad field says so, and the palette closes all the same
    DestroyWindow();
}

void CFloodFillDlg::OnCancel()
{
    if (!m_pOwner) return CDialog::OnCancel();
    DestroyWindow();
}

// Closing only hides the window and clears the flag. The object keeps its values for the next
// CreateModeless.
void CFloodFillDlg::DestroyWindow()
{
    m_bWindowCreated = false;
    hide();
}

void CFloodFillDlg::keyPressEvent(QKeyEvent* event)
{
    // Both Return and keypad Enter close the palette through OnOK. Every other key, Esc included,
    // goes to the base handler.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    CDialog::keyPressEvent(event);
}
