// raster_image.cpp: storage, record, palette, pixels, planes, frames and DIB blocks of
// RasterImage. The whole-image operations live in raster_image_ops.cpp, the colour
// conversions in color_convert.cpp.
#include "kit/raster_image.h"

#include "kit/huge_pages.h"


#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Size at or above which plane and block allocations are refused. 0 turns this off. It is atomic
// so a test can set it while other threads allocate.
std::atomic<size_t> g_largeAllocationFault{0};

// A plane that its caller fills whole: malloc with the huge-page advice (kit/huge_pages.h),
// made before the block's pages are first touched.
void* AllocatePixels(size_t bytes)
{
    // The refusal comes before malloc, so a test can make a large plane fail on demand.
    if (LargeAllocationRefused(bytes)) return nullptr;
    void* block = std::malloc(bytes);
    // The advice is given only to a block that exists. AdviseHugePages ignores blocks below
    // kHugePageAdviceBytes.
    if (block) kitmem::AdviseHugePages(block, bytes);
    return block;
}

// A selection or alpha plane that its caller copies into or clears: plain malloc or calloc,
// refused above the test's fault size like the pixel blocks.
uint8_t* AllocatePlane(size_t bytes, bool zeroed)
{
    if (LargeAllocationRefused(bytes)) return nullptr;
    // Zeroed planes serve the selection, where 0 means not selected. Copy targets skip the
    // clearing.
    return static_cast<uint8_t*>(zeroed ? std::calloc(1, bytes) : std::malloc(bytes));
}

// Equal to 1 / 0.0254, the number of inches in a metre.
constexpr double kInchesPerMetre = 39.37007874015748;

int32_t DpiToPelsPerMeter(int32_t dpi)
{
    // For example, 96 dpi gives 96 * 39.370… = 3779.5, which lround turns into 3780.
    return int32_t(std::lround(double(dpi) * kInchesPerMetre));
}

int32_t PelsPerMeterToDpi(int32_t ppm)
{
    // 3780 / 39.370… = 96.01, rounded to 96, so the common resolutions survive the round trip.
    return int32_t(std::lround(double(ppm) / kInchesPerMetre));
}

uint32_t PaletteEntriesFor(int bpp)
{
    switch (bpp) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// 2 bits are stored as 4, 16 and 32 bits as 24; anything else is refused.
int NormaliseDepth(int bpp)
{
    // Create(…, 32) therefore stores 24-bit rows, and a 2-bit request gets a 16-entry palette.
    switch (bpp) {
    case 1: return 1;
    case 2:
    case 4: return 4;
    case 8: return 8;
    case 16:
    case 24:
    case 32: return 24;
    default: return 0;
    }
}

}  // namespace

void SetLargeAllocationFault(size_t bytes) { g_largeAllocationFault.store(bytes); }

bool LargeAllocationRefused(size_t bytes)
{
    const size_t fault = g_largeAllocationFault.load();
    // The limit is inclusive: a request exactly at the fault size is refused.
    return fault != 0 && bytes >= fault;
}

// ---- RasterInfo ----------------------------------------------------------------------

RasterInfo& RasterInfo::operator=(const RasterInfo& o)
{
    if (this == &o) return *this;
    formatId = o.formatId;
    std::memcpy(lastError, o.lastError, sizeof lastError);
    // std::atomic has no copy assignment, so the two live words are copied by value. Relaxed order
    // is enough, since only the value is wanted.
    progress.store(o.progress.load(std::memory_order_relaxed), std::memory_order_relaxed);
    escape.store(o.escape.load(std::memory_order_relaxed), std::memory_order_relaxed);
    transparentIndex = o.transparentIndex;
    transparentColor = o.transparentColor;
    jpegQuality = o.jpegQuality;
    jpegScale = o.jpegScale;
    frameIndex = o.frameIndex;
    frameCount = o.frameCount;
    frameDelay = o.frameDelay;
    xDpi = o.xDpi;
    yDpi = o.yDpi;
    selectionBox = o.selectionBox;
    opacity = o.opacity;
    paletteAlphaEnabled = o.paletteAlphaEnabled;
    paintingEnabled = o.paintingEnabled;
    frameX = o.frameX;
    frameY = o.frameY;
    std::memcpy(codecOptions, o.codecOptions, sizeof codecOptions);
    layerCount = o.layerCount;
    flags = o.flags;
    gifDisposal = o.gifDisposal;
    retrieveAllFrames = o.retrieveAllFrames;
    exif = o.exif;
    return *this;
}

// ---- colour words --------------------------------------------------------------------

RgbQuad ColorRefToRgbQuad(ColorRef c)
{
    // Bits 16–23 go to rgbBlue (RgbQuad's first field), bits 8–15 to green and bits 0–7 to red.
    // 0x00FF8000 gives blue 255, green 128, red 0.
    return RgbQuad{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0};
}

