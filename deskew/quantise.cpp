// quantise.cpp: exact palettes for few colours, a fixed colour cube otherwise.
//
//   QuantiseTo256
#include "deskew/quantise.h"

#include <unordered_map>

namespace dorvane {

QuantisedPicture QuantiseTo256(const Picture& src)
{
    // A picture that is not 24-bit is converted first; for a 24-bit source `rgb` stays empty and
    // `p` refers to the source itself.
    const Picture rgb = src.IsRgb24() ? Picture() : ToRgb24(src);
    const Picture& p = src.IsRgb24() ? src : rgb;
    QuantisedPicture q;
    q.width = p.width;
    q.height = p.height;
    q.indices.resize(size_t(p.width) * size_t(p.height));

    // Rule 1.
    std::unordered_map<uint32_t, uint8_t> seen;
    bool few = true;
    for (int32_t y = 0; y < p.height && few; ++y) {
        const uint8_t* s = p.Row(y);
        uint8_t* d = &q.indices[size_t(y) * size_t(p.width)];
        for (int32_t x = 0; x < p.width; ++x, s += 3) {
            const uint32_t key = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            auto it = seen.find(key);
            if (it == seen.end()) {
                // The 257th distinct colour ends the exact pass; the indices already written are
                // overwritten by the cube pass below.
                if (seen.size() == 256) {
                    few = false;
                    break;
                }
                // Each new colour's index is the map size before insertion, so indices run 0..255
                // in order of first appearance.
                it = seen.emplace(key, uint8_t(seen.size())).first;
                q.palette.push_back({s[2], s[1], s[0]});
            }
            d[x] = it->second;
        }
    }
    if (few) {
        // A zero-pixel picture still gets one black entry, keeping the palette at 1..256 entries.
        if (q.palette.empty()) q.palette.push_back({0, 0, 0});
        return q;
    }

    // Rule 2.
    constexpr int kR = 6, kG = 7, kB = 6;
    q.palette.clear();
    for (int r = 0; r < kR; ++r)
        for (int g = 0; g < kG; ++g)
            for (int b = 0; b < kB; ++b)
                q.palette.push_back({uint8_t(r * 255 / (kR - 1)), uint8_t(g * 255 / (kG - 1)), uint8_t(b * 255 / (kB - 1))});
    // Nearest level with rounding: for v = 200 and n = 6, (1000 + 127) / 255 = 4, which is cube
    // value 204.
    const auto level = [](uint8_t v, int n) { return (int(v) * (n - 1) + 127) / 255; };
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* s = p.Row(y);
        uint8_t* d = &q.indices[size_t(y) * size_t(p.width)];
        for (int32_t x = 0; x < p.width; ++x, s += 3)
            d[x] = uint8_t((level(s[2], kR) * kG + level(s[1], kG)) * kB + level(s[0], kB));
    }
    return q;
}

}  // namespace dorvane
