// menu_resources.cpp: the menu, toolbar, accelerator and prompt tables.
#include "editor/app/menu_resources.h"

#include "editor/app/resource.h"

#include <QCoreApplication>

#include <map>

// M only marks a literal for Qt's translation tools and gives back the same English text, so these
// vectors hold source texts. The lookup must use the context "Menu", or the translation is not
// found. Because nothing is translated while a table is built, the order of building the tables
// and installing translators does not matter.
#define M(text) QT_TRANSLATE_NOOP("Menu", text)

// The menu for the state with no document: File, Edit and View. Edit holds only Paste, and there
// is no Close or Save. The spec is built on the first call as a function-local static, which C++
// initialises once even with concurrent callers. Every caller gets a reference to the same vector,
// which lives until the program exits.
const std::vector<MenuItemSpec>& Menu128Spec()
{
    // After a tab, the text is only the shortcut shown in the menu. The keys that match it are
    // listed in AcceleratorTable128, so a change to one should be made in the other too. The
    // greyed "Recent File" row stands at ID_FILE_MRU_FILE1 and is the place for the recent-file
    // list.
    static const std::vector<MenuItemSpec> spec = {
        MenuPopup(M("&File"), {MenuCommand(ID_FILE_NEW, M("&New\tCtrl+N")),
                               MenuCommand(ID_FILE_OPEN, M("&Open...\tCtrl+O")), MenuSeparator(),
                               MenuCommand(ID_SELECT_SOURCE, M("Select Source...")),
                               MenuCommand(ID_ACQUIRE, M("Acquire...")), MenuSeparator(),
                               MenuCommand(ID_FILE_PRINT_SETUP, M("P&rint Setup...")), MenuSeparator(),
                               MenuGrayed(ID_FILE_MRU_FILE1, M("Recent File")), MenuSeparator(),
                               MenuCommand(ID_APP_EXIT, M("E&xit"))}),
        MenuPopup(M("&Edit"), {MenuCommand(ID_EDIT_PASTE, M("&Paste\tCtrl+V"))}),
        MenuPopup(M("&View"), {MenuCommand(ID_VIEW_TOOLBAR, M("&Toolbar")),
                               MenuCommand(ID_VIEW_STATUS_BAR, M("&Status Bar")), MenuSeparator(),
                               MenuCommand(ID_FULL_SCREEN, M("Full Screen"))}),
    };
    // The reference stays valid for the rest of the program because it refers to a static.
    return spec;
}

