// afx_ids.h: the class library's standard command, indicator and string ids.
//
// These keep their numeric values everywhere: menus, toolbars and tests name them.
#pragma once

#include <cstdint>

using CommandId = uint32_t;

// File commands.
constexpr CommandId ID_FILE_NEW = 57600;
constexpr CommandId ID_FILE_OPEN = 57601;
constexpr CommandId ID_FILE_CLOSE = 57602;
constexpr CommandId ID_FILE_SAVE = 57603;
constexpr CommandId ID_FILE_SAVE_AS = 57604;
constexpr CommandId ID_FILE_PAGE_SETUP = 57605;
constexpr CommandId ID_FILE_PRINT_SETUP = 57606;
constexpr CommandId ID_FILE_PRINT = 57607;
constexpr CommandId ID_FILE_PRINT_DIRECT = 57608;
constexpr CommandId ID_FILE_PRINT_PREVIEW = 57609;
constexpr CommandId ID_FILE_MRU_FILE1 = 57616;   // .. ID_FILE_MRU_FILE1 + 15
constexpr CommandId ID_FILE_MRU_LAST = 57631;

// Edit commands.
constexpr CommandId ID_EDIT_CLEAR = 57632;
constexpr CommandId ID_EDIT_COPY = 57634;
constexpr CommandId ID_EDIT_CUT = 57635;
constexpr CommandId ID_EDIT_PASTE = 57637;
constexpr CommandId ID_EDIT_UNDO = 57643;
constexpr CommandId ID_EDIT_REDO = 57644;

// Window commands.
constexpr CommandId ID_WINDOW_NEW = 57648;
constexpr CommandId ID_WINDOW_ARRANGE = 57649;
constexpr CommandId ID_WINDOW_CASCADE = 57650;
constexpr CommandId ID_WINDOW_TILE_HORZ = 57651;
constexpr CommandId ID_WINDOW_TILE_VERT = 57652;
constexpr CommandId ID_WINDOW_SPLIT = 57653;
// The window list of the Window menu.
constexpr CommandId AFX_IDM_FIRST_MDICHILD = 0xFF00;

constexpr CommandId ID_APP_ABOUT = 57664;
constexpr CommandId ID_APP_EXIT = 57665;
constexpr CommandId ID_NEXT_PANE = 57680;
constexpr CommandId ID_PREV_PANE = 57681;

// Control bars.
constexpr CommandId ID_VIEW_TOOLBAR = 59392;
constexpr CommandId ID_VIEW_STATUS_BAR = 59393;

// Status-bar indicators.
constexpr CommandId ID_SEPARATOR = 0;
constexpr CommandId ID_INDICATOR_CAPS = 59137;
constexpr CommandId ID_INDICATOR_NUM = 59138;
constexpr CommandId ID_INDICATOR_SCRL = 59139;
constexpr CommandId ID_INDICATOR_KANA = 59142;

// Strings.
constexpr CommandId AFX_IDS_APP_TITLE = 57344;
constexpr CommandId AFX_IDS_IDLEMESSAGE = 57345;
