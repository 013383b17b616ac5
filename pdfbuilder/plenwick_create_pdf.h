// plenwick_create_pdf.h: the rules by which CPlenwickDlg::OnCreatePdf turns rows into pages.
//
//   ImageTypeOfPath     "jpeg", "tiff" or "" (no type) for a row's path
//   ScaleOfImageType    points per pixel for the image-type index (m_nImageType)
//   kPageWidth, kPageHeight   the A4 portrait page, 595 x 842 points
//
// Notes:
//  1. Type: "jpeg" when the path holds ".jpg" or ".JPG", else "tiff" when it holds ".tif" or
//     ".TIF"; each text counts only at a position after the first character, anywhere in the
//     path (a TIFF in a folder named "x.jpg" is handed over as "jpeg" and then fails).
//     ".jpeg" and ".Jpg" have no type.
//  2. Scales (single precision): 0 -> 0.525, 1 -> 0.42, 2 -> 0.331, 3 -> 0.264, any other
//     -> 0.2358. One pixel is one point times the scale, whatever resolution the file states.
#pragma once

#include <QString>

constexpr float kPageWidth = 595.0f;
constexpr float kPageHeight = 842.0f;

const char* ImageTypeOfPath(const QString& path);
float ScaleOfImageType(int imageType);