// The document menu has six popups: File, Edit, View, Image, Colors and Window. Its View popup
// holds the nested "Tools" popup with the six tool commands. Rows given kEnglishOnly or
// kChineseOnly carry a language restriction. Here that is Opacity and Options in Image, and Dither
// in Colors.
const std::vector<MenuItemSpec>& Menu129Spec()
{
    // The same command id can appear in several specs, for example ID_FILE_NEW in both menus. Each
    // row is a separate entry with its own text, so a changed label has to be changed in each spec
    // that uses it.
    static const std::vector<MenuItemSpec> spec = {
        MenuPopup(M("&File"),
                  {MenuCommand(ID_FILE_NEW, M("&New\tCtrl+N")), MenuCommand(ID_FILE_OPEN, M("&Open...\tCtrl+O")),
                   MenuCommand(ID_FILE_CLOSE, M("&Close")), MenuCommand(ID_FILE_SAVE, M("&Save\tCtrl+S")),
                   MenuCommand(ID_FILE_SAVE_AS, M("Save &As...")), MenuSeparator(),
                   MenuCommand(ID_SELECT_SOURCE, M("Select Source...")), MenuCommand(ID_ACQUIRE, M("Acquire...")),
                   MenuSeparator(), MenuSeparator(), MenuCommand(ID_FILE_PRINT, M("&Print...\tCtrl+P")),
                   MenuCommand(ID_FILE_PRINT_PREVIEW, M("Print Pre&view")),
                   MenuCommand(ID_FILE_PRINT_SETUP, M("P&rint Setup...")), MenuSeparator(),
                   MenuGrayed(ID_FILE_MRU_FILE1, M("Recent File")), MenuSeparator(),
                   MenuCommand(ID_APP_EXIT, M("E&xit"))}),
        MenuPopup(M("&Edit"), {MenuCommand(ID_EDIT_UNDO, M("&Undo\tCtrl+Z")), MenuCommand(ID_EDIT_REDO, M("Redo\tCtrl+Y")),
                               MenuSeparator(), MenuCommand(ID_EDIT_COPY, M("&Copy\tCtrl+C")),
                               MenuCommand(ID_EDIT_PASTE, M("&Paste\tCtrl+V"))}),
        MenuPopup(M("&View"),
                  {MenuCommand(ID_VIEW_TOOLBAR, M("&Toolbar")), MenuCommand(ID_VIEW_STATUS_BAR, M("&Status Bar")),
                   MenuPopup(M("Tools"), {MenuCommand(ID_TOOL_MOVE, M("Move")), MenuCommand(ID_TOOL_SELECT, M("Select")),
                                          MenuCommand(ID_TOOL_ZOOM, M("Zoom")), MenuCommand(ID_TOOL_TEXT, M("Text")),
                                          MenuCommand(ID_TOOL_TRACKER, M("Tracker")),
                                          MenuCommand(ID_TOOL_FLOOD_FILL, M("Flood Fill"))}),
                   MenuSeparator(), MenuCommand(ID_STRETCH_MODE, M("Str&etch mode")),
                   MenuCommand(ID_SMOOTH, M("Smooth")), MenuCommand(ID_FULL_SCREEN, M("Full Screen")), MenuSeparator(),
                   MenuCommand(ID_ZOOM_IN, M("Zoom In\t+")), MenuCommand(ID_ZOOM_OUT, M("Zoom Out\t-")),
                   MenuCommand(ID_ZOOM_NORMAL, M("Normal Viewing (1:1)\t/")), MenuSeparator(),
                   MenuCommand(ID_PREVIOUS_FRAME, M("Previous Frame")), MenuCommand(ID_NEXT_FRAME, M("Next Frame")),
                   MenuCommand(ID_PLAY_ANIMATION, M("Play Animation"))}),
        MenuPopup(M("&Image"),
                  {MenuCommand(ID_MIRROR, M("Mirror")), MenuCommand(ID_FLIP, M("Flip")), MenuSeparator(),
                   MenuCommand(ID_ROTATE_LEFT, M("Rotate Left")), MenuCommand(ID_ROTATE_RIGHT, M("Rotate Right")),
                   MenuCommand(ID_ROTATE, M("Rotate...")), MenuSeparator(), MenuCommand(ID_RESAMPLE, M("Resample...")),
                   MenuCommand(ID_CANVAS_SIZE, M("Canvas Size...")), MenuCommand(ID_SKEW, M("Skew...")),
                   MenuSeparator(), MenuCommand(ID_CROP, M("Crop")),
                   MenuCommand(ID_REMOVE_SELECTION, M("Remove Selection")), MenuSeparator(),
                   // Note 1.
                   MenuCommand(ID_OPACITY, M("Opacity..."), kEnglishOnly),
                   MenuCommand(ID_OPTIONS, M("Options..."), kChineseOnly)}),
        MenuPopup(M("Colors"),
                  {MenuCommand(ID_NEGATIVE, M("Negative")), MenuCommand(ID_GRAY_SCALE, M("Gray Scale")),
                   MenuCommand(ID_DITHER, M("Dither..."), kEnglishOnly), MenuSeparator(),
                   MenuCommand(ID_THRESHOLD, M("Threshold...")),
                   MenuCommand(ID_ADAPTIVE_THRESHOLD, M("Adaptive Threshold")), MenuSeparator(),
                   MenuCommand(ID_LIGHTEN, M("Lighten")), MenuCommand(ID_DARKEN, M("Darken")),
                   MenuCommand(ID_MORE_CONTRAST, M("More Contrast")), MenuCommand(ID_LESS_CONTRAST, M("Less Contrast")),
                   MenuSeparator(), MenuCommand(ID_MORE_SATURATION_HSL, M("More Saturation (hsl)")),
                   MenuCommand(ID_MORE_SATURATION_YUV, M("More Saturation (yuv)")),
                   MenuCommand(ID_LESS_SATURATION, M("Less Saturation")), MenuSeparator(),
                   MenuCommand(ID_DECREASE_BPP, M("Decrease Bpp...")), MenuCommand(ID_INCREASE_BPP, M("Increase Bpp...")),
                   MenuCommand(ID_COUNT_COLORS, M("Count Colors ..."))}),
        MenuPopup(M("&Window"),
                  {MenuCommand(ID_WINDOW_NEW, M("&New Window")), MenuCommand(ID_WINDOW_CASCADE, M("&Cascade")),
                   MenuCommand(ID_WINDOW_TILE_HORZ, M("Tile &Horizontally")),
                   MenuCommand(ID_WINDOW_TILE_VERT, M("Tile &Vertically")),
                   MenuCommand(ID_WINDOW_ARRANGE, M("&Arrange Icons")), MenuSeparator(),
                   MenuCommand(ID_CLOSE_ALL, M("Close All")), MenuSeparator(),
                   MenuCommand(ID_DUPLICATE, M("Duplicate\tCtrl+D"))}),
    };
    // The reference is to a static that is built once, as in Menu128Spec.
    return spec;
}

