// plenwick_ui.h: PlenwickUi, the one seam between Plenwick's dialog and what waits for a person.
//
//   MessageBox      an information box with an OK button, owned by the dialog
//   RunModal        a modal dialog (the about box)
//   RunOpenDialog   the configured "add image" file dialog: the chosen paths, in the dialog's
//                   order; an empty list when cancelled
//   RunSaveDialog   the configured save dialog: the chosen path; empty when cancelled
//   RunPopupMenu    a context menu at a screen position: the chosen action or null
//   ShellOpen       opens a file in the user's program for it (result ignored)
//
// Tests install their own PlenwickUi that answers at once and records what was asked, so no
// modal loop and no timer is ever needed. The real one runs message boxes and dialogs through
// the suite's DialogRunner (editor/framework), so a runner installed there answers them too.
#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QDialog;
class QFileDialog;
class QMenu;
class QPoint;
class QWidget;

class PlenwickUi {
public:
    virtual ~PlenwickUi() = default;
    virtual void MessageBox(QWidget* owner, const QString& title, const QString& text);
    virtual int RunModal(QDialog& dlg);
    virtual QStringList RunOpenDialog(QFileDialog& dlg);
    virtual QString RunSaveDialog(QFileDialog& dlg);
    virtual QAction* RunPopupMenu(QMenu& menu, const QPoint& globalPos);
    virtual void ShellOpen(const QString& path);

    static PlenwickUi& Current();
    // Installs ui (not owned); null puts the real one back.
    static void Install(PlenwickUi* ui);
};
