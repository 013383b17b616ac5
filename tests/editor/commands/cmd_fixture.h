// cmd_fixture.h: the running editor for tests of the dialog commands: a document holding an
// image, dialogs answered with OK or Cancel after the test has filled them, and a command
// run to the end of its worker.
#pragma once

#include "tests/editor/pictrel_fixture.h"

#include "editor/app/resource.h"
#include "editor/worker/worker_commands.h"
#include "editor/framework/data_exchange.h"

#include <QLineEdit>
#include <QThread>

#include <chrono>
#include <functional>
#include <vector>

class CommandShell : public PictrelShell {
protected:
    void SetUp() override
    {
        PictrelShell::SetUp();
        SetWorkerMessageObserver([this](CPictrelDoc*, int message, int) {
            if (message == WM_OPERATION_DONE) ++m_done;
        });
    }
    void TearDown() override
    {
        SetWorkerMessageObserver(nullptr);
        PictrelShell::TearDown();
    }

    // A new document holding image.
    CPictrelDoc* NewDoc(std::unique_ptr<RasterImage> image)
    {
        EXPECT_TRUE(m_app->SendCommand(ID_FILE_NEW));
        CPictrelDoc* doc = ActiveDoc();
        EXPECT_TRUE(doc);
        if (!doc) return nullptr;
        doc->SetImage(std::move(image));
        doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
        doc->WorkerThreads().SetSleeper([](int) { QThread::msleep(1); });
        return doc;
    }

    // The next dialog: fill runs on it (it may look at the controls), then OK is clicked
    // (Cancel with ok false). The dialog's result is the answer; a dialog that stays open
    // after OK answers Rejected, as closing it would.
    void Answer(std::function<void(QDialog&)> fill = {}, bool ok = true)
    {
        m_runner.dialogs.push_back([fill = std::move(fill), ok](QDialog& d) {
            if (fill) fill(d);
            auto& dlg = static_cast<CDialog&>(d);
            if (ok) dlg.OnOK();
            else dlg.OnCancel();
            m_lastStayedOpen = ok && d.result() != QDialog::Accepted;
            return d.result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }

    // Sends id; when the command started the worker, waits for its done message.
    // Returns whether the worker ran.
    bool SendAndWait(CPictrelDoc* doc, CommandId id)
    {
        doc->m_nCommandId = 0;
        const int before = m_done;
        m_app->SendCommand(id);
        if (doc->m_nCommandId != int32_t(id)) return false;
        if (!WaitUntil([&] { return m_done > before; })) {
            ADD_FAILURE() << "the worker of " << id << " did not finish";
            return false;
        }
        return true;
    }

    static QString EditText(QDialog& d, int id)
    {
        auto* edit = FindControlAs<QLineEdit>(&d, id);
        return edit ? edit->text() : QStringLiteral("<none>");
    }
    static void Type(QDialog& d, int id, const QString& text)
    {
        if (auto* edit = FindControlAs<QLineEdit>(&d, id)) edit->setText(text);
    }
    // As a user types: the field cleared, then one character after the other.
    static void TypeKeys(QDialog& d, int id, const QString& text)
    {
        auto* edit = FindControlAs<QLineEdit>(&d, id);
        if (!edit) return;
        edit->clear();
        for (qsizetype i = 1; i <= text.size(); ++i) edit->setText(text.left(i));
    }
    static bool Checked(QDialog& d, int id)
    {
        auto* b = FindControlAs<QAbstractButton>(&d, id);
        return b && b->isChecked();
    }
    static void Click(QDialog& d, int id)
    {
        if (auto* b = FindControlAs<QAbstractButton>(&d, id)) b->click();
    }

    static std::vector<uint8_t> Pixels(const RasterImage& img)
    {
        return std::vector<uint8_t>(img.Bits(), img.Bits() + img.ImageSize());
    }

    int m_done = 0;
    static inline bool m_lastStayedOpen = false;
};