// CM marks texts in the context "ContextMenu". A text such as "Crop" therefore needs its own
// translation entry here, apart from the same text in the "Menu" context.
#define CM(text) QT_TRANSLATE_NOOP("ContextMenu", text)

// The spec has a single popup titled "Context", whose rows are the commands of the popup menu. The
// title is marked for translation like the rows.
const std::vector<MenuItemSpec>& ContextMenu142Spec()
{
    // The Chinese menus have Options where the English one has Opacity (note 1).
    static const std::vector<MenuItemSpec> spec = {
        MenuPopup(CM("Context"),
                  {MenuCommand(ID_EDIT_UNDO, CM("&Undo\tCtrl+Z")), MenuCommand(ID_EDIT_REDO, CM("Redo\tCtrl+Y")),
                   MenuSeparator(), MenuCommand(ID_EDIT_COPY, CM("&Copy\tCtrl+C")), MenuSeparator(),
                   MenuCommand(ID_MIRROR, CM("Mirror")), MenuCommand(ID_FLIP, CM("Flip")),
                   MenuCommand(ID_ROTATE_LEFT, CM("Rotate Left")), MenuCommand(ID_ROTATE_RIGHT, CM("Rotate Right")),
                   MenuCommand(ID_ROTATE, CM("Rotate...")), MenuSeparator(),
                   MenuCommand(ID_RESAMPLE, CM("Resample...")), MenuCommand(ID_CANVAS_SIZE, CM("Canvas Size...")),
                   MenuCommand(ID_SKEW, CM("Skew...")), MenuCommand(ID_CROP, CM("Crop")), MenuSeparator(),
                   MenuCommand(ID_OPACITY, CM("Opacity..."), kEnglishOnly),
                   MenuCommand(ID_OPTIONS, CM("Options..."), kChineseOnly), MenuSeparator(),
                   MenuCommand(ID_NEGATIVE, CM("Negative")), MenuCommand(ID_GRAY_SCALE, CM("Gray Scale")),
                   MenuCommand(ID_DITHER, CM("Dither...")), MenuSeparator(),
                   MenuCommand(ID_THRESHOLD, CM("Threshold...")),
                   MenuCommand(ID_ADAPTIVE_THRESHOLD, CM("Adaptive Threshold")), MenuSeparator(),
                   MenuCommand(ID_LIGHTEN, CM("Lighten")), MenuCommand(ID_DARKEN, CM("Darken")),
                   MenuCommand(ID_MORE_CONTRAST, CM("More Contrast")),
                   MenuCommand(ID_LESS_CONTRAST, CM("Less Contrast")), MenuSeparator(),
                   MenuCommand(ID_MORE_SATURATION_HSL, CM("More Saturation (hsl)")),
                   MenuCommand(ID_MORE_SATURATION_YUV, CM("More Saturation (yuv)")),
                   MenuCommand(ID_LESS_SATURATION, CM("Less Saturation")), MenuSeparator(),
                   MenuCommand(ID_DECREASE_BPP, CM("Decrease Bpp...")),
                   MenuCommand(ID_INCREASE_BPP, CM("Increase Bpp...")),
                   MenuCommand(ID_COUNT_COLORS, CM("Count Colors ..."))}),
    };
    // The reference is to a function-local static, built on the first call.
    return spec;
}

