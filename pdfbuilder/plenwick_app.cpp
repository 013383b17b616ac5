// plenwick_app.cpp: CPlenwickApp.
#include "pdfbuilder/plenwick_app.h"

#include "pdfbuilder/plenwick_dlg.h"
#include "pdfbuilder/plenwick_texts.h"

#include <QIcon>

CPlenwickApp::CPlenwickApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("plenwick"));
    setWindowIcon(QIcon(QStringLiteral(":/plenwick/plenwick.png")));
}

int CPlenwickApp::InitInstance()
{
    // Both translators are installed before the dialog is built, because its constructor sets
    // every control's text through tr() and would not pick up texts installed later.
    InstallPlenwickTranslator(*this, TextSetFromEnvironment());
    InstallQtTexts(*this, LanguageFromEnvironment());
    CPlenwickDlg dlg;
    dlg.DoModal();  // the dialog's result is not used
    // The exit code is 0 however the dialog was closed.
    return 0;
}
