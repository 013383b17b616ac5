// palette_search.cpp: cell lists for the nearest palette entry (rules in palette_search.h).
#include "imageops/palette_search.h"

#include <algorithm>

namespace {

constexpr int kCellShift = 5;  // 32 values per cell and axis, 8 cells per axis
constexpr int kCells = 8 * 8 * 8;

int CellOf(uint8_t r, uint8_t g, uint8_t b)
{
    return ((r >> kCellShift) << 6) | ((g >> kCellShift) << 3) | (b >> kCellShift);
}

// Smallest and largest squared distance from v to a value of [lo, hi].
int32_t MinSq(int32_t v, int32_t lo, int32_t hi)
{
    const int32_t d = v < lo ? lo - v : (v > hi ? v - hi : 0);
    return d * d;
}

int32_t MaxSq(int32_t v, int32_t lo, int32_t hi)
{
    const int32_t d = std::max(v - lo, hi - v);
    return d * d;
}

}  // namespace

PaletteSearch::PaletteSearch(const RgbQuad* palette, uint32_t count)
{
    Build(palette, count);
}

PaletteSearch::PaletteSearch(const RasterImage& img)
{
    uint32_t k = 0;
    if (img.HasImage() && img.PaletteData()) {
        const BitmapInfoHeader& h = img.Header();
        k = h.biClrImportant ? h.biClrImportant : h.biClrUsed;
        k = std::min(k, h.biClrUsed);
    }
    Build(img.PaletteData(), k);
}

void PaletteSearch::Build(const RgbQuad* palette, uint32_t count)
{
    m_count = palette ? std::min(count, 256u) : 0;
    for (uint32_t i = 0; i < m_count; ++i) m_entries[i] = palette[i];
    m_cellStart.assign(kCells + 1, 0);
    m_candidates.clear();
    if (m_count == 0) return;
    m_candidates.reserve(size_t(kCells) * 8);
    std::vector<int32_t> minD(m_count);
    for (int cell = 0; cell < kCells; ++cell) {
        const int32_t rlo = ((cell >> 6) & 7) << kCellShift, glo = ((cell >> 3) & 7) << kCellShift,
                      blo = (cell & 7) << kCellShift;
        const int32_t span = (1 << kCellShift) - 1;
        int32_t bound = INT32_MAX;
        for (uint32_t i = 0; i < m_count; ++i) {
            const RgbQuad& e = m_entries[i];
            minD[i] = MinSq(e.rgbRed, rlo, rlo + span) + MinSq(e.rgbGreen, glo, glo + span) +
                      MinSq(e.rgbBlue, blo, blo + span);
            const int32_t maxD = MaxSq(e.rgbRed, rlo, rlo + span) + MaxSq(e.rgbGreen, glo, glo + span) +
                                 MaxSq(e.rgbBlue, blo, blo + span);
            bound = std::min(bound, maxD);
        }
        m_cellStart[size_t(cell)] = uint32_t(m_candidates.size());
        for (uint32_t i = 0; i < m_count; ++i)
            if (minD[i] <= bound) m_candidates.push_back(uint8_t(i));
    }
    m_cellStart[kCells] = uint32_t(m_candidates.size());
}

uint8_t PaletteSearch::Nearest(uint8_t red, uint8_t green, uint8_t blue) const
{
    if (m_count == 0) return 0;
    const int cell = CellOf(red, green, blue);
    const uint8_t* c = m_candidates.data() + m_cellStart[size_t(cell)];
    const uint8_t* end = m_candidates.data() + m_cellStart[size_t(cell) + 1];
    uint8_t best = 0;
    int32_t bestD = INT32_MAX;
    for (; c != end; ++c) {
        const RgbQuad& e = m_entries[*c];
        const int32_t dr = int32_t(e.rgbRed) - red, dg = int32_t(e.rgbGreen) - green,
                      db = int32_t(e.rgbBlue) - blue;
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestD) {  // note 3
            bestD = d;
            best = *c;
            if (d == 0) break;
        }
    }
    return best;
}
