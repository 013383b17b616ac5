// menu_kit.h: menus built from resource tables, with icons and two looks.
//
//   MenuItemSpec       one row of a menu resource: command, separator or popup, with the
//                      languages it exists in
//   MenuBuildContext   translation context, language, icons by id, how actions register
//   BuildMenus         the top-level popups of a menu resource, as QMenus
//   MenuLookStyle      the classic (0) and the flat (1) look of the menus
//   ApplyMenuLook      sets a look on menus and all their sub-menus
//
// Notes:
//  1. Texts are the English source texts, translated with the context's translation
//     context; "\t" separates the label from the shortcut shown at the right.
//  2. A row whose language mask lacks the build language is left out (per-language
//     resource data, not tests of the language in the code).
//  3. Icons come from the toolbar strips (CutStripIcons): an id without an icon in the
//     table shows no icon in that menu, so the same command can have an icon in one menu
//     and none in another.
//  4. Status tips come from the prompt string of the id, the part before '\n'.
#pragma once

#include "editor/framework/afx_ids.h"
#include "editor/framework/language.h"

#include <QIcon>
#include <QList>
#include <QProxyStyle>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QWidget;

struct MenuItemSpec {
    enum Kind { Command, Separator, Popup };
    Kind kind = Command;
    CommandId id = 0;
    const char* text = nullptr;
    std::vector<MenuItemSpec> children;
    uint32_t languages = kAllLanguages;
    bool grayed = false;
};

inline MenuItemSpec MenuCommand(CommandId id, const char* text, uint32_t languages = kAllLanguages)
{
    return MenuItemSpec{MenuItemSpec::Command, id, text, {}, languages, false};
}
inline MenuItemSpec MenuGrayed(CommandId id, const char* text)
{
    return MenuItemSpec{MenuItemSpec::Command, id, text, {}, kAllLanguages, true};
}
inline MenuItemSpec MenuSeparator() { return MenuItemSpec{MenuItemSpec::Separator, 0, nullptr, {}, kAllLanguages, false}; }
inline MenuItemSpec MenuPopup(const char* text, std::vector<MenuItemSpec> children, uint32_t languages = kAllLanguages)
{
    return MenuItemSpec{MenuItemSpec::Popup, 0, text, std::move(children), languages, false};
}

struct MenuBuildContext {
    const char* translationContext = "Menu";
    Language language = Language::English;
    const std::map<CommandId, QIcon>* icons = nullptr;
    // Called for every command action made (registers it with the frame).
    std::function<void(QAction*, CommandId)> registerAction;
    // The prompt string of an id (note 4); may be empty.
    std::function<QString(CommandId)> prompt;
    QWidget* parent = nullptr;
};

QList<QMenu*> BuildMenus(const std::vector<MenuItemSpec>& topLevel, const MenuBuildContext& ctx);
// The popup's texts, actions and ids, flattened (for tests): "text|id" per command row.
QStringList DescribeMenu(const QMenu* menu);

class MenuLookStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit MenuLookStyle(int mode);
    int Mode() const { return m_mode; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    int m_mode;
};

// Mode 0 classic, 1 flat; the style object is shared and owned by owner.
void ApplyMenuLook(const QList<QMenu*>& menus, QStyle* style);
