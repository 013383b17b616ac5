// text_box.h: the text box renderer of the text tool.
//
//   TextBoxGeometry   the measured box of a record: text extent, corner radius, inset, size
//   MeasureTextBox    measures a record's text with its font (after CorrectTextBoxParams)
//   CorrectTextBoxParams   the in-place corrections of align, roundradius and opacity
//   DrawTextBox       draws a TextBoxParams record into an image
//
// Fonts come from Qt's font engine, so these need a QGuiApplication (the editor has one; tests
// run it on the offscreen platform). The rest of imageops does not depend on Qt.
#pragma once

#include "imageops/text_box_params.h"
#include "kit/raster_image.h"

#include <cstdint>

struct TextBoxGeometry {
    int32_t lines = 1;      // 1 + the number of CR characters
    int32_t textWidth = 0;  // "right": the text's width, plus the italic and box extras
    int32_t textHeight = 0; // "bottom": the text's height
    int32_t radius = 0;     // corner radius r (0 without a box)
    int32_t inset = 0;      // f = r * 0.29289 truncated (0 without a box)
    int32_t width = 0;      // W = right + 2f
    int32_t height = 0;     // H = bottom + 2f
};

// align not 0, 1 or 2 -> 1; roundradius above 50 -> 10; opacity above 1, below 0 or NaN -> 0.
void CorrectTextBoxParams(TextBoxParams& params);

// The box of the (corrected) record, by the numbered notes of text_box.cpp. False without a
// QGuiApplication.
bool MeasureTextBox(const TextBoxParams& params, TextBoxGeometry& geometry);

// Draws the record's text at (x, y), y counted from the top row of the picture: aligned left
// (box from x), centred or right (box ending at x), optionally on a background box with rounded
// corners, antialiased or hard-edged. Corrects the record in place first (CorrectTextBoxParams).
// Every pixel goes through SetPixelColorAt with setAlpha (the editor passes false): palette
// images take the nearest entries, points outside the picture are dropped.
// 1/4/8/24 bits. Returns -1 when the image holds no pixels, 0 when there is no font engine (no
// QGuiApplication) or the box would hold more than the kit's pixel limit (nothing is drawn),
// 1 after drawing.
int32_t DrawTextBox(RasterImage& img, int32_t x, int32_t y, TextBoxParams& params, bool setAlpha = false);
