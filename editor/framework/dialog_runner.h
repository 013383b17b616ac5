// dialog_runner.h: the one place where modal dialogs and message boxes run.
//
//   DialogRunner       runs a modal dialog or a message box; tests install their own runner
//                      that answers without a modal loop
//   ScopedDialogRunner installs a runner for a scope and puts the previous one back
//   AfxMessageBox      a message box captioned with the application title ("pictrel")
//   MB_* / ID*         the button sets, icons and answers of a message box
#pragma once

#include <QString>

class QDialog;
class QWidget;

// Button sets and icons (or-ed together), and the answers.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // Runs dlg modally; returns QDialog::Accepted or QDialog::Rejected (or the code the
    // dialog ended with).
    virtual int RunModal(QDialog& dlg);
    // Shows text with the buttons and icon of type; returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(QWidget* parent, const QString& caption, const QString& text, unsigned type);

    static DialogRunner& Current();
    // Installs runner (not owned); null restores the default runner.
    static void Install(DialogRunner* runner);
};

class ScopedDialogRunner {
public:
    explicit ScopedDialogRunner(DialogRunner* runner);
    ~ScopedDialogRunner();
    ScopedDialogRunner(const ScopedDialogRunner&) = delete;
    ScopedDialogRunner& operator=(const ScopedDialogRunner&) = delete;

private:
    DialogRunner* m_previous;
};

// The caption of every message box of the program (string AFX_IDS_APP_TITLE).
void AfxSetMessageBoxCaption(const QString& caption);
QString AfxMessageBoxCaption();
// A message box over the application's main window, captioned with the application title.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);
