// main.cpp: Plenwick's entry point.
#include "pdfbuilder/plenwick_app.h"

int main(int argc, char** argv)
{
    CPlenwickApp app(argc, argv);
    return app.InitInstance();
}
