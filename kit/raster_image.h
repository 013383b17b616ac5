// raster_image.h: RasterImage, the imaging kit's image object.
//
// A RasterImage keeps one packed device-independent bitmap (header, palette, rows)
// at 1, 4, 8 or 24 bits per pixel, an information record, an optional 8-bit
// selection plane, an optional 8-bit alpha plane, and arrays of layers and frames.
//
//   Construction and copying   RasterImage(...), Create, CreateHeaderOnly, CopyFrom, CopyInfoRecord, MoveFrom, Destroy
//   Information record         format id, last-error text, progress and abort, transparency,
//                              quality, resolution, codec options, frames, EXIF
//   Palette                    PaletteData, SetPaletteEntry, SetPaletteQuads, NearestPaletteIndex, ...
//   Pixels                     Row, PixelIndexAt, PixelColorAt, SetPixelColorAt, ... (row 0 = bottom)
//   Selection                  SelectionAllocate, SelectionReset, SelectionContainsFast, ...
//   Alpha                      AlphaAllocate, AlphaAt, RemoveAlpha, InvertAlpha, ...
//   Layers and frames          FrameAt, FramesCreate, FrameAdd, LayerAt, ...
//   DIB blocks                 CopyToGlobalHandle, CreateFromGlobalHandle, CreateFromArray
//   Whole-image operations     IncreaseBpp, GrayScale, Negative, Mirror, Flip, Crop, Resample
//   Colour conversions         RgbToHsl, HslToRgb, RgbToYuv, YuvToRgb
//   Files and streams          LoadFromFile, SaveToFile, Decode, Encode, EncodeConsuming (kit/codecs)
//
// Storage rules (other code reads the bytes):
//  1. The block is header (40 bytes) + palette (biClrUsed quads: 2, 16, 256 for 1, 4, 8 bits,
//     0 for 24) + rows. Stride = ((bpp * w + 31) / 32) * 4. Row 0 is the bottom row.
//  2. 24 bits: B, G, R at 3x. 8 bits: byte x. 4 bits: byte x/2, high nibble for even x.
//     1 bit: byte x/8, bit 7 - (x mod 8).
//  3. Planes are w * h bytes, row 0 at the bottom, no padding. Selection: 0 = not selected.
//     Alpha: 255 = opaque.
//  4. The selection box is {left, top, right, bottom} with left <= x < right and
//     bottom <= y < top; the empty box is left = w, bottom = h, right = 0, top = 0.
//     It means something only while the selection plane exists.
//  5. Depth changes keep both planes, the selection box and the whole information record.
//  6. Nothing throws: every operation returns a truth value and leaves a text in the
//     last-error field on failure (Fail()).
#pragma once

#include "kit/raster_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class RasterStream;

// The information record. Copyable although progress and abort are atomics:
// copying takes a snapshot of both.
struct RasterInfo {
    uint32_t formatId = 0;
    char lastError[256] = {};
    std::atomic<int32_t> progress{0};
    std::atomic<int32_t> escape{0};  // 0 run, 1 stop, -1 decoders read the size only
    int32_t transparentIndex = -1;
    RgbQuad transparentColor{};
    float jpegQuality = 90.0f;
    uint8_t jpegScale = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    int32_t frameDelay = 0;          // 1/100 s
    int32_t xDpi = 96;
    int32_t yDpi = 96;
    SelectionBox selectionBox{};
    uint8_t opacity = 255;
    uint8_t paletteAlphaEnabled = 0;
    uint8_t paintingEnabled = 0;
    int32_t frameX = 0;
    int32_t frameY = 0;
    uint32_t codecOptions[kCodecOptionSlots] = {};
    int32_t layerCount = 0;
    uint32_t flags = 0;
    uint8_t gifDisposal = 0;
    uint8_t retrieveAllFrames = 0;
    ExifInfo exif{};

    RasterInfo() = default;
    RasterInfo(const RasterInfo& other) { *this = other; }
    RasterInfo& operator=(const RasterInfo& other);
};

