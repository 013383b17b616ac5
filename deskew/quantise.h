// quantise.h: the small colour quantiser for the 256-colour writers (GIF, 8-bit PCX, ICO).
//
//   QuantisedPicture   an 8-bit index picture (top-down, no padding) with its palette
//   QuantiseTo256      a 24-bit picture -> at most 256 colours
//
// Rules:
//  1. A picture with at most 256 distinct colours keeps them exactly (palette in order of first
//     appearance, rows top to bottom).
//  2. Otherwise a fixed 6 x 7 x 6 colour cube (252 entries; green gets the extra level) is used and
//     every pixel takes the nearest cube level per channel. Deterministic and fast; documents
//     rarely need more.
#pragma once

#include "deskew/picture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace dorvane {

struct QuantisedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices;                  // width * height
    std::vector<std::array<uint8_t, 3>> palette;   // R, G, B; 1..256 entries
};

QuantisedPicture QuantiseTo256(const Picture& rgb24);

}  // namespace dorvane