// The buttons of the main toolbar. Its 29 entries are 22 commands and 7 zeros. Zero marks a
// separator, so no real command may have the id 0. On the toolbar the zoom buttons run In, Normal,
// Out, while the View menu lists In, Out, Normal.
const std::vector<CommandId>& Toolbar128()
{
    // A command's place in this list is its place on the toolbar. The main frame also draws menu
    // icons from this toolbar, so a change here can change the menus as well.
    static const std::vector<CommandId> ids = {
        ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_ACQUIRE, 0, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
        ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_ZOOM_IN, ID_ZOOM_NORMAL, ID_ZOOM_OUT, 0, ID_PREVIOUS_FRAME,
        ID_NEXT_FRAME, 0, ID_TOOL_MOVE, ID_TOOL_SELECT, ID_TOOL_TRACKER, ID_TOOL_ZOOM, ID_TOOL_TEXT,
        ID_TOOL_FLOOD_FILL, 0, ID_REMOVE_SELECTION, 0, ID_OPTIONS};
    // The reference is to a static that lives until the program exits.
    return ids;
}

// The second toolbar has 29 entries: 25 commands and 4 separators. In these tables, Soften,
// Gaussian 3x3, Sharpen, Selective Blur, Unsharp Mask, Erode and Dilate appear on no menu. Their
// only entry point here is this toolbar, and they have prompts in CommandPrompt.
const std::vector<CommandId>& Toolbar171()
{
    // The groups follow the Image and Colors menus: geometry, then colour depth, then brightness
    // and contrast, then saturation, and last the filters.
    static const std::vector<CommandId> ids = {
        ID_MIRROR, ID_FLIP, ID_ROTATE_LEFT, ID_ROTATE_RIGHT, ID_ROTATE, ID_RESAMPLE, 0, ID_NEGATIVE,
        ID_GRAY_SCALE, ID_THRESHOLD, ID_DECREASE_BPP, ID_INCREASE_BPP, 0, ID_LIGHTEN, ID_DARKEN,
        ID_MORE_CONTRAST, ID_LESS_CONTRAST, 0, ID_MORE_SATURATION_HSL, ID_MORE_SATURATION_YUV,
        ID_LESS_SATURATION, 0, ID_SOFTEN, ID_GAUSSIAN_3X3, ID_SHARPEN, ID_SELECTIVE_BLUR, ID_UNSHARP_MASK,
        ID_ERODE, ID_DILATE};
    // The reference is to the static vector, which is built once.
    return ids;
}

// The command ids of icon strip 149, listed in the strip's order.
const std::vector<CommandId>& MenuIcons149()
{
    // There are 77 entries, and unlike the other tables they are written as plain numbers, not ID_
    // constants. A command renumbered in resource.h keeps its old number here, so its icon row has
    // to be updated by hand.
    static const std::vector<CommandId> ids = {
        32788, 32797, 57665, 32786, 32787, 32779, 32775, 32774, 32993, 32848, 32778, 32777, 32795, 32796, 32804, 32997,
        32792, 32793, 32877, 32855, 32856, 32915, 32798, 32890, 32891, 32889, 32911, 32912, 32817, 32818, 32816, 32812,
        32914, 32898, 32901, 32940, 32941, 32942, 32948, 32799, 32863, 32895, 32894, 32808, 32803, 32809, 32810, 32811,
        32900, 32813, 32814, 32896, 32897, 32815, 32934, 32936, 32932, 32933, 32935, 32865, 32864, 32794, 32999, 33000,
        33001, 33009, 33010, 57648, 57650, 57651, 57652, 32791, 32776, 33020, 33021, 33022, 33026};
    // The reference is to the static vector, which is built once.
    return ids;
}