ColorRef RgbQuadToColorRef(RgbQuad q)
{
    return MakeColorRef(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// ---- format ids ----------------------------------------------------------------------

uint32_t FormatIdFromExtension(const char* extension)
{
    if (!extension) return 0;
    // At most three letters are taken, lowercased, after an optional leading dot. e[3] stays 0 and
    // ends the string, so ".JPEG" becomes "jpe" and maps to kFormatJpg.
    if (*extension == '.') ++extension;
    char e[4] = {};
    for (int i = 0; i < 3 && extension[i]; ++i) {
        const char c = extension[i];
        e[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    struct Entry {
        const char* ext;
        uint32_t id;
    };
    // The first three letters decide: "jpeg" is "jpe", "tiff" is "tif", "wbmp" is "wbm".
    static const Entry table[] = {
        {"bmp", kFormatBmp}, {"gif", kFormatGif}, {"jpg", kFormatJpg}, {"jpe", kFormatJpg},
        {"png", kFormatPng}, {"ico", kFormatIco}, {"cur", kFormatIco}, {"tif", kFormatTif},
        {"tga", kFormatTga}, {"pcx", kFormatPcx}, {"wbm", kFormatWbmp}, {"wmf", kFormatWmf},
        {"emf", kFormatWmf}, {"jp2", kFormatJp2}, {"j2k", kFormatJp2}, {"j2c", kFormatJpc},
        {"jpc", kFormatJpc}, {"pgx", kFormatPgx}, {"pnm", kFormatPnm}, {"pgm", kFormatPnm},
        {"ppm", kFormatPnm}, {"ras", kFormatRas}, {"mng", kFormatMng}, {"jng", kFormatMng},
        {"ska", kFormatSka},
        // camera RAW
        {"nef", kFormatRaw}, {"crw", kFormatRaw}, {"cr2", kFormatRaw}, {"mrw", kFormatRaw},
        {"raf", kFormatRaw}, {"erf", kFormatRaw}, {"3fr", kFormatRaw}, {"dcr", kFormatRaw},
        {"raw", kFormatRaw}, {"dng", kFormatRaw}, {"pef", kFormatRaw}, {"x3f", kFormatRaw},
        {"arw", kFormatRaw}, {"sr2", kFormatRaw}, {"mef", kFormatRaw}, {"orf", kFormatRaw},
        {"psd", kFormatPsd},
    };
    // The first matching entry wins. An unknown or empty extension gives 0.
    for (const Entry& entry : table)
        if (std::strcmp(e, entry.ext) == 0) return entry.id;
    return 0;
}

// ---- construction and copying --------------------------------------------------------

namespace {

// Another thread may be watching this object's progress and abort words (the editor's poller,
// a closing document): a copy or move into it takes the rest of the record but keeps those two.
void TakeRecordKeepingLiveWords(RasterInfo& into, const RasterInfo& from)
{
    // The two live words are saved before the whole-record assignment, which would overwrite them,
    // and put back after it.
    const int32_t progress = into.progress.load(std::memory_order_relaxed);
    const int32_t escape = into.escape.load(std::memory_order_relaxed);
    into = from;
    into.progress.store(progress, std::memory_order_relaxed);
    into.escape.store(escape, std::memory_order_relaxed);
}

}  // namespace

void RasterImage::FreeDeleter::operator()(void* p) const
{
    // Matches the malloc and calloc used for the selection and alpha planes.
    std::free(p);
}

RasterImage::RasterImage(uint32_t formatId)
{
    m_info.formatId = formatId;
}

RasterImage::RasterImage(int32_t width, int32_t height, int bpp, uint32_t formatId)
{
    m_info.formatId = formatId;
    // A constructor cannot report failure, so a failed Create leaves lastError set and no pixel
    // block.
    Create(width, height, bpp, formatId);
}

RasterImage::RasterImage(const RasterImage& src, bool copyPixels, bool copySelection,
                         bool copyAlpha)
{
    CopyFrom(src, copyPixels, copySelection, copyAlpha);
}

RasterImage::~RasterImage()
{
    // Only the DIB block needs explicit release. The planes, frames and layers go with their
    // owning members.
    ReleaseBlock();
}

void RasterImage::ReleaseBlock()
{
    // The size must be the one allocated: FreeLarge decides between free and unmapping by that
    // size.
    kitmem::FreeLarge(m_dib, m_dibSize);
    m_dib = nullptr;
    m_dibSize = 0;
    m_palette = nullptr;
    m_bits = nullptr;
    m_stride = 0;
    // The nearest-colour cache refers to the palette that has just been freed.
    InvalidateNearestCache();
}

bool RasterImage::AllocateBlock(int32_t width, int32_t height, int bpp)
{
    const uint32_t entries = PaletteEntriesFor(bpp);
    const uint64_t stride = StrideFor(width, bpp);
    const uint64_t rows = stride * uint64_t(height);
    // The block is a packed DIB: a 40-byte header, 4 bytes per palette entry, then the rows. The
    // total is formed in 64 bits and checked against the limits before any cast to size_t.
    const uint64_t total = 40 + uint64_t(entries) * 4 + rows;
    if (total > kMaxBlockBytes || uint64_t(width) * uint64_t(height) > kMaxPixels)
        return Fail("Image too large");
    // AllocateLarge does not see the test fault, so it is checked here.
    if (LargeAllocationRefused(size_t(total))) return Fail("Not enough memory for the image");
    auto* block = static_cast<uint8_t*>(kitmem::AllocateLarge(size_t(total)));
    if (!block) return Fail("Not enough memory for the image");
    // The old block is freed only once the new one exists, so a refused allocation leaves the
    // image as it was.
    ReleaseBlock();
    m_dib = block;
    m_dibSize = size_t(total);
    // At 24 bits there are no entries, so the rows start right after the 40-byte header.
    m_palette = entries ? reinterpret_cast<RgbQuad*>(m_dib + 40) : nullptr;  // none at 24 bits
    m_bits = m_dib + 40 + entries * 4;
    m_stride = uint32_t(stride);
    m_head = BitmapInfoHeader{};
    m_head.biWidth = width;
    m_head.biHeight = height;
    m_head.biBitCount = uint16_t(bpp);
    m_head.biSizeImage = uint32_t(rows);
    m_head.biClrUsed = entries;
    m_head.biXPelsPerMeter = DpiToPelsPerMeter(m_info.xDpi);
    m_head.biYPelsPerMeter = DpiToPelsPerMeter(m_info.yDpi);
    // Keeps the block's first bytes equal to m_head, so CopyToGlobalHandle hands out a valid
    // header.
    SyncHeader();
    return true;
}

bool RasterImage::Create(int32_t width, int32_t height, int bpp, uint32_t formatId)
{
    const int depth = NormaliseDepth(bpp);
    if (width < 1 || height < 1) return Fail("Invalid image size");
    if (depth == 0) return Fail("Unsupported bits per pixel");
    // Planes, frames and layers are dropped first. If allocation fails, Destroy also clears the
    // header, so a failed Create leaves no image.
    m_selection.reset();
    m_alpha.reset();
    FramesDestroy();
    LayersDestroy();
    if (!AllocateBlock(width, height, depth)) {
        Destroy();
        return false;
    }
    // The format id is changed only on success.
    m_info.formatId = formatId;
    return true;
}

bool RasterImage::CreateHeaderOnly(int32_t width, int32_t height, int bpp, uint32_t formatId)
{
    const int depth = NormaliseDepth(bpp);
    if (width < 1 || height < 1) return Fail("Invalid image size");
    if (depth == 0) return Fail("Unsupported bits per pixel");
    // Destroy resets m_head, so the header fields are set after it. No block is made, and
    // accessors that check m_dib see no pixels.
    Destroy();
    m_head.biWidth = width;
    m_head.biHeight = height;
    m_head.biBitCount = uint16_t(depth);
    m_head.biXPelsPerMeter = DpiToPelsPerMeter(m_info.xDpi);
    m_head.biYPelsPerMeter = DpiToPelsPerMeter(m_info.yDpi);
    m_info.formatId = formatId;
    return true;
}

void RasterImage::Destroy()
{
    ReleaseBlock();
    m_head = BitmapInfoHeader{};
    m_selection.reset();
    m_alpha.reset();
    FramesDestroy();
    LayersDestroy();
}

void RasterImage::SyncHeader()
{
    if (m_dib) std::memcpy(m_dib, &m_head, sizeof m_head);
}

bool RasterImage::CopyFrom(const RasterImage& src, bool copyPixels, bool copySelection,
                           bool copyAlpha)
{
    // Copying into itself changes nothing, not even the selection or alpha flags.
    if (&src == this) return true;
    // The record is taken first, so even a failed copy has src's record, apart from the live
    // words.
    TakeRecordKeepingLiveWords(m_info, src.m_info);
    m_selection.reset();
    m_alpha.reset();
    LayersDestroy();
    // An empty source leaves this object empty and counts as success.
    if (!src.HasImage()) {
        ReleaseBlock();
        m_head = BitmapInfoHeader{};
        return true;
    }
    if (!AllocateBlock(src.Width(), src.Height(), src.BitsPerPixel())) {
        ReleaseBlock();
        m_head = BitmapInfoHeader{};
        return false;
    }
    // The source header replaces the one AllocateBlock wrote, which carries over its resolution
    // and important-colour count. SyncHeader writes it into the new block.
    m_head = src.m_head;
    SyncHeader();
    const size_t paletteBytes = size_t(m_head.biClrUsed) * 4;
    if (paletteBytes) std::memcpy(m_palette, src.m_palette, paletteBytes);
    // Without copyPixels the rows keep what AllocateLarge hands over, and that block is zeroed.
    if (copyPixels) std::memcpy(m_bits, src.m_bits, src.ImageSize());
    const size_t planeBytes = size_t(Width()) * size_t(Height());
    if (copySelection && src.m_selection) {
        m_selection.reset(AllocatePlane(planeBytes, false));
        // Failing here leaves the pixels already copied. The caller gets false with a text while
        // the image still has pixels.
        if (!m_selection) return Fail("Not enough memory for the selection");
        std::memcpy(m_selection.get(), src.m_selection.get(), planeBytes);
    }
    if (copyAlpha && src.m_alpha) {
        m_alpha.reset(AllocatePlane(planeBytes, false));
        if (!m_alpha) return Fail("Not enough memory for the alpha channel");
        std::memcpy(m_alpha.get(), src.m_alpha.get(), planeBytes);
    }
    // An image copied without its alpha becomes fully opaque.
    if (!copyAlpha) m_info.opacity = 255;
    InvalidateNearestCache();
    return true;
}

void RasterImage::CopyInfoRecord(const RasterImage& src)
{
    if (&src == this) return;
    TakeRecordKeepingLiveWords(m_info, src.m_info);
    InvalidateNearestCache();
}

void RasterImage::MoveFrom(RasterImage& donor, bool withFrames)
{
    if (&donor == this) return;
    // This object's own block is freed first. The donor's pointers are then taken over without any
    // copying.
    ReleaseBlock();
    m_head = donor.m_head;
    TakeRecordKeepingLiveWords(m_info, donor.m_info);
    m_dib = donor.m_dib;
    m_dibSize = donor.m_dibSize;
    m_palette = donor.m_palette;
    m_bits = donor.m_bits;
    m_stride = donor.m_stride;
    m_selection = std::move(donor.m_selection);
    m_alpha = std::move(donor.m_alpha);
    m_layers = std::move(donor.m_layers);
    m_hasLayers = donor.m_hasLayers;
    // Layers and frames name their parent, so moved children are pointed at their new owner.
    for (auto& layer : m_layers) layer->m_parent = this;
    if (withFrames) {
        m_frames = std::move(donor.m_frames);
        m_hasFrames = donor.m_hasFrames;
        for (auto& frame : m_frames) frame->m_parent = this;
    } else {
        // Without frames, both objects lose their frames, including this one's earlier frames.
        FramesDestroy();
        donor.FramesDestroy();
    }
    // The donor is left empty: no block, no header, layers or frames. Its selection and alpha were
    // moved out, and its record stays as it was.
    donor.m_dib = nullptr;
    donor.m_dibSize = 0;
    donor.m_palette = nullptr;
    donor.m_bits = nullptr;
    donor.m_stride = 0;
    donor.m_head = BitmapInfoHeader{};
    donor.m_hasLayers = false;
    donor.m_layers.clear();
    donor.m_hasFrames = false;
    donor.m_frames.clear();
    donor.InvalidateNearestCache();
    InvalidateNearestCache();
}

// ---- information record --------------------------------------------------------------

bool RasterImage::Fail(const char* text)
{
    // The text may be lastError itself. Copying a buffer onto itself with strncpy is undefined, so
    // that case keeps the text as it is. Longer texts are cut to fit, with a terminator.
    if (text != m_info.lastError) {
        std::strncpy(m_info.lastError, text ? text : "", sizeof m_info.lastError - 1);
        m_info.lastError[sizeof m_info.lastError - 1] = 0;
    }
    return false;
}

RgbQuad RasterImage::TransparentColor() const
{
    const int32_t index = m_info.transparentIndex;
    // A palette image takes the transparent colour from the entry at the transparent index, with
    // its reserved byte cleared. Otherwise, or with the index out of range, the stored colour is
    // used.
    if (m_palette && index >= 0 && uint32_t(index) < m_head.biClrUsed) {
        RgbQuad c = m_palette[index];
        c.rgbReserved = 0;
        return c;
    }
    return m_info.transparentColor;
}

void RasterImage::SetResolutionX(int32_t dpi)
{
    // A resolution of 0 or below becomes 96 dpi.
    m_info.xDpi = dpi > 0 ? dpi : 96;
    m_head.biXPelsPerMeter = DpiToPelsPerMeter(m_info.xDpi);
    SyncHeader();
}

void RasterImage::SetResolutionY(int32_t dpi)
{
    m_info.yDpi = dpi > 0 ? dpi : 96;
    m_head.biYPelsPerMeter = DpiToPelsPerMeter(m_info.yDpi);
    SyncHeader();
}

uint32_t RasterImage::FormatOptions(uint32_t formatId) const
{
    // Format ids 1 to kCodecOptionSlots use slots 0 to kCodecOptionSlots - 1. Other ids read 0,
    // and their writes are ignored.
    if (formatId < 1 || formatId > uint32_t(kCodecOptionSlots)) return 0;
    return m_info.codecOptions[formatId - 1];
}

void RasterImage::SetFormatOptions(uint32_t word, uint32_t formatId)
{
    if (formatId < 1 || formatId > uint32_t(kCodecOptionSlots)) return;
    m_info.codecOptions[formatId - 1] = word;
}

// ---- palette -------------------------------------------------------------------------

RgbQuad RasterImage::PaletteEntry(uint32_t i) const
{
    // A missing palette or an index out of range gives an all-zero quad.
    if (!m_palette || i >= m_head.biClrUsed) return RgbQuad{};
    return m_palette[i];
}

void RasterImage::SetPaletteEntry(uint32_t i, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha)
{
    // The arguments come as r, g, b, but the quad stores them in the order b, g, r.
    SetPaletteEntryQuad(i, RgbQuad{b, g, r, alpha});
}

void RasterImage::SetPaletteEntryQuad(uint32_t i, RgbQuad q)
{
    if (!m_palette || i >= m_head.biClrUsed) return;
    m_palette[i] = q;
    InvalidateNearestCache();
}

void RasterImage::SetPaletteQuads(const RgbQuad* table, uint32_t count)
{
    if (!m_palette || !table) return;
    const uint32_t n = std::min(count, m_head.biClrUsed);
    // At most biClrUsed entries are copied. A shorter table leaves the remaining entries as they
    // were.
    std::memcpy(m_palette, table, size_t(n) * 4);
    InvalidateNearestCache();
}

void RasterImage::SetImportantColors(uint32_t n)
{
    uint32_t v = n;
    // 0 means every entry is important (see NearestPaletteIndexUncached). Counts are limited to 2
    // at 1 bit and 16 at 4 bits, and 8-bit palettes take up to 256.
    if (n == 0 || n > 256) v = 0;
    else if (m_head.biBitCount == 1) v = std::min(n, 2u);
    else if (m_head.biBitCount == 4) v = std::min(n, 16u);
    m_head.biClrImportant = v;
    SyncHeader();
    InvalidateNearestCache();
}

void RasterImage::SetGrayscalePalette()
{
    if (!m_palette) return;
    const uint32_t n = m_head.biClrUsed;
    for (uint32_t i = 0; i < n; ++i) {
        // The levels are spread from 0 to 255. With 16 entries, i * 255 / 15 gives 0, 17, 34 and
        // so on up to 255; with 2 entries, 0 and 255.
        const uint8_t v = uint8_t(n > 1 ? (i * 255) / (n - 1) : 0);
        m_palette[i] = RgbQuad{v, v, v, 0};
    }
    InvalidateNearestCache();
}

bool RasterImage::HasGrayPalette() const
{
    if (!m_palette || m_head.biClrUsed == 0) return false;
    for (uint32_t i = 0; i < m_head.biClrUsed; ++i) {
        const RgbQuad& q = m_palette[i];
        // Entry i must be exactly level i, and its reserved byte is ignored. A 16-entry palette of
        // levels 0 to 15 passes; the 0, 17, … palette of SetGrayscalePalette does not.
        if (q.rgbBlue != i || q.rgbGreen != i || q.rgbRed != i) return false;
    }
    return true;
}

uint8_t RasterImage::NearestPaletteIndexUncached(RgbQuad c) const
{
    if (!m_palette) return 0;
    // The search runs over only the important colours when a count is set, and never past
    // biClrUsed.
    uint32_t k = m_head.biClrImportant ? m_head.biClrImportant : m_head.biClrUsed;
    k = std::min(k, m_head.biClrUsed);
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < k; ++i) {
        const RgbQuad& q = m_palette[i];
        const int32_t dr = int32_t(q.rgbRed) - c.rgbRed;
        const int32_t dg = int32_t(q.rgbGreen) - c.rgbGreen;
        const int32_t db = int32_t(q.rgbBlue) - c.rgbBlue;
        const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (d < bestDistance) {  // strictly smaller: the lowest index wins ties
            bestDistance = d;
            best = int32_t(i);
            // An exact match cannot be beaten, so the scan stops there.
            if (d == 0) break;
        }
    }
    return uint8_t(best);
}

uint8_t RasterImage::NearestPaletteIndex(RgbQuad c) const
{
    if (!m_palette) return 0;
    // A one-entry cache: repeating the same colour, as in runs of equal pixels, skips the scan.
    // Every palette change clears it.
    if (m_nearestValid && m_nearestColor == c) return m_nearestIndex;
    const uint8_t index = NearestPaletteIndexUncached(c);
    m_nearestColor = c;
    m_nearestIndex = index;
    m_nearestValid = true;
    return index;
}

bool RasterImage::HasPaletteAlpha() const
{
    if (!m_palette) return false;
    // A palette counts as having alpha when any entry's reserved byte is non-zero.
    for (uint32_t i = 0; i < m_head.biClrUsed; ++i)
        if (m_palette[i].rgbReserved != 0) return true;
    return false;
}

// ---- pixels --------------------------------------------------------------------------

uint8_t RasterImage::PixelIndexAtFast(int32_t x, int32_t y) const
{
    const uint8_t* row = Row(y);
    switch (m_head.biBitCount) {
    case 8: return row[x];
    case 4: {
        const uint8_t b = row[x >> 1];
        // A 4-bit row holds the even pixel in the high nibble. A 1-bit row starts at the most
        // significant bit, so x = 5 reads bit 2 of byte 0.
        return (x & 1) ? (b & 0x0F) : uint8_t(b >> 4);
    }
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // 24-bit images have no index and read as 0.
    default: return 0;
    }
}

uint8_t RasterImage::PixelIndexAt(int32_t x, int32_t y) const
{
    // A palette is required, so 24-bit images read 0 here as well.
    if (!m_dib || !m_palette || !ContainsPoint(x, y)) return 0;
    return PixelIndexAtFast(x, y);
}

void RasterImage::SetPixelIndexFast(int32_t x, int32_t y, uint8_t i)
{
    uint8_t* row = Row(y);
    switch (m_head.biBitCount) {
    case 8: row[x] = i; break;
    case 4: {
        uint8_t& b = row[x >> 1];
        // Only the pixel's own nibble or bit changes; its neighbours in the same byte are kept.
        if (x & 1) b = uint8_t((b & 0xF0) | (i & 0x0F));
        else b = uint8_t((b & 0x0F) | ((i & 0x0F) << 4));
        break;
    }
    case 1: {
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        uint8_t& b = row[x >> 3];
        if (i & 1) b |= mask;
        else b &= uint8_t(~mask);
        break;
    }
    default: break;
    }
}

void RasterImage::SetPixelIndexAt(int32_t x, int32_t y, uint8_t i)
{
    if (!m_dib || !m_palette || !ContainsPoint(x, y)) return;
    SetPixelIndexFast(x, y, i);
}

RgbQuad RasterImage::PixelColorAtFast(int32_t x, int32_t y, bool withAlpha) const
{
    RgbQuad c;
    if (m_head.biBitCount == 24) {
        const uint8_t* p = Row(y) + size_t(x) * 3;
        c = RgbQuad{p[0], p[1], p[2], 0};
    } else {
        // The Fast variants do no checks: x and y must lie inside, and a block must exist.
        c = m_palette[PixelIndexAtFast(x, y)];
    }
    // Without withAlpha or a plane, the reserved byte is the palette entry's own byte (palette
    // images) or 0 (24 bits).
    if (withAlpha && m_alpha) c.rgbReserved = m_alpha[size_t(y) * size_t(Width()) + size_t(x)];
    return c;
}

RgbQuad RasterImage::PixelColorAt(int32_t x, int32_t y, bool withAlpha) const
{
    if (!m_dib || !ContainsPoint(x, y)) {
        // Outside: the transparent colour where there is one, else white.
        if (HasTransparency()) return TransparentColor();
        // Reading outside gives the transparent colour when the image has one; otherwise white.
        return RgbQuad{255, 255, 255, 0};
    }
    return PixelColorAtFast(x, y, withAlpha);
}

void RasterImage::SetPixelColorFast(int32_t x, int32_t y, RgbQuad c, bool setAlpha)
{
    if (m_head.biBitCount == 24) {
        uint8_t* p = Row(y) + size_t(x) * 3;
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
    } else {
        // A palette image stores the nearest important entry, found through the one-colour cache.
        SetPixelIndexFast(x, y, NearestPaletteIndex(c));
    }
    if (setAlpha && m_alpha) m_alpha[size_t(y) * size_t(Width()) + size_t(x)] = c.rgbReserved;
}

void RasterImage::SetPixelColorAt(int32_t x, int32_t y, RgbQuad c, bool setAlpha)
{
    if (!m_dib || !ContainsPoint(x, y)) return;
    SetPixelColorFast(x, y, c, setAlpha);
}

uint8_t RasterImage::PixelGrayAt(int32_t x, int32_t y) const
{
    const RgbQuad c = PixelColorAt(x, y);
    // The weights add up to 1024, so >> 10 divides by that: white gives 255 * 1024 >> 10 = 255. A
    // point outside reads as white, or as the transparent colour.
    return uint8_t((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
}

void RasterImage::FillPixels(uint8_t value)
{
    // Fills the whole row area, padding included. For palette images the value is a packed byte
    // pattern, not an index.
    if (m_bits) std::memset(m_bits, value, ImageSize());
}

// ---- selection -----------------------------------------------------------------------

bool RasterImage::SelectionAllocate()
{
    if (!m_dib) return Fail("No image");
    const size_t bytes = size_t(Width()) * size_t(Height());
    // The plane starts zeroed, meaning nothing is selected, so the box starts empty to match.
    m_selection.reset(AllocatePlane(bytes, true));
    if (!m_selection) return Fail("Not enough memory for the selection");
    m_info.selectionBox = EmptySelectionBox();
    return true;
}

bool RasterImage::SelectionReset(uint8_t level)
{
    if (!m_dib) return Fail("No image");
    if (!m_selection && !SelectionAllocate()) return false;
    std::memset(m_selection.get(), level, size_t(Width()) * size_t(Height()));
    m_info.selectionBox = level ? WholeImageBox() : EmptySelectionBox();
    return true;
}

void RasterImage::SelectionSetPixel(int32_t x, int32_t y, uint8_t level)
{
    if (!m_selection || !ContainsPoint(x, y)) return;
    m_selection[size_t(y) * size_t(Width()) + size_t(x)] = level;
}

uint8_t RasterImage::SelectionAt(int32_t x, int32_t y) const
{
    // Without a plane every pixel counts as fully selected; a point outside counts as unselected.
    if (!m_selection) return 255;
    if (!ContainsPoint(x, y)) return 0;
    return m_selection[size_t(y) * size_t(Width()) + size_t(x)];
}

bool RasterImage::SelectionContains(int32_t x, int32_t y) const
{
    if (!ContainsPoint(x, y)) return false;
    return SelectionContainsFast(x, y);
}

void RasterImage::SelectionRecomputeBounds()
{
    if (!m_selection) return;
    SelectionBox box = EmptySelectionBox();
    const int32_t w = Width();
    for (int32_t y = 0; y < Height(); ++y) {
        const uint8_t* row = m_selection.get() + size_t(y) * size_t(w);
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t x = 0; x < w; ++x) {
            if (row[x]) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) continue;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last + 1);
        box.bottom = std::min(box.bottom, y);
        // The box is half-open: right and top lie one past the last set column and row. Set bytes
        // at x = 3 to 5 in row 2 alone give left 3, right 6, bottom 2, top 3.
        box.top = std::max(box.top, y + 1);
    }
    m_info.selectionBox = box;
}

bool RasterImage::SelectionFillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    uint8_t level)
{
    if (!m_dib) return Fail("No image");
    if (!m_selection && !SelectionAllocate()) return false;
    // Edges inclusive; rows counted from the bottom, either order accepted.
    int32_t x0 = std::min(left, right), x1 = std::max(left, right);
    int32_t y0 = std::min(top, bottom), y1 = std::max(top, bottom);
    // The edges are clamped to the picture. left = -5 and right = 10 on a width of 8 fill columns
    // 0 to 7, and a rectangle wholly outside changes nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, Width() - 1);
    y1 = std::min(y1, Height() - 1);
    if (x0 > x1 || y0 > y1) return true;
    for (int32_t y = y0; y <= y1; ++y)
        std::memset(m_selection.get() + size_t(y) * size_t(Width()) + size_t(x0), level,
                    size_t(x1 - x0 + 1));
    // Selecting can only grow the box, so it is widened in place. Clearing may shrink it, which
    // takes a full rescan.
    if (level) {
        SelectionBox& box = m_info.selectionBox;
        box.left = std::min(box.left, x0);
        box.right = std::max(box.right, x1 + 1);
        box.bottom = std::min(box.bottom, y0);
        box.top = std::max(box.top, y1 + 1);
    } else {
        SelectionRecomputeBounds();
    }
    return true;
}

bool RasterImage::SelectionCopyFrom(const RasterImage& src)
{
    // A source without a selection succeeds at once and leaves this object's selection alone.
    if (!src.m_selection) return true;
    if (!m_dib) return Fail("No image");
    if (src.Width() != Width() || src.Height() != Height()) return Fail("Selection size differs");
    const size_t bytes = size_t(Width()) * size_t(Height());
    if (!m_selection) {
        m_selection.reset(AllocatePlane(bytes, false));
        if (!m_selection) return Fail("Not enough memory for the selection");
    }
    std::memcpy(m_selection.get(), src.m_selection.get(), bytes);
    // The box is copied with the plane, so no rescan is needed.
    m_info.selectionBox = src.m_info.selectionBox;
    return true;
}

void RasterImage::SelectionDiscard()
{
    m_selection.reset();
    m_info.selectionBox = EmptySelectionBox();
}

// ---- alpha ---------------------------------------------------------------------------

bool RasterImage::AlphaAllocate()
{
    if (!m_dib) return Fail("No image");
    const size_t bytes = size_t(Width()) * size_t(Height());
    if (!m_alpha) {
        // The plane is filled just below, so it takes the huge-page advice like a pixel block.
        m_alpha.reset(static_cast<uint8_t*>(AllocatePixels(bytes)));
        if (!m_alpha) return Fail("Not enough memory for the alpha channel");
    }
    // An existing plane is also reset to fully opaque.
    std::memset(m_alpha.get(), 255, bytes);
    return true;
}

void RasterImage::RemoveAlpha()
{
    m_alpha.reset();
}

void RasterImage::InvertAlpha()
{
    if (!m_alpha) return;
    const size_t bytes = size_t(Width()) * size_t(Height());
    for (size_t i = 0; i < bytes; ++i) m_alpha[i] = uint8_t(255 - m_alpha[i]);
}

uint8_t RasterImage::AlphaAt(int32_t x, int32_t y) const
{
    // Reads 255 (opaque) without a plane or outside the picture.
    if (!m_alpha || !ContainsPoint(x, y)) return 255;
    return m_alpha[size_t(y) * size_t(Width()) + size_t(x)];
}

void RasterImage::SetAlphaAt(int32_t x, int32_t y, uint8_t a)
{
    if (!m_alpha || !ContainsPoint(x, y)) return;
    m_alpha[size_t(y) * size_t(Width()) + size_t(x)] = a;
}

bool RasterImage::AlphaCopyFrom(const RasterImage& src)
{
    if (!src.m_alpha) return true;
    if (!m_dib) return Fail("No image");
    if (src.Width() != Width() || src.Height() != Height()) return Fail("Alpha size differs");
    const size_t bytes = size_t(Width()) * size_t(Height());
    if (!m_alpha) {
        m_alpha.reset(AllocatePlane(bytes, false));
        if (!m_alpha) return Fail("Not enough memory for the alpha channel");
    }
    std::memcpy(m_alpha.get(), src.m_alpha.get(), bytes);
    // Opacity travels with the plane it belongs to.
    m_info.opacity = src.m_info.opacity;
    return true;
}

// ---- layers and frames ---------------------------------------------------------------

void RasterImage::FramesCreate()
{
    // Any existing frames are dropped; the image then counts as having frames even with none in
    // the list.
    m_frames.clear();
    m_hasFrames = true;
}

void RasterImage::FrameAdd(std::unique_ptr<RasterImage> frame)
{
    if (!frame) return;
    m_hasFrames = true;
    frame->m_parent = this;
    m_frames.push_back(std::move(frame));
}

std::unique_ptr<RasterImage> RasterImage::FrameTake(size_t i)
{
    // An index out of range gives null. The taken frame leaves the list, the later frames move up
    // one, and the caller owns it with no parent.
    if (i >= m_frames.size()) return nullptr;
    std::unique_ptr<RasterImage> frame = std::move(m_frames[i]);
    m_frames.erase(m_frames.begin() + std::ptrdiff_t(i));
    frame->m_parent = nullptr;
    return frame;
}

void RasterImage::FramesDestroy()
{
    m_frames.clear();
    m_hasFrames = false;
}

void RasterImage::LayersCreate()
{
    m_layers.clear();
    m_hasLayers = true;
    m_info.layerCount = 0;
}

void RasterImage::LayerAdd(std::unique_ptr<RasterImage> layer)
{
    if (!layer) return;
    m_hasLayers = true;
    layer->m_parent = this;
    m_layers.push_back(std::move(layer));
    // The record's layer count follows the list's length.
    m_info.layerCount = int32_t(m_layers.size());
}

void RasterImage::LayersDestroy()
{
    m_layers.clear();
    m_hasLayers = false;
    m_info.layerCount = 0;
}

// ---- packed DIB blocks ---------------------------------------------------------------

std::vector<uint8_t> RasterImage::CopyToGlobalHandle() const
{
    if (!m_dib) return {};
    // The copy holds the whole block, header, palette and rows, as one packed DIB.
    return std::vector<uint8_t>(m_dib, m_dib + m_dibSize);
}

namespace {

uint32_t ReadLe32(const uint8_t* p)
{
    // The block is little-endian whatever the host's byte order.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Shift and width of a bit mask, for bitfield pixels.
void MaskShape(uint32_t mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;
    if (!mask) return;
    // Gives the lowest set bit's position and the length of the run of ones from there. 0x03E0
    // gives shift 5 and 5 bits.
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

uint8_t ScaleMasked(uint32_t v, uint32_t mask, int shift, int bits)
{
    if (!bits) return 0;
    const uint32_t value = (v & mask) >> shift;
    const uint32_t max = (bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
    // The value is scaled to 0–255 with rounding. A 5-bit value of 31 gives (7905 + 15) / 31 =
    // 255, and 16 gives (4080 + 15) / 31 = 132. A zero mask gives 0.
    return uint8_t((uint64_t(value) * 255 + max / 2) / max);
}

}  // namespace

bool RasterImage::CreateFromGlobalHandle(const uint8_t* block, size_t size)
{
    if (!block || size < 40) return Fail("Invalid bitmap block");
    const uint32_t headerSize = ReadLe32(block);
    // The header size is read from the block's first word. It must be at least 40 bytes and fit
    // inside the block.
    if (headerSize < 40 || headerSize > size) return Fail("Invalid bitmap header");
    BitmapInfoHeader h;
    std::memcpy(&h, block, sizeof h);
    const bool topDown = h.biHeight < 0;
    // The height is taken in 64 bits, so that negating the most negative height cannot overflow.
    const int64_t height = topDown ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    const int64_t width = h.biWidth;
    if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return Fail("Invalid bitmap size");
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail("Unsupported bits per pixel");
    const uint32_t compression = h.biCompression;
    // Only uncompressed (0) and bitfield (3) blocks are read, and bitfields only at 16 or 32 bits.
    if (compression != 0 && compression != 3) return Fail("Compressed bitmaps are not supported");
    if (compression == 3 && bpp != 16 && bpp != 32) return Fail("Invalid bitmap header");

    size_t offset = headerSize;
    uint32_t masks[3] = {0, 0, 0};
    if (compression == 3) {
        // After a 40-byte header the three masks follow it, ahead of the palette. Longer headers
        // hold the masks inside themselves, at byte 40.
        if (headerSize == 40) {
            if (size < offset + 12) return Fail("Truncated bitmap block");
            for (int i = 0; i < 3; ++i) masks[i] = ReadLe32(block + offset + size_t(i) * 4);
            offset += 12;
        } else {
            for (int i = 0; i < 3; ++i) masks[i] = ReadLe32(block + 40 + size_t(i) * 4);
        }
    } else if (bpp == 16) {
        // Without bitfields, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8, with red highest.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    uint32_t colours = 0;
    if (bpp <= 8) {
        // A colour count of 0 means the full 2^bpp. A larger count is refused.
        colours = h.biClrUsed ? h.biClrUsed : (1u << bpp);
        if (colours > (1u << bpp)) return Fail("Invalid palette size");
    }
    const size_t paletteOffset = offset;
    offset += size_t(colours) * 4;
    const uint64_t srcStride = StrideFor(int32_t(width), bpp);
    // The row size is compared with size - offset only after offset <= size is known, so neither
    // side can overflow.
    if (offset > size || srcStride * uint64_t(height) > size - offset)
        return Fail("Truncated bitmap block");

    const int depth = bpp <= 8 ? bpp : 24;
    // The resolution is read before Create, which takes the record's dpi, and set afterwards so
    // that the block's header carries it.
    const int32_t savedX = h.biXPelsPerMeter > 0 ? PelsPerMeterToDpi(h.biXPelsPerMeter) : 96;
    const int32_t savedY = h.biYPelsPerMeter > 0 ? PelsPerMeterToDpi(h.biYPelsPerMeter) : 96;
    if (!Create(int32_t(width), int32_t(height), depth, m_info.formatId)) return false;
    SetResolutionX(savedX);
    SetResolutionY(savedY);
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* q = block + paletteOffset + size_t(i) * 4;
        // The palette's fourth byte is not kept: every entry gets reserved 0.
        m_palette[i] = RgbQuad{q[0], q[1], q[2], 0};
    }
    const uint8_t* pixels = block + offset;
    int shifts[3], bits[3];
    for (int i = 0; i < 3; ++i) MaskShape(masks[i], shifts[i], bits[i]);
    for (int64_t y = 0; y < height; ++y) {
        // Stored rows run from the bottom, so a top-down block is read from its last row to make
        // Row(0) the bottom row.
        const uint8_t* src = pixels + size_t(topDown ? height - 1 - y : y) * srcStride;
        uint8_t* dst = Row(int32_t(y));
        if (bpp <= 8 || bpp == 24) {
            // The depth is unchanged here, so the source and image strides are equal and each row
            // is copied whole.
            std::memcpy(dst, src, m_stride);
            continue;
        }
        for (int64_t x = 0; x < width; ++x) {
            const uint32_t v = bpp == 16 ? uint32_t(src[x * 2] | (src[x * 2 + 1] << 8))
                                         : ReadLe32(src + x * 4);
            // Masks are red, green, blue; the stored bytes are blue, green, red.
            dst[x * 3 + 0] = ScaleMasked(v, masks[2], shifts[2], bits[2]);
            dst[x * 3 + 1] = ScaleMasked(v, masks[1], shifts[1], bits[1]);
            dst[x * 3 + 2] = ScaleMasked(v, masks[0], shifts[0], bits[0]);
        }
    }
    InvalidateNearestCache();
    return true;
}

bool RasterImage::CreateFromArray(const uint8_t* buffer, int32_t width, int32_t height, int bpp,
                                  uint32_t bytesPerRow, bool flipRows)
{
    if (!buffer) return Fail("No pixel array");
    if (bpp != 24 && bpp != 32) return Fail("CreateFromArray: 24 or 32 bits per pixel only");
    if (width < 1 || height < 1) return Fail("Invalid image size");
    // The row length is checked in 64 bits against width * bytes per pixel.
    if (uint64_t(bytesPerRow) < uint64_t(width) * uint64_t(bpp / 8))
        return Fail("CreateFromArray: rows too short");
    if (!Create(width, height, 24, m_info.formatId)) return false;
    // 32-bit input needs an alpha plane. AlphaAllocate fills it with 255, and the loop then
    // overwrites every byte.
    if (bpp == 32 && !AlphaAllocate()) return false;
    for (int32_t y = 0; y < height; ++y) {
        // With flipRows the buffer's first row becomes the top row, since Row(0) is the bottom.
        const uint8_t* src = buffer + size_t(flipRows ? height - 1 - y : y) * bytesPerRow;
        uint8_t* dst = Row(y);
        if (bpp == 24) {
            std::memcpy(dst, src, size_t(width) * 3);
            continue;
        }
        uint8_t* alpha = m_alpha.get() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
            // Source pixels are read as B, G, R, A, the byte order of the stored rows followed by
            // alpha.
            alpha[x] = src[x * 4 + 3];
        }
    }
    return true;
}