// For tests: every pixel block or plane of at least bytes (0: none), and every whole-picture
// buffer that asks LargeAllocationRefused, fails as when memory is exhausted.
void SetLargeAllocationFault(size_t bytes);
bool LargeAllocationRefused(size_t bytes);

class RasterImage {
public:
    // ---- construction and copying --------------------------------------------------
    explicit RasterImage(uint32_t formatId = 0);
    // A new zeroed bitmap; on failure the image has no pixels and a last-error text.
    RasterImage(int32_t width, int32_t height, int bpp, uint32_t formatId = 0);
    // Copy with the header, palette and information record; the pixel bytes only with
    // copyPixels (otherwise zero-filled rows of the same size, depth and palette);
    // the selection plane and box with copySelection; the alpha plane and opacity with copyAlpha.
    RasterImage(const RasterImage& src, bool copyPixels = true, bool copySelection = true,
                bool copyAlpha = true);
    // Decodes a file (kit/codecs). On failure: no pixels and a last-error text.
    RasterImage(const char* path, uint32_t formatId);
    RasterImage& operator=(const RasterImage&) = delete;
    ~RasterImage();

    // (Re)allocates a zeroed bitmap with a zeroed palette; drops planes, layers and frames;
    // keeps the information record and sets formatId. Fails (text) for width or height < 1,
    // a depth other than 1/4/8/24 (2 becomes 4, 16 and 32 become 24) or a block above the cap.
    bool Create(int32_t width, int32_t height, int bpp, uint32_t formatId = 0);
    void Destroy();  // drops bitmap, planes, layers and frames; keeps the record
    // The size and depth of a picture without its pixels, for decoders asked for the size only:
    // drops bitmap, planes, layers and frames and records width, height and depth in the header
    // (HasImage stays false, no palette entries). Same checks, depths and texts as Create.
    bool CreateHeaderOnly(int32_t width, int32_t height, int bpp, uint32_t formatId = 0);
    // As the copy constructor, into this object. The frame list of this object is kept, and so
    // are its progress and abort words (CopyInfoRecord and MoveFrom keep them too).
    bool CopyFrom(const RasterImage& src, bool copyPixels = true, bool copySelection = true,
                  bool copyAlpha = true);
    void CopyInfoRecord(const RasterImage& src);
    // Takes everything (header, record, bitmap, planes, layers, frames with withFrames)
    // from donor; donor is left empty.
    void MoveFrom(RasterImage& donor, bool withFrames = true);

    // ---- information record ----------------------------------------------------------
    bool HasImage() const { return m_dib != nullptr; }
    int32_t Width() const { return m_head.biWidth; }
    int32_t Height() const { return m_head.biHeight; }
    int BitsPerPixel() const { return m_head.biBitCount; }
    uint32_t Stride() const { return m_stride; }
    const BitmapInfoHeader& Header() const { return m_head; }
    bool ContainsPoint(int64_t x, int64_t y) const
    {
        return x >= 0 && y >= 0 && x < m_head.biWidth && y < m_head.biHeight;
    }

    uint32_t FormatId() const { return m_info.formatId; }
    void SetFormatId(uint32_t id) { m_info.formatId = id; }
    const RasterInfo& Info() const { return m_info; }
    RasterInfo& Info() { return m_info; }

    const char* LastErrorText() const { return m_info.lastError; }
    // Records text as the last error and returns false. The one way errors are set.
    bool Fail(const char* text);
    void ClearLastError() { m_info.lastError[0] = 0; }

    int32_t ProgressPercent() const { return m_info.progress.load(std::memory_order_relaxed); }
    void SetProgressPercent(int32_t p) { m_info.progress.store(p, std::memory_order_relaxed); }
    int32_t AbortFlag() const { return m_info.escape.load(std::memory_order_relaxed); }
    void SetAbortFlag(int32_t v) { m_info.escape.store(v, std::memory_order_relaxed); }
    // The fixed point of every long loop: writes progress = done * 100 / total and tells
    // whether the loop may go on (false once the abort flag is set).
    bool ReportRow(int64_t done, int64_t total)
    {
        if (total > 0) SetProgressPercent(int32_t(done * 100 / total));
        return AbortFlag() == 0;
    }
    bool Aborted() const { return AbortFlag() != 0; }

