// window_capture.h: the top-level windows of the X11 display and a copy of one of them.
//
//   WindowCaptureAvailable  whether an X11 display can be reached (else a text that says so)
//   ListCaptureWindows      the visible, not minimised top-level windows with a title and a
//                           client area larger than 4 x 4, top of the stacking order first
//                           (at most 254), and the desktop (root) window
//   CaptureWindowImage      the whole window's pixels (frame included) as they are on the
//                           screen, clipped to the screen, as a 24-bit image
//
// Notes:
//  1. The display is the one named by DISPLAY, reached through xcb whatever Qt's platform
//     is; builds without xcb, and sessions without X11 (Wayland alone, offscreen), have no
//     capture and say so.
//  2. The window is raised before its pixels are read from the screen, so windows in front
//     of it do not show up in the copy; the caller brings its own window back to the top.
//  3. A window partly off the left or top edge is copied from its visible part; a window
//     entirely off the screen gives no image (false with an empty text).
//  4. The copy is of the whole window, frame included: the list names the programs' own
//     windows, and a window manager puts each into a frame window of its own (title bar,
//     borders), a child of the root; the copy takes that frame and its X border. Without a
//     window manager the window is its own frame.
#pragma once

#include "kit/raster_image.h"

#include <QString>

#include <cstdint>
#include <vector>

struct CaptureWindowEntry {
    uint32_t window = 0;
    QString title;
};

bool WindowCaptureAvailable(QString* why);
// Note 1. False (with why) without a display; desktop receives the root window.
bool ListCaptureWindows(std::vector<CaptureWindowEntry>& windows, uint32_t& desktop, QString* why);
bool CaptureWindowImage(uint32_t window, RasterImage& out, QString* error);
