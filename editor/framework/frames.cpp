// frames.cpp: CMDIChildWnd, CMDIFrameWnd.
#include "editor/framework/frames.h"

#include "editor/framework/doc_template.h"
#include "editor/framework/document.h"
#include "editor/framework/file_names.h"
#include "editor/framework/view.h"
#include "editor/framework/win_app.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QUrl>

#include <map>

// ---- CMDIChildWnd ---------------------------------------------------------------------

CMDIChildWnd::CMDIChildWnd(QWidget* parent) : QMdiSubWindow(parent)
{
    // Qt must not delete the frame on close. A close that CanCloseFrame refuses has to leave the
    // frame intact, and deletion only happens through DestroyNow's deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CMDIChildWnd::~CMDIChildWnd()
{
    // A frame deleted without DestroyNow (the program ending) still lets go of its view.
    if (m_pView)
        if (CDocument* doc = m_pView->GetDocument()) doc->RemoveView(m_pView);
}

void CMDIChildWnd::SetView(CView* view)
{
    m_pView = view;
    setWidget(view);
}

CDocument* CMDIChildWnd::GetActiveDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }

void CMDIChildWnd::OnUpdateFrameTitle()
{
    CDocument* doc = GetActiveDocument();
    if (!doc) return;
    QString title = doc->GetTitle();
    const QList<CMDIChildWnd*> frames = doc->Frames();
    // The number is this frame's position among the document's frames. A document "Untitled" shown
    // in three frames titles the second one "Untitled:2".
    if (frames.size() > 1) title += QStringLiteral(":%1").arg(frames.indexOf(this) + 1);
    setWindowTitle(title);
    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->OnUpdateFrameTitle();
}

void CMDIChildWnd::DestroyNow()
{
    // The flag is set before anything else, so any later call returns at once. ChildFrames and
    // MDIGetActive also skip this frame from now on, while it waits for deletion.
    if (m_bDestroying) return;
    m_bDestroying = true;
    CView* view = m_pView;
    CDocument* doc = view ? view->GetDocument() : nullptr;
    hide();
    QMdiArea* area = mdiArea();
    // Taking the frame out of the area first means the area's window list no longer counts it when
    // the document reacts to losing its view.
    if (area) area->removeSubWindow(this);
    // The view leaves its document now; the last view leaving closes the document.
    if (doc) doc->RemoveView(view);
    // Deletion is deferred, so callers further up the stack, such as closeEvent, still run on a
    // live object.
    deleteLater();
    if (CMDIFrameWnd* main = AfxGetMainWnd()) {
        main->OnUpdateFrameTitle();
        main->RequestIdleUpdate();
    }
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    // The frame is taken away by DestroyNow, never by Qt's own close.
    event->ignore();
    if (m_bDestroying) return;
    CDocument* doc = GetActiveDocument();
    // CanCloseFrame may show the save prompt. A refusal (Cancel) returns here and leaves the
    // window open.
    if (doc && !doc->CanCloseFrame(this)) return;
    DestroyNow();
}

// ---- CMDIFrameWnd ---------------------------------------------------------------------

CMDIFrameWnd::CMDIFrameWnd(QWidget* parent) : QMainWindow(parent)
{
    SetMdiArea(new QMdiArea(this));
    setAcceptDrops(true);
    // A single-shot 0 ms timer merges updates: every RequestIdleUpdate restarts it, so ten
    // requests before the event loop runs again still give one UpdateCommandUi.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { UpdateCommandUi(); });
    // Update handlers that read the clipboard (Paste) follow what other programs put on it.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { RequestIdleUpdate(); });
    MapCommand(ID_WINDOW_NEW, [this] { OnWindowNew(); });
    MapCommand(ID_WINDOW_CASCADE, [this] { OnWindowCascade(); });
    MapCommand(ID_WINDOW_TILE_HORZ, [this] { OnWindowTileHorz(); });
    MapCommand(ID_WINDOW_TILE_VERT, [this] { OnWindowTileVert(); });
    MapCommand(ID_WINDOW_ARRANGE, [this] { OnWindowArrange(); });
    auto barCheck = [this](CommandId id) {
        if (QWidget* bar = ControlBar(id)) bar->setVisible(!bar->isVisible());
    };
    // Each toggle is disabled when no bar is registered under its id. isHidden is used rather than
    // isVisible so the check mark follows the bar's own state even while the main window itself is
    // not shown.
    auto barUpdate = [this](CCmdUI* ui) {
        QWidget* bar = ControlBar(ui->m_nID);
        ui->Enable(bar != nullptr);
        ui->SetCheck(bar && !bar->isHidden() ? 1 : 0);
    };
    // Every id from the toolbar id to the status bar id toggles the control bar registered under
    // it with RegisterControlBar.
    MapCommandRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, barCheck);
    MapUpdateRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, barUpdate);
    // The window commands are only enabled while there is an active child.
    auto windowNeedsChild = [this](CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); };
    MapUpdateList({ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT,
                   ID_WINDOW_ARRANGE},
                  windowNeedsChild);
}

