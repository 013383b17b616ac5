// zoom_steps.h: the zoom ladder of the view-state commands and the frame stepping rule.
//
//   ZoomInStep, ZoomOutStep       the next zoom factor (or the same one at the ends)
//   CanZoomIn, CanZoomOut, CanZoomNormal   the update handlers' tests
//   ZoomInText, ZoomOutText       the status texts, "%4.0f %%" and "%4.1f %%" of zoom x 100
//   SteppedFrameIndex             the previous or next frame index, wrapping
//
// Rules:
//  1. Zoom In: nothing at 16 or more; 0.5 -> 0.75 -> 1 -> 1.5 -> 2, any other value doubles.
//     Zoom Out: nothing at 0.0625 or less; 2 -> 1.5 -> 1 -> 0.75 -> 0.5, any other value
//     halves. The comparisons are exact: the factors are all exact binary fractions.
//  2. The update handlers disable Zoom In from 16, Zoom Out from 0.125 and 1:1 at exactly 1;
//     all three in stretch mode. So 0.0625 is reached only by a Zoom Out that did not pass
//     its update handler, and Zoom In doubles back from there.
//  3. Frames: index - 1 below 0 wraps to count - 1; index + 1 at count wraps to 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline float ZoomInStep(float zoom)
{
    if (zoom >= 16.0f) return zoom;
    if (zoom == 0.5f) return 0.75f;
    if (zoom == 0.75f) return 1.0f;
    if (zoom == 1.0f) return 1.5f;
    if (zoom == 1.5f) return 2.0f;
    return zoom * 2.0f;
}

inline float ZoomOutStep(float zoom)
{
    if (zoom <= 0.0625f) return zoom;
    if (zoom == 2.0f) return 1.5f;
    if (zoom == 1.5f) return 1.0f;
    if (zoom == 1.0f) return 0.75f;
    if (zoom == 0.75f) return 0.5f;
    return zoom / 2.0f;
}

inline bool CanZoomIn(float zoom, bool stretch) { return !stretch && zoom < 16.0f; }
inline bool CanZoomOut(float zoom, bool stretch) { return !stretch && zoom > 0.125f; }
inline bool CanZoomNormal(float zoom, bool stretch) { return !stretch && zoom != 1.0f; }

inline std::string ZoomInText(float zoom)
{
    char text[32];
    std::snprintf(text, sizeof text, "%4.0f %%", double(zoom) * 100.0);
    return text;
}

inline std::string ZoomOutText(float zoom)
{
    char text[32];
    std::snprintf(text, sizeof text, "%4.1f %%", double(zoom) * 100.0);
    return text;
}

// Rule 3; count must be at least 1.
inline int32_t SteppedFrameIndex(int32_t index, int32_t count, bool forward)
{
    if (forward) {
        const int32_t next = index + 1;
        return next >= count ? 0 : next;
    }
    const int32_t previous = index - 1;
    return previous < 0 ? count - 1 : previous;
}
