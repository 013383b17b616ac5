// dlg_about.h: CPictrelAboutDlg, the About box (template 100, "About pictrel"; English in
// every language).
//
// The application icon at the top left, OK at the top right (flat, icon 155), the program's
// name, version and copyright centred, and below them one line per library this build links,
// with the version it runs with.
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <QStringList>

class CPictrelAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CPictrelAboutDlg(QWidget* parent = nullptr);
    ~CPictrelAboutDlg() override;

    // "name version" of every component, in the order shown.
    static QStringList ComponentLines();

    CFlatIconButton* m_btnOk = nullptr;

protected:
    bool OnInitDialog() override;
};
