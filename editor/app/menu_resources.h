// menu_resources.h: Pictrel's menus, toolbars, accelerators and command prompts.
//
//   Menu128Spec / Menu129Spec   the default menu (no document) and the document menu
//   Toolbar128 / Toolbar171     the buttons of the two toolbars (0 = separator)
//   MenuIcons149                the ids of the menu icon strip 149
//   AcceleratorTable128         keys -> command ids
//   CommandPrompt               "status prompt\ntooltip" of a command id (translated)
//
// Notes:
//  1. Menu rows carry the languages they exist in: the Chinese document menu has no
//     "Dither..." and shows "Options..." where the English one shows "Opacity...".
//  2. Texts are English source texts, translated through the "Menu" and "Prompts" contexts.
#pragma once

#include "editor/framework/afx_ids.h"
#include "editor/framework/menu_kit.h"

#include <QKeySequence>

#include <vector>

const std::vector<MenuItemSpec>& Menu128Spec();
const std::vector<MenuItemSpec>& Menu129Spec();
// The view's context menu 142: one popup, translated in the "ContextMenu" context.
const std::vector<MenuItemSpec>& ContextMenu142Spec();
const std::vector<CommandId>& Toolbar128();
const std::vector<CommandId>& Toolbar171();
const std::vector<CommandId>& MenuIcons149();

struct AcceleratorEntry {
    QKeyCombination keys;
    CommandId id;
};
const std::vector<AcceleratorEntry>& AcceleratorTable128();

QString CommandPrompt(CommandId id);
