// dlg_capture.cpp: CCaptureDlg.
#include "editor/dialogs/dlg_capture.h"

#include "editor/platform/window_capture.h"
#include "editor/framework/flat_icon_button.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

// Controls are named by their numeric ids; OnInitDialog finds OK and Cancel again by "1" and "2",
// so those names must stay as set here.
CCaptureDlg::CCaptureDlg(QWidget* parent) : CDialog(parent)
{
    setObjectName(QStringLiteral("138"));
    setWindowTitle(QCoreApplication::translate("CCaptureDlg", "Capture"));
    auto* layout = new QVBoxLayout(this);
    m_listWindows = new QListWidget(this);
    m_listWindows->setObjectName(QStringLiteral("1001"));
    layout->addWidget(m_listWindows);
    auto* buttons = new QHBoxLayout;
    auto* ok = new CFlatIconButton(QCoreApplication::translate("CCaptureDlg", "OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    auto* cancel = new CFlatIconButton(QCoreApplication::translate("CCaptureDlg", "Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // A double-click accepts the clicked window, because the press that starts it has already made
    // that item current before OnOK reads currentItem.
    connect(m_listWindows, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

bool CCaptureDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The result of findChild is used directly, relying on the names given in the constructor.
    findChild<CFlatIconButton*>(QStringLiteral("1"))->SetIconResource(QIcon(QStringLiteral(":/pictrel/icons/ok.png")),
                                                                      256, 0, 0);
    findChild<CFlatIconButton*>(QStringLiteral("2"))
        ->SetIconResource(QIcon(QStringLiteral(":/pictrel/icons/cancel.png")), 256, 0, 0);
    std::vector<CaptureWindowEntry> windows;
    uint32_t desktop = 0;
    // desktop receives the id stored with the "Desktop" item, windows the rest in enumeration
    // order.
    ListCaptureWindows(windows, desktop, nullptr);
    // Items keep the order of the enumeration (no sorting).
    auto* first = new QListWidgetItem(QCoreApplication::translate("CCaptureDlg", "Desktop"), m_listWindows);
    // Ids are stored as unsigned values under Qt::UserRole, which OnOK reads back with toUInt.
    first->setData(Qt::UserRole, uint(desktop));
    for (const CaptureWindowEntry& w : windows) {
        auto* item = new QListWidgetItem(w.title, m_listWindows);
        item->setData(Qt::UserRole, uint(w.window));
    }
    // Row 0 is "Desktop", so OK without any choice captures the desktop.
    m_listWindows->setCurrentRow(0);
    return true;
}

void CCaptureDlg::OnOK()
{
    QListWidgetItem* item = m_listWindows->currentItem();
    // With no current item the selection is 0.
    m_hSelectedWnd = item ? item->data(Qt::UserRole).toUInt() : 0;
    CDialog::OnOK();
}
