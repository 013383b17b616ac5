// dlg_about.h: CPictrelAboutDlg, the About box (template 100, "About pictrel"; English in
// every language).
//
// The application icon at the top left, OK at the top right (flat, icon 155), the program's
// name, version and copyright centred, and below them one line per library the program links.
//
// Notes:
//  1. The libraries are the ones the running program names as its needs, read from the
//     dynamic loader (editor/platform/linked_libraries.h), in that order, without the
//     compiler's and the C library's run-time libraries; a library the program opens itself
//     (the scanner's) joins them once it is open. Libraries of one component (Qt's modules,
//     GLib's four) share a line.
//  2. Each line names the library and its version: the one the library reports at run time
//     where it has such a call, else the one it was built against, else the release its file
//     name carries. A library without a known name shows its file's name and version.
#pragma once

#include "editor/dialogs/dlg_common.h"

#include <QList>
#include <QStringList>

// One line of the About box and the sonames of the loaded libraries it stands for.
struct AboutComponent {
    QString line;
    QStringList sonames;
};

class CPictrelAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CPictrelAboutDlg(QWidget* parent = nullptr);
    ~CPictrelAboutDlg() override;

    // Note 1: every component with its line (note 2), in the order shown.
    static QList<AboutComponent> LinkedComponents();
    // "name version" of every component, in the order shown.
    static QStringList ComponentLines();

    CFlatIconButton* m_btnOk = nullptr;

protected:
    bool OnInitDialog() override;
};
