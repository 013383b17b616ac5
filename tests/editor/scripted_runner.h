// scripted_runner.h: a DialogRunner for tests: answers message boxes and modal dialogs from
// queues and records what was asked, without any modal loop.
#pragma once

#include "editor/framework/dialog_runner.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>

class ScriptedRunner : public DialogRunner {
public:
    // Each entry answers one RunModal: it may fill the dialog and returns its result.
    std::deque<std::function<int(QDialog&)>> dialogs;
    // Each entry answers one MessageBox (IDOK, IDCANCEL, IDYES, IDNO).
    std::deque<int> answers;
    QStringList messages;     // texts of the message boxes, in order
    QStringList captions;
    QStringList dialogTitles; // window titles of the modal dialogs, in order

    int RunModal(QDialog& dlg) override
    {
        dialogTitles << dlg.windowTitle();
        if (dialogs.empty()) return QDialog::Rejected;
        auto answer = std::move(dialogs.front());
        dialogs.pop_front();
        return answer(dlg);
    }
    int MessageBox(QWidget*, const QString& caption, const QString& text, unsigned type) override
    {
        messages << text;
        captions << caption;
        if (answers.empty()) return (type & 0x0F) == MB_YESNO ? IDNO : (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};
