// main_frame.cpp: CMainFrame creation, menus, status panes, full screen and close.
#include "editor/app/main_frame.h"

#include "editor/document/histogram_bar.h"
#include "editor/app/document_types.h"
#include "editor/app/logo_client.h"
#include "editor/app/menu_resources.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/lock_keys.h"
#include "editor/framework/menu_kit.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#ifdef PICTREL_HAVE_XCB
#include <xcb/xcb.h>
#endif

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/pictrel/icons/app.png")));
    MapCommand(ID_FULL_SCREEN, [this] { OnFullScreen(); });
    MapUpdate(ID_FULL_SCREEN, [this](CCmdUI* ui) { ui->SetCheck(m_bFullScreen ? 1 : 0); });
    MapCommand(ID_MENU_STYLE_DEFAULT, [this] { SetMenuStyle(0); });
    MapCommand(ID_MENU_STYLE_XP, [this] { SetMenuStyle(1); });
    MapCommand(ID_HISTOGRAM, [this] {
        if (m_wndHistogramBar) m_wndHistogramBar->setVisible(!m_wndHistogramBar->isVisible());
    });
    MapUpdate(ID_HISTOGRAM, [this](CCmdUI* ui) { ui->SetCheck(IsHistogramVisible() ? 1 : 0); });
    MapAcquireCommands();
    m_lockTimer.setInterval(250);
    connect(&m_lockTimer, &QTimer::timeout, this, [this] { UpdateLockPanes(); });
}

CMainFrame::~CMainFrame() { delete m_menuStyle; }

QAction* CMainFrame::MakeToolbarAction(CommandId id, const QIcon& icon)
{
    const QString prompt = CommandPrompt(id);
    auto* action = new QAction(icon, prompt.section(QLatin1Char('\n'), 1, 1), this);
    action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
    RegisterCommandAction(action, id, false);
    return action;
}

bool CMainFrame::LoadFrame()
{
    // The workspace that paints its own background.
    m_wndLogoClient = new CLogoClientWnd(this);
    SetMdiArea(m_wndLogoClient);
    SetAppTitle(tr("Pictrel"));
    resize(850, 650);

    // 2. Toolbar 128.
    const QPixmap strip128(QStringLiteral(":/pictrel/toolbars/toolbar128.png"));
    m_wndToolBar = new CToolBar(ID_VIEW_TOOLBAR, tr("Standard"), this);
    m_wndToolBar->setObjectName(QStringLiteral("toolbar128"));
    m_wndToolBar->LoadToolBar(strip128, Toolbar128(), [this](CommandId id, const QIcon& icon) {
        return MakeToolbarAction(id, icon);
    });
    // 3. The status bar and its eight panes.
    m_wndStatusBar = new CStatusBar(this);
    const QString blanks28(28, QLatin1Char(' '));
    if (!m_wndStatusBar->SetIndicators({{ID_SEPARATOR, QString()},
                                        {ID_INDICATOR_KANA, QStringLiteral(" ")},
                                        {ID_INDICATOR_PROGRESS, blanks28},
                                        {ID_INDICATOR_FORMAT, QString(8, QLatin1Char(' '))},
                                        {ID_INDICATOR_SIZE, blanks28},
                                        {ID_INDICATOR_CAPS, QStringLiteral("CAP")},
                                        {ID_INDICATOR_NUM, QStringLiteral("NUM")},
                                        {ID_INDICATOR_SCRL, QStringLiteral("SCRL")}}))
        return false;
    FitPanesToTheirTexts();
    SetStatusBar(m_wndStatusBar);
    SetIdleMessage(tr("Ready"));
    SetMessageText(QString());
    // 4. Toolbar 171 with the same bar id (note 2).
    const QPixmap strip171(QStringLiteral(":/pictrel/toolbars/toolbar171.png"));
    m_wndImageToolBar = new CToolBar(ID_VIEW_TOOLBAR, tr("Image"), this);
    m_wndImageToolBar->setObjectName(QStringLiteral("toolbar171"));
    m_wndImageToolBar->LoadToolBar(strip171, Toolbar171(), [this](CommandId id, const QIcon& icon) {
        return MakeToolbarAction(id, icon);
    });
    // 5. Both docked at the top, toolbar 128 first.
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    addToolBar(Qt::TopToolBarArea, m_wndImageToolBar);
    RegisterControlBar(ID_VIEW_TOOLBAR, m_wndToolBar);
    RegisterControlBar(ID_VIEW_TOOLBAR, m_wndImageToolBar);
    // 6. The histogram bar: hidden, floating, not dockable.
    m_wndHistogramBar = new QDockWidget(tr("Histogram"), this);
    m_wndHistogramBar->setObjectName(QStringLiteral("histogramBar"));
    m_wndHistogramBar->setAllowedAreas(Qt::NoDockWidgetArea);
    m_wndHistogramBar->setFloating(true);
    m_wndHistogramBar->setWidget(new CHistogramBar(m_wndHistogramBar));
    m_wndHistogramBar->hide();
    m_wndHistogramBar->move(frameGeometry().right() - 300, frameGeometry().top() + 80);
    RegisterControlBar(ID_HISTOGRAM, m_wndHistogramBar);
    // Accelerator table 128: window-wide shortcuts that go through the router.
    for (const AcceleratorEntry& entry : AcceleratorTable128()) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(entry.keys));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        RegisterCommandAction(action, entry.id, false);
    }
    // 9. Full screen off.
    m_bFullScreen = false;
    // 10. The stored rectangle (note 3).
    CWinApp* app = AfxGetApp();
    const QString screen = QStringLiteral("Screen");
    const int left = app->GetProfileInt(screen, QStringLiteral("left"), 0);
    const int top = app->GetProfileInt(screen, QStringLiteral("top"), 0);
    const int right = app->GetProfileInt(screen, QStringLiteral("right"), 850);
    const int bottom = app->GetProfileInt(screen, QStringLiteral("bottom"), 650);
    if (left != 0 && top != 0 && right != 0 && bottom != 0) {
        // A hand-edited profile may hold any ints: the sides are taken in 64 bits.
        auto side = [](int from, int to) {
            return int(std::clamp<int64_t>(int64_t(to) - from, 1, QWIDGETSIZE_MAX));
        };
        const QRect outer(QPoint(left, top), QSize(side(left, right), side(top, bottom)));
        // Note 3: the rectangle is the outer one, frame included, as OnClose stores it. Until
        // the window manager has framed the window the client area takes all of it; then
        // FitStoredRectangle puts the frame there.
        move(outer.topLeft());
        resize(outer.size());
        m_normalOuterRect = outer;
        FitToOuterRect(outer);
    }
    m_lockTimer.start();
    UpdateLockPanes();
    return true;
}

