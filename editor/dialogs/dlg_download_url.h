// dlg_download_url.h: CDownloadFromUrlDlg, Download from URL (template 151, "Download from
// URL").
//
//   1004  edit "URL"                 m_strUrl
//   1003  static text, the "Status"  (SetStatusText)
//   1 / 2 "Download" (default) / "Cancel", flat buttons without icons
//
// OnOK runs the whole transfer on the user-interface thread: the Download button is
// disabled, the status shows "Connecting to site..." and then "received/total" per chunk,
// and the dialog ends with OK (m_strData holding m_nSize bytes) or, after a message box with
// the failure's text, with Cancel. An empty address does nothing. The transfer itself is
// HttpDownload's (editor/platform/http_download.h): bounded in time and size, http and https
// only, and an HTTP error status is a failure.
#pragma once

#include "editor/dialogs/dlg_common.h"
#include "editor/platform/http_download.h"

#include <QByteArray>

#include <cstdint>

class CDownloadFromUrlDlg : public CDialog {
    Q_OBJECT
public:
    explicit CDownloadFromUrlDlg(QWidget* parent = nullptr);
    ~CDownloadFromUrlDlg() override;

    void OnOK() override;
    void SetStatusText(const QString& text);
    // The failure's text for a failed download (empty for none).
    static QString FailureText(const HttpDownload& download);

    CFlatIconButton* m_btnOk = nullptr;
    CFlatIconButton* m_btnCancel = nullptr;
    QString m_strUrl;
    QByteArray m_strData;
    int32_t m_nSize = 0;
    QString m_strError;
    // The transfer's limits; tests make them small.
    HttpDownload m_download;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    void FinishTransfer(bool failed);
    void FailTransfer(const QString& text);
    QLabel* m_status = nullptr;
};