CMDIFrameWnd::~CMDIFrameWnd()
{
    // Children go first, while the frame (and the documents' route to it) still exists.
    for (CMDIChildWnd* child : ChildFrames()) delete child;
}

void CMDIFrameWnd::SetMdiArea(QMdiArea* area)
{
    // The old area is disconnected first, so its activation signal no longer reaches
    // OnChildActivated.
    if (m_pMdiArea) {
        disconnect(m_pMdiArea, nullptr, this, nullptr);
        m_pMdiArea->deleteLater();
    }
    m_pMdiArea = area;
    // A document window that reaches beyond the workspace can still be scrolled into sight.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area);
    connect(area, &QMdiArea::subWindowActivated, this, &CMDIFrameWnd::OnChildActivated);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    // The fallback to the last active child covers the time when Qt reports no current sub-window,
    // for example while focus is elsewhere. A frame that is being destroyed or has left this area
    // is never returned.
    auto* child = qobject_cast<CMDIChildWnd*>(m_pMdiArea->currentSubWindow());
    if (child && !child->IsDestroying()) return child;
    if (m_pLastActive && !m_pLastActive->IsDestroying() && m_pLastActive->mdiArea() == m_pMdiArea)
        return m_pLastActive;
    return nullptr;
}

QList<CMDIChildWnd*> CMDIFrameWnd::ChildFrames() const
{
    QList<CMDIChildWnd*> frames;
    // Creation order keeps the Window menu numbering stable. Frames inside DestroyNow are left
    // out, so menus and lists see them as gone.
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<CMDIChildWnd*>(w); child && !child->IsDestroying()) frames.append(child);
    return frames;
}

CView* CMDIFrameWnd::GetActiveView() const
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CMDIFrameWnd::AddChildFrame(CMDIChildWnd* child)
{
    m_pMdiArea->addSubWindow(child);
    // The first child switches the menu bar to the document set.
    SwitchMenus();
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child)
{
    if (!child) return;
    // A minimised child is restored before it is activated.
    if (child->isMinimized()) child->showNormal();
    m_pMdiArea->setActiveSubWindow(child);
    // Offscreen or while the main window is inactive QMdiArea may not report it.
    if (m_pMdiArea->currentSubWindow() != child) OnChildActivated(child);
}

void CMDIFrameWnd::OnChildActivated(QMdiSubWindow* window)
{
    // A null or foreign window while the last child is still valid is taken as focus leaving, and
    // nothing changes. When the last child has gone, the code goes on with no child and clears the
    // active state.
    auto* child = qobject_cast<CMDIChildWnd*>(window);
    if (!child) {
        // Qt reports "none" when the main window loses focus; the last child stays active.
        if (m_pLastActive && !m_pLastActive->IsDestroying() && m_pLastActive->mdiArea() == m_pMdiArea) return;
    }
    CView* oldView = m_pLastActive ? m_pLastActive->GetActiveView() : nullptr;
    CView* newView = child ? child->GetActiveView() : nullptr;
    // The old view hears of its deactivation before the new view hears of its activation. Both
    // calls get the same (new view, old view) pair.
    if (oldView != newView) {
        if (oldView) oldView->OnActivateView(false, newView, oldView);
        if (newView) newView->OnActivateView(true, newView, oldView);
    }
    m_pLastActive = child;
    SwitchMenus();
    OnUpdateFrameTitle();
    RequestIdleUpdate();
}

CommandRoute CMDIFrameWnd::ActiveRoute()
{
    CMDIChildWnd* child = MDIGetActive();
    CView* view = child ? child->GetActiveView() : nullptr;
    CDocument* doc = view ? view->GetDocument() : nullptr;
    // With no active child, view, document and child are all null, and the command goes only to
    // the main frame and the application.
    return CommandRoute{view, doc, child, this, AfxGetApp()};
}

