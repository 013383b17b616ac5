// child_frame.cpp: CChildFrame.
#include "editor/app/child_frame.h"

#include <QIcon>

CChildFrame::CChildFrame(QWidget* parent) : CMDIChildWnd(parent)
{
    // The window icon is loaded by its path in the program's Qt resources.
    setWindowIcon(QIcon(QStringLiteral(":/pictrel/icons/document.png")));
    resize(320, 240);
}