#ifdef PICTREL_HAVE_XCB
namespace {

// Tells the frame about the X events with which a window manager frames a window: its
// reparenting, the frame's extents and the configure notices. Qt reports no move or resize of
// the client area for them. The frame looks after Qt has taken them in (queued).
class FramingWatch : public QAbstractNativeEventFilter {
public:
    // look(window configured): the window a configure notice is about, else 0.
    explicit FramingWatch(std::function<void(uint32_t)> look) : m_look(std::move(look)) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CONFIGURE_NOTIFY)
            m_look(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
        else if (type == XCB_REPARENT_NOTIFY || type == XCB_PROPERTY_NOTIFY || type == XCB_MAP_NOTIFY)
            m_look(0);
        return false;
    }

private:
    std::function<void(uint32_t)> m_look;
};

// Note 3: the window manager's frame around the client window and the client itself, in root
// coordinates, as the X server has them now. Qt's own idea of the frame comes from its last
// look at the frame's extents, which lags behind a re-framing (the end of full-screen mode
// maps the window anew) and is off by the border on some managers.
struct XPlacement {
    QRect frame;
    QRect client;
    bool framed = false;  // the client sits in a frame window of the manager
};

template <class Reply>
struct XReply {
    Reply* r;
    ~XReply() { std::free(r); }
    Reply* operator->() const { return r; }
    explicit operator bool() const { return r != nullptr; }
};

std::optional<XPlacement> MeasureOnX(const QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window->internalWinId()) return std::nullopt;
    const auto client = xcb_window_t(window->internalWinId());
    // The frame is the client's ancestor that is a child of the root.
    xcb_window_t top = client;
    for (int depth = 0;; ++depth) {
        XReply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr)};
        if (!tree || depth > 32) return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_NONE) break;
        top = tree->parent;
    }
    XReply<xcb_get_geometry_reply_t> frame{xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr)};
    XReply<xcb_get_geometry_reply_t> inner{xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr)};
    if (!frame || !inner) return std::nullopt;
    XReply<xcb_translate_coordinates_reply_t> at{
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, frame->root, 0, 0), nullptr)};
    if (!at) return std::nullopt;
    XPlacement p;
    p.frame = QRect(frame->x, frame->y, frame->width + 2 * frame->border_width,
                    frame->height + 2 * frame->border_width);
    p.client = QRect(at->dst_x, at->dst_y, inner->width, inner->height);
    p.framed = top != client;
    return p;
}

