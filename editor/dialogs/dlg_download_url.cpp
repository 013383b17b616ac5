// dlg_download_url.cpp: CDownloadFromUrlDlg.
#include "editor/dialogs/dlg_download_url.h"

#include "editor/framework/dialog_runner.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// The address a new dialog proposes: a JPEG-2000 sample on the local web server.
const char* const kDefaultUrl = "http://localhost/tmp/test.jp2";

}  // namespace

// The default address goes into m_strUrl rather than into the edit, because DoDataExchange binds
// edit 1004 to m_strUrl and the edit gets its text from that member.
CDownloadFromUrlDlg::CDownloadFromUrlDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("CDownloadFromUrlDlg", "Download from URL"));
    m_strUrl = QString::fromLatin1(kDefaultUrl);
    auto* url = MakeEdit(this, 1004);
    m_status = MakeLabel(this, QString());
    // The status line has no data exchange, so it gets its id as an object name here, like the
    // controls made with an id.
    m_status->setObjectName(QStringLiteral("1003"));
    m_status->setMinimumWidth(240);
    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel(this, QCoreApplication::translate("CDownloadFromUrlDlg", "URL"), url), 0, 0);
    grid->addWidget(url, 0, 1);
    grid->addWidget(MakeLabel(this, QCoreApplication::translate("CDownloadFromUrlDlg", "Status")), 1, 0);
    grid->addWidget(m_status, 1, 1);
    m_btnOk = MakeFlatButton(this, 1, QCoreApplication::translate("CDownloadFromUrlDlg", "Download"));
    m_btnCancel = MakeFlatButton(this, 2, QCoreApplication::translate("CDownloadFromUrlDlg", "Cancel"));
    // Enter in the address edit presses Download, which starts the transfer.
    m_btnOk->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(buttons);
    // Each button calls the virtual OnOK or OnCancel, so a click on Download runs the whole
    // transfer inside the click handler.
    connect(m_btnOk, &QAbstractButton::clicked, this, [this] { OnOK(); });
    connect(m_btnCancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
}

CDownloadFromUrlDlg::~CDownloadFromUrlDlg() = default;

void CDownloadFromUrlDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, 1004, m_strUrl); }

void CDownloadFromUrlDlg::SetStatusText(const QString& text)
{
    m_status->setText(text);
    // The transfer holds the user-interface thread: paint the line now.
    m_status->repaint();
}

// Each failure kind maps to one message. TooLarge and HttpStatus put the download's number into
// the text: with m_maxBytes 1048576 the text reads "The file is larger than 1048576 bytes.". The
// final return covers a value that none of the cases match.
QString CDownloadFromUrlDlg::FailureText(const HttpDownload& download)
{
    switch (download.Error()) {
    case HttpDownload::Failure::None: return QString();
    case HttpDownload::Failure::Session:
        return QCoreApplication::translate("CDownloadFromUrlDlg", "cannot open internet session");
    case HttpDownload::Failure::Connect:
        return QCoreApplication::translate("CDownloadFromUrlDlg", "cannot connect to remote server");
    case HttpDownload::Failure::Request:
        return QCoreApplication::translate("CDownloadFromUrlDlg", "Failed in call to HttpOpenRequest");
    case HttpDownload::Failure::Transfer:
        return QCoreApplication::translate("CDownloadFromUrlDlg", "An error occurred while downloading the file");
    case HttpDownload::Failure::TooLarge:
        return QCoreApplication::translate("CDownloadFromUrlDlg", "The file is larger than %1 bytes.")
            .arg(qulonglong(download.m_maxBytes));
    case HttpDownload::Failure::OutOfMemory:
        return QCoreApplication::translate("CDownloadFromUrlDlg", "Not enough memory for the download");
    case HttpDownload::Failure::HttpStatus:
        return QCoreApplication::translate("CDownloadFromUrlDlg", "The server answered with the HTTP status %1.")
            .arg(download.HttpStatus());
    }
    return QString();
}

void CDownloadFromUrlDlg::OnOK()
{
    // When the exchange fails, nothing starts and the dialog stays open.
    if (!UpdateData(true)) return;
    // Blanks around a typed or pasted address belong to no part of it: the transfer, the
    // extension that chooses the reader and the documents' titles all take it without them.
    m_strUrl = m_strUrl.trimmed();
    // An address of blanks only is empty after trimming, so it returns while Download is still
    // enabled.
    if (m_strUrl.isEmpty()) return;
    // Download stays disabled until the end, so a click during the progress repaints cannot start
    // a second transfer. Both endings close the dialog, so it is never enabled again.
    m_btnOk->setEnabled(false);
    SetStatusText(QCoreApplication::translate("CDownloadFromUrlDlg", "Connecting to site..."));
    // Each progress call rewrites the status; 4096 bytes of 20000 shows "4096/20000".
    const bool ok = m_download.Get(m_strUrl.toStdString(), [this](int64_t received, int64_t total) {
        SetStatusText(QStringLiteral("%1/%2").arg(received).arg(total));
    });
    // On failure, the download's error picks the text, which FailTransfer shows before the dialog
    // ends with Cancel.
    if (!ok) return FailTransfer(FailureText(m_download));
    // The bytes are copied into m_strData and the download's buffer is then cleared, so the body
    // is not kept twice.
    m_strData = QByteArray(reinterpret_cast<const char*>(m_download.Data().data()),
                           qsizetype(m_download.Data().size()));
    m_download.Data().clear();
    m_nSize = int32_t(m_strData.size());
    FinishTransfer(false);
}

// m_strError holds the text, which FinishTransfer shows in the message box.
void CDownloadFromUrlDlg::FailTransfer(const QString& text)
{
    m_strError = text;
    FinishTransfer(true);
}

// The dialog ends through QDialog::done, not through the base OK. Accepted leaves m_strData and
// m_nSize for the caller. Rejected comes only after the user has closed the message box.
void CDownloadFromUrlDlg::FinishTransfer(bool failed)
{
    if (!failed) {
        QDialog::done(QDialog::Accepted);
        return;
    }
    AfxMessageBox(m_strError, MB_OK);
    QDialog::done(QDialog::Rejected);
}
