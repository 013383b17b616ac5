// main_frame.h: CMainFrame, Pictrel's MDI main window.
//
//   LoadFrame         creation in its fixed order: toolbar 128, status bar, toolbar 171,
//                     docking, the hidden histogram bar, full screen off, the stored window
//                     rectangle
//   BuildMenus        the default menu (128) and the document menu (129) with their icons
//   SetMenuStyle      the classic (0) or flat (1) menu look
//   OnFullScreen      full-screen mode on and off
//   OnClose           writes every profile setting, then the close that asks for modified
//                     documents
//   SetIndicatorText  the text of a status pane by indicator id
//
// Notes:
//  1. Menu 129 takes its icons from toolbar 128 and then the icon strip 149; menu 128 only
//     from toolbar 128, so Exit has an icon in the document menu only.
//  2. Both toolbars carry the bar id 59392; "&Toolbar" (ID_VIEW_TOOLBAR) shows and hides
//     toolbar 128 only.
//  3. The stored rectangle (Screen: left, top, right, bottom) is applied only when all four
//     are non-zero; negative values are applied as they are. It is the outer rectangle, frame
//     included, the one OnClose writes: its corner goes to the frame's corner, and once the
//     window manager has framed the window (its frame's width is known only then) the client
//     area is made smaller by the frame, so that a start and a close give back what they
//     were given. Under X the frame is measured on the server (the window's ancestor that is
//     a child of the root), not taken from Qt's frame margins, which lag behind a re-framing.
//     Full-screen mode maps the window anew without its frame; leaving it fits the window
//     back to the normal rectangle it had (or was being fitted to) when it entered, and a
//     close meanwhile stores that rectangle. A maximised start fits the stored rectangle when
//     the window first becomes normal.
//  4. At close: maximized = 1 when maximised (also in full-screen mode); the rectangle only
//     when neither maximised nor minimised, left lowered to screen width - 100 and top to
//     screen height - 100 when larger, right and bottom as they are.
//  5. The Caps, Num and Scroll panes show "CAP", "NUM", "SCRL" while the lock is on where the
//     window system tells the state (X11), and stay blank elsewhere.
//  6. A pane is as wide as its string and never narrower than the widest text it is written
//     with (WidestPaneTexts): in a proportional font 28 blanks are narrower than the size of
//     a large picture, "(16384x16384x24)", and 8 blanks than "WMF".
#pragma once

#include "editor/framework/frames.h"
#include "editor/platform/twain.h"

#include <QAbstractNativeEventFilter>
#include <QDockWidget>
#include <QRect>

#include <memory>

class CLogoClientWnd;
class CToolBar;
class QStyle;

class CMainFrame : public CMDIFrameWnd, public CTwain {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    bool LoadFrame();
    void BuildMenus();
    void SetMenuStyle(int mode);
    int MenuStyle() const { return m_nMenuStyle; }

    void SetIndicatorText(CommandId indicator, const QString& text);
    QString IndicatorText(CommandId indicator) const;

    void OnFullScreen();
    bool IsHistogramVisible() const;
    void InvalidateHistogram();
    // The rectangle that OnClose would write (note 4) for a frame rectangle and a screen.
    static QRect ClampedPlacement(const QRect& frame, const QSize& screen);
    // Note 6: the widest texts the progress, format and size panes are written with.
    static QStringList WidestPaneTexts(CommandId indicator);

    bool m_bFullScreen = false;
    CStatusBar* m_wndStatusBar = nullptr;
    CToolBar* m_wndToolBar = nullptr;
    CToolBar* m_wndImageToolBar = nullptr;
    QDockWidget* m_wndHistogramBar = nullptr;
    CLogoClientWnd* m_wndLogoClient = nullptr;
    QObject* m_pFloodFillDlg = nullptr;   // created by the flood-fill tool

    // Paste, the scanner and Capture (cmd_acquire.cpp).
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* ui);
    void OnSelectSource();
    void OnAcquire();
    void OnCapture();
    void OnImageAcquired(const std::vector<uint8_t>& dib, const TwainImageInfo& info) override;

protected:
    bool OnClose() override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAction* MakeToolbarAction(CommandId id, const QIcon& icon);
    void MapAcquireCommands();
    QWidget* TwainParentWindow() override { return this; }
    void UpdateLockPanes();
    void FitPanesToTheirTexts();
    // Note 3: the window's outer rectangle, frame included, as the window system has it.
    QRect OuterRect() const;
    // Note 3: the client area sized to an outer rectangle once the frame is known.
    void FitToOuterRect(const QRect& outer);
    void FitStoredRectangle();
    void EndFit();

    int m_nMenuStyle = 1;
    QStyle* m_menuStyle = nullptr;
    QList<QMenu*> m_menuDefault;
    QList<QMenu*> m_menuDocument;
    QRect m_pendingOuterRect;  // note 3: the rectangle being fitted to, until it is there
    QRect m_normalOuterRect;   // note 3: the normal rectangle that the end of full screen gives back
    int m_fitRequests = 0;
    bool m_fitAnswered = false;  // the manager has answered the last request
    QPoint m_fitRequestedAt;
    static constexpr int kMaxFitRequests = 6;
    std::unique_ptr<QAbstractNativeEventFilter> m_framingWatch;  // installed while a fit waits
    bool m_watchingFraming = false;
    QTimer m_lockTimer;
};
