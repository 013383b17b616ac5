// palette_search.cpp: cell lists for the nearest palette entry (rules in palette_search.h).
#include "imageops/palette_search.h"

#include <algorithm>

namespace {


// Smallest and largest squared distance from v to a value of [lo, hi].
int32_t MinSq(int32_t v, int32_t lo, int32_t hi)
{
    // The gap from v to the nearest end of [lo, hi], or 0 when v lies inside it; e.g. v = 10 with
    // [32, 63] gives 22, so 484.
    const int32_t d = v < lo ? lo - v : (v > hi ? v - hi : 0);
    return d * d;
}

int32_t MaxSq(int32_t v, int32_t lo, int32_t hi)
{
    // The farthest value of the range is whichever end lies further from v; e.g. v = 10 with [32,
    // 63] gives 53, so 2809. Values stay within 0..255, so the square fits easily.
    const int32_t d = std::max(v - lo, hi - v);
    return d * d;
}

}  // namespace

PaletteSearch::PaletteSearch(const RgbQuad* palette, uint32_t count, int cellBits)
{
    Build(palette, count, cellBits);
}

PaletteSearch::PaletteSearch(const RasterImage& img, int cellBits)
{
    uint32_t k = 0;
    if (img.HasImage() && img.PaletteData()) {
        const BitmapInfoHeader& h = img.Header();
        k = h.biClrImportant ? h.biClrImportant : h.biClrUsed;
        k = std::min(k, h.biClrUsed);
    }
    Build(img.PaletteData(), k, cellBits);
}

void PaletteSearch::Build(const RgbQuad* palette, uint32_t count, int cellBits)
{
    // cellBits is limited to 1..6, so each cell is 2^(8 - bits) values wide per axis; with 3 that
    // is 8 cells per axis of 32 values each, 512 cells in all.
    m_bits = std::clamp(cellBits, 1, 6);
    m_shift = 8 - m_bits;
    const int cells = 1 << (3 * m_bits);
    const int axisMask = (1 << m_bits) - 1;
    // A null palette gives no entries. The offsets are still sized, but Nearest returns 0 before
    // it reads them.
    m_count = palette ? std::min(count, 256u) : 0;
    for (uint32_t i = 0; i < m_count; ++i) m_entries[i] = palette[i];
    m_cellStart.assign(size_t(cells) + 1, 0);
    m_candidates.clear();
    if (m_count == 0) return;
    m_candidates.reserve(size_t(cells) * 8);
    std::vector<int32_t> minD(m_count);
    for (int cell = 0; cell < cells; ++cell) {
        // The cell number packs red's top bits highest, then green, then blue, the same packing
        // Nearest uses to find a colour's cell.
        const int32_t rlo = ((cell >> (2 * m_bits)) & axisMask) << m_shift,
                      glo = ((cell >> m_bits) & axisMask) << m_shift, blo = (cell & axisMask) << m_shift;
        const int32_t span = (1 << m_shift) - 1;
        // bound ends as the smallest largest-distance over all entries. Every point of the cell
        // lies within bound of some entry, so an entry whose smallest distance is above bound can
        // never be nearest there.
        int32_t bound = INT32_MAX;
        for (uint32_t i = 0; i < m_count; ++i) {
            const RgbQuad& e = m_entries[i];
            minD[i] = MinSq(e.rgbRed, rlo, rlo + span) + MinSq(e.rgbGreen, glo, glo + span) +
                      MinSq(e.rgbBlue, blo, blo + span);
            const int32_t maxD = MaxSq(e.rgbRed, rlo, rlo + span) + MaxSq(e.rgbGreen, glo, glo + span) +
                                 MaxSq(e.rgbBlue, blo, blo + span);
            bound = std::min(bound, maxD);
        }
        // Each cell's slice runs from its own offset to the next cell's, which is why one extra
        // offset closes the last cell.
        m_cellStart[size_t(cell)] = uint32_t(m_candidates.size());
        const size_t first = m_candidates.size();
        for (uint32_t i = 0; i < m_count; ++i)
            if (minD[i] <= bound) m_candidates.push_back({minD[i], uint8_t(i)});
        // Note 5: nearest possible first; equal bounds in index order.
        std::stable_sort(m_candidates.begin() + std::ptrdiff_t(first), m_candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.minDistance < b.minDistance; });
    }
    m_cellStart[size_t(cells)] = uint32_t(m_candidates.size());
}

uint8_t PaletteSearch::Nearest(uint8_t red, uint8_t green, uint8_t blue) const
{
    if (m_count == 0) return 0;
    const int cell = ((red >> m_shift) << (2 * m_bits)) | ((green >> m_shift) << m_bits) | (blue >> m_shift);
    const Candidate* c = m_candidates.data() + m_cellStart[size_t(cell)];
    const Candidate* end = m_candidates.data() + m_cellStart[size_t(cell) + 1];
    uint8_t best = 0;
    int32_t bestD = INT32_MAX;
    // The list is sorted by smallest distance, so once that passes the best distance no later
    // entry can win. An equal value is still scanned because it may tie at a lower index.
    for (; c != end && c->minDistance <= bestD; ++c) {
        const RgbQuad& e = m_entries[c->index];
        const int32_t dr = int32_t(e.rgbRed) - red, dg = int32_t(e.rgbGreen) - green,
                      db = int32_t(e.rgbBlue) - blue;
        const int32_t d = dr * dr + dg * dg + db * db;
        // Sorting breaks index order, so a tie is settled here explicitly in favour of the lower
        // index, keeping rule 3.
        if (d < bestD || (d == bestD && c->index < best)) {  // note 3
            bestD = d;
            best = c->index;
        }
    }
    return best;
}
