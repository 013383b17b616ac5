// doc_commands_fixture.h: the running editor with helpers for the document's dialog
// commands: a document holding a given image, dialog answers that fill a dialog and press
// OK or Cancel, and a wait for a command on the worker to finish.
#pragma once

#include "tests/editor/pictrel_fixture.h"

#include "editor/framework/data_exchange.h"
#include "editor/app/resource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>

#include <chrono>
#include <functional>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class DocCommands : public PictrelShell {
protected:
    // A new document holding image, refreshed as a command would.
    CPictrelDoc* NewDoc(std::unique_ptr<RasterImage> image)
    {
        EXPECT_TRUE(m_app->SendCommand(ID_FILE_NEW));
        CPictrelDoc* doc = ActiveDoc();
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        doc->SetImage(std::move(image));
        doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
        return doc;
    }

    // The next modal dialog: fill it, then press OK through the dialog's own OnOK, so that a
    // field failing validation keeps it open (the answer is then Rejected).
    void AnswerOk(std::function<void(QDialog&)> fill = {})
    {
        m_runner.dialogs.push_back([fill](QDialog& d) {
            if (fill) fill(d);
            if (auto* dlg = qobject_cast<CDialog*>(&d)) dlg->OnOK();
            else d.done(QDialog::Accepted);
            return d.result();
        });
    }
    // The next modal dialog: look at it (and act on it), then Cancel.
    void AnswerCancel(std::function<void(QDialog&)> look = {})
    {
        m_runner.dialogs.push_back([look](QDialog& d) {
            if (look) look(d);
            return int(QDialog::Rejected);
        });
    }

    static QString Text(QDialog& d, int id)
    {
        auto* edit = FindControlAs<QLineEdit>(&d, id);
        EXPECT_TRUE(edit) << id;
        return edit ? edit->text() : QString();
    }
    static void SetText(QDialog& d, int id, const QString& text)
    {
        auto* edit = FindControlAs<QLineEdit>(&d, id);
        ASSERT_TRUE(edit) << id;
        edit->setText(text);
    }
    static bool Checked(QDialog& d, int id)
    {
        auto* b = FindControlAs<QAbstractButton>(&d, id);
        EXPECT_TRUE(b) << id;
        return b && b->isChecked();
    }
    static void Click(QDialog& d, int id)
    {
        auto* b = FindControlAs<QAbstractButton>(&d, id);
        ASSERT_TRUE(b) << id;
        b->click();
    }

    // Sends id (a worker command) and waits until its run is over and its messages are in.
    bool RunOnWorker(CPictrelDoc* doc, CommandId id)
    {
        doc->WorkerThreads().SetSleeper([](int) { QThread::msleep(1); });
        if (!m_app->SendCommand(id)) return false;
        const bool done = WaitUntil([&] { return !doc->IsBusy() && !doc->WorkerThreads().IsPollerRunning(); });
        Settle();
        return done;
    }
};