    int32_t TransparentIndex() const { return m_info.transparentIndex; }
    void SetTransparentIndex(int32_t i) { m_info.transparentIndex = i < 0 ? -1 : i; }
    // The palette entry of the index for paletted images, else the stored colour.
    RgbQuad TransparentColor() const;
    void SetTransparentColor(RgbQuad c) { m_info.transparentColor = c; m_info.transparentColor.rgbReserved = 0; }
    bool HasTransparency() const { return m_info.transparentIndex != -1; }

    float SaveQuality() const { return m_info.jpegQuality; }
    void SetSaveQuality(float q) { m_info.jpegQuality = q > 0 ? q : 0.0f; }
    uint8_t JpegScale() const { return m_info.jpegScale; }
    void SetJpegScale(uint8_t s) { m_info.jpegScale = s; }

    int32_t ResolutionX() const { return m_info.xDpi; }
    int32_t ResolutionY() const { return m_info.yDpi; }
    // 0 (or less) is stored as 96; the header's pixels per metre follow.
    void SetResolutionX(int32_t dpi);
    void SetResolutionY(int32_t dpi);

    uint32_t FormatOptions(uint32_t formatId) const;
    void SetFormatOptions(uint32_t word, uint32_t formatId);

    uint8_t Opacity() const { return m_info.opacity; }
    void SetOpacity(uint8_t o) { m_info.opacity = o; }

    // Frames of the file: count after any load, which one to load, delays in 1/100 s.
    int32_t FrameCount() const { return m_info.frameCount; }
    void SetFrameCount(int32_t n) { m_info.frameCount = n; }
    int32_t FrameIndex() const { return m_info.frameIndex; }
    void SetFrameIndex(int32_t i) { m_info.frameIndex = i; }
    int32_t FrameDuration() const { return m_info.frameDelay; }
    void SetFrameDuration(int32_t d) { m_info.frameDelay = d; }
    bool LoadAllFrames() const { return m_info.retrieveAllFrames != 0; }
    void SetLoadAllFrames(bool all) { m_info.retrieveAllFrames = all ? 1 : 0; }
    uint8_t GifDisposal() const { return m_info.gifDisposal; }
    void SetGifDisposal(uint8_t d) { m_info.gifDisposal = d; }
    const ExifInfo& Exif() const { return m_info.exif; }
    ExifInfo& Exif() { return m_info.exif; }

    // ---- raw access --------------------------------------------------------------------
    uint8_t* DibBlock() { return m_dib; }
    const uint8_t* DibBlock() const { return m_dib; }
    size_t DibSize() const { return m_dibSize; }
    uint8_t* Bits() { return m_bits; }
    const uint8_t* Bits() const { return m_bits; }
    uint8_t* Row(int32_t y) { return m_bits + size_t(y) * m_stride; }
    const uint8_t* Row(int32_t y) const { return m_bits + size_t(y) * m_stride; }
    uint8_t* RowBits(int32_t y) { return Row(y); }
    size_t ImageSize() const { return size_t(m_stride) * size_t(m_head.biHeight); }

