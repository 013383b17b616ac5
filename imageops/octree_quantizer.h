// octree_quantizer.h: COctreeQuantizer, the octree of a bitmap's colours.
//
//   COctreeQuantizer   builds the tree of one packed DIB and gives its palette or leaf count
//   OctreeNode         one node of the tree
//
// Use: construct on the stack, BuildFromDib once, then LeafCount and/or FillPaletteTable.
// The object is not reused for a second bitmap.
//
// Notes:
//  1. The child index of a colour at level L (0 at the root) is 4 * (bit 7 - L of red)
//     + 2 * (bit 7 - L of green) + (bit 7 - L of blue).
//  2. A node made at level m_nDepth is a leaf; shallower nodes are inner nodes and wait, most
//     recent first, in the reducible list of their level until they are merged.
//  3. After every inserted pixel, while there are more leaves than m_nLeafLimit, the head of
//     the deepest non-empty reducible list below m_nDepth is merged: its children's pixel
//     counts and sums go into it, the children are freed and it becomes a leaf.
//  4. Palette entries come in pre-order (children 0 to 7), so colours with the same leading
//     bits stay together. Each byte is sum / pixels in double, + 0.5, limited to 255, truncated.
//  5. Asking for fewer than 16 entries still lets the tree keep 16 leaves; the leaves are then
//     split into P runs, run j holding leaves floor(j * n / P) .. floor((j + 1) * n / P) - 1,
//     and each run gives the pixel-weighted mean of its leaves (rounded as in note 4).
//  6. Sums are 64-bit, so no leaf's sum wraps however many pixels it gathers; a leaf's pixel
//     count is 32-bit, which holds every pixel of any picture the kit makes (at most 2^28).
#pragma once

#include "kit/raster_image.h"

#include <cstddef>
#include <cstdint>

struct OctreeNode {
    int32_t isLeaf = 0;
    uint32_t pixels = 0;
    uint64_t sumRed = 0;
    uint64_t sumGreen = 0;
    uint64_t sumBlue = 0;
    uint64_t sumAlpha = 0;
    OctreeNode* child[8] = {};
    OctreeNode* nextReducible = nullptr;
};

class COctreeQuantizer {
public:
    // paletteSize entries asked for (the leaf limit is that, but at least 16); colorBits the
    // depth of the tree, 8 at most.
    COctreeQuantizer(uint32_t paletteSize, uint32_t colorBits);
    virtual ~COctreeQuantizer();
    COctreeQuantizer(const COctreeQuantizer&) = delete;
    COctreeQuantizer& operator=(const COctreeQuantizer&) = delete;

    // Adds every pixel of a packed DIB (40-byte header, palette at byte 40, rows at biSize +
    // biClrUsed * 4, bottom row first) of `size` bytes. 1/4/8 bits: the palette entry of each
    // pixel with its fourth byte as alpha (an index beyond biClrUsed reads as 0, 0, 0, 0);
    // 24 bits: blue, green, red with alpha 0. False with the tree untouched for other bit
    // counts or a block too short for its header; false too when a node cannot be allocated.
    bool BuildFromDib(const uint8_t* dib, size_t size);
    // The DIB block of an image (no bitmap: false).
    bool BuildFromImage(const RasterImage& img) { return BuildFromDib(img.DibBlock(), img.DibSize()); }

    uint32_t LeafCount() const { return m_nLeaves; }

    // Writes at most m_nPaletteSize entries into table (notes 4 and 5); entries not written keep
    // their contents. Returns the number written.
    int FillPaletteTable(RgbQuad* table) const;

private:
    void InsertColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    OctreeNode* NewNode(uint32_t level);
    bool MergeDeepestNode();  // false when no inner node is left
    static void FreeTree(OctreeNode*& node);
    static void CollectLeafColors(const OctreeNode* node, RgbQuad* table, uint32_t& index, uint32_t limit,
                                  uint32_t* counts);
    static uint8_t PaletteIndexAt(int32_t x, int32_t y, uint32_t bpp, uint32_t stride, const uint8_t* bits);

    OctreeNode* m_pRoot = nullptr;
    uint32_t m_nLeaves = 0;
    OctreeNode* m_reducible[9] = {};
    uint32_t m_nLeafLimit = 16;
    uint32_t m_nPaletteSize = 0;
    uint32_t m_nDepth = 8;
    bool m_bOutOfMemory = false;
};
