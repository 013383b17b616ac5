// frames.h: the MDI main frame and the MDI child frame.
//
//   CMDIChildWnd   a QMdiSubWindow around one view; asks its document before closing;
//                  titles itself after the document (":1", ":2" with several windows)
//   CMDIFrameWnd   a QMainWindow with a QMdiArea: the command route from the active child,
//                  command actions and their update handlers, the two menu sets (no
//                  document / documents), the Window menu's window list, the recent-file
//                  items, the window commands, control-bar toggles, status prompts,
//                  dropped files and the close that asks every modified document
//
// Notes:
//  1. Every QAction that carries a command is registered with RegisterCommandAction: it
//     stores its id (QAction::data), runs the id through ExecuteCommand when triggered,
//     and takes its enabled state, check mark and (for menu actions) text from the update
//     handlers: before a menu shows, on the idle update after every command and state
//     change, and before the command runs.
//  2. The default menu set shows while no child frame is open, the document set while one
//     is. Each set has its own actions, so the same command may look different in each.
//  3. Tile Horizontally stacks the windows as full-width rows, Tile Vertically as
//     full-height columns; Arrange Icons lines the minimised windows up along the bottom.
//  4. The active child is QMdiArea::currentSubWindow, which stays set while the main
//     window itself is inactive (a modal dialog is up, or a test runs offscreen).
#pragma once

#include "editor/framework/cmd_target.h"
#include "editor/framework/control_bars.h"
#include "editor/framework/view.h"

#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <map>
#include <vector>

class CDocument;
class CView;
class QMenu;

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMDIChildWnd(QWidget* parent = nullptr);
    ~CMDIChildWnd() override;

    void SetView(CView* view);
    CView* GetActiveView() const { return m_pView; }
    CDocument* GetActiveDocument() const;
    // Title from the document: its title, with ":n" when it has several windows.
    virtual void OnUpdateFrameTitle();
    // Takes the window away at once (its view leaves the document now); the object is
    // deleted by the event loop.
    void DestroyNow();
    bool IsDestroying() const { return m_bDestroying; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<CView> m_pView;
    bool m_bDestroying = false;
};

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMDIFrameWnd(QWidget* parent = nullptr);
    ~CMDIFrameWnd() override;

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    // Note 4.
    CMDIChildWnd* MDIGetActive() const;
    QList<CMDIChildWnd*> ChildFrames() const;
    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;
    void AddChildFrame(CMDIChildWnd* child);
    void MDIActivate(CMDIChildWnd* child);

    // The route of a command from the active child (view, document, child, this, app).
    CommandRoute ActiveRoute();
    // Runs id through the update handler and the handler of the active route.
    bool SendCommand(CommandId id);
    // Note 1.
    void RegisterCommandAction(QAction* action, CommandId id, bool isMenuAction);
    // The enabled/check/text state that the update handlers give id now.
    CCmdUI QueryCommand(CommandId id);
    // Runs the update handlers for every registered action (menus, toolbars, accelerators).
    void UpdateCommandUi();
    void UpdateMenuCommandUi(QMenu* menu);
    // Asks for an idle update soon (coalesced, 0 ms).
    void RequestIdleUpdate();

    // Note 2: each set is the list of top-level popups.
    void SetMenuSets(const QList<QMenu*>& defaultMenus, const QList<QMenu*>& documentMenus);
    bool ShowsDocumentMenus() const { return m_bDocumentMenusShown; }
    const QList<QMenu*>& ShownMenus() const { return m_bDocumentMenusShown ? m_documentMenus : m_defaultMenus; }

    void RegisterControlBar(CommandId barId, QWidget* bar);
    QWidget* ControlBar(CommandId barId) const;
    CStatusBar* StatusBar() const { return m_pStatusBar; }
    void SetStatusBar(CStatusBar* bar);
    // Pane 0 text; empty shows the idle message ("Ready").
    void SetMessageText(const QString& text);
    void SetIdleMessage(const QString& text) { m_idleMessage = text; }

    // The title: the application title, then " - " and the active document's title.
    virtual void OnUpdateFrameTitle();
    void SetAppTitle(const QString& title);
    const QString& AppTitle() const { return m_appTitle; }

    // Window commands (note 3).
    void OnWindowNew();
    void OnWindowCascade();
    void OnWindowTileHorz();
    void OnWindowTileVert();
    void OnWindowArrange();

protected:
    // Replaces the MDI area (a subclass painting its background); call before any child.
    void SetMdiArea(QMdiArea* area);
    // Close: every modified document may ask; a refusal keeps the program running.
    virtual bool OnClose();
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void OnChildActivated(QMdiSubWindow* window);
    void SwitchMenus();
    void FillWindowList(QMenu* menu);
    void FillRecentFiles(QMenu* menu);
    void ApplyCommandUi(QAction* action, const CCmdUI& ui, bool isMenuAction);

    QMdiArea* m_pMdiArea = nullptr;
    CStatusBar* m_pStatusBar = nullptr;
    QPointer<CMDIChildWnd> m_pLastActive;
    QString m_appTitle;
    QString m_idleMessage = QStringLiteral("Ready");
    QList<QMenu*> m_defaultMenus;
    QList<QMenu*> m_documentMenus;
    bool m_bDocumentMenusShown = false;
    struct RegisteredAction {
        QPointer<QAction> action;
        CommandId id;
        bool isMenuAction;
    };
    std::vector<RegisteredAction> m_actions;
    std::vector<std::pair<CommandId, QPointer<QWidget>>> m_controlBars;
    std::vector<QPointer<QAction>> m_dynamicActions;   // window list and recent files
    QTimer m_idleTimer;
};

// The application's main frame, when it has one.
CMDIFrameWnd* AfxGetMainWnd();