    // ---- palette ------------------------------------------------------------------------
    uint32_t PaletteColorCount() const { return m_head.biClrUsed; }
    RgbQuad* PaletteData() { return m_palette; }
    const RgbQuad* PaletteData() const { return m_palette; }
    RgbQuad PaletteEntry(uint32_t i) const;
    void SetPaletteEntry(uint32_t i, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha = 0);
    void SetPaletteEntryQuad(uint32_t i, RgbQuad q);
    // Copies min(count, palette size) quads; pixel indices are kept.
    void SetPaletteQuads(const RgbQuad* table, uint32_t count);
    // biClrImportant: min(n, 2) at 1 bit, min(n, 16) at 4 bits, n at 8 bits; 0 or n > 256 stores 0.
    void SetImportantColors(uint32_t n);
    void SetGrayscalePalette();
    // A palette exists and entry i is (i, i, i) for every entry.
    bool HasGrayPalette() const;
    // Entry 0..k-1 (k = biClrImportant or biClrUsed when 0) nearest in squared RGB distance;
    // the lowest index wins ties. 0 for images without a palette. One-entry cache.
    uint8_t NearestPaletteIndex(RgbQuad c) const;
    uint8_t NearestPaletteIndex(uint8_t r, uint8_t g, uint8_t b) const
    {
        return NearestPaletteIndex(MakeRgbQuad(r, g, b));
    }
    // The same search without the cache, safe from several threads at once.
    uint8_t NearestPaletteIndexUncached(RgbQuad c) const;
    bool HasPaletteAlpha() const;
    bool IsPaletteAlphaEnabled() const { return m_info.paletteAlphaEnabled != 0; }
    void EnablePaletteAlpha(bool on) { m_info.paletteAlphaEnabled = on ? 1 : 0; }

    // ---- pixels (x, y in storage order: row 0 is the bottom row) ----------------------
    uint8_t PixelIndexAtFast(int32_t x, int32_t y) const;
    uint8_t PixelIndexAt(int32_t x, int32_t y) const;  // 0 outside or for 24 bits
    void SetPixelIndexFast(int32_t x, int32_t y, uint8_t i);
    void SetPixelIndexAt(int32_t x, int32_t y, uint8_t i);
    // The colour; with withAlpha and an alpha plane the fourth byte is the alpha byte,
    // else 0 for 24 bits and the palette entry's fourth byte for paletted images.
    RgbQuad PixelColorAtFast(int32_t x, int32_t y, bool withAlpha = false) const;
    RgbQuad PixelColorAt(int32_t x, int32_t y, bool withAlpha = false) const;
    // 24 bits store B, G, R; paletted images store the nearest entry. With setAlpha and an
    // alpha plane the alpha byte becomes c.rgbReserved.
    void SetPixelColorFast(int32_t x, int32_t y, RgbQuad c, bool setAlpha = false);
    void SetPixelColorAt(int32_t x, int32_t y, RgbQuad c, bool setAlpha = false);
    // (R * 306 + G * 601 + B * 117) >> 10.
    uint8_t PixelGrayAt(int32_t x, int32_t y) const;
    // Fills every byte of the rows with value.
    void FillPixels(uint8_t value);

