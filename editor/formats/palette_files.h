// palette_files.h: palette files "*.pal": the RIFF palette (read and written) and the JASC
// text palette (read only).
//
//   WriteRiffPalette   n entries as a RIFF palette of 28 + 4n bytes
//   ReadPaletteFile    a RIFF or JASC palette into the first entries of a palette
//
// RIFF palette (numbers little-endian):
//   0 "RIFF" | 4 u32 4n + 20 | 8 "PAL data" | 16 u32 4n + 8 | 20 u16 0x0300 | 22 u16 n |
//   24 n entries red, green, blue, alpha | 24 + 4n four zero bytes
// JASC palette: the text "JASC-PAL", a version line, a count line, then red, green and blue
// of each entry in decimal, separated by blanks and line ends.
//
// Reading rules:
//  1. The first four bytes decide: "JASC" or "RIFF"; anything else is unknown contents.
//  2. Count rule: with the file's count n and the palette's size m, n > 256 is refused
//     (nothing changes); n != m is reported as a mismatch and min(n, m) entries are read.
//     Entries beyond those keep their colours.
//  3. RIFF: the count at offset 22, the entries from offset 24; each entry's fourth byte
//     becomes the alpha byte. Entries (or parts of an entry) the file does not hold keep
//     their old values. A file too short to hold its count is unknown contents.
//  4. JASC: the text after the first four bytes; the rest of the first line and the second
//     line are skipped, the third line is the count (blanks and a sign allowed, reading stops
//     at the first other character, no digits give 0, a missing line gives 0). Then blanks,
//     tabs, carriage returns and line feeds separate the numbers; each entry takes three,
//     stored as their low bytes (300 gives 44), its alpha untouched. Reading stops after the
//     count or at the end of the text; an entry cut short keeps the components it got.
//  5. An empty JASC text reads nothing and is not an error.
#pragma once

#include "kit/raster_types.h"

#include <QString>

enum class PaletteFileRead { CannotOpen, UnknownContents, TooManyColors, Read };

struct PaletteReadResult {
    PaletteFileRead status = PaletteFileRead::CannotOpen;
    bool countMismatch = false;   // rule 2: the file's count differs from the palette's size
};

// palette holds at least `size` entries (size 2, 16 or 256).
PaletteReadResult ReadPaletteFile(const QString& path, RgbQuad* palette, int size);

// False when the file cannot be created or written completely.
bool WriteRiffPalette(const QString& path, const RgbQuad* palette, int count);
