// What another program reads from the clipboard after a copy, over a real X server (Xvfb):
// a clipboard owner (clipboard_owner, putting a picture there as Copy does) serves it, and
// this test's process, a client of its own, asks for the list of targets and then for every
// target on it as any X program does (ConvertSelection, large answers in increments), and
// tells a served target from a refused one (an answer without a property, or naming one that
// was never written).
// Every target is either served whole or refused; with memory short for what a request
// needs (the kit's allocation fault, set in the owner once the copy is made), the PNG is
// refused while the bitmap and the block made at Copy are still served, and the owner goes
// on and ends cleanly. The offscreen platform keeps the clipboard inside the program, so only
// this shows what the platform does with the contents when another program asks.
#include "editor/document/clipboard_image.h"
#include "kit/raster_image.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#ifdef PICTREL_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

const QString kBlockType = QStringLiteral("application/x-pictrel-rasterimage");

// The generous caps only keep a broken build from hanging: the sanitizer build is slow.
constexpr int kStartMs = 60000;
constexpr int kReadMs = 120000;

// An X server of our own: Xvfb picks a free display and names it once it takes connections.
class OwnDisplay {
public:
    // Empty on success, else why the server could not start.
    std::string Start()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted(kStartMs)) return "Xvfb did not start";
        QByteArray out;
        while (!out.contains('\n')) {
            if (!m_server.waitForReadyRead(kStartMs)) return "Xvfb named no display";
            out += m_server.readAllStandardOutput();
        }
        m_name = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        return {};
    }
    ~OwnDisplay()
    {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) m_server.kill();
        m_server.waitForFinished(5000);
    }
    const QString& Name() const { return m_name; }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }

private:
    QProcess m_server;
    QString m_name;
};

// One line of the owner's answers (without its newline); empty when none came.
QByteArray ReadLine(QProcess& p)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(kStartMs)) return {};
    return p.readLine().trimmed();
}

struct Read {
    bool answered = false;  // the owner answered within the cap
    bool refused = false;   // the conversion was refused: no property, or none written
    QByteArray bytes;
};

// An X client of its own that reads the CLIPBOARD selection.
class SelectionReader {
public:
    explicit SelectionReader(const QString& display)
    {
        m_c = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_c)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_c);
    }
    ~SelectionReader()
    {
        if (m_c) xcb_disconnect(m_c);
    }
    bool Connected() const { return m_c && !xcb_connection_has_error(m_c) && m_window; }

    Read ReadTarget(const QString& target)
    {
        Read r;
        const xcb_atom_t property = Atom("PICTREL_TEST_SELECTION");
        xcb_convert_selection(m_c, m_window, Atom("CLIPBOARD"), Atom(target.toLatin1().constData()), property,
                              XCB_CURRENT_TIME);
        xcb_flush(m_c);
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> notify(
            WaitFor([](const xcb_generic_event_t* e) { return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY; }),
            &std::free);
        if (!notify) return r;
        r.answered = true;
        if (reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_NONE) {
            r.refused = true;
            return r;
        }
        xcb_atom_t type = XCB_NONE;
        QByteArray first = TakeProperty(property, &type);
        // An answer naming a property that was never written refuses as well (Qt answers so).
        if (type == XCB_NONE) {
            r.refused = true;
            return r;
        }
        if (type != Atom("INCR")) {
            r.bytes = first;
            return r;
        }
        // Increments: each new value is read and deleted, until an empty one ends the transfer.
        for (;;) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> changed(
                WaitFor([property](const xcb_generic_event_t* e) {
                    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                    return p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
                }),
                &std::free);
            if (!changed) {
                r.answered = false;
                return r;
            }
            const QByteArray piece = TakeProperty(property, &type);
            if (piece.isEmpty()) return r;
            r.bytes += piece;
        }
    }

    QStringList Targets()
    {
        const Read r = ReadTarget(QStringLiteral("TARGETS"));
        QStringList names;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(r.bytes.constData());
        for (qsizetype i = 0; i < r.bytes.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
            xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, atoms[i]), nullptr);
            if (!name) continue;
            names.append(QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
            std::free(name);
        }
        return names;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    // The next event that matches, within the cap; null without one.
    template <typename Match>
    xcb_generic_event_t* WaitFor(Match match)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kReadMs) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                if (match(e)) return e;
                std::free(e);
            }
            if (xcb_connection_has_error(m_c)) return nullptr;
            QThread::msleep(1);
        }
        return nullptr;
    }

    // The property's whole value, deleted as it is read (which asks an incremental owner for more).
    QByteArray TakeProperty(xcb_atom_t property, xcb_atom_t* type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr);
        xcb_flush(m_c);
        if (!reply) return {};
        *type = reply->type;
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));  // in bytes
        std::free(reply);
        return value;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
};

