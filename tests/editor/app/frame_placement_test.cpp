// The main window's stored rectangle as a user meets it: Pictrel started and closed again and
// again on an X display of its own under a real window manager (openbox, twm), which frames
// the window with a title bar and borders. The offscreen platform has no frames, so only this
// shows whether a start puts back the rectangle that the close stored.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#ifdef PICTREL_HAVE_XCB
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for cond up to a generous deadline (the sanitizer build starts slowly on a busy
// machine); true as soon as it holds.
bool WaitFor(const std::function<bool()>& cond, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (cond()) return true;
        QThread::msleep(100);
    }
    return cond();
}

// An X server of our own (Xvfb) with a window manager on it.
class XSession {
public:
    // Empty on success, else why the session could not start.
    std::string Start(const QString& windowManager)
    {
        for (int n = 91; n < 130; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) continue;
            m_name = QStringLiteral(":%1").arg(n);
            m_server.start(QStringLiteral("Xvfb"), {m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                                                    QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                    QStringLiteral("tcp")});
            if (!m_server.waitForStarted(10000)) return "Xvfb did not start";
            if (!WaitFor([this] { return Connect(); }, 30)) return "Xvfb did not accept connections";
            break;
        }
        if (!m_c) return "no free display number";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        m_wm.setProcessEnvironment(env);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.start(windowManager, {});
        if (!m_wm.waitForStarted(10000)) return windowManager.toStdString() + " did not start";
        if (!WaitFor([this] { return ManagerRuns(); }, 30))
            return windowManager.toStdString() + " did not take over the screen";
        return {};
    }

    ~XSession()
    {
        if (m_c) xcb_disconnect(m_c);
        for (QProcess* p : {&m_wm, &m_server}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(10000)) p->kill();
            p->waitForFinished(5000);
        }
    }

    const QString& Name() const { return m_name; }

    // The viewable top-level client window titled title (below its frame), or 0.
    xcb_window_t FindClient(const char* title)
    {
        return Search(Root(), title);
    }

    // The outer rectangle of the client's frame: the ancestor that is a child of the root,
    // border included; the client's own when it has no frame.
    std::optional<QRect> FrameOf(xcb_window_t client)
    {
        xcb_window_t w = client;
        for (;;) {
            auto* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr);
            if (!tree) return std::nullopt;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == Root() || parent == XCB_NONE) break;
            w = parent;
        }
        auto* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        if (!g) return std::nullopt;
        const QRect r(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
        std::free(g);
        return r;
    }

    // What a window manager sends when the user clicks the close button.
    void AskToClose(xcb_window_t client)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = client;
        e.type = Atom("WM_PROTOCOLS");
        e.data.data32[0] = Atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, client, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
    }

private:
    bool Connect()
    {
        m_c = xcb_connect(m_name.toLatin1().constData(), nullptr);
        if (!xcb_connection_has_error(m_c)) return true;
        xcb_disconnect(m_c);
        m_c = nullptr;
        return false;
    }

    xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

    // Only one client may redirect the root's structure requests: the window manager.
    bool ManagerRuns()
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error =
            xcb_request_check(m_c, xcb_change_window_attributes_checked(m_c, Root(), XCB_CW_EVENT_MASK, &mask));
        if (!error) {
            const uint32_t none = 0;
            xcb_change_window_attributes(m_c, Root(), XCB_CW_EVENT_MASK, &none);
            xcb_flush(m_c);
            return false;
        }
        std::free(error);
        return true;
    }

    xcb_atom_t Atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }

    xcb_window_t Search(xcb_window_t w, const char* title)
    {
        auto* name = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        bool match = false;
        if (name) {
            const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                                   size_t(xcb_get_property_value_length(name)));
            match = text == title;
            std::free(name);
        }
        if (match) {
            auto* attr = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
            const bool viewable = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attr);
            if (viewable) return w;
        }
        auto* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        xcb_window_t found = 0;
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) found = Search(children[i], title);
        std::free(tree);
        return found;
    }

    QString m_name;
    QProcess m_server;
    QProcess m_wm;
    xcb_connection_t* m_c = nullptr;
};

QRect StoredRectangle(const QString& ini)
{
    QFile f(ini);
    if (!f.open(QIODevice::ReadOnly)) return {};
    int left = 0, top = 0, right = 0, bottom = 0;
    bool inScreen = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) inScreen = line == "[Screen]";
        if (!inScreen) continue;
        const int value = line.mid(line.indexOf('=') + 1).toInt();
        if (line.startsWith("left=")) left = value;
        if (line.startsWith("top=")) top = value;
        if (line.startsWith("right=")) right = value;
        if (line.startsWith("bottom=")) bottom = value;
    }
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

class FramePlacement : public ::testing::TestWithParam<const char*> {};

TEST_P(FramePlacement, EachStartPutsBackTheRectangleTheCloseStored)
{
    const QString wm = QString::fromLatin1(GetParam());
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    if (QStandardPaths::findExecutable(wm).isEmpty()) GTEST_SKIP() << wm.toStdString() << " is not installed";
    XSession x;
    const std::string why = x.Start(wm);
    if (!why.empty()) GTEST_SKIP() << why;

    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("pictrel")));
    const QString ini = config.path() + QStringLiteral("/pictrel/pictrel.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Screen]\nmaximized=0\nleft=50\ntop=40\nright=750\nbottom=540\n");
    }
    const QRect stored(50, 40, 700, 500);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.Name());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("start " + std::to_string(run) + " under " + wm.toStdString());
        QProcess pictrel;
        pictrel.setProcessEnvironment(env);
        pictrel.setStandardOutputFile(QProcess::nullDevice());
        pictrel.setStandardErrorFile(QProcess::nullDevice());
        pictrel.start(QStringLiteral(PICTREL_BINARY), {});
        ASSERT_TRUE(pictrel.waitForStarted(30000));
        xcb_window_t client = 0;
        ASSERT_TRUE(WaitFor([&] { return (client = x.FindClient("Pictrel")) != 0; }, 120)) << "no main window";
        // The frame reaches the stored rectangle once the window manager has framed it.
        std::optional<QRect> frame;
        WaitFor([&] { return (frame = x.FrameOf(client)) && *frame == stored; }, 60);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(*frame, stored);
        x.AskToClose(client);
        if (!pictrel.waitForFinished(120000)) {
            pictrel.kill();
            pictrel.waitForFinished(10000);
            FAIL() << "Pictrel did not end when its window was closed";
        }
        EXPECT_EQ(StoredRectangle(ini), stored) << "the close stores what the start put back";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FramePlacement, ::testing::Values("openbox", "twm"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

#endif
