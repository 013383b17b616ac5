// english_everywhere.h: the translatable texts that the Chinese interfaces show in English, as
// the README names them (the status bar's and toolbars' strings, the document's messages, the
// Capture dialog, the colour swatches' tips, the histogram panel, the label of Resample's
// English list). The Dither, Add Shadow and About dialogs and the kit's texts are not
// translatable at all, so they are not listed.
#pragma once

#include <utility>

inline constexpr std::pair<const char*, const char*> kEnglishEverywhere[] = {
    {"CMainFrame", "Ready"},
    {"CMainFrame", "Standard"},
    {"CMainFrame", "Image"},
    {"Status", "Time (s): %1"},
    {"CPictrelDoc", "File with %1 images. Read all?"},
    {"CPictrelDoc", "Play animation?"},
    {"CPictrelDoc", "The image will be saved as a true color GIF!\nThis is ok for Pictrel, but not for many "
                    "other programs.\nFor better compatibility, please use DecreaseBpp to 8 bits or less."},
    {"CPictrelDoc", "Copy %1 of %2"},
    {"CCaptureDlg", "Capture"},
    {"CCaptureDlg", "OK"},
    {"CCaptureDlg", "Cancel"},
    {"CCaptureDlg", "Desktop"},
    {"CExpandCanvasDlg", "click to select a new color"},
    {"CDataExtractionDlg", "click to select a new color"},
    {"CHistogramBar", "gray"},
    {"CHistogramBar", "log"},
    {"CResampleDlg", "Interpolation:"},
};
