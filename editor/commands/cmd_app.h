// cmd_app.h: the pieces of the application-level commands that tests run directly.
//
//   SampleResource        the six sample pictures compiled into the program
//   LoadSample            one of them decoded into an image
//   MakeMultipageTif, MakeAnimatedGif, MakeMultipageIco   the bytes of the three sample files
//   MakeArrayImage        the picture of Create from Array
//   WriteWholeFile        a file written whole or not at all
//   kWebLinkHome, kWebLinkArticle   the addresses of the two web links
//
// The handlers (OnAppAbout .. OnWebLinkArticle of CPictrelApp) live in cmd_app.cpp.
#pragma once

#include "kit/raster_image.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

enum class SampleResource { Bitmap131, Jpeg, Icon135, Gif136, Png137, Tif141 };

// Decodes the sample with its format id (LoadFromResource). False with the image's text.
bool LoadSample(RasterImage& img, SampleResource which);

// Each returns the file's bytes, or false with the text of what failed in error.
// TIFF: the TIFF, the GIF and the JPEG sample (reduced to 8 bits with the standard palette
// and error diffusion) as three pages.
bool MakeMultipageTif(std::vector<uint8_t>& out, QString& error);
// GIF: the GIF sample raised to 24 bits, B lightened by 22, C by 44 and flipped, D by 66, all
// four reduced to the standard 8-bit palette, each with its bottom-left pixel's index as the
// transparent index, delays 22, 22, 22, 44; frames A B C D C B A; comment "Pictrel", loop
// count 3, disposal 2 (restore to background).
bool MakeAnimatedGif(std::vector<uint8_t>& out, QString& error);
// ICO: the bitmap sample at 32 x 32 with its white as the transparent index, at 128 x 128 in
// 24 bits and at 256 x 256 in 8 bits, the last two with the grey levels of their negatives as
// alpha (light pixels transparent).
bool MakeMultipageIco(std::vector<uint8_t>& out, QString& error);

// 256 x 256, from the array red = (y' + x) mod 256, blue = 255 - red, alpha = y + x,
// green = 255 - alpha with y = r / 2, y' = (256 - r) / 2, x = (256 - c) / 2 for row r and
// column c, rows not flipped (row r of the array is the kit's row r).
std::unique_ptr<RasterImage> MakeArrayImage();

// Writes bytes into path through a temporary file that replaces path only when every byte was
// written; false with the reason in error.
bool WriteWholeFile(const QString& path, const std::vector<uint8_t>& bytes, QString& error);

extern const char* const kWebLinkHome;
extern const char* const kWebLinkArticle;
