// resource.h: Pictrel's resource ids: menus, toolbars, icons, dialogs, strings and commands.
//
// Every id keeps its numeric value; the class library's standard ids are in
// editor/framework/afx_ids.h.
#pragma once

#include "editor/framework/afx_ids.h"

// Menus, toolbars, accelerators, icons and the template.
constexpr CommandId IDR_MAINFRAME = 128;     // menu 128, toolbar 128, accelerators, icon, title
// Menu, icon and template string of the image documents that the application's m_pDocTemplate
// opens, among them the new documents of Paste, Acquire and Capture.
constexpr CommandId IDR_IMAGETYPE = 129;     // document menu, document icon, template string
constexpr CommandId IDR_CONTEXT_MENU = 142;
constexpr CommandId IDR_MENU_ICONS = 149;    // icon strip of the menus, never a bar
constexpr CommandId IDR_IMAGE_TOOLBAR = 171;
constexpr CommandId IDI_TEXT_OK = 152;      // the text tool's OK and Cancel
constexpr CommandId IDI_TEXT_CANCEL = 153;
constexpr CommandId IDI_CANCEL = 154;
constexpr CommandId IDI_OK = 155;
constexpr CommandId IDI_ACTION = 156;
constexpr CommandId IDD_ABOUTBOX = 100;
constexpr CommandId IDD_HISTOGRAM_BAR = 154;

// Embedded sample pictures.
constexpr CommandId IDB_SAMPLE_BMP = 131;
// The other embedded samples; their values fall among the menu ids above (129 to 142), so a new
// resource id has to be checked against both groups.
constexpr CommandId IDR_SAMPLE_ICO = 135;
constexpr CommandId IDR_SAMPLE_GIF = 136;
constexpr CommandId IDR_SAMPLE_PNG = 137;
constexpr CommandId IDR_SAMPLE_TIF = 141;

// Status-bar indicators of our own.
constexpr CommandId ID_INDICATOR_PROGRESS = 59143;
// Consecutive with ID_INDICATOR_PROGRESS (59143, 59144, 59145); a further indicator of our own
// must also stay clear of the standard ids in afx_ids.h.
constexpr CommandId ID_INDICATOR_FORMAT = 59144;
constexpr CommandId ID_INDICATOR_SIZE = 59145;