TEST(ClipboardOtherProgram, EveryTargetIsServedOrRefusedAndTheOwnerGoesOn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "no Xvfb";
    OwnDisplay display;
    const std::string started = display.Start();
    ASSERT_TRUE(started.empty()) << started;
    const QProcessEnvironment env = display.Environment();

    constexpr int kWidth = 640, kHeight = 400;  // 768 000 bytes of rows
    struct Row {
        const char* what;
        bool selection;  // the serialized block goes on the clipboard too
        bool memoryShort;  // no pixel block of 64 KiB or more once the copy is made
    } rows[] = {
        {"bitmap, memory enough", false, false},
        {"bitmap and block, memory enough", true, false},
        {"bitmap, memory short for a request", false, true},
        {"bitmap and block, memory short for a request", true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QProcess owner;
        owner.setProcessEnvironment(env);
        owner.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args{QString::number(kWidth), QString::number(kHeight)};
        if (r.selection) args << QStringLiteral("--selection");
        if (r.memoryShort) args << QStringLiteral("--fault") << QString::number(64 * 1024);
        owner.start(QStringLiteral(CLIPBOARD_OWNER_BINARY), args);
        ASSERT_TRUE(owner.waitForStarted(kStartMs));
        ASSERT_EQ(ReadLine(owner), QByteArray("ready")) << owner.readAllStandardError().toStdString();

        // The targets on offer: exactly the contents' formats (and X's own bookkeeping).
        SelectionReader reader(display.Name());
        ASSERT_TRUE(reader.Connected());
        QStringList targets = reader.Targets();
        targets.removeAll(QStringLiteral("TARGETS"));
        targets.removeAll(QStringLiteral("MULTIPLE"));
        targets.removeAll(QStringLiteral("TIMESTAMP"));
        targets.removeAll(QStringLiteral("SAVE_TARGETS"));
        QStringList expected{QStringLiteral("image/bmp"), QStringLiteral("image/png")};
        if (r.selection) expected.append(kBlockType);
        targets.sort();
        expected.sort();
        EXPECT_EQ(targets, expected);
        // One that is not offered, refused as the platform refuses any such.
        const Read jpeg = reader.ReadTarget(QStringLiteral("image/jpeg"));
        EXPECT_TRUE(jpeg.answered && jpeg.refused) << jpeg.answered << " " << jpeg.bytes.size();

        std::map<QString, Read> got;
        for (const QString& target : targets) got[target] = reader.ReadTarget(target);

        // The bitmap, made at Copy, is served whole in every case.
        const Read& bmp = got[QStringLiteral("image/bmp")];
        ASSERT_TRUE(bmp.answered && !bmp.refused);
        ASSERT_GT(bmp.bytes.size(), 14);
        RasterImage picture;
        ASSERT_TRUE(picture.CreateFromGlobalHandle(reinterpret_cast<const uint8_t*>(bmp.bytes.constData()) + 14,
                                                   size_t(bmp.bytes.size() - 14)))
            << picture.LastErrorText();
        EXPECT_EQ(picture.Width(), kWidth);
        if (r.selection) {
            EXPECT_TRUE(got[kBlockType].answered && !got[kBlockType].refused);
            EXPECT_FALSE(got[kBlockType].bytes.isEmpty());
        }
        const Read& png = got[QStringLiteral("image/png")];
        if (r.memoryShort) {
            EXPECT_TRUE(png.answered);
            EXPECT_TRUE(png.refused) << png.bytes.size();
        } else {
            ASSERT_TRUE(png.answered && !png.refused);
            RasterImage decoded;
            ASSERT_TRUE(decoded.Decode(reinterpret_cast<const uint8_t*>(png.bytes.constData()), size_t(png.bytes.size()),
                                       kFormatPng))
                << decoded.LastErrorText();
            ASSERT_EQ(decoded.Width(), picture.Width());
            ASSERT_EQ(decoded.Height(), picture.Height());
            for (int y = 0; y < picture.Height(); y += 37)
                for (int x = 0; x < picture.Width(); x += 41)
                    EXPECT_EQ(decoded.PixelColorAt(x, y), picture.PixelColorAt(x, y)) << x << "," << y;
        }

        // The owner went on through every request and ends cleanly.
        ASSERT_EQ(owner.state(), QProcess::Running);
        owner.write("alive\n");
        EXPECT_EQ(ReadLine(owner), QByteArray("alive"));
        owner.write("quit\n");
        ASSERT_TRUE(owner.waitForFinished(kStartMs));
        EXPECT_EQ(owner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(owner.exitCode(), 0) << owner.readAllStandardError().toStdString();
    }
}

}  // namespace

#endif  // PICTREL_HAVE_XCB