// There are 21 key bindings. Several commands have two keys: Copy is Ctrl+C or Ctrl+Insert, Paste
// is Ctrl+V or Shift+Insert, Cut is Ctrl+X or Shift+Delete, and Undo is Ctrl+Z or Alt+Backspace.
// ID_EDIT_CUT has a key here but no row in the menu, context-menu or toolbar tables.
const std::vector<AcceleratorEntry>& AcceleratorTable128()
{
    // The zoom keys carry Qt::KeypadModifier. Qt sets that modifier only for keys on the numeric
    // keypad, so only the keypad's +, - and / zoom, while the main keyboard's keys do not. Page
    // Down and Page Up step through the frames, and F6 with or without Shift moves between panes.
    static const std::vector<AcceleratorEntry> table = {
        {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
        {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
        {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
        {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
        {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
        {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},
        {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
        {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
        {Qt::CTRL | Qt::Key_Y, ID_EDIT_REDO},
        {Qt::CTRL | Qt::Key_D, ID_DUPLICATE},
        {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},
        {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
        {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
        {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},
        {Qt::KeypadModifier | Qt::Key_Plus, ID_ZOOM_IN},
        {Qt::KeypadModifier | Qt::Key_Minus, ID_ZOOM_OUT},
        {Qt::KeypadModifier | Qt::Key_Slash, ID_ZOOM_NORMAL},
        {QKeyCombination(Qt::Key_PageDown), ID_NEXT_FRAME},
        {QKeyCombination(Qt::Key_PageUp), ID_PREVIOUS_FRAME},
        {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE},
        {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
    };
    // The reference is to the static table, which is built once.
    return table;
}

// P marks prompt texts in the context "Prompts". CommandPrompt translates them with that same
// context when it is called, so the texts stay English in the map.
#define P(text) QT_TRANSLATE_NOOP("Prompts", text)

// The prompt for a command: a status-bar text and, after a newline, a tooltip. Some entries have
// no newline, such as "Opacity", "Close all" and "Open this image", so they give only one part. An
// id without an entry gives an empty QString. Translation happens on each call, so after
// SetLanguage installs other translators, later calls return the new language without the map
// being rebuilt.
QString CommandPrompt(CommandId id)
{
    // The map holds untranslated C strings and is built once. It also covers commands that are on
    // no menu or toolbar in this file. With an initializer list, std::map keeps the first of two
    // entries with the same key and silently drops the second, so each id should appear only once.
    static const std::map<CommandId, const char*> prompts = {
        {ID_FILE_NEW, P("Create a new image window\nNew")},
        {ID_FILE_OPEN, P("Open an image file\nOpen")},
        {ID_FILE_CLOSE, P("Close the active image\nClose")},
        {ID_FILE_SAVE, P("Save the active image\nSave")},
        {ID_FILE_SAVE_AS, P("Save the active image under a new name and type\nSave As")},
        {ID_FILE_PRINT, P("Print the active image\nPrint")},
        {ID_FILE_PRINT_PREVIEW, P("Show the printed page\nPrint Preview")},
        {ID_FILE_PRINT_SETUP, P("Choose the printer and the paper\nPrint Setup")},
        {ID_FILE_MRU_FILE1, P("Open this image")},
        {ID_APP_EXIT, P("Quit the program\nExit")},
        {ID_SELECT_SOURCE, P("Choose the scanner to acquire from\nSelect Source")},
        {ID_ACQUIRE, P("Acquire images from the scanner\nAcquire")},
        {ID_EDIT_UNDO, P("Undo the last change\nUndo")},
        {ID_EDIT_REDO, P("Redo the change undone last\nRedo")},
        {ID_EDIT_COPY, P("Copy the image or its selection to the clipboard\nCopy")},
        {ID_EDIT_PASTE, P("Open the clipboard's image as a new image\nPaste")},
        {ID_VIEW_TOOLBAR, P("Show or hide the toolbar\nToggle Toolbar")},
        {ID_VIEW_STATUS_BAR, P("Show or hide the status bar\nToggle Status Bar")},
        {ID_FULL_SCREEN, P("Use the whole screen for the images\nFull Screen")},
        {ID_TOOL_MOVE, P("Drag the image to scroll it\nMove")},
        {ID_TOOL_SELECT, P("Left = Free Hand /  Left+Shift = Rect --> Right = Rotate / Right+CTRL = Move\nSelect")},
        {ID_TOOL_ZOOM, P("Left click zooms in, right click zooms out\nZoom")},
        {ID_TOOL_TEXT, P("Click to place the text box\nText")},
        {ID_TOOL_TRACKER, P("Drag a rectangle selection\nTracker")},
        {ID_TOOL_FLOOD_FILL, P("Click to fill an area\nFlood Fill")},
        {ID_STRETCH_MODE, P("Stretch the image over the window\nStretch")},
        {ID_SMOOTH, P("Smooth the scaled image\nSmooth")},
        {ID_ZOOM_IN, P("Enlarge the view\nZoom In")},
        {ID_ZOOM_OUT, P("Reduce the view\nZoom Out")},
        {ID_ZOOM_NORMAL, P("Show the image at its pixel size\nNormal Viewing")},
        {ID_PREVIOUS_FRAME, P("Show the previous frame\nPrevious Frame")},
        {ID_NEXT_FRAME, P("Show the next frame\nNext Frame")},
        {ID_PLAY_ANIMATION, P("Play the frames as an animation\nPlay Animation")},
        {ID_MIRROR, P("Mirror the image left to right\nMirror")},
        {ID_FLIP, P("Flip the image upside down\nFlip")},
        {ID_ROTATE_LEFT, P("Turn the image a quarter to the left\nRotate Left")},
        {ID_ROTATE_RIGHT, P("Turn the image a quarter to the right\nRotate Right")},
        {ID_ROTATE, P("Rotate the image by an angle\nRotate")},
        {ID_RESAMPLE, P("Change the image's size in pixels\nResample")},
        {ID_CANVAS_SIZE, P("Enlarge the canvas around the image\nCanvas Size")},
        {ID_SKEW, P("Slant the image\nSkew")},
        {ID_CROP, P("Cut the image to its selection\nCrop")},
        {ID_REMOVE_SELECTION, P("Remove the selection\nRemove Selection")},
        {ID_OPACITY, P("Opacity")},
        {ID_OPTIONS, P("Codec settings and image information\nOptions")},
        {ID_NEGATIVE, P("Invert the colours\nNegative")},
        {ID_GRAY_SCALE, P("Turn the image into shades of grey\nGray Scale")},
        {ID_DITHER, P("Reduce the image to black and white with a dither\nDither")},
        {ID_THRESHOLD, P("Threshold\nThreshold")},
        {ID_ADAPTIVE_THRESHOLD, P("Black and white with a local threshold\nAdaptive Threshold")},
        {ID_LIGHTEN, P("Make the image lighter\nLighten")},
        {ID_DARKEN, P("Make the image darker\nDarken")},
        {ID_MORE_CONTRAST, P("Raise the contrast\nMore Contrast")},
        {ID_LESS_CONTRAST, P("Lower the contrast\nLess Contrast")},
        {ID_MORE_SATURATION_HSL, P("Stronger colours (HSL)\nMore Saturation (hsl)")},
        {ID_MORE_SATURATION_YUV, P("Stronger colours (YUV)\nMore Saturation (yuv)")},
        {ID_LESS_SATURATION, P("Paler colours\nLess Saturation")},
        {ID_DECREASE_BPP, P("Fewer bits per pixel\nDecrease Bpp")},
        {ID_INCREASE_BPP, P("More bits per pixel\nIncrease Bpp")},
        {ID_COUNT_COLORS, P("Count the colours of the image\nCount Colors")},
        {ID_SOFTEN, P("Soften the image\nSoften")},
        {ID_GAUSSIAN_3X3, P("Gaussian blur 3x3\nGaussian 3x3")},
        {ID_SHARPEN, P("Sharpen the image\nSharpen")},
        {ID_SELECTIVE_BLUR, P("Blur the flat areas only\nSelective Blur")},
        {ID_UNSHARP_MASK, P("Sharpen with an unsharp mask\nUnsharp Mask")},
        {ID_ERODE, P("Erode the image\nErode")},
        {ID_DILATE, P("Dilate the image\nDilate")},
        {ID_WINDOW_NEW, P("Open another window on the active image\nNew Window")},
        {ID_WINDOW_CASCADE, P("Arrange the windows overlapping\nCascade Windows")},
        {ID_WINDOW_TILE_HORZ, P("Arrange the windows as rows\nTile Horizontally")},
        {ID_WINDOW_TILE_VERT, P("Arrange the windows as columns\nTile Vertically")},
        {ID_WINDOW_ARRANGE, P("Line up the minimised windows at the bottom\nArrange Icons")},
        {ID_CLOSE_ALL, P("Close all")},
        {ID_DUPLICATE, P("Open a copy of the active image\nDuplicate")},
        {ID_APP_ABOUT, P("Display program information, version number and copyright\nAbout")},
        {ID_IMAGE_FROM_RESOURCE, P("Make Image from Resource\nImage from Resource")},
        {ID_LOAD_JPEG_RESOURCE, P("Load JPEG Resource")},
        {ID_LOAD_ICON_RESOURCE, P("Load Icon Resource")},
        {ID_LOAD_GIF_RESOURCE, P("Load Gif Resource")},
        {ID_LOAD_PNG_RESOURCE, P("Load Png Resource")},
        {ID_LOAD_TIF_RESOURCE, P("Load Tif Resource")},
        {ID_MULTIPAGE_TIF, P("Creates a multi page TIF file ")},
        {ID_SAVE_ANIMATED_GIF, P("Pictrel Save Animated GIF")},
        {ID_DOWNLOAD_URL, P("Download from URL ")},
        {ID_CREATE_FROM_ARRAY, P("CreateFromArray")},
        {ID_MULTIPAGE_ICO, P("Creates a multi page ICO file ")},
        {ID_WEB_LINK_HOME, P("https://pictrel.example.org/")},
        {ID_WEB_LINK_ARTICLE, P("https://pictrel.example.org/articles/pictrel.html")},
        {ID_ADD_SHADOW, P("Add Shadow...\nAdd Shadow...")},
        {ID_SET_TRANSPARENCY, P("Set Transparency... (click on the image)")},
        {ID_REMOVE_TRANSPARENCY, P("Remove Transparency\nRemove Transparency")},
        {ID_TRANSPARENCY_MASK, P("Get Transparency Mask\nGet Transparency Mask")},
        {ID_ALPHA_REMOVE, P("Remove Alpha Channel")},
        {ID_ALPHA_INVERT, P("Invert Alpha Channel")},
        {ID_ALPHA_PALETTE_TOGGLE, P("Toggle Alpha Palette ")},
        {ID_ALPHA_STRIP, P("Strip Alpha")},
        {ID_ALPHA_FROM_LIGHTNESS, P("Create from lightness")},
        {ID_SPLIT_RGB, P("Split RGB")},
        {ID_SPLIT_YUV, P("Split YUV")},
        {ID_SPLIT_HSL, P("Split HSL")},
        {ID_SPLIT_CMYK, P("Split to CMYK")},
        {ID_SPLIT_YIQ, P("Split YIQ")},
        {ID_SPLIT_XYZ, P("Split XYZ")},
        {ID_ALPHA_SPLIT, P("Split")},
        {ID_COMBINE, P("Combine")},
        {ID_PSEUDO_COLORS, P("Pseudo Colors\nPseudo Colors")},
        {ID_COLORIZE, P("Colorize...\nColorize...")},
        {ID_GAMMA, P("Gamma\nGamma")},
        {ID_REPAIR, P("Repair...")},
        {ID_PALETTE, P("Palette\nPalette")},
        {ID_FFT, P("FFT")},
        {ID_ELLIPSE_TRANSFORM, P("Ellipse transform\nEllipse transform")},
        {ID_CUSTOM_FILTER, P("custom filter")},
        {ID_MIX, P("Mix")},
        {ID_DATA_EXTRACTION, P("DataExt")},
        {ID_JPEG_COMPRESSION, P("JPEG compression ...")},
    };
    // Every recent-file entry after the first shares the first one's prompt. If ID_FILE_MRU_FILE1
    // were 100 and ID_FILE_MRU_LAST 108, id 103 would look up 100. Ids 100 and 109 would stay as
    // they are. The check assumes the recent-file ids form one unbroken range.
    if (id > ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) id = ID_FILE_MRU_FILE1;
    // The map is const, so find is used, and a missing id leads to the empty result instead of a
    // new entry.
    const auto it = prompts.find(id);
    // translate must get the context "Prompts" and exactly the text that P marked. When no
    // translation is installed for it, Qt returns that English source text.
    return it == prompts.end() ? QString() : QCoreApplication::translate("Prompts", it->second);
}
