// serialized_image.cpp: writing and reading the clipboard block of a RasterImage.
//
//   SerializedSize, SerializeImage   the writer, field by field at fixed offsets
//   DeserializeImage                 the reader, which validates against the block length
//
// The record is not a memory copy of RasterInfo: our record holds atomics and 64-bit
// pointers, so every field is written and read at its offset, little-endian.
#include "imageops/serialized_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// ---- record offsets (from the start of a block) ----------------------------------------
enum RecordOffset : size_t {
    // Offsets count from the block start, where PutHeader writes the 40-byte header, so the stride
    // is the first record field after it.
    kOffStride = 40,
    kOffPixelPointer = 44,
    kOffGhost = 48,
    kOffParent = 52,
    kOffFormatId = 56,
    // The error text takes 256 bytes: 60 + 256 = 316, where the progress word begins.
    kOffLastError = 60,      // [256]
    kOffProgress = 316,
    kOffEscape = 320,
    kOffTransIndex = 324,
    kOffTransColor = 328,    // B, G, R, 0
    kOffJpegQuality = 332,   // float32
    kOffJpegScale = 336,     // u8 + 3 pad
    kOffFrameIndex = 340,
    kOffFrameCount = 344,
    kOffFrameDelay = 348,
    kOffXDpi = 352,
    kOffYDpi = 356,
    kOffSelBox = 360,        // left, top, right, bottom
    kOffOpacity = 376,
    kOffPaletteAlpha = 377,
    kOffPainting = 378,
    kOffFrameX = 380,
    kOffFrameY = 384,
    // 20 slots of 4 bytes: 388 + 80 = 468, where the cache colour begins.
    kOffCodecOptions = 388,  // [20] u32, slot = format id - 1
    kOffCacheColor = 468,
    kOffCacheIndex = 472,
    kOffCacheValid = 473,
    kOffLayerCount = 476,
    kOffFlags = 480,
    kOffGifDisposal = 484,
    kOffAllFrames = 485,
    kOffLittleEndian = 486,
    // The texts follow one another: 488 + 5 = 493, + 32 = 525, + 40 = 565, + 20 = 585, and the
    // integers start at 588. From there 588 + 24 = 612, + 24 = 636, + 20 = 656, + 28 = 684, + 256
    // = 940.
    kOffExifVersion = 488,   // [5]
    kOffExifMake = 493,      // [32]
    kOffExifModel = 525,     // [40]
    kOffExifDateTime = 565,  // [20]
    kOffExifInts1 = 588,     // 6 x i32
    kOffExifFloats1 = 612,   // 6 x f32
    kOffExifInts2 = 636,     // 5 x i32
    kOffExifFloats2 = 656,   // 7 x f32
    kOffExifComment = 684,   // [256]
    kOffThumbPointer = 940,
    kOffThumbSize = 944,
    kOffExifPresent = 948,
};
// Ties the last 4-byte field at 948 to the bitmap offset (952), so the record layout and the
// bitmap position cannot drift apart.
static_assert(kOffExifPresent + 4 == kSerializedBitmapOffset);

