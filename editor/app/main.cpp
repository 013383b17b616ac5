// main.cpp: Pictrel's entry point: the application object, its start-up and message loop.
#include "editor/app/pictrel_app.h"

int main(int argc, char** argv)
{
    CPictrelApp app(argc, argv);
    if (!app.InitInstance()) return 1;
    const int result = app.exec();
    app.ExitInstance();
    return result;
}
