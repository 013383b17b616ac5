// palette_search.h: the nearest palette entry of a colour, fast and with the kit's exact rule.
//
//   PaletteSearch     nearest entry of a fixed palette, safe to share between threads
//   PaletteMemo       PaletteSearch with a one-colour memo, one per thread
//
// Rules (the same as RasterImage::NearestPaletteIndex, so results never differ):
//  1. Only the first `count` entries take part (the image's important colours, or all).
//  2. The distance is (dred^2 + dgreen^2 + dblue^2); the fourth byte is ignored.
//  3. The lowest index wins ties: entries are compared in index order and only a strictly
//     smaller distance replaces the best one.
//  4. Speed: the colour cube is cut into cells (2^cellBits per axis; 3 makes 512 cells, cheap to
//     build; finer grids cost more to build and search faster, for large pictures). Each cell keeps, in index order, the
//     entries whose smallest possible distance to a point of the cell is not above the smallest
//     largest-possible distance of any entry. Every entry that can be nearest (or tie for
//     nearest) for some point of the cell is on that list, so scanning it with rule 3 gives the
//     same index as scanning the whole palette.
//  5. Each cell's list is sorted by that smallest possible distance. The scan stops at the
//     first entry whose smallest possible distance is above the best distance found, and an
//     equal distance takes the lower index, so rule 3 still holds.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>
#include <vector>

class PaletteSearch {
public:
    PaletteSearch() = default;
    // count is cut to 256; a count of 0 makes Nearest return 0.
    PaletteSearch(const RgbQuad* palette, uint32_t count, int cellBits = 3);
    // The entries NearestPaletteIndex of img looks at (biClrImportant or all); none at 24 bits.
    explicit PaletteSearch(const RasterImage& img, int cellBits = 3);

    uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue) const;
    uint8_t Nearest(RgbQuad c) const { return Nearest(c.rgbRed, c.rgbGreen, c.rgbBlue); }
    const RgbQuad& Entry(uint8_t i) const { return m_entries[i]; }
    uint32_t Count() const { return m_count; }

private:
    void Build(const RgbQuad* palette, uint32_t count, int cellBits);

    RgbQuad m_entries[256] = {};
    uint32_t m_count = 0;
    int m_bits = 3;
    int m_shift = 5;
    std::vector<uint32_t> m_cellStart;  // one offset per cell and one past the end
    struct Candidate {
        int32_t minDistance;
        uint8_t index;
    };
    std::vector<Candidate> m_candidates;
};

// One per thread: remembers the last colour asked.
class PaletteMemo {
public:
    explicit PaletteMemo(const PaletteSearch& search) : m_search(search) {}
    uint8_t operator()(uint8_t red, uint8_t green, uint8_t blue)
    {
        const uint32_t key = (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
        if (key != m_key) {
            m_key = key;
            m_index = m_search.Nearest(red, green, blue);
        }
        return m_index;
    }

private:
    const PaletteSearch& m_search;
    uint32_t m_key = 0xFFFFFFFFu;
    uint8_t m_index = 0;
};
