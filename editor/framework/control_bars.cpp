// control_bars.cpp: CutStripIcons, CToolBar, CStatusBar.
#include "editor/framework/control_bars.h"

#include <QAction>
#include <QFontMetrics>

std::map<CommandId, QIcon> CutStripIcons(const QPixmap& strip, const std::vector<CommandId>& ids,
                                         QSize buttonSize)
{
    // Index counts only non-separator ids, so the k-th command takes the k-th image. Example: ids
    // {A, 0, B} at 16 x 15 give A the pixels x 0..15 and B x 16..31.
    std::map<CommandId, QIcon> icons;
    int index = 0;
    for (CommandId id : ids) {
        if (id == ID_SEPARATOR) continue;
        const QRect cell(index * buttonSize.width(), 0, buttonSize.width(), buttonSize.height());
        ++index;
        // A cell must lie wholly inside the strip: with a 40-pixel strip the third cell, x 32..47,
        // is skipped. For a repeated id, emplace keeps the first icon.
        if (cell.right() >= strip.width() || cell.bottom() >= strip.height()) continue;
        icons.emplace(id, QIcon(strip.copy(cell)));
    }
    return icons;
}

CToolBar::CToolBar(CommandId barId, const QString& title, QWidget* parent)
    : QToolBar(title, parent), m_barId(barId)
{
    setMovable(true);
    setFloatable(true);
    setAllowedAreas(Qt::AllToolBarAreas);
    setIconSize(QSize(16, 15));
    // QMainWindow::saveState and restoreState find toolbars by object name, so the name carries
    // the bar id.
    setObjectName(QStringLiteral("toolbar%1").arg(barId));
}

void CToolBar::LoadToolBar(const QPixmap& strip, const std::vector<CommandId>& buttons,
                           const std::function<QAction*(CommandId, const QIcon&)>& makeAction)
{
    // The icon size, 16 x 15 unless changed later, sets the cell size the strip is cut into.
    const std::map<CommandId, QIcon> icons = CutStripIcons(strip, buttons, iconSize());
    for (CommandId id : buttons) {
        if (id == ID_SEPARATOR) {
            addSeparator();
            continue;
        }
        const auto it = icons.find(id);
        // An id without an image is passed a null QIcon; makeAction decides what to show.
        addAction(makeAction(id, it == icons.end() ? QIcon() : it->second));
    }
}

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(true); }

bool CStatusBar::SetIndicators(const std::vector<std::pair<CommandId, QString>>& indicators)
{
    // An empty list keeps the existing panes.
    if (indicators.empty()) return false;
    for (auto& [id, label] : m_panes) delete label;
    m_panes.clear();
    for (size_t i = 0; i < indicators.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(indicators[i].first));
        // The first entry stretches whatever its id. An ignored horizontal size policy and a
        // minimum width of 1 keep a long prompt from widening the bar.
        if (i == 0) {
            label->setMinimumWidth(1);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            addWidget(label, 1);
        } else {
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            // Note 2.
            const int width = label->fontMetrics().horizontalAdvance(indicators[i].second) +
                              2 * label->frameWidth() + 4;
            // Example: a string 100 pixels wide with a 1-pixel frame gives 106.
            label->setFixedWidth(width);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            addPermanentWidget(label);
        }
        // Pane indices follow the order of the indicator list.
        m_panes.emplace_back(indicators[i].first, label);
    }
    return true;
}

int CStatusBar::CommandToIndex(CommandId id) const
{
    // Linear search; a repeated id yields its first pane.
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].first == id) return int(i);
    return -1;
}

QLabel* CStatusBar::Pane(int index) const
{
    // An out-of-range index gives null, so SetPaneText does nothing and GetPaneText returns an
    // empty string.
    return index >= 0 && index < int(m_panes.size()) ? m_panes[size_t(index)].second : nullptr;
}

void CStatusBar::SetPaneText(int index, const QString& text)
{
    if (QLabel* label = Pane(index)) label->setText(text);
}

QString CStatusBar::GetPaneText(int index) const
{
    QLabel* label = Pane(index);
    return label ? label->text() : QString();
}