    // ---- selection plane ---------------------------------------------------------------
    bool HasSelection() const { return m_selection != nullptr; }
    uint8_t* SelectionPlane() { return m_selection.get(); }
    const uint8_t* SelectionPlane() const { return m_selection.get(); }
    const SelectionBox& SelectionBounds() const { return m_info.selectionBox; }
    void SetSelectionBounds(const SelectionBox& b) { m_info.selectionBox = b; }
    SelectionBox EmptySelectionBox() const { return {m_head.biWidth, 0, 0, m_head.biHeight}; }
    SelectionBox WholeImageBox() const { return {0, m_head.biHeight, m_head.biWidth, 0}; }
    // A zeroed plane (creating it resets the box to the empty box).
    bool SelectionAllocate();
    // Fills the plane (created when missing) with level; the box becomes the whole image,
    // or the empty box for level 0.
    bool SelectionReset(uint8_t level);
    void SelectionSetPixel(int32_t x, int32_t y, uint8_t level);
    uint8_t SelectionAt(int32_t x, int32_t y) const;
    // True without a plane; else the byte is not 0. No bounds test.
    bool SelectionContainsFast(int32_t x, int32_t y) const
    {
        return !m_selection || m_selection[size_t(y) * size_t(m_head.biWidth) + size_t(x)] != 0;
    }
    bool SelectionContains(int32_t x, int32_t y) const;
    // Tight box around the non-zero bytes (the empty box when none).
    void SelectionRecomputeBounds();
    // Fills the rectangle (edges inclusive, clipped) with level, creating the plane when
    // missing, and grows the box.
    bool SelectionFillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t level);
    // Plane and box; nothing when src has none.
    bool SelectionCopyFrom(const RasterImage& src);
    void SelectionDiscard();
    // The region an operation works on: the selection box with a plane, else the whole image.
    SelectionBox RegionBox() const { return m_selection ? m_info.selectionBox : WholeImageBox(); }

    // ---- alpha plane -------------------------------------------------------------------
    bool HasAlpha() const { return m_alpha != nullptr; }
    uint8_t* AlphaPlane() { return m_alpha.get(); }
    const uint8_t* AlphaPlane() const { return m_alpha.get(); }
    // A plane with every byte 255.
    bool AlphaAllocate();
    void RemoveAlpha();
    void InvertAlpha();
    uint8_t AlphaAt(int32_t x, int32_t y) const;   // 255 without a plane or outside
    void SetAlphaAt(int32_t x, int32_t y, uint8_t a);
    // Plane and opacity; nothing when src has none.
    bool AlphaCopyFrom(const RasterImage& src);

    // ---- layers and frames -------------------------------------------------------------
    // Each array is absent or present with 0..n images.
    bool HasFrameArray() const { return m_hasFrames; }
    size_t FrameArraySize() const { return m_frames.size(); }
    RasterImage* FrameAt(size_t i) { return i < m_frames.size() ? m_frames[i].get() : nullptr; }
    const RasterImage* FrameAt(size_t i) const { return i < m_frames.size() ? m_frames[i].get() : nullptr; }
    void FramesCreate();  // an empty array
    void FrameAdd(std::unique_ptr<RasterImage> frame);
    std::unique_ptr<RasterImage> FrameTake(size_t i);
    void FramesDestroy();
    bool HasLayerArray() const { return m_hasLayers; }
    size_t LayerArraySize() const { return m_layers.size(); }
    RasterImage* LayerAt(size_t i) { return i < m_layers.size() ? m_layers[i].get() : nullptr; }
    const RasterImage* LayerAt(size_t i) const { return i < m_layers.size() ? m_layers[i].get() : nullptr; }
    void LayersCreate();
    void LayerAdd(std::unique_ptr<RasterImage> layer);
    void LayersDestroy();
    RasterImage* Parent() const { return m_parent; }

    // ---- packed DIB blocks -------------------------------------------------------------
    // Header + palette + bottom-up rows, as the clipboard's device-independent bitmap.
    std::vector<uint8_t> CopyToGlobalHandle() const;
    // Reads a packed DIB (1/4/8/24 bits uncompressed, 16/32 bits with BI_RGB or bitfields,
    // top-down or bottom-up); resolution from pixels per metre.
    bool CreateFromGlobalHandle(const uint8_t* block, size_t size);
    // 24-bit image from a buffer of bpp 24 or 32 (the fourth byte becomes alpha);
    // rows of bytesPerRow; with flipRows false buffer row r is image row r.
    bool CreateFromArray(const uint8_t* buffer, int32_t width, int32_t height, int bpp,
                         uint32_t bytesPerRow, bool flipRows);

    // ---- whole-image operations --------------------------------------------------------
    // Widens to 4, 8 or 24 bits keeping colours, planes and record. Same depth: true;
    // a deeper image: false without a text.
    bool IncreaseBpp(int bpp);
    // Any depth to 8-bit grey (entry i = (i, i, i)), index = grey level of the colour.
    bool GrayScale();
    // 255 - v of every colour component (palette entries for paletted images).
    bool Negative();
    // Left-right (Mirror) and upside-down (Flip); the planes along as the flags say.
    bool Mirror(bool mirrorSelection = false, bool mirrorAlpha = true);
    bool Flip(bool flipSelection = false, bool flipAlpha = true);
    // Rows counted from the top, right and bottom excluded, normalised and clamped; keeps the
    // matching parts of the planes. Into dest, or in place when dest is null.
    bool Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, RasterImage* dest = nullptr);

    // ---- colour conversions (packed into RgbQuads) -------------------------------------
    // red byte = hue, green = saturation, blue = lightness, 0..255 each.
    static RgbQuad RgbToHsl(RgbQuad rgb);
    static RgbQuad HslToRgb(RgbQuad hsl);
    // red byte = Y, green = U, blue = V.
    static RgbQuad RgbToYuv(RgbQuad rgb);
    static RgbQuad YuvToRgb(RgbQuad yuv);

    // ---- files and streams (kit/codecs) ------------------------------------------------
    // formatId 0 chooses the codec from the data.
    bool LoadFromFile(const char* path, uint32_t formatId);
    // Encodes by id into a whole new file that replaces path only once complete (kit/safe_file.h):
    // a failure leaves an existing file as it was and no file behind. createdFile tells
    // whether the file was written.
    bool SaveToFile(const char* path, uint32_t formatId, bool* createdFile = nullptr);
    bool Decode(RasterStream& stream, uint32_t formatId);
    bool Decode(const uint8_t* data, size_t size, uint32_t formatId);
    bool Encode(RasterStream& stream, uint32_t formatId);
    bool Encode(std::vector<uint8_t>& out, uint32_t formatId);
    // As Encode, for a caller that is done with the picture: a codec that makes a copy of the
    // whole picture (PNG's filtered rows, a BMP file, GIF's indices) gives the bitmap's memory back
    // as it has read the rows, so that a large picture is not held twice. The image has no pixels afterwards
    // (the record stays, with the last-error text), whatever the result.
    bool EncodeConsuming(std::vector<uint8_t>& out, uint32_t formatId);
    // True while EncodeConsuming runs: rows a codec has read for the last time may be given back
    // (kitmem::UsedUpSpans) and then read as zero.
    bool ConsumedByEncode() const { return m_consumedByEncode; }
    // Several images into one TIFF (6) or ICO (5) file.
    bool EncodeMultipage(RasterStream& stream, RasterImage** images, int count, uint32_t formatId);
    bool EncodeMultipage(FILE* file, RasterImage** images, int count, uint32_t formatId);

    // The largest bitmap block the kit allocates (2^31 bytes) and pixel count (2^28).
    static constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 31;
    static constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
    static uint32_t StrideFor(int32_t width, int bpp)
    {
        return uint32_t(((uint64_t(bpp) * uint64_t(width) + 31) / 32) * 4);
    }

