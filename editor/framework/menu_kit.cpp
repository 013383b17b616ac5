// menu_kit.cpp: BuildMenus, DescribeMenu, MenuLookStyle, ApplyMenuLook.
#include "editor/framework/menu_kit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

// Adds the rows of one menu level and recurses into popups with the same context, so language
// filtering, translation, icons, status tips and registration apply at every depth. Actions are
// created with the menu as parent, and sub-menus come from addMenu, which the menu owns, so
// deleting a top-level menu removes its whole tree.
void Fill(QMenu* menu, const std::vector<MenuItemSpec>& items, const MenuBuildContext& ctx)
{
    // One bit for the build language: for SimplifiedChinese it is 1 << 2 = 4, so a row marked
    // kChineseOnly (6) is kept and one marked kEnglishOnly (1) is skipped.
    const uint32_t mask = LanguageMask(ctx.language);
    for (const MenuItemSpec& item : items) {
        // A skipped popup drops its whole subtree, since Fill is never called for its children.
        if (!(item.languages & mask)) continue;  // note 2
        switch (item.kind) {
        case MenuItemSpec::Separator: menu->addSeparator(); break;
        case MenuItemSpec::Popup: {
            QMenu* sub = menu->addMenu(QCoreApplication::translate(ctx.translationContext, item.text));
            Fill(sub, item.children, ctx);
            break;
        }
        case MenuItemSpec::Command: {
            auto* action = new QAction(QCoreApplication::translate(ctx.translationContext, item.text), menu);
            // With no icon table no command gets an icon; an id missing from the table leaves that
            // action without one.
            if (ctx.icons) {
                const auto it = ctx.icons->find(item.id);
                if (it != ctx.icons->end()) action->setIcon(it->second);
            }
            // Overrides the application-wide setting that can hide icons in menus, so table icons
            // always show.
            action->setIconVisibleInMenu(true);
            // Only the first line of the prompt is kept: a prompt of "Copies the selection\nCopy"
            // gives the status tip "Copies the selection".
            if (ctx.prompt) action->setStatusTip(ctx.prompt(item.id).section(QLatin1Char('\n'), 0, 0));
            // The id travels in the action's data; DescribeMenu reads it back with toUInt.
            action->setData(uint(item.id));
            menu->addAction(action);
            // Grayed rows are still added and registered, only disabled.
            if (item.grayed) action->setEnabled(false);
            // Registration comes last, so the callback sees the action already in its menu with
            // its icon, tip and enabled state set.
            if (ctx.registerAction) ctx.registerAction(action, item.id);
            break;
        }
        }
    }
}

}  // namespace

// Only top-level popup rows in the build language become menus; top-level commands and separators
// are ignored. The menus are parented to ctx.parent, or left unparented when it is null.
QList<QMenu*> BuildMenus(const std::vector<MenuItemSpec>& topLevel, const MenuBuildContext& ctx)
{
    QList<QMenu*> menus;
    const uint32_t mask = LanguageMask(ctx.language);
    for (const MenuItemSpec& item : topLevel) {
        if (item.kind != MenuItemSpec::Popup || !(item.languages & mask)) continue;
        auto* menu = new QMenu(QCoreApplication::translate(ctx.translationContext, item.text), ctx.parent);
        Fill(menu, item.children, ctx);
        menus.append(menu);
    }
    return menus;
}

// One string per action, with sub-menus not descended into: "|" for a separator, "File>" for a
// sub-menu, and "&Open\tCtrl+O|100" for a command with id 100.
QStringList DescribeMenu(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) out << QStringLiteral("|");
        else if (a->menu()) out << a->text() + QStringLiteral(">");
        else out << QStringLiteral("%1|%2").arg(a->text()).arg(a->data().toUInt());
    }
    return out;
}

// Every look is a proxy over Fusion, so both modes start from the same base drawing whatever the
// platform style; the mode is fixed for the style's lifetime.
MenuLookStyle::MenuLookStyle(int mode) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_mode(mode) {}

void MenuLookStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    // In the flat mode the menu panel and frame become a one-pixel outline; only the panel is
    // filled. The rectangle is shrunk by one pixel so the outline stays inside the option's
    // rectangle.
    if (m_mode == 1 && (element == PE_PanelMenu || element == PE_FrameMenu)) {
        painter->save();
        painter->setPen(QColor(0x8A, 0x86, 0x7A));
        painter->setBrush(element == PE_PanelMenu ? QBrush(QColor(0xFC, 0xFC, 0xF9)) : Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void MenuLookStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    // The cast is null for options that are not menu items; these go to the base style unchanged.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (m_mode != 1 || element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The flat look: a light gutter behind the icons, a framed light highlight, and the
    // base style drawing the text and icon over it without its own highlight.
    painter->save();
    const QRect r = option->rect;
    // Gutter width is the widest icon, at least 16, plus 8: icons of 20 pixels give 28, menus
    // without icons give 24.
    const int gutter = std::max(item->maxIconWidth, 16) + 8;
    painter->fillRect(r, QColor(0xFC, 0xFC, 0xF9));
    painter->fillRect(QRect(r.left(), r.top(), gutter, r.height()), QColor(0xE6, 0xE3, 0xDA));
    // Separators are drawn entirely here, starting past the gutter; the base style never sees
    // them.
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(QColor(0xC5, 0xC2, 0xB8));
        const int y = r.center().y();
        painter->drawLine(r.left() + gutter + 4, y, r.right() - 2, y);
        painter->restore();
        return;
    }
    // A disabled item under the mouse gets no highlight.
    const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
    if (selected) {
        painter->setPen(QColor(0x31, 0x6A, 0xC5));
        painter->setBrush(QColor(0xC1, 0xD2, 0xEE));
        painter->drawRect(r.adjusted(1, 0, -2, -1));
    }
    painter->restore();
    // A copy, so the caller's option is untouched; clearing State_Selected stops Fusion from
    // painting its own highlight over ours.
    QStyleOptionMenuItem copy(*item);
    copy.state &= ~State_Selected;
    copy.palette.setColor(QPalette::Window, Qt::transparent);
    copy.palette.setBrush(QPalette::Button, Qt::transparent);
    painter->save();
    // The clip keeps the base drawing inside this item's rectangle.
    painter->setClipRect(r);
    // Fusion paints a plain background first; a transparent window colour keeps ours.
    QProxyStyle::drawControl(element, &copy, painter, widget);
    painter->restore();
}

// Recurses through the sub-menus reached by each menu's actions, so menus nested at any depth get
// the same style object.
void ApplyMenuLook(const QList<QMenu*>& menus, QStyle* style)
{
    for (QMenu* menu : menus) {
        menu->setStyle(style);
        QList<QMenu*> subs;
        for (QAction* a : menu->actions())
            if (a->menu()) subs.append(a->menu());
        ApplyMenuLook(subs, style);
    }
}