bool CMDIFrameWnd::SendCommand(CommandId id)
{
    const bool ran = ExecuteCommand(ActiveRoute(), id);
    // The application's commandSent signal reports the id and whether any handler in the route ran
    // it.
    if (CWinApp* app = AfxGetApp()) emit app->commandSent(id, ran);
    RequestIdleUpdate();
    return ran;
}

CCmdUI CMDIFrameWnd::QueryCommand(CommandId id)
{
    CCmdUI ui(id);
    ::UpdateCommandUi(ActiveRoute(), ui);
    return ui;
}

void CMDIFrameWnd::RegisterCommandAction(QAction* action, CommandId id, bool isMenuAction)
{
    // The id is stored as the action's data so FillWindowList and FillRecentFiles can find actions
    // by comparing data().toUInt().
    action->setData(uint(id));
    connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    m_actions.push_back({action, id, isMenuAction});
}

void CMDIFrameWnd::ApplyCommandUi(QAction* action, const CCmdUI& ui, bool isMenuAction)
{
    action->setEnabled(ui.IsEnabled());
    // When the update handler sets no check state, a checkable action keeps its checkability but
    // loses its mark.
    if (ui.Check()) {
        action->setCheckable(true);
        action->setChecked(*ui.Check() != 0);
    } else if (action->isCheckable()) {
        action->setChecked(false);
    }
    // Text from the update handler goes only to menu actions; toolbar buttons keep their own text.
    if (isMenuAction && ui.Text()) action->setText(*ui.Text());
}

void CMDIFrameWnd::UpdateCommandUi()
{
    // Switching menus first ensures the pass sees the menu set that matches the open frames.
    SwitchMenus();
    const CommandRoute route = ActiveRoute();
    std::map<CommandId, CCmdUI> states;
    // Actions whose QAction has been deleted, such as replaced recent-file items, are dropped here
    // through their null QPointer.
    std::erase_if(m_actions, [](const RegisteredAction& a) { return a.action.isNull(); });
    // Each id's update handler runs once per pass. An id shared by a menu action in each menu set
    // and a toolbar button is queried once and applied to all three.
    for (const RegisteredAction& a : m_actions) {
        auto it = states.find(a.id);
        if (it == states.end()) {
            CCmdUI ui(a.id);
            ::UpdateCommandUi(route, ui);
            it = states.emplace(a.id, ui).first;
        }
        ApplyCommandUi(a.action, it->second, a.isMenuAction);
    }
}

void CMDIFrameWnd::UpdateMenuCommandUi(QMenu* menu)
{
    const CommandRoute route = ActiveRoute();
    // Only this menu's actions are refreshed; each takes the first registration that matches it.
    for (QAction* action : menu->actions()) {
        for (const RegisteredAction& a : m_actions)
            if (a.action == action) {
                CCmdUI ui(a.id);
                ::UpdateCommandUi(route, ui);
                ApplyCommandUi(action, ui, a.isMenuAction);
                break;
            }
    }
}

void CMDIFrameWnd::RequestIdleUpdate() { m_idleTimer.start(); }

void CMDIFrameWnd::SetMenuSets(const QList<QMenu*>& defaultMenus, const QList<QMenu*>& documentMenus)
{
    m_defaultMenus = defaultMenus;
    m_documentMenus = documentMenus;
    // std::function lets the lambda call itself for nested popups. Every submenu at any depth
    // therefore refreshes its window list, recent files and command states when it opens.
    std::function<void(QMenu*)> hook = [&](QMenu* menu) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            FillWindowList(menu);
            FillRecentFiles(menu);
            UpdateMenuCommandUi(menu);
        });
        for (QAction* a : menu->actions())
            if (a->menu()) hook(a->menu());
    };
    for (QMenu* m : defaultMenus) hook(m);
    for (QMenu* m : documentMenus) hook(m);
    // The starting set follows whether any child frame exists at this moment.
    m_bDocumentMenusShown = !ChildFrames().isEmpty();
    menuBar()->clear();
    for (QMenu* m : ShownMenus()) menuBar()->addMenu(m);
}

void CMDIFrameWnd::SwitchMenus()
{
    const bool documents = !ChildFrames().isEmpty();
    // The menu bar is rebuilt only when the choice of set flips, not on every update.
    if (documents == m_bDocumentMenusShown) return;
    m_bDocumentMenusShown = documents;
    menuBar()->clear();
    for (QMenu* m : ShownMenus()) menuBar()->addMenu(m);
}