private:
    struct FreeDeleter {
        void operator()(void* p) const;
    };
    using Plane = std::unique_ptr<uint8_t[], FreeDeleter>;

    void SyncHeader();            // writes m_head into the block
    void InvalidateNearestCache() const { m_nearestValid = false; }
    bool AllocateBlock(int32_t width, int32_t height, int bpp);
    void ReleaseBlock();
    // Takes donor's bitmap (header, palette, rows); keeps this record, planes and frames.
    void AdoptBitmap(RasterImage& donor);

    BitmapInfoHeader m_head{};
    RasterInfo m_info{};
    uint8_t* m_dib = nullptr;     // packed DIB from kitmem::AllocateLarge (m_dibSize bytes)
    size_t m_dibSize = 0;
    RgbQuad* m_palette = nullptr; // inside m_dib
    uint8_t* m_bits = nullptr;    // inside m_dib
    uint32_t m_stride = 0;
    Plane m_selection;
    Plane m_alpha;
    bool m_consumedByEncode = false;
    bool m_hasFrames = false;
    bool m_hasLayers = false;
    std::vector<std::unique_ptr<RasterImage>> m_frames;
    std::vector<std::unique_ptr<RasterImage>> m_layers;
    RasterImage* m_parent = nullptr;
    mutable RgbQuad m_nearestColor{};
    mutable uint8_t m_nearestIndex = 0;
    mutable bool m_nearestValid = false;
};
