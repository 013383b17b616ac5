// dialog_runner.cpp: DialogRunner, ScopedDialogRunner, AfxMessageBox.
#include "editor/framework/dialog_runner.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Used whenever no runner is installed; g_runner is never owned.
DialogRunner g_defaultRunner;
DialogRunner* g_runner = nullptr;
QString g_caption = QStringLiteral("pictrel");

}  // namespace

int DialogRunner::RunModal(QDialog& dlg) { return dlg.exec(); }

int DialogRunner::MessageBox(QWidget* parent, const QString& caption, const QString& text, unsigned type)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    // The high nibble selects the icon; 0 or any unlisted value shows no icon.
    switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QMessageBox::StandardButtons buttons;
    // The low nibble selects the button set; MB_OK and unlisted values give a single Ok.
    switch (type & 0x0F) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: buttons = QMessageBox::Ok; break;
    }
    box.setStandardButtons(buttons);
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default:
        // Escape or the close box: the box's "no" answer where it has no Cancel.
        return (type & 0x0F) == MB_YESNO ? IDNO : (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
    }
}

DialogRunner& DialogRunner::Current() { return g_runner ? *g_runner : g_defaultRunner; }

void DialogRunner::Install(DialogRunner* runner) { g_runner = runner; }

// Saves the previous runner, possibly null, so nested scopes restore in reverse order.
ScopedDialogRunner::ScopedDialogRunner(DialogRunner* runner) : m_previous(g_runner)
{
    DialogRunner::Install(runner);
}

ScopedDialogRunner::~ScopedDialogRunner() { DialogRunner::Install(m_previous); }

void AfxSetMessageBoxCaption(const QString& caption) { g_caption = caption; }

QString AfxMessageBoxCaption() { return g_caption; }

int AfxMessageBox(const QString& text, unsigned type)
{
    // With no active window the box has no parent.
    QWidget* parent = QApplication::activeWindow();
    return DialogRunner::Current().MessageBox(parent, g_caption, text, type);
}
