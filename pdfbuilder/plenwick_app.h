// plenwick_app.h: CPlenwickApp, Plenwick's application object.
//
// InitInstance chooses the text set from the locale, runs the main dialog modally and
// returns when it closes: the program ends with the dialog. Nothing is saved or restored.
#pragma once

#include <QApplication>

class CPlenwickApp : public QApplication {
    Q_OBJECT
public:
    CPlenwickApp(int& argc, char** argv);
    // Returns the program's exit code.
    int InitInstance();
};
