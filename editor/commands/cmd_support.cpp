// cmd_support.cpp: TakeUndoStep, WaitCursor.
#include "editor/commands/cmd_support.h"

#include "editor/document/pictrel_doc.h"
#include "editor/framework/dialog_runner.h"

#include <QApplication>

#include <string>

bool TakeUndoStep(CPictrelDoc& doc)
{
    std::string error;
    if (doc.PushUndoSnapshot(&error)) return true;
    AfxMessageBox(QString::fromUtf8(error.c_str()), MB_OK);
    return false;
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }
