// plenwick_ui.cpp: the real PlenwickUi: message boxes and modal dialogs through the suite's
// DialogRunner, menus through Qt, files opened by the desktop.
#include "pdfbuilder/plenwick_ui.h"

#include "editor/framework/dialog_runner.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>

namespace {

// Answers Current whenever nothing is installed; it has static lifetime, so the reference Current
// returns stays usable for the whole run.
PlenwickUi g_realUi;
// Set only through Install and never owned here; null means the real implementation above answers.
PlenwickUi* g_ui = nullptr;

}  // namespace

void PlenwickUi::MessageBox(QWidget* owner, const QString& title, const QString& text)
{
    DialogRunner::Current().MessageBox(owner, title, text, MB_OK | MB_ICONINFORMATION);
}

int PlenwickUi::RunModal(QDialog& dlg)
{
    return DialogRunner::Current().RunModal(dlg);
}

QStringList PlenwickUi::RunOpenDialog(QFileDialog& dlg)
{
    // Only an accepted dialog yields paths; a cancel or any other result code gives an empty list.
    return RunModal(dlg) == QDialog::Accepted ? dlg.selectedFiles() : QStringList();
}

QString PlenwickUi::RunSaveDialog(QFileDialog& dlg)
{
    if (RunModal(dlg) != QDialog::Accepted) return QString();
    const QStringList files = dlg.selectedFiles();
    // An accepted dialog with no selection also gives an empty string, so callers cannot tell it
    // from a cancel.
    return files.isEmpty() ? QString() : files.first();
}

QAction* PlenwickUi::RunPopupMenu(QMenu& menu, const QPoint& globalPos)
{
    return menu.exec(globalPos);
}

void PlenwickUi::ShellOpen(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

PlenwickUi& PlenwickUi::Current()
{
    return g_ui ? *g_ui : g_realUi;
}

void PlenwickUi::Install(PlenwickUi* ui)
{
    g_ui = ui;
}
