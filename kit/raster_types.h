// raster_types.h: the plain types of the imaging kit.
//
//   RgbQuad            one palette entry or pixel colour: blue, green, red, reserved/alpha
//   ColorRef           a 0x00BBGGRR colour word, as dialogs and colour choosers hand it over
//   BitmapInfoHeader   the 40-byte header of a device-independent bitmap (little-endian)
//   SelectionBox       {left, top, right, bottom}: left <= x < right, bottom <= y < top
//   ExifInfo           the EXIF summary a JPEG load fills in
//   Format ids         the kit's numbering of file formats
//   Interpolation and overflow method numbers
#pragma once

#include <cstdint>

struct RgbQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;

    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};
static_assert(sizeof(RgbQuad) == 4);

inline RgbQuad MakeRgbQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0)
{
    return RgbQuad{b, g, r, a};
}

// 0x00BBGGRR, the byte order of the platform's colour words.
using ColorRef = uint32_t;

inline ColorRef MakeColorRef(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// The fourth byte of the quad is 0.
RgbQuad ColorRefToRgbQuad(ColorRef c);
ColorRef RgbQuadToColorRef(RgbQuad q);

struct BitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct SelectionBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool IsEmpty() const { return left >= right || bottom >= top; }
    friend bool operator==(const SelectionBox&, const SelectionBox&) = default;
};

// The EXIF summary of a JPEG file. Strings are NUL-terminated within their arrays.
struct ExifInfo {
    char version[5] = {};
    char cameraMake[32] = {};
    char cameraModel[40] = {};
    char dateTime[20] = {};
    int32_t height = 0;
    int32_t width = 0;
    int32_t orientation = 0;
    int32_t isColor = 0;
    int32_t process = 0;       // SOF marker 192..207
    int32_t flashUsed = 0;     // >= 0 means a flash tag was present
    float focalLength = 0;     // mm
    float exposureTime = 0;    // s
    float apertureFNumber = 0;
    float distance = 0;        // m, < 0 = infinite
    float ccdWidth = 0;        // mm
    float exposureBias = 0;
    int32_t whiteBalance = 0;
    int32_t meteringMode = 0;
    int32_t exposureProgram = 0;
    int32_t isoEquivalent = 0;
    int32_t compressionLevel = 0;
    float focalplaneXRes = 0;
    float focalplaneYRes = 0;
    float focalplaneUnits = 0;
    float xResolution = 0;
    float yResolution = 0;
    float resolutionUnit = 0;
    float brightness = 0;
    char comments[256] = {};
    bool isExif = false;
};

// The kit's numbering of file formats.
enum FormatId : uint32_t {
    kFormatUnknown = 0,  // choose the codec from the data
    kFormatBmp = 1,
    kFormatGif = 2,
    kFormatJpg = 3,
    kFormatPng = 4,
    kFormatIco = 5,
    kFormatTif = 6,
    kFormatTga = 7,
    kFormatPcx = 8,
    kFormatWbmp = 9,
    kFormatWmf = 10,
    kFormatJp2 = 11,
    kFormatJpc = 12,
    kFormatPgx = 13,
    kFormatPnm = 14,
    kFormatRas = 15,
    kFormatMng = 17,
    kFormatSka = 18,
    kFormatRaw = 19,
    kFormatPsd = 20,
};
constexpr int kFormatCount = 21;        // ids 0..20
constexpr int kCodecOptionSlots = 20;   // one word per id 1..20, at slot id - 1

// Format id from a file extension (with or without the leading dot, any case):
// the first three letters decide; 0 when unknown.
uint32_t FormatIdFromExtension(const char* extension);

// Interpolation methods of the resampling and rotation operations.
enum InterpolationMethod : int {
    kInterpNearest = 1,
    kInterpBilinear = 2,
    kInterpBSpline = 3,
    kInterpBicubic = 4,
    kInterpBicubic2 = 5,
    kInterpLanczos = 6,
    kInterpHermite = 8,
};

// What a sample outside the picture gives.
enum OverflowMethod : int {
    kOverflowBackground = 2,
    kOverflowTransparent = 3,
    kOverflowWrap = 4,
    kOverflowRepeat = 5,
    kOverflowMirror = 6,
};