void CMDIFrameWnd::FillWindowList(QMenu* menu)
{
    bool isWindowMenu = false;
    // The Window menu is recognised by holding the Cascade action, so any menu with that command
    // gets the list.
    for (QAction* a : menu->actions())
        if (a->data().toUInt() == ID_WINDOW_CASCADE) isWindowMenu = true;
    if (!isWindowMenu) return;
    // Entries added the last time the menu opened carry the property and are removed before the
    // list is rebuilt.
    for (QAction* a : menu->actions())
        if (a->property("pictrelWindowList").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    const QList<CMDIChildWnd*> children = ChildFrames();
    if (children.isEmpty()) return;
    QAction* sep = menu->addSeparator();
    sep->setProperty("pictrelWindowList", true);
    CMDIChildWnd* active = MDIGetActive();
    int n = 0;
    for (CMDIChildWnd* child : children) {
        // At most nine windows are listed, so each mnemonic is a single digit from &1 to &9.
        if (n == 9) break;
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n + 1).arg(child->windowTitle()));
        a->setProperty("pictrelWindowList", true);
        a->setCheckable(true);
        a->setChecked(child == active);
        // The QPointer skips a frame that has been destroyed after the menu was filled.
        QPointer<CMDIChildWnd> target = child;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) MDIActivate(target);
        });
        ++n;
    }
}

void CMDIFrameWnd::FillRecentFiles(QMenu* menu)
{
    QAction* placeholder = nullptr;
    // The placeholder is the File menu's own recent-file action, told apart from generated items
    // by the missing property.
    for (QAction* a : menu->actions())
        if (a->data().toUInt() == ID_FILE_MRU_FILE1 && !a->property("pictrelRecent").toBool()) placeholder = a;
    if (!placeholder) return;
    for (QAction* a : menu->actions())
        if (a->property("pictrelRecent").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    CWinApp* app = AfxGetApp();
    const QStringList files = app ? app->RecentFiles() : QStringList();
    // The placeholder shows only while the list is empty. Generated items are inserted before it,
    // so they appear where it stands.
    placeholder->setVisible(files.isEmpty());
    for (int i = 0; i < files.size(); ++i) {
        QString shown = files[i];
        const QString home = QDir::homePath();
        // Only a whole leading folder is shortened: /home/u/a.png shows as ~/a.png, but
        // /home/user2/a.png is left alone when the home folder is /home/u.
        if (shown.startsWith(home + QLatin1Char('/'))) shown = QLatin1Char('~') + shown.mid(home.size());
        // Long paths are cut in the middle to 420 pixels of the menu's font, keeping both the
        // start and the file name.
        shown = menu->fontMetrics().elidedText(shown, Qt::ElideMiddle, 420);
        // Doubling '&' keeps a literal ampersand in a path from being taken as a mnemonic.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), menu);
        a->setProperty("pictrelRecent", true);
        menu->insertAction(placeholder, a);
        // The i-th file gets the command id ID_FILE_MRU_FILE1 + i, so opening it goes through the
        // ordinary command route.
        RegisterCommandAction(a, ID_FILE_MRU_FILE1 + CommandId(i), true);
    }
}

void CMDIFrameWnd::RegisterControlBar(CommandId barId, QWidget* bar) { m_controlBars.emplace_back(barId, bar); }

QWidget* CMDIFrameWnd::ControlBar(CommandId barId) const
{
    // The first registration with a live bar wins. A deleted bar's QPointer is null and is
    // skipped.
    for (const auto& [id, bar] : m_controlBars)
        if (id == barId && bar) return bar;
    return nullptr;
}

void CMDIFrameWnd::SetStatusBar(CStatusBar* bar)
{
    m_pStatusBar = bar;
    setStatusBar(bar);
    // Registering the status bar under ID_VIEW_STATUS_BAR makes the View menu's toggle work for
    // it.
    RegisterControlBar(ID_VIEW_STATUS_BAR, bar);
}

void CMDIFrameWnd::SetMessageText(const QString& text)
{
    // Without a status bar the text is dropped.
    if (m_pStatusBar) m_pStatusBar->SetPaneText(0, text.isEmpty() ? m_idleMessage : text);
}

void CMDIFrameWnd::SetAppTitle(const QString& title)
{
    m_appTitle = title;
    OnUpdateFrameTitle();
}

void CMDIFrameWnd::OnUpdateFrameTitle()
{
    CMDIChildWnd* child = MDIGetActive();
    // The child's window title already carries any ":n", giving a title such as "App -
    // Untitled:2".
    if (child && child->GetActiveDocument())
        setWindowTitle(m_appTitle + QStringLiteral(" - ") + child->windowTitle());
    else
        setWindowTitle(m_appTitle);
}

void CMDIFrameWnd::OnWindowNew()
{
    CDocument* doc = GetActiveDocument();
    // The new frame shows the active document again, made through that document's own template.
    if (!doc || !doc->GetDocTemplate()) return;
    CMultiDocTemplate* tmpl = doc->GetDocTemplate();
    CMDIChildWnd* frame = tmpl->CreateNewFrame(doc);
    if (frame) tmpl->InitialUpdateFrame(frame, doc, true);
}

void CMDIFrameWnd::OnWindowCascade() { m_pMdiArea->cascadeSubWindows(); }

namespace {

QList<QMdiSubWindow*> TileableWindows(QMdiArea* area)
{
    QList<QMdiSubWindow*> list;
    // Only visible, non-minimised windows share the space, in stacking order.
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized()) list.append(w);
    return list;
}

}  // namespace

