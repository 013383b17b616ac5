// octree_quantizer.cpp: COctreeQuantizer (rules in octree_quantizer.h).
#include "imageops/octree_quantizer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Assembles four bytes least significant first, the byte order of the header fields read below.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Note 4.
uint8_t Mean(uint64_t sum, uint64_t count)
{
    // Empty input gives 0 rather than dividing by zero; otherwise adding 0.5 before truncation
    // rounds to nearest, e.g. sum 5 over count 2 gives 3.
    if (count == 0) return 0;
    const double v = double(sum) / double(count) + 0.5;
    return uint8_t(std::min(v, 255.0));
}

}  // namespace

// The leaf limit never drops below 16, so a palette smaller than 16 still keeps up to 16 leaves
// for FillPaletteTable to fold together; depth stops at 8 because each level consumes one bit of
// an 8-bit channel.
COctreeQuantizer::COctreeQuantizer(uint32_t paletteSize, uint32_t colorBits)
    : m_nLeafLimit(std::max(paletteSize, 16u)),
      m_nPaletteSize(paletteSize),
      m_nDepth(colorBits >= 8 ? 8 : colorBits)
{
}

COctreeQuantizer::~COctreeQuantizer()
{
    if (m_pRoot) FreeTree(m_pRoot);
}

uint8_t COctreeQuantizer::PaletteIndexAt(int32_t x, int32_t y, uint32_t bpp, uint32_t stride,
                                         const uint8_t* bits)
{
    const uint8_t* row = bits + size_t(y) * stride;
    switch (bpp) {
    case 8: return row[x];
    // Even x sits in the high nibble; for 1 bit the leftmost pixel is the top bit, e.g. x = 10
    // reads byte 1 shifted right by 5.
    case 4: return (x & 1) ? uint8_t(row[x / 2] & 0x0F) : uint8_t(row[x / 2] >> 4);
    case 1: return uint8_t((row[x / 8] >> (7 - x % 8)) & 1);
    default: return 0;
    }
}

bool COctreeQuantizer::BuildFromDib(const uint8_t* dib, size_t size)
{
    // Width, height, bit count and used-colour count come from offsets 4, 8, 14 and 32 of the
    // 40-byte header.
    if (!dib || size < 40) return false;
    const uint32_t headerSize = ReadU32(dib);
    const int32_t width = int32_t(ReadU32(dib + 4));
    const int32_t height = int32_t(ReadU32(dib + 8));
    const uint32_t bpp = uint32_t(dib[14]) | (uint32_t(dib[15]) << 8);
    const uint32_t used = ReadU32(dib + 32);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
    // A negative height counts here, so such a block adds no colours and still succeeds.
    if (width <= 0 || height <= 0) return true;  // nothing to add

    // The block must hold the palette and every row it claims (a foreign block is checked
    // before it is read).
    const uint64_t stride = (uint64_t(bpp) * uint64_t(width) + 31) / 32 * 4;
    // Rows are padded to 4 bytes, e.g. 24 bits by 5 pixels gives (120 + 31) / 32 * 4 = 16; the
    // sums run in 64 bits so huge header fields cannot wrap past the size checks.
    const uint64_t offset = uint64_t(headerSize) + uint64_t(used) * 4;
    if (headerSize < 40 || 40 + uint64_t(used) * 4 > size || offset + stride * uint64_t(height) > size)
        return false;
    const uint8_t* palette = dib + 40;
    const uint8_t* bits = dib + offset;

    for (int32_t y = 0; y < height && !m_bOutOfMemory; ++y) {
        const uint8_t* row = bits + size_t(y) * size_t(stride);
        for (int32_t x = 0; x < width; ++x) {
            if (bpp == 24) {
                const uint8_t* p = row + size_t(x) * 3;
                InsertColor(p[2], p[1], p[0], 0);
            } else {
                const uint8_t i = PaletteIndexAt(x, y, bpp, uint32_t(stride), bits);
                // An index not below the used count adds black with alpha 0.
                if (i < used) {
                    const uint8_t* q = palette + size_t(i) * 4;
                    InsertColor(q[2], q[1], q[0], q[3]);
                } else {
                    InsertColor(0, 0, 0, 0);
                }
            }
            // Note 3.
            while (m_nLeaves > m_nLeafLimit && MergeDeepestNode()) {
            }
            // After a failed allocation the row stops here and the outer condition ends the scan,
            // so the call returns false.
            if (m_bOutOfMemory) break;
        }
    }
    return !m_bOutOfMemory;
}

// Nodes at full depth are leaves and raise the leaf count; every other node goes to the head of
// its level's reducible list, so merging takes the newest node first.
OctreeNode* COctreeQuantizer::NewNode(uint32_t level)
{
    OctreeNode* node = new (std::nothrow) OctreeNode();
    if (!node) {
        m_bOutOfMemory = true;
        return nullptr;
    }
    if (level == m_nDepth) {
        node->isLeaf = 1;
        ++m_nLeaves;
    } else {
        node->nextReducible = m_reducible[level];
        m_reducible[level] = node;
    }
    return node;
}

void COctreeQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    OctreeNode** slot = &m_pRoot;
    for (uint32_t level = 0;; ++level) {
        if (!*slot) {
            *slot = NewNode(level);
            // On failure this colour is dropped and the out-of-memory flag stays set.
            if (!*slot) return;
        }
        OctreeNode* node = *slot;
        if (node->isLeaf) {
            ++node->pixels;
            node->sumRed += red;
            node->sumGreen += green;
            node->sumBlue += blue;
            node->sumAlpha += alpha;
            return;
        }
        // Level L branches on bit 7 - L, red worth 4, green 2, blue 1; at level 0, red 200, green
        // 100, blue 50 picks child 4.
        const uint8_t mask = uint8_t(0x80 >> level);  // note 1
        const int index = ((red & mask) ? 4 : 0) | ((green & mask) ? 2 : 0) | ((blue & mask) ? 1 : 0);
        slot = &node->child[index];
    }
}

bool COctreeQuantizer::MergeDeepestNode()
{
    if (m_nDepth == 0) return false;
    // The search starts at the deepest interior level and climbs; false means depth 0 (the root is
    // itself a leaf) or no interior node is left.
    uint32_t level = m_nDepth - 1;
    while (level > 0 && !m_reducible[level]) --level;
    OctreeNode* node = m_reducible[level];
    if (!node) return false;
    m_reducible[level] = node->nextReducible;
    node->nextReducible = nullptr;

    uint64_t red = 0, green = 0, blue = 0, alpha = 0;
    uint32_t merged = 0;
    // Every child's pixel count and sums are folded into this node, which then becomes a leaf.
    for (OctreeNode*& c : node->child) {
        if (!c) continue;
        node->pixels += c->pixels;
        red += c->sumRed;
        green += c->sumGreen;
        blue += c->sumBlue;
        alpha += c->sumAlpha;
        FreeTree(c);
        ++merged;
    }
    node->isLeaf = 1;
    node->sumRed = red;
    node->sumGreen = green;
    node->sumBlue = blue;
    node->sumAlpha = alpha;
    // Merging five children into one leaf lowers the count by four.
    m_nLeaves = m_nLeaves + 1 - merged;
    return true;
}

// Frees children first, then nulls the caller's pointer so the parent's slot is cleared too.
void COctreeQuantizer::FreeTree(OctreeNode*& node)
{
    if (!node) return;
    for (OctreeNode*& c : node->child) FreeTree(c);
    delete node;
    node = nullptr;
}

void COctreeQuantizer::CollectLeafColors(const OctreeNode* node, RgbQuad* table, uint32_t& index,
                                         uint32_t limit, uint32_t* counts)
{
    // Leaves are written depth first in child order 0 to 7; any past the limit are left out.
    if (!node || index >= limit) return;
    if (node->isLeaf) {
        RgbQuad& q = table[index];
        q.rgbRed = Mean(node->sumRed, node->pixels);
        q.rgbGreen = Mean(node->sumGreen, node->pixels);
        q.rgbBlue = Mean(node->sumBlue, node->pixels);
        q.rgbReserved = Mean(node->sumAlpha, node->pixels);
        if (counts) counts[index] = node->pixels;
        ++index;
        return;
    }
    for (const OctreeNode* c : node->child) CollectLeafColors(c, table, index, limit, counts);
}

int COctreeQuantizer::FillPaletteTable(RgbQuad* table) const
{
    if (!table) return 0;
    uint32_t index = 0;
    if (m_nPaletteSize >= 16) {
        CollectLeafColors(m_pRoot, table, index, m_nPaletteSize, nullptr);
        return int(index);
    }
    // For fewer than 16 entries, up to 16 leaves are gathered with their pixel counts.
    RgbQuad local[16] = {};
    uint32_t counts[16] = {};
    CollectLeafColors(m_pRoot, local, index, 16, counts);
    const uint32_t n = index, p = m_nPaletteSize;
    if (n <= p) {
        std::copy(local, local + n, table);
        return int(n);
    }
    if (p == 0) return 0;
    // Note 5.
    for (uint32_t j = 0; j < p; ++j) {
        // The n leaves are cut into p runs; n = 10, p = 4 gives runs 0-1, 2-4, 5-6 and 7-9.
        const uint32_t first = j * n / p, end = (j + 1) * n / p;
        uint64_t weight = 0, r = 0, g = 0, b = 0, a = 0;
        for (uint32_t k = first; k < end; ++k) {
            weight += counts[k];
            r += uint64_t(local[k].rgbRed) * counts[k];
            g += uint64_t(local[k].rgbGreen) * counts[k];
            b += uint64_t(local[k].rgbBlue) * counts[k];
            a += uint64_t(local[k].rgbReserved) * counts[k];
        }
        // Each entry is the pixel-weighted mean of the already rounded leaf colours of its run.
        table[j] = RgbQuad{Mean(b, weight), Mean(g, weight), Mean(r, weight), Mean(a, weight)};
    }
    return int(p);
}
