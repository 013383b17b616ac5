// text_box_params.h: TextBoxParams, the text tool's record, and InitTextBoxParams.
//
//   LogFont            the font description of the record (the platform font record's fields)
//   TextBoxParams      text, font, colours, alignment, background box, opacity, corner radius
//   InitTextBoxParams  clears a record and fills in the defaults
//
// Notes:
//  1. Characters are UTF-16 code units; text and face name are zero-terminated within their
//     arrays, and every unused unit of a record filled by InitTextBoxParams is 0. The text
//     holds up to kTextBoxMaxCharacters characters as the user types them (a line break one
//     of them, a character beyond the 16-bit plane too); stored with CR LF line breaks and
//     surrogate pairs they take up to twice as many units, which kTextBoxTextUnits leaves room
//     for with the terminating 0.
//  2. Defaults: "Sample Text" in "Arial", height -36, width 0, escapement 0, orientation 0,
//     weight 400, not italic, underlined or struck out, character set 238, output and clip
//     precision 0, quality 2, pitch and family 0; text colour 0xA0FFFF, background 0xA05000,
//     centred (1), antialiased, opaque box, opacity 0.0, corner radius 20.
//  3. Colours are 0x00BBGGRR words (ColorRef). opacity is the share of the picture showing
//     through the box (0 = the box covers it); roundradius is a percentage of the line
//     height, 0..50.
#pragma once

#include "kit/raster_types.h"

#include <cstdint>
#include <cstring>

struct LogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
};

inline constexpr int kTextBoxMaxCharacters = 4095;
inline constexpr size_t kTextBoxTextUnits = 2 * kTextBoxMaxCharacters + 2;

struct TextBoxParams {
    char16_t text[kTextBoxTextUnits] = {};
    LogFont font{};
    ColorRef fcolor = 0;
    int32_t align = 0;       // 0 left, 1 centred, 2 right
    uint8_t antialias = 0;
    uint8_t opaque = 0;
    ColorRef bcolor = 0;
    float opacity = 0.0f;
    uint8_t roundradius = 0;
};

// Copies src into a zero-terminated UTF-16 array of n units, cutting it to n - 1 units.
inline void CopyUtf16(char16_t* dst, size_t n, const char16_t* src)
{
    size_t i = 0;
    for (; i + 1 < n && src[i]; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
}

// Note 2.
inline void InitTextBoxParams(TextBoxParams* params)
{
    std::memset(static_cast<void*>(params), 0, sizeof(TextBoxParams));
    CopyUtf16(params->text, kTextBoxTextUnits, u"Sample Text");
    LogFont& f = params->font;
    f.lfHeight = -36;
    f.lfWeight = 400;
    f.lfCharSet = 238;
    f.lfQuality = 2;
    CopyUtf16(f.lfFaceName, 32, u"Arial");
    params->fcolor = 0xA0FFFF;
    params->align = 1;
    params->antialias = 1;
    params->opaque = 1;
    params->bcolor = 0xA05000;
    params->opacity = 0.0f;
    params->roundradius = 20;
}