// The window gravity the manager reads from the client's WM_NORMAL_HINTS (north-west when
// none is given): it says whether a configure request places the client or its frame.
uint32_t WindowGravity(const QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window->internalWinId()) return XCB_GRAVITY_NORTH_WEST;
    XReply<xcb_get_property_reply_t> hints{xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window->internalWinId()), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr)};
    if (!hints || hints->format != 32 || xcb_get_property_value_length(hints.r) < 18 * 4) return XCB_GRAVITY_NORTH_WEST;
    const auto* words = static_cast<const uint32_t*>(xcb_get_property_value(hints.r));
    const uint32_t kWinGravityGiven = 1u << 9;
    return (words[0] & kWinGravityGiven) ? words[17] : uint32_t(XCB_GRAVITY_NORTH_WEST);
}

// A configure request for the client window, answered by the manager (ICCCM 4.1.5).
void RequestClientGeometry(const QWidget* window, QPoint at, QSize size)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window->internalWinId()) return;
    const uint32_t values[] = {uint32_t(at.x()), uint32_t(at.y()), uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(c, xcb_window_t(window->internalWinId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

}  // namespace
#endif

QRect CMainFrame::OuterRect() const
{
#ifdef PICTREL_HAVE_XCB
    if (const std::optional<XPlacement> x = MeasureOnX(this); x && x->framed) return x->frame;
#endif
    return frameGeometry();
}

void CMainFrame::FitToOuterRect(const QRect& outer)
{
    m_pendingOuterRect = outer;
    m_fitRequests = 0;
    m_fitAnswered = false;
#ifdef PICTREL_HAVE_XCB
    if (m_watchingFraming || !QCoreApplication::instance()) return;
    if (!m_framingWatch)
        m_framingWatch = std::make_unique<FramingWatch>([this](uint32_t configured) {
            if (configured != 0 && configured == internalWinId()) m_fitAnswered = true;
            QMetaObject::invokeMethod(this, [this] { FitStoredRectangle(); }, Qt::QueuedConnection);
        });
    QCoreApplication::instance()->installNativeEventFilter(m_framingWatch.get());
    m_watchingFraming = true;
#endif
}

void CMainFrame::EndFit()
{
    m_pendingOuterRect = QRect();
    // The filter stays for the next fit: deleting it here could delete the caller's caller.
    if (m_watchingFraming) QCoreApplication::instance()->removeNativeEventFilter(m_framingWatch.get());
    m_watchingFraming = false;
}

void CMainFrame::FitStoredRectangle()
{
    if (!m_pendingOuterRect.isValid() || !isVisible()) return;
    // Maximised or full screen: the rectangle waits for the normal state.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QRect outer = m_pendingOuterRect;
#ifdef PICTREL_HAVE_XCB
    if (const std::optional<XPlacement> x = MeasureOnX(this)) {
        if (!x->framed) return;  // not framed (yet): the client area is the whole rectangle
        if (x->frame == outer) {
            EndFit();
            return;
        }
        // The manager answers each request with a configure notice; until then the frame
        // shows the state before it.
        if (m_fitRequests > 0 && !m_fitAnswered) return;
        // A manager that keeps the window elsewhere after a few requests has the last word.
        if (m_fitRequests >= kMaxFitRequests) {
            EndFit();
            return;
        }
        // The client is smaller than the rectangle by the frame. Its place is asked in the
        // terms of the gravity the manager reads, and is the server's own request, not Qt's:
        // Qt shifts a request by the frame margins it last saw, which may be stale. A manager
        // that still puts the frame off by some offset gets the last request moved by it.
        const QSize size(std::max(1, outer.width() - (x->frame.width() - x->client.width())),
                         std::max(1, outer.height() - (x->frame.height() - x->client.height())));
        QPoint at;
        if (m_fitRequests > 0)
            at = m_fitRequestedAt + (outer.topLeft() - x->frame.topLeft());
        else if (WindowGravity(this) == XCB_GRAVITY_STATIC)
            at = outer.topLeft() + (x->client.topLeft() - x->frame.topLeft());
        else
            at = outer.topLeft();
        ++m_fitRequests;
        m_fitAnswered = false;
        m_fitRequestedAt = at;
        RequestClientGeometry(this, at, size);
        return;
    }
#endif
    const QRect frame = frameGeometry(), client = geometry();
    if (frame == client) return;  // not framed (yet)
    const QRect inner(outer.topLeft() + (client.topLeft() - frame.topLeft()),
                      QSize(std::max(1, outer.width() - (frame.width() - client.width())),
                            std::max(1, outer.height() - (frame.height() - client.height()))));
    EndFit();
    if (inner != client) setGeometry(inner);
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    CMDIFrameWnd::moveEvent(event);
    FitStoredRectangle();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    CMDIFrameWnd::resizeEvent(event);
    FitStoredRectangle();
}

void CMainFrame::changeEvent(QEvent* event)
{
    CMDIFrameWnd::changeEvent(event);
    // The manager's restore of a maximised window: Qt knows the state after the notices.
    if (event->type() == QEvent::WindowStateChange)
        QMetaObject::invokeMethod(this, [this] { FitStoredRectangle(); }, Qt::QueuedConnection);
}

void CMainFrame::BuildMenus()
{
    CPictrelApp* app = theApp();
    const QPixmap strip128(QStringLiteral(":/pictrel/toolbars/toolbar128.png"));
    const QPixmap strip149(QStringLiteral(":/pictrel/toolbars/menuicons149.png"));
    // Note 1.
    const std::map<CommandId, QIcon> icons128 = CutStripIcons(strip128, Toolbar128());
    std::map<CommandId, QIcon> icons129 = icons128;
    for (auto& [id, icon] : CutStripIcons(strip149, MenuIcons149())) icons129[id] = icon;

    MenuBuildContext ctx;
    ctx.language = app ? app->GetLanguage() : Language::English;
    ctx.prompt = [](CommandId id) { return CommandPrompt(id); };
    ctx.registerAction = [this](QAction* a, CommandId id) { RegisterCommandAction(a, id, true); };
    ctx.parent = this;
    ctx.icons = &icons129;
    m_menuDocument = ::BuildMenus(Menu129Spec(), ctx);
    ctx.icons = &icons128;
    m_menuDefault = ::BuildMenus(Menu128Spec(), ctx);
    SetMenuSets(m_menuDefault, m_menuDocument);
    SetMenuStyle(m_nMenuStyle);
}

void CMainFrame::SetMenuStyle(int mode)
{
    m_nMenuStyle = mode;
    if (CPictrelApp* app = theApp()) app->m_nMenuStyle = mode;
    QStyle* old = m_menuStyle;
    m_menuStyle = new MenuLookStyle(mode);
    ApplyMenuLook(m_menuDefault, m_menuStyle);
    ApplyMenuLook(m_menuDocument, m_menuStyle);
    delete old;
}

QStringList CMainFrame::WidestPaneTexts(CommandId indicator)
{
    // Digit strings of each digit: in a proportional font one of them is the widest.
    auto eachDigit = [](const QString& pattern) {
        QStringList texts;
        for (QChar digit = QLatin1Char('0'); digit <= QLatin1Char('9'); digit = QChar(digit.unicode() + 1))
            texts << QString(pattern).replace(QLatin1Char('#'), digit);
        return texts;
    };
    switch (indicator) {
    case ID_INDICATOR_SIZE:
        // A picture has at most 2^28 pixels (RasterImage::kMaxPixels), so its width and height
        // have at most ten digits together ((268435456x1), (262144x1024), (16384x16384)).
        return eachDigit(QStringLiteral("(#####x#####x32)")) + eachDigit(QStringLiteral("(#########x1x32)"));
    case ID_INDICATOR_PROGRESS:
        // A command's time up to a day, the progress and the zoom factor.
        return eachDigit(QCoreApplication::translate("Status", "Time (s): %1").arg(QStringLiteral("#####.###"))) +
               QStringList{QStringLiteral("100 %"), QStringLiteral("1600 %"), QStringLiteral("6.3 %")};
    case ID_INDICATOR_FORMAT: {
        QStringList texts;
        for (const DocumentTypeEntry& entry : DocumentTypeTable)
            if (entry.formatId > 0) texts << GetTypeDescription(entry.formatId).left(3);
        return texts;
    }
    default:
        return {};
    }
}

void CMainFrame::FitPanesToTheirTexts()
{
    for (CommandId indicator : {ID_INDICATOR_PROGRESS, ID_INDICATOR_FORMAT, ID_INDICATOR_SIZE}) {
        QLabel* pane = m_wndStatusBar->Pane(m_wndStatusBar->CommandToIndex(indicator));
        if (!pane) continue;
        // The label's own measure: its frame, margins and indent come with the text.
        const QString shown = pane->text();
        int width = pane->minimumWidth();
        for (const QString& text : WidestPaneTexts(indicator)) {
            pane->setText(text);
            width = std::max(width, pane->sizeHint().width());
        }
        pane->setText(shown);
        pane->setFixedWidth(width);
    }
}

void CMainFrame::SetIndicatorText(CommandId indicator, const QString& text)
{
    if (!m_wndStatusBar) return;
    m_wndStatusBar->SetPaneText(m_wndStatusBar->CommandToIndex(indicator), text);
}

QString CMainFrame::IndicatorText(CommandId indicator) const
{
    return m_wndStatusBar ? m_wndStatusBar->GetPaneText(m_wndStatusBar->CommandToIndex(indicator)) : QString();
}

void CMainFrame::UpdateLockPanes()
{
    const struct {
        LockKey key;
        CommandId id;
        const char* text;
    } panes[] = {{LockKey::Caps, ID_INDICATOR_CAPS, "CAP"},
                 {LockKey::Num, ID_INDICATOR_NUM, "NUM"},
                 {LockKey::Scroll, ID_INDICATOR_SCRL, "SCRL"}};
    for (const auto& p : panes) {
        const std::optional<bool> on = LockKeyState(p.key);
        SetIndicatorText(p.id, on && *on ? QString::fromLatin1(p.text) : QString());
    }
}

void CMainFrame::OnFullScreen()
{
    if (!m_bFullScreen) {
        // Note 3: the rectangle that leaving gives back. A maximised window keeps the normal
        // rectangle last known (stored or fitted).
        if (m_pendingOuterRect.isValid())
            m_normalOuterRect = m_pendingOuterRect;
        else if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
            m_normalOuterRect = OuterRect();
        setWindowFlag(Qt::FramelessWindowHint, true);
        showMaximized();
        if (CMDIChildWnd* child = MDIGetActive()) child->showMaximized();
        m_wndToolBar->hide();
        m_wndImageToolBar->hide();
        m_wndStatusBar->hide();
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        showNormal();
        // The window is mapped anew, and a manager places a new window by its own rules.
        if (m_normalOuterRect.isValid()) FitToOuterRect(m_normalOuterRect);
        m_wndToolBar->show();
        m_wndImageToolBar->show();
        m_wndStatusBar->show();
    }
    m_bFullScreen = !m_bFullScreen;
}

bool CMainFrame::IsHistogramVisible() const { return m_wndHistogramBar && m_wndHistogramBar->isVisible(); }

void CMainFrame::InvalidateHistogram()
{
    if (m_wndHistogramBar) m_wndHistogramBar->update();
    if (m_wndHistogramBar && m_wndHistogramBar->widget()) m_wndHistogramBar->widget()->update();
}

QRect CMainFrame::ClampedPlacement(const QRect& frame, const QSize& screen)
{
    const int left = std::min(frame.left(), screen.width() - 100);
    const int top = std::min(frame.top(), screen.height() - 100);
    return QRect(QPoint(left, top), QPoint(frame.left() + frame.width(), frame.top() + frame.height()));
}

bool CMainFrame::OnClose()
{
    UnloadSourceManager();
    CPictrelApp* app = theApp();
    if (app) {
        const QString screen = QStringLiteral("Screen");
        // A minimised window keeps its maximised flag underneath; it counts as not maximised.
        const bool minimized = isMinimized();
        const bool maximized = !minimized && (isMaximized() || m_bFullScreen);
        app->WriteProfileInt(screen, QStringLiteral("maximized"), maximized ? 1 : 0);
        if (!maximized && !minimized) {
            // The rectangle the window is being fitted to, else the frame the server has.
            const QRect outer = m_pendingOuterRect.isValid() ? m_pendingOuterRect : OuterRect();
            const QScreen* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            const QSize screenSize = s ? s->geometry().size() : QSize(1024, 768);
            const QRect r = ClampedPlacement(outer, screenSize);
            app->WriteProfileInt(screen, QStringLiteral("left"), r.left());
            app->WriteProfileInt(screen, QStringLiteral("top"), r.top());
            // right and bottom as the frame has them: one past the last pixel.
            app->WriteProfileInt(screen, QStringLiteral("right"), outer.left() + outer.width());
            app->WriteProfileInt(screen, QStringLiteral("bottom"), outer.top() + outer.height());
        }
        app->m_nMenuStyle = m_nMenuStyle;
        app->WriteSettings();
        app->SaveStdProfileSettings();
    }
    return CMDIFrameWnd::OnClose();
}
