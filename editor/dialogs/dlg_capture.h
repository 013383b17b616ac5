// dlg_capture.h: CCaptureDlg, "Capture": the window whose picture Capture takes.
//
//   CCaptureDlg   list box 1001: "Desktop" first, then the windows of the display, top of the
//                 stacking order first, each with its window id as item data; OK (1) keeps the
//                 chosen one in m_hSelectedWnd
#pragma once

#include "editor/framework/data_exchange.h"

#include <cstdint>

class QListWidget;

class CCaptureDlg : public CDialog {
    Q_OBJECT
public:
    explicit CCaptureDlg(QWidget* parent = nullptr);
    void OnOK() override;

    uint32_t m_hSelectedWnd = 0;
    QListWidget* m_listWindows = nullptr;

protected:
    bool OnInitDialog() override;
};
