// main_frame.cpp: CMainFrame creation, menus, status panes, full screen and close.
#include "editor/app/main_frame.h"

#include "editor/document/histogram_bar.h"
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
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWindow>

#include <functional>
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
        m_pendingOuterRect = outer;
        WatchForFrame();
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
    explicit FramingWatch(std::function<void()> look) : m_look(std::move(look)) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const uint8_t type = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7F;
        if (type == XCB_REPARENT_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_PROPERTY_NOTIFY ||
            type == XCB_MAP_NOTIFY)
            m_look();
        return false;
    }

private:
    std::function<void()> m_look;
};

}  // namespace
#endif

void CMainFrame::WatchForFrame()
{
#ifdef PICTREL_HAVE_XCB
    if (m_framingWatch || !QCoreApplication::instance()) return;
    m_framingWatch = std::make_unique<FramingWatch>(
        [this] { QMetaObject::invokeMethod(this, [this] { FitStoredRectangle(); }, Qt::QueuedConnection); });
    QCoreApplication::instance()->installNativeEventFilter(m_framingWatch.get());
#endif
}

void CMainFrame::FitStoredRectangle()
{
    if (!m_pendingOuterRect.isValid() || !isVisible()) return;
    // Maximised or full screen: the rectangle waits for the normal state.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QRect frame = frameGeometry(), client = geometry();
    if (frame == client) return;  // not framed (yet): the client area is the whole rectangle
    const QRect outer = std::exchange(m_pendingOuterRect, QRect());
    if (m_framingWatch) {
        QCoreApplication::instance()->removeNativeEventFilter(m_framingWatch.get());
        // Not deleted here: the filter may be the caller's caller.
        QMetaObject::invokeMethod(this, [this] { m_framingWatch.reset(); }, Qt::QueuedConnection);
    }
    // One request for the client area, in its own terms: placed where the frame's corner lands
    // on the stored one, and smaller than the rectangle by the frame.
    const QRect inner(outer.topLeft() + (client.topLeft() - frame.topLeft()),
                      QSize(std::max(1, outer.width() - (frame.width() - client.width())),
                            std::max(1, outer.height() - (frame.height() - client.height()))));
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
        setWindowFlag(Qt::FramelessWindowHint, true);
        showMaximized();
        if (CMDIChildWnd* child = MDIGetActive()) child->showMaximized();
        m_wndToolBar->hide();
        m_wndImageToolBar->hide();
        m_wndStatusBar->hide();
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        showNormal();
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
            const QRect outer = frameGeometry();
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