void Put32(uint8_t* p, uint32_t v)
{
    // Lowest byte first whatever the host's byte order, so a block reads the same on any machine.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void PutI32(uint8_t* p, int32_t v) { Put32(p, uint32_t(v)); }
void PutF32(uint8_t* p, float v)
{
    // The float's bit pattern is copied into an integer and stored like any 32-bit value.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(p, bits);
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t GetI32(const uint8_t* p) { return int32_t(Get32(p)); }
float GetF32(const uint8_t* p)
{
    const uint32_t bits = Get32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A fixed text field: copied whole on write, cut to size - 1 characters on read.
void PutText(uint8_t* p, const char* text, size_t size) { std::memcpy(p, text, size); }
// The last byte is forced to 0, so a field without a terminator still reads as a string of at most
// size - 1 characters.
void GetText(char* text, const uint8_t* p, size_t size)
{
    std::memcpy(text, p, size);
    text[size - 1] = 0;
}

void PutHeader(uint8_t* p, const BitmapInfoHeader& h)
{
    // The 40 header bytes in the usual bitmap-header order; GetHeader reads them back from the
    // same offsets.
    Put32(p + 0, h.biSize);
    PutI32(p + 4, h.biWidth);
    PutI32(p + 8, h.biHeight);
    Put16(p + 12, h.biPlanes);
    Put16(p + 14, h.biBitCount);
    Put32(p + 16, h.biCompression);
    Put32(p + 20, h.biSizeImage);
    PutI32(p + 24, h.biXPelsPerMeter);
    PutI32(p + 28, h.biYPelsPerMeter);
    Put32(p + 32, h.biClrUsed);
    Put32(p + 36, h.biClrImportant);
}

BitmapInfoHeader GetHeader(const uint8_t* p)
{
    BitmapInfoHeader h;
    h.biSize = Get32(p + 0);
    h.biWidth = GetI32(p + 4);
    h.biHeight = GetI32(p + 8);
    h.biPlanes = Get16(p + 12);
    h.biBitCount = Get16(p + 14);
    h.biCompression = Get32(p + 16);
    h.biSizeImage = Get32(p + 20);
    h.biXPelsPerMeter = GetI32(p + 24);
    h.biYPelsPerMeter = GetI32(p + 28);
    h.biClrUsed = Get32(p + 32);
    h.biClrImportant = Get32(p + 36);
    return h;
}

uint32_t PaletteEntriesFor(int bpp)
{
    // The full palette length for each depth. The reader requires biClrUsed to equal it exactly,
    // and 24 bits has no palette.
    switch (bpp) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// ---- writer ----------------------------------------------------------------------------

size_t PlaneBytes(const RasterImage& img)
{
    // Alpha and selection planes are one byte per pixel with no row padding; e.g. 10 x 7 gives 70
    // bytes.
    return size_t(img.Width()) * size_t(img.Height());
}

// Blocks that follow an array flag: only images with pixels (note 1 of SerializedSize).
template <typename At>
int32_t NestedCount(size_t size, At at)
{
    // Only children with pixels are counted, because SizeAt and WriteAt give no block to the
    // others.
    int32_t n = 0;
    for (size_t i = 0; i < size; ++i)
        if (const RasterImage* child = at(i); child && child->HasImage()) ++n;
    return n;
}

// Levels below kSerializedMaxDepth write their layer and frame arrays. At the deepest level
// children are dropped and the array flags are written as 0.
bool WritesArrays(int level) { return level < kSerializedMaxDepth; }

size_t SizeAt(const RasterImage& img, int level)
{
    // An image without a bitmap adds no bytes, which is also how a null or empty child ends up
    // skipped.
    if (!img.HasImage()) return 0;
    // The + 4 is the four one-byte flags for alpha, selection, layers and frames; e.g. an 8-bit 10
    // x 10 image has a DIB of 40 + 1024 + 12 * 10 = 1184 bytes.
    size_t total = kSerializedBitmapOffset + img.DibSize() + 4;
    if (img.HasAlpha()) total += PlaneBytes(img);
    if (img.HasSelection()) total += PlaneBytes(img);
    if (WritesArrays(level)) {
        for (size_t i = 0; i < img.LayerArraySize(); ++i)
            if (const RasterImage* layer = img.LayerAt(i)) total += SizeAt(*layer, level + 1);
        for (size_t i = 0; i < img.FrameArraySize(); ++i)
            if (const RasterImage* frame = img.FrameAt(i)) total += SizeAt(*frame, level + 1);
    }
    return total;
}

void WriteRecord(const RasterImage& img, uint8_t* b, int32_t layerCount, int32_t frameCount)
{
    const RasterInfo& info = img.Info();
    // The record is zeroed first, so the pointer, cache and thumbnail fields that are never
    // written read back as 0.
    std::memset(b + kSerializedHeaderBytes, 0, kSerializedRecordBytes);
    Put32(b + kOffStride, img.Stride());
    // kOffPixelPointer, kOffGhost, kOffParent: addresses mean nothing in a copy, left 0.
    Put32(b + kOffFormatId, info.formatId);
    // The whole error buffer is copied, including whatever lies after its terminator.
    PutText(b + kOffLastError, info.lastError, sizeof info.lastError);
    // Progress and abort are written, but ReadRecord resets both to 0, so they never carry over
    // into a copy.
    PutI32(b + kOffProgress, img.ProgressPercent());
    PutI32(b + kOffEscape, img.AbortFlag());
    PutI32(b + kOffTransIndex, info.transparentIndex);
    // The colour is stored blue, green, red; its fourth byte stays 0 from the memset.
    b[kOffTransColor + 0] = info.transparentColor.rgbBlue;
    b[kOffTransColor + 1] = info.transparentColor.rgbGreen;
    b[kOffTransColor + 2] = info.transparentColor.rgbRed;
    PutF32(b + kOffJpegQuality, info.jpegQuality);
    b[kOffJpegScale] = info.jpegScale;
    PutI32(b + kOffFrameIndex, info.frameIndex);
    PutI32(b + kOffFrameCount, frameCount);
    PutI32(b + kOffFrameDelay, info.frameDelay);
    PutI32(b + kOffXDpi, info.xDpi);
    PutI32(b + kOffYDpi, info.yDpi);
    PutI32(b + kOffSelBox + 0, info.selectionBox.left);
    PutI32(b + kOffSelBox + 4, info.selectionBox.top);
    PutI32(b + kOffSelBox + 8, info.selectionBox.right);
    PutI32(b + kOffSelBox + 12, info.selectionBox.bottom);
    b[kOffOpacity] = info.opacity;
    b[kOffPaletteAlpha] = info.paletteAlphaEnabled;
    b[kOffPainting] = info.paintingEnabled;
    PutI32(b + kOffFrameX, info.frameX);
    PutI32(b + kOffFrameY, info.frameY);
    for (int i = 0; i < kCodecOptionSlots; ++i)
        Put32(b + kOffCodecOptions + size_t(i) * 4, info.codecOptions[i]);
    // kOffCacheColor, kOffCacheIndex, kOffCacheValid: written as an invalid cache.
    PutI32(b + kOffLayerCount, layerCount);
    Put32(b + kOffFlags, info.flags);
    b[kOffGifDisposal] = info.gifDisposal;
    b[kOffAllFrames] = info.retrieveAllFrames;
    // Always 1, because every multi-byte field here is written lowest byte first.
    b[kOffLittleEndian] = 1;

    const ExifInfo& e = info.exif;
    PutText(b + kOffExifVersion, e.version, sizeof e.version);
    PutText(b + kOffExifMake, e.cameraMake, sizeof e.cameraMake);
    PutText(b + kOffExifModel, e.cameraModel, sizeof e.cameraModel);
    PutText(b + kOffExifDateTime, e.dateTime, sizeof e.dateTime);
    // The order of these arrays fixes the field positions; the pointer arrays in ReadRecord must
    // list the fields in the same order.
    const int32_t ints1[6] = {e.height, e.width, e.orientation, e.isColor, e.process, e.flashUsed};
    for (int i = 0; i < 6; ++i) PutI32(b + kOffExifInts1 + size_t(i) * 4, ints1[i]);
    const float floats1[6] = {e.focalLength, e.exposureTime, e.apertureFNumber,
                              e.distance, e.ccdWidth, e.exposureBias};
    for (int i = 0; i < 6; ++i) PutF32(b + kOffExifFloats1 + size_t(i) * 4, floats1[i]);
    const int32_t ints2[5] = {e.whiteBalance, e.meteringMode, e.exposureProgram,
                              e.isoEquivalent, e.compressionLevel};
    for (int i = 0; i < 5; ++i) PutI32(b + kOffExifInts2 + size_t(i) * 4, ints2[i]);
    const float floats2[7] = {e.focalplaneXRes, e.focalplaneYRes, e.focalplaneUnits,
                              e.xResolution, e.yResolution, e.resolutionUnit, e.brightness};
    for (int i = 0; i < 7; ++i) PutF32(b + kOffExifFloats2 + size_t(i) * 4, floats2[i]);
    PutText(b + kOffExifComment, e.comments, sizeof e.comments);
    // kOffThumbPointer and kOffThumbSize: the thumbnail is not carried.
    b[kOffExifPresent] = e.isExif ? 1 : 0;
}

// Writes the block of img at p (room for SizeAt(img, level) bytes); returns its size.
size_t WriteAt(const RasterImage& img, uint8_t* p, int level)
{
    // Below the depth limit the counts cover only children with pixels, matching the blocks
    // written further on.
    const bool arrays = WritesArrays(level);
    const int32_t layers = arrays ? NestedCount(img.LayerArraySize(),
                                                [&](size_t i) { return img.LayerAt(i); })
                                  : 0;
    const int32_t frames = arrays ? NestedCount(img.FrameArraySize(),
                                                [&](size_t i) { return img.FrameAt(i); })
                                  : 0;
    // Without an array the record's frame count (the file's frames) is carried as it is;
    // with one, the count is the number of blocks that follow.
    const bool hasFrames = arrays && img.HasFrameArray();
    const bool hasLayers = arrays && img.HasLayerArray();
    PutHeader(p, img.Header());
    // The header goes both at the block start and at the bitmap offset; ReadAt refuses a block
    // whose two copies disagree.
    WriteRecord(img, p, hasLayers ? layers : 0, hasFrames ? frames : img.FrameCount());
    size_t pos = kSerializedBitmapOffset;
    PutHeader(p + pos, img.Header());
    // After its own 40-byte header the image's DIB is copied verbatim, palette and rows together.
    std::memcpy(p + pos + 40, img.DibBlock() + 40, img.DibSize() - 40);
    pos += img.DibSize();

    const size_t planeBytes = PlaneBytes(img);
    // Each flag byte comes before its plane. The order alpha, selection, layers, frames must match
    // ReadAt.
    p[pos++] = img.HasAlpha() ? 1 : 0;
    if (img.HasAlpha()) {
        std::memcpy(p + pos, img.AlphaPlane(), planeBytes);
        pos += planeBytes;
    }
    p[pos++] = img.HasSelection() ? 1 : 0;
    if (img.HasSelection()) {
        std::memcpy(p + pos, img.SelectionPlane(), planeBytes);
        pos += planeBytes;
    }
    p[pos++] = hasLayers ? 1 : 0;
    // Children are written in array order, skipping the same null or imageless ones that
    // NestedCount left out, so the record's count matches the blocks.
    if (hasLayers)
        for (size_t i = 0; i < img.LayerArraySize(); ++i)
            if (const RasterImage* layer = img.LayerAt(i); layer && layer->HasImage())
                pos += WriteAt(*layer, p + pos, level + 1);
    p[pos++] = hasFrames ? 1 : 0;
    if (hasFrames)
        for (size_t i = 0; i < img.FrameArraySize(); ++i)
            if (const RasterImage* frame = img.FrameAt(i); frame && frame->HasImage())
                pos += WriteAt(*frame, p + pos, level + 1);
    // pos now equals SizeAt(img, level), since both add up the same parts.
    return pos;
}

// ---- reader ----------------------------------------------------------------------------

struct Refusal {
    // The reason for a refusal is carried up through nested ReadAt calls to DeserializeImage,
    // which puts it into the error text.
    std::string reason;
};

// The record's values, mended where a value would mislead later operations (note 5 of
// DeserializeImage). Counts are returned raw for the array checks.
RasterInfo ReadRecord(const uint8_t* b, const BitmapInfoHeader& h, int32_t& layerCount,
                      int32_t& frameCount)
{
    RasterInfo info;
    const uint32_t formatId = Get32(b + kOffFormatId);
    // Any format id above 20 becomes 0; 20 is the number of codec option slots.
    info.formatId = formatId <= 20 ? formatId : 0;
    GetText(info.lastError, b + kOffLastError, sizeof info.lastError);
    // A copy starts with no progress and no abort request, whatever the block holds.
    info.progress.store(0, std::memory_order_relaxed);
    info.escape.store(0, std::memory_order_relaxed);

    const uint32_t entries = PaletteEntriesFor(h.biBitCount);
    const int32_t transIndex = GetI32(b + kOffTransIndex);
    // A negative index becomes -1, and so does one outside the palette. At 24 bits any
    // non-negative index is kept; e.g. a 4-bit block with index 16 gives -1.
    if (transIndex < 0) info.transparentIndex = -1;
    else if (entries == 0 || uint32_t(transIndex) < entries) info.transparentIndex = transIndex;
    else info.transparentIndex = -1;
    info.transparentColor = RgbQuad{b[kOffTransColor], b[kOffTransColor + 1],
                                    b[kOffTransColor + 2], 0};

    const float quality = GetF32(b + kOffJpegQuality);
    // A quality that is NaN, infinite or outside 0..100 becomes 90.
    info.jpegQuality = (std::isfinite(quality) && quality >= 0.0f && quality <= 100.0f) ? quality
                                                                                       : 90.0f;
    info.jpegScale = b[kOffJpegScale];

    frameCount = GetI32(b + kOffFrameCount);
    layerCount = GetI32(b + kOffLayerCount);
    // A negative frame count reads as 0. A frame index outside [0, count) becomes 0, so with no
    // frames the index is always 0.
    info.frameCount = std::max(frameCount, 0);
    const int32_t frameIndex = GetI32(b + kOffFrameIndex);
    info.frameIndex = (frameIndex >= 0 && frameIndex < info.frameCount) ? frameIndex : 0;
    info.frameDelay = std::max(GetI32(b + kOffFrameDelay), 0);
    const int32_t xDpi = GetI32(b + kOffXDpi);
    const int32_t yDpi = GetI32(b + kOffYDpi);
    // A resolution of zero or below becomes 96.
    info.xDpi = xDpi > 0 ? xDpi : 96;
    info.yDpi = yDpi > 0 ? yDpi : 96;

    // The box drives accessors that do not check bounds: keep it inside the image.
    auto clamp = [](int32_t v, int32_t hi) { return std::clamp(v, 0, hi); };
    // Each side is limited to 0..width or 0..height inclusive, so a side may sit one past the last
    // pixel.
    info.selectionBox.left = clamp(GetI32(b + kOffSelBox + 0), h.biWidth);
    info.selectionBox.top = clamp(GetI32(b + kOffSelBox + 4), h.biHeight);
    info.selectionBox.right = clamp(GetI32(b + kOffSelBox + 8), h.biWidth);
    info.selectionBox.bottom = clamp(GetI32(b + kOffSelBox + 12), h.biHeight);

    info.opacity = b[kOffOpacity];
    info.paletteAlphaEnabled = b[kOffPaletteAlpha];
    info.paintingEnabled = b[kOffPainting];
    // Frame position, codec options and flags are taken as they stand.
    info.frameX = GetI32(b + kOffFrameX);
    info.frameY = GetI32(b + kOffFrameY);
    for (int i = 0; i < kCodecOptionSlots; ++i)
        info.codecOptions[i] = Get32(b + kOffCodecOptions + size_t(i) * 4);
    info.flags = Get32(b + kOffFlags);
    info.gifDisposal = b[kOffGifDisposal];
    info.retrieveAllFrames = b[kOffAllFrames];

    ExifInfo& e = info.exif;
    GetText(e.version, b + kOffExifVersion, sizeof e.version);
    GetText(e.cameraMake, b + kOffExifMake, sizeof e.cameraMake);
    GetText(e.cameraModel, b + kOffExifModel, sizeof e.cameraModel);
    GetText(e.dateTime, b + kOffExifDateTime, sizeof e.dateTime);
    int32_t* ints1[6] = {&e.height, &e.width, &e.orientation, &e.isColor, &e.process, &e.flashUsed};
    for (int i = 0; i < 6; ++i) *ints1[i] = GetI32(b + kOffExifInts1 + size_t(i) * 4);
    float* floats1[6] = {&e.focalLength, &e.exposureTime, &e.apertureFNumber,
                         &e.distance, &e.ccdWidth, &e.exposureBias};
    for (int i = 0; i < 6; ++i) *floats1[i] = GetF32(b + kOffExifFloats1 + size_t(i) * 4);
    int32_t* ints2[5] = {&e.whiteBalance, &e.meteringMode, &e.exposureProgram,
                         &e.isoEquivalent, &e.compressionLevel};
    for (int i = 0; i < 5; ++i) *ints2[i] = GetI32(b + kOffExifInts2 + size_t(i) * 4);
    float* floats2[7] = {&e.focalplaneXRes, &e.focalplaneYRes, &e.focalplaneUnits,
                         &e.xResolution, &e.yResolution, &e.resolutionUnit, &e.brightness};
    for (int i = 0; i < 7; ++i) *floats2[i] = GetF32(b + kOffExifFloats2 + size_t(i) * 4);
    GetText(e.comments, b + kOffExifComment, sizeof e.comments);
    // Any non-zero byte marks the Exif data present.
    e.isExif = b[kOffExifPresent] != 0;
    return info;
}

// Reads the nested blocks after an array flag of 1.
template <typename Add>
bool ReadArray(const uint8_t* src, size_t length, size_t& pos, int32_t count, int level,
               const char* what, Add add, Refusal& why);

// Reads one block of src[0 .. length) into out; returns the bytes consumed or 0 (why set).
size_t ReadAt(const uint8_t* src, size_t length, int level, RasterImage& out, Refusal& why)
{
    auto refuse = [&](const char* reason) {
        why.reason = reason;
        return size_t(0);
    };
    // The record and the inner header must both be present before anything is read.
    if (length < kSerializedBitmapOffset + 40) return refuse("block too short");

    // Notes 2 and 3: the header.
    const BitmapInfoHeader h = GetHeader(src);
    const int bpp = h.biBitCount;
    // Only an uncompressed bitmap with a 40-byte header, one plane and 1, 4, 8 or 24 bits is
    // accepted; its palette must be full length.
    if (h.biSize != 40) return refuse("bad header size");
    if (h.biWidth < 1 || h.biHeight < 1) return refuse("bad image size");
    if (h.biPlanes != 1) return refuse("bad plane count");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return refuse("bad bits per pixel");
    if (h.biCompression != 0) return refuse("compressed bitmap");
    const uint32_t entries = PaletteEntriesFor(bpp);
    if (h.biClrUsed != entries) return refuse("bad palette size");
    if (h.biClrImportant > (entries ? entries : 256u)) return refuse("bad important colours");
    // Width and height are both positive here, so their product cannot wrap in 64 bits.
    const uint64_t pixels = uint64_t(h.biWidth) * uint64_t(h.biHeight);
    if (pixels > RasterImage::kMaxPixels) return refuse("image too large");
    const uint64_t stride = RasterImage::StrideFor(h.biWidth, bpp);
    const uint64_t dibBytes = 40 + uint64_t(entries) * 4 + stride * uint64_t(h.biHeight);
    if (dibBytes > RasterImage::kMaxBlockBytes) return refuse("image too large");
    // length is at least the bitmap offset + 40 here, so the subtraction cannot wrap; the + 4
    // reserves room for the flag bytes.
    if (uint64_t(length) - kSerializedBitmapOffset < dibBytes + 4) return refuse("block too short");

    const BitmapInfoHeader inner = GetHeader(src + kSerializedBitmapOffset);
    // Only the fields that shape the pixel data are compared; the size-image, resolution and
    // important-colour fields may differ.
    if (inner.biSize != h.biSize || inner.biWidth != h.biWidth || inner.biHeight != h.biHeight ||
        inner.biPlanes != h.biPlanes || inner.biBitCount != h.biBitCount ||
        inner.biCompression != h.biCompression || inner.biClrUsed != h.biClrUsed)
        return refuse("bitmap header disagrees");

    // Note 4: the record's own sizes and references.
    if (Get32(src + kOffStride) != stride) return refuse("bad row stride");
    // The writer always leaves this field 0, so a non-zero value is refused.
    if (Get32(src + kOffGhost) != 0) return refuse("block of a ghost image");
    int32_t layerCount = 0, frameCount = 0;
    // ReadRecord corrects values before the image is built, and returns the raw counts for
    // ReadArray to check.
    const RasterInfo info = ReadRecord(src, h, layerCount, frameCount);

    auto image = std::make_unique<RasterImage>();
    image->Info() = info;
    if (!image->Create(h.biWidth, h.biHeight, bpp, info.formatId))
        return refuse(image->LastErrorText());
    image->SetResolutionX(info.xDpi);
    image->SetResolutionY(info.yDpi);
    image->SetImportantColors(h.biClrImportant);
    const uint8_t* dib = src + kSerializedBitmapOffset;
    if (entries) {
        // The palette is copied out into a local array before it is set; at most 256 entries, 1024
        // bytes.
        RgbQuad palette[256];
        std::memcpy(palette, dib + 40, size_t(entries) * 4);
        image->SetPaletteQuads(palette, entries);
    }
    std::memcpy(image->Bits(), dib + 40 + size_t(entries) * 4, image->ImageSize());
    // pos now points at the first flag, just past the DIB.
    size_t pos = kSerializedBitmapOffset + size_t(dibBytes);

    // Note 6: flags and planes. The four flags are known to fit, planes are checked.
    const size_t planeBytes = size_t(pixels);
    auto readFlag = [&](uint8_t& flag) {
        // readFlag refuses a flag past the end of the block and any value other than 0 or 1.
        if (pos >= length) return false;
        flag = src[pos++];
        return flag <= 1;
    };
    uint8_t flag = 0;
    if (!readFlag(flag)) return refuse("bad alpha flag");
    if (flag) {
        // pos never passes length here, so length - pos cannot wrap.
        if (length - pos < planeBytes) return refuse("alpha plane cut short");
        // If the plane cannot be allocated its bytes are still skipped, so reading goes on with
        // the blocks that follow.
        if (image->AlphaAllocate()) std::memcpy(image->AlphaPlane(), src + pos, planeBytes);
        pos += planeBytes;
    }
    if (!readFlag(flag)) return refuse("bad selection flag");
    if (flag) {
        if (length - pos < planeBytes) return refuse("selection plane cut short");
        if (image->SelectionAllocate()) {
            std::memcpy(image->SelectionPlane(), src + pos, planeBytes);
            // The stored box is applied only when the plane exists.
            image->SetSelectionBounds(info.selectionBox);
        }
        pos += planeBytes;
    }
    if (!readFlag(flag)) return refuse("bad layer flag");
    if (flag) {
        // The array is created even when the count is 0, so an empty array survives the round
        // trip.
        image->LayersCreate();
        if (!ReadArray(src, length, pos, layerCount, level, "layer",
                       [&](std::unique_ptr<RasterImage> l) { image->LayerAdd(std::move(l)); }, why))
            return 0;
    }
    if (!readFlag(flag)) return refuse("bad frame flag");
    if (flag) {
        image->FramesCreate();
        if (!ReadArray(src, length, pos, frameCount, level, "frame",
                       [&](std::unique_ptr<RasterImage> f) { image->FrameAdd(std::move(f)); }, why))
            return 0;
    }
    // out is touched only after the whole block has been read, so a nested refusal leaves no
    // half-built child behind.
    out.MoveFrom(*image, true);
    return pos;
}

template <typename Add>
bool ReadArray(const uint8_t* src, size_t length, size_t& pos, int32_t count, int level,
               const char* what, Add add, Refusal& why)
{
    // pos never passes length here, so the remaining byte count cannot wrap.
    const size_t left = length - pos;
    // Each nested block needs at least kSerializedMinBlockBytes, so a count larger than the
    // remaining bytes could hold is refused before any image is allocated.
    if (count < 0 || uint64_t(count) > left / kSerializedMinBlockBytes) {
        why.reason = std::string("bad ") + what + " count";
        return false;
    }
    // Depth is checked only when children actually follow; the writer never nests blocks beyond
    // the limit.
    if (count > 0 && level + 1 > kSerializedMaxDepth) {
        why.reason = "images nested too deep";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto child = std::make_unique<RasterImage>();
        // Each child is read from its own start with only the remaining length; when it fails, the
        // inner ReadAt has already set why.
        const size_t used = ReadAt(src + pos, length - pos, level + 1, *child, why);
        if (!used) return false;
        pos += used;
        add(std::move(child));
    }
    return true;
}

}  // namespace

size_t SerializedSize(const RasterImage& img)
{
    // The top image is level 0; an image without a bitmap gives 0.
    return SizeAt(img, 0);
}

size_t SerializeImage(const RasterImage& img, uint8_t* dst, size_t capacity)
{
    // The size is worked out again so the write can never run past capacity; the value returned is
    // the number of bytes written.
    if (!dst || !img.HasImage()) return 0;
    const size_t size = SizeAt(img, 0);
    if (capacity < size) return 0;
    return WriteAt(img, dst, 0);
}

std::vector<uint8_t> SerializeImage(const RasterImage& img)
{
    // An image without a bitmap gives an empty vector.
    std::vector<uint8_t> block(SizeAt(img, 0));
    if (!block.empty()) SerializeImage(img, block.data(), block.size());
    return block;
}

size_t DeserializeImage(RasterImage& img, const uint8_t* src, size_t length)
{
    // img is emptied first, so any failure leaves it with no bitmap and only the error text.
    img.Destroy();
    img.Info() = RasterInfo{};
    if (!src) {
        img.Fail("Invalid clipboard image: no data");
        return 0;
    }
    Refusal why;
    const size_t used = ReadAt(src, length, 0, img, why);
    if (!used) {
        img.Destroy();
        // The record is reset before Fail, because resetting it afterwards would erase the error
        // text.
        img.Info() = RasterInfo{};
        img.Fail(("Invalid clipboard image: " + why.reason).c_str());
    }
    // Returns the bytes used, which can be fewer than length; any trailing bytes are ignored.
    return used;
}