// Commands.
constexpr CommandId ID_STRETCH_MODE = 32771;
constexpr CommandId ID_ELLIPSE_TRANSFORM = 32772;
constexpr CommandId ID_IMAGE_FROM_RESOURCE = 32773;
constexpr CommandId ID_MIRROR = 32774;
constexpr CommandId ID_FLIP = 32775;
constexpr CommandId ID_DUPLICATE = 32776;
constexpr CommandId ID_NEGATIVE = 32777;
constexpr CommandId ID_GRAY_SCALE = 32778;
constexpr CommandId ID_ROTATE = 32779;
constexpr CommandId ID_LOAD_JPEG_RESOURCE = 32780;
constexpr CommandId ID_LOAD_ICON_RESOURCE = 32781;
constexpr CommandId ID_LOAD_GIF_RESOURCE = 32782;
constexpr CommandId ID_LOAD_PNG_RESOURCE = 32783;
constexpr CommandId ID_ZOOM_IN = 32786;
constexpr CommandId ID_ZOOM_OUT = 32787;
constexpr CommandId ID_ZOOM_NORMAL = 32788;
// MapAcquireCommands sends it to OnCapture, which first checks for an X11 display and opens its
// "Captured Image %1" document only after the chosen window was taken.
constexpr CommandId ID_CAPTURE = 32789;
constexpr CommandId ID_LOAD_TIF_RESOURCE = 32790;
constexpr CommandId ID_CLOSE_ALL = 32791;
constexpr CommandId ID_SET_TRANSPARENCY = 32792;
constexpr CommandId ID_REMOVE_TRANSPARENCY = 32793;
constexpr CommandId ID_RESAMPLE = 32794;
constexpr CommandId ID_DECREASE_BPP = 32795;
constexpr CommandId ID_INCREASE_BPP = 32796;
constexpr CommandId ID_OPTIONS = 32797;
constexpr CommandId ID_DITHER = 32798;
constexpr CommandId ID_THRESHOLD = 32799;
constexpr CommandId ID_SPLIT_RGB = 32800;
constexpr CommandId ID_SPLIT_YUV = 32801;
constexpr CommandId ID_SPLIT_HSL = 32802;
constexpr CommandId ID_PSEUDO_COLORS = 32803;
// The Colorize dialog reopens with the application's remembered mode (0 shift channels, 1 HSL
// tint, 2 solarize), blend 50 and shifts 50, 0, -50 for the run; they are not saved in the
// profile.
constexpr CommandId ID_COLORIZE = 32808;
constexpr CommandId ID_LIGHTEN = 32809;
constexpr CommandId ID_DARKEN = 32810;
constexpr CommandId ID_MORE_CONTRAST = 32811;
constexpr CommandId ID_EMBOSS = 32812;
constexpr CommandId ID_BLUR = 32813;
constexpr CommandId ID_SOFTEN = 32814;
constexpr CommandId ID_SHARPEN = 32815;
constexpr CommandId ID_EDGE = 32816;
constexpr CommandId ID_ERODE = 32817;
constexpr CommandId ID_DILATE = 32818;
// With ID_ACQUIRE, mapped to OnSelectSource and OnAcquire; each loads the scanner library on its
// first use and does nothing when LoadSourceManager fails.
constexpr CommandId ID_SELECT_SOURCE = 32824;
constexpr CommandId ID_ACQUIRE = 32825;
constexpr CommandId ID_MENU_STYLE_DEFAULT = 32846;
constexpr CommandId ID_MENU_STYLE_XP = 32847;
constexpr CommandId ID_ALPHA_REMOVE = 32850;
constexpr CommandId ID_OPACITY = 32851;
constexpr CommandId ID_ALPHA_INVERT = 32852;
constexpr CommandId ID_ALPHA_PALETTE_TOGGLE = 32853;
constexpr CommandId ID_ALPHA_STRIP = 32854;
constexpr CommandId ID_ROTATE_LEFT = 32855;
constexpr CommandId ID_ROTATE_RIGHT = 32856;
constexpr CommandId ID_MULTIPAGE_TIF = 32857;
constexpr CommandId ID_SAVE_ANIMATED_GIF = 32861;
constexpr CommandId ID_DOWNLOAD_URL = 32862;
// Gamma starts at 1.23, or 0.9, 1.1 and 1.2 per channel once independent channels are chosen; the
// application keeps the last values for the run.
constexpr CommandId ID_GAMMA = 32863;
constexpr CommandId ID_MEDIAN = 32864;
constexpr CommandId ID_NOISE = 32865;
constexpr CommandId ID_TOOL_MOVE = 32869;
constexpr CommandId ID_TOOL_SELECT = 32871;
constexpr CommandId ID_FULL_SCREEN = 32872;
constexpr CommandId ID_TOOL_ZOOM = 32874;
constexpr CommandId ID_HISTOGRAM = 32876;
constexpr CommandId ID_PALETTE = 32877;
constexpr CommandId ID_COMBINE = 32879;
constexpr CommandId ID_FFT = 32880;
constexpr CommandId ID_SPLIT_YIQ = 32881;
constexpr CommandId ID_SPLIT_XYZ = 32882;
constexpr CommandId ID_REPAIR = 32883;
constexpr CommandId ID_ALPHA_SPLIT = 32885;
constexpr CommandId ID_TOOL_TEXT = 32886;
constexpr CommandId ID_SPLIT_CMYK = 32887;
constexpr CommandId ID_ALPHA_FROM_LIGHTNESS = 32888;
constexpr CommandId ID_HISTOGRAM_STRETCH = 32889;
constexpr CommandId ID_HISTOGRAM_EQUALIZE = 32890;
constexpr CommandId ID_HISTOGRAM_NORMALIZE = 32891;
constexpr CommandId ID_HISTOGRAM_LOG = 32894;
constexpr CommandId ID_HISTOGRAM_ROOT = 32895;
constexpr CommandId ID_GAUSSIAN_3X3 = 32896;
constexpr CommandId ID_GAUSSIAN_5X5 = 32897;
constexpr CommandId ID_CONTOUR = 32898;
constexpr CommandId ID_LESS_CONTRAST = 32900;
constexpr CommandId ID_JITTER = 32901;
constexpr CommandId ID_MIX = 32903;
constexpr CommandId ID_PINCH = 32904;
constexpr CommandId ID_PUNCH = 32905;
constexpr CommandId ID_TWIRL = 32906;
constexpr CommandId ID_CYLINDER = 32907;
constexpr CommandId ID_BATHROOM = 32909;
constexpr CommandId ID_CREATE_FROM_ARRAY = 32910;
constexpr CommandId ID_HISTOGRAM_STRETCH1 = 32911;
constexpr CommandId ID_HISTOGRAM_STRETCH2 = 32912;
constexpr CommandId ID_NONLINEAR_EDGE = 32914;
constexpr CommandId ID_SKEW = 32915;
constexpr CommandId ID_TOOL_TRACKER = 32916;
constexpr CommandId ID_JPEG_COMPRESSION = 32918;
constexpr CommandId ID_SMOOTH = 32919;
constexpr CommandId ID_DATA_EXTRACTION = 32920;
constexpr CommandId ID_UNSHARP_MASK = 32932;
constexpr CommandId ID_TEXT_BLUR = 32933;
constexpr CommandId ID_REMOVE_RED_EYE = 32934;
constexpr CommandId ID_BLUR_SELECTION_BORDER = 32935;
constexpr CommandId ID_SELECTIVE_BLUR = 32936;
constexpr CommandId ID_TRANSPARENCY_MASK = 32937;
constexpr CommandId ID_MULTIPAGE_ICO = 32938;
constexpr CommandId ID_WEB_LINK_HOME = 32941;
constexpr CommandId ID_WEB_LINK_ARTICLE = 32942;
// The custom filter remembers its last accepted grid: at start size 3, all-ones kernel, bias 0 and
// divisor 9, so the first run replaces each pixel by the average of its nine neighbours.
constexpr CommandId ID_CUSTOM_FILTER = 32948;
constexpr CommandId ID_CANVAS_SIZE = 32993;
// ID_CROP and ID_COUNT_COLORS stand out of numeric order, so a new value has to be checked against
// the whole list, not just its neighbours.
constexpr CommandId ID_CROP = 32848;
constexpr CommandId ID_COUNT_COLORS = 32940;
// The application's m_fillColor, m_fillTolerance, m_fillOpacity and m_fillSelect stay black and
// zero until this tool's first click or ID_REMOVE_SELECTION, and the palette window starts from
// them.
constexpr CommandId ID_TOOL_FLOOD_FILL = 32996;
constexpr CommandId ID_REMOVE_SELECTION = 32997;
constexpr CommandId ID_MORE_SATURATION_HSL = 32999;
constexpr CommandId ID_MORE_SATURATION_YUV = 33000;
constexpr CommandId ID_LESS_SATURATION = 33001;
constexpr CommandId ID_FULL_SATURATION = 33009;
constexpr CommandId ID_HALF_SATURATION = 33010;
constexpr CommandId ID_HISTOGRAM_STRETCH_T0 = 33020;
constexpr CommandId ID_HISTOGRAM_STRETCH_T1 = 33021;
constexpr CommandId ID_HISTOGRAM_STRETCH_T2 = 33022;
constexpr CommandId ID_ADAPTIVE_THRESHOLD = 33026;
constexpr CommandId ID_PREVIOUS_FRAME = 33029;
constexpr CommandId ID_NEXT_FRAME = 33030;
constexpr CommandId ID_PLAY_ANIMATION = 33033;
// Add Shadow starts from offset -5, 5, radius 7 and intensity 128 on white; the application keeps
// the last values for the run only.
constexpr CommandId ID_ADD_SHADOW = 33034;
constexpr CommandId ID_TRACE = 33035;

// The private messages and the view-update hint of a finished operation.
constexpr int WM_OPERATION_DONE = 1025;
// Posted from a document's worker threads through WorkerClient: the progress after each 333 ms
// poll, then 100, then WM_OPERATION_DONE 111 ms later as the last post; none of them is waited
// for.
constexpr int WM_OPERATION_PROGRESS = 1026;
// Passed to UpdateAllViews once a new document has its image, or none when reading failed; it
// shares its value with WM_OPERATION_DONE, but it is a hint argument, not a message.
constexpr long HINT_IMAGE_CHANGED = 1025;
