// plenwick_resource.h: Plenwick's resource and control ids.
//
// Every control's id is also its objectName (as a decimal number), so tests find it.
#pragma once

enum PlenwickId : int {
    IDD_ABOUT_DLG = 100,
    IDS_ABOUT_ITEM = 101,
    IDD_MAIN_DLG = 102,
    IDI_APP_ICON = 128,
    IDI_LIST_ICON = 130,
    IDR_LIST_MENU = 132,
    IDB_LOGO = 135,

    IDC_IMAGE_LIST = 1000,
    IDC_MOVE_UP = 1001,
    IDC_MOVE_DOWN = 1002,
    IDC_VIEW_IMAGE = 1004,
    IDC_ADD_IMAGE = 1005,
    IDC_DELETE_IMAGE = 1006,
    IDC_CREATE_PDF = 1007,
    IDC_MOVE_TOP = 1008,
    IDC_MOVE_BOTTOM = 1009,
    IDC_CLEAR_LIST = 1010,
    IDC_PREVIEW = 1011,
    IDC_SAVE_PATH = 1012,
    IDC_BROWSE_SAVE = 1013,
    IDC_REORDER = 1014,
    IDC_TYPE_200W = 1015,
    IDC_TYPE_300W = 1016,
    IDC_TYPE_500W = 1017,
    IDC_TYPE_GROUP = 1018,
    IDC_TYPE_800W = 1019,
    IDC_TYPE_1000W = 1020,
    IDC_SAVE_PATH_LABEL = 1021,

    IDC_ABOUT_OK = 1,  // the about box's OK button

    ID_MENU_EDIT_RECORD = 32771,
    ID_MENU_ABOUT = 32772,
    ID_MENU_EXIT = 32773,
};
