// cmd_tools.h: the document side of the view's tools.
//
//   TextToolClick          the text tool's click: an undo step, then the text box at (x, y)
//   FloodFillClick         the fill tool's click: white, tolerance 255, opacity 255, selected
//   PickTransparencyClick  the pending transparency click: the pixel's index and colour become
//                          the image's transparent index and colour
//
// Each takes image pixels with y counted from the top, runs on the user-interface thread and
// is called only while the document is idle and has an image.
#pragma once

#include <cstdint>

class CPictrelDoc;

void TextToolClick(CPictrelDoc& doc, int32_t x, int32_t y);           // cmd_text_tool.cpp
void FloodFillClick(CPictrelDoc& doc, int32_t x, int32_t y);          // cmd_flood_fill.cpp
void PickTransparencyClick(CPictrelDoc& doc, int32_t x, int32_t y);   // cmd_tools.cpp
