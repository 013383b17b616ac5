// control_bars.h: toolbars and the status bar.
//
//   ToolbarButton    one button of a toolbar resource: a command id or a separator (0)
//   CutStripIcons    the 16 x 15 (or any size) images of a strip, one per id, as icons
//   CToolBar         a movable, floatable QToolBar with a control-bar id, built from a strip
//   CStatusBar       pane 0 (prompts, stretches) plus fixed-width indicator panes whose
//                    widths come from their strings
//
// Notes:
//  1. A strip holds the images of the buttons side by side in button order, separators
//     taking no image; a strip shorter than the button list leaves the rest without icon.
//  2. A status pane is as wide as its string in the bar's font plus the frame margins, so
//     the 28-blank strings give panes as wide as 28 blanks.
#pragma once

#include "editor/framework/afx_ids.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>

#include <functional>
#include <map>
#include <vector>

// Note 1.
std::map<CommandId, QIcon> CutStripIcons(const QPixmap& strip, const std::vector<CommandId>& ids,
                                         QSize buttonSize = QSize(16, 15));

class CToolBar : public QToolBar {
    Q_OBJECT
public:
    CToolBar(CommandId barId, const QString& title, QWidget* parent);
    CommandId BarId() const { return m_barId; }
    // Adds one action per id (0 = separator) from makeAction, which creates or finds the
    // action of an id; icons come from the strip in button order.
    void LoadToolBar(const QPixmap& strip, const std::vector<CommandId>& buttons,
                     const std::function<QAction*(CommandId, const QIcon&)>& makeAction);

private:
    CommandId m_barId;
};

class CStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CStatusBar(QWidget* parent);
    // Pane 0 is ID_SEPARATOR and stretches; each further id gets a pane as wide as its
    // string (note 2). Returns false for an empty list.
    bool SetIndicators(const std::vector<std::pair<CommandId, QString>>& indicators);
    int CommandToIndex(CommandId id) const;
    void SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;
    int PaneCount() const { return int(m_panes.size()); }
    QLabel* Pane(int index) const;

private:
    std::vector<std::pair<CommandId, QLabel*>> m_panes;
};