void CMDIFrameWnd::OnWindowTileHorz()
{
    const QList<QMdiSubWindow*> windows = TileableWindows(m_pMdiArea);
    if (windows.isEmpty()) return;
    const QRect r = m_pMdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        // Edges come from r.height() * i / n, so the pieces always add up to the full height. With
        // a height of 100 and three windows, the tops are 0, 33 and 66, and the heights are 33, 33
        // and 34.
        windows[i]->setGeometry(0, r.height() * i / n, r.width(), r.height() * (i + 1) / n - r.height() * i / n);
    }
}

void CMDIFrameWnd::OnWindowTileVert()
{
    const QList<QMdiSubWindow*> windows = TileableWindows(m_pMdiArea);
    if (windows.isEmpty()) return;
    const QRect r = m_pMdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        // The same edge rule splits the width: a width of 100 and three windows give widths of 33,
        // 33 and 34.
        windows[i]->setGeometry(r.width() * i / n, 0, r.width() * (i + 1) / n - r.width() * i / n, r.height());
    }
}

void CMDIFrameWnd::OnWindowArrange()
{
    // Note 3: left to right along the bottom edge, a new row above when one is full.
    const QRect r = m_pMdiArea->viewport()->rect();
    int x = 0;
    // Rows are stacked upward from just below the viewport's bottom edge.
    int baseline = r.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized()) continue;
        const QSize s = w->size();
        // The first window of a row is always placed, even when it is wider than the area. For
        // example, with a width of 300 and icons 160 wide, the second icon starts a new row above.
        if (x > 0 && x + s.width() > r.width()) {
            x = 0;
            baseline -= rowHeight;
            rowHeight = 0;
        }
        // Each window sits with its bottom on the current baseline. rowHeight tracks the tallest
        // window in the row, and the next row rises by that amount.
        w->move(x, baseline - s.height());
        x += s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
}

bool CMDIFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    // A Cancel on any save prompt stops the close, and the window stays open.
    if (app && !app->SaveAllModified()) return false;
    // Every document has already agreed, so closing all of them asks nothing again.
    if (app) app->CloseAllDocuments(false);
    return true;
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    if (OnClose()) event->accept();
    else event->ignore();
}

bool CMDIFrameWnd::event(QEvent* event)
{
    // Menu and toolbar prompts land in pane 0. The empty tip that comes on leaving an item brings
    // back the idle message.
    if (event->type() == QEvent::StatusTip) {
        SetMessageText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void CMDIFrameWnd::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMDIFrameWnd::dropEvent(QDropEvent* event)
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    activateWindow();
    for (const QUrl& url : urls) {
        // Remote URLs are skipped. A local file with a host other than localhost is opened by the
        // name Qt's toLocalFile makes from it.
        if (!url.isLocalFile()) continue;
        // The path's percent-encoded bytes are the file system's, whatever their encoding.
        const bool here = url.host().isEmpty() || url.host() == QLatin1String("localhost");
        // The fully encoded path is decoded to raw bytes, so a name outside UTF-8 keeps its bytes
        // through FileNameFromNative rather than Qt's own decoding.
        app->OpenDocumentFile(here ? FileNameFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()))
                                   : url.toLocalFile());
    }
}

CMDIFrameWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    // Without an application there is no main frame, and callers get null.
    return app ? app->m_pMainWnd : nullptr;
}
