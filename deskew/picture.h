// picture.h: the page picture Dorvane works on.
//
//   PixelFormat        None, Bilevel, Rgb24, Grey8: the formats of the working picture
//   Picture            width, height, stride, rows (row 0 at the top), resolution, "was grey"
//   MakeBilevel/MakeGrey8/MakeRgb24   allocation helpers (zeroed rows; sizes checked first)
//   BitAt, SetBit      bilevel pixel access (set bit = white)
//   PixelWord          64 pixels of a bilevel row as one word, the leftmost in the top bit
//   kBackgroundGrey    the fixed background colour of the plain rotation (240, 240, 240)
//   TopRowsUsedUp      gives a picture's memory back as a writer uses its rows up, top first
//
// Storage rules (the algorithms read the bytes directly):
//  1. Bilevel: one bit per pixel, the leftmost pixel in the most significant bit, a set bit is
//     white and a clear bit black; rows padded to a multiple of 32 bits.
//  2. Rgb24: three bytes per pixel in the order blue, green, red; rows padded to 4 bytes.
//  2a. Grey8: one byte per pixel, rows padded to 4 bytes. It stands for the 24-bit picture whose
//     three channels all hold that byte, and every operation gives the bytes it would give on
//     that picture: a grey page is held at a third of the size (a page of 16000 x 16000 pixels is
//     256 MB in grey against 768 MB in 24 bits), detected, turned and written as the 24-bit one.
//  3. Row 0 is the top row (the kit's RasterImage counts from the bottom; the bridge flips).
//  4. Padding bits and bytes are kept 0 by every operation here; readers never look at them.
#pragma once

#include "deskew/page_buffer.h"
#include "kit/huge_pages.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dorvane {

enum class PixelFormat { None, Bilevel, Rgb24, Grey8 };

// The background colour that the plain rotation fills uncovered corners of a colour page
// with. The platform's button-face colour has no counterpart here; a fixed light grey keeps
// the results the same on every machine.
constexpr uint8_t kBackgroundGrey = 240;

// The largest picture the layer accepts (pixels); larger ones raise before any allocation.
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 28;

// Raised for pictures that cannot be worked on (no pixels, too large). The export turns it,
// like every other exception, into its failure result.
struct PictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Picture {
    PixelFormat format = PixelFormat::None;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t stride = 0;            // bytes per row
    ZeroedPageVector<uint8_t> bits; // height * stride bytes
    int32_t xDpi = 0;               // 0 = unknown
    int32_t yDpi = 0;
    bool wasGrey = false;           // a grey source: writers that can store grey do so

    bool Empty() const { return format == PixelFormat::None || width < 1 || height < 1; }
    bool IsBilevel() const { return format == PixelFormat::Bilevel; }
    bool IsGrey8() const { return format == PixelFormat::Grey8; }
    bool IsRgb24() const { return format == PixelFormat::Rgb24; }

    uint8_t* Row(int32_t y) { return bits.data() + size_t(y) * stride; }
    const uint8_t* Row(int32_t y) const { return bits.data() + size_t(y) * stride; }

    bool BitAt(int32_t x, int32_t y) const  // true = white
    {
        return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
    }
    void SetBit(int32_t x, int32_t y, bool white)
    {
        uint8_t& b = Row(y)[x >> 3];
        const uint8_t mask = uint8_t(0x80u >> (x & 7));
        b = white ? uint8_t(b | mask) : uint8_t(b & ~mask);
    }
    // Keeps resolution and the grey flag of another picture.
    void CopyAttributes(const Picture& other)
    {
        xDpi = other.xDpi;
        yDpi = other.yDpi;
        wasGrey = other.wasGrey;
    }
};

// A writer that copies a picture whole into a file in memory and does not need it afterwards gives
// the rows it has written back to the system as it goes (whole 2 MiB spans, kit/huge_pages.h), so
// that a large page is not held twice; the rows given back read as zero. Off, it does nothing.
class TopRowsUsedUp {
public:
    TopRowsUsedUp(const Picture& pic, bool on) : pic_(pic)
    {
        if (on) usedUp_.emplace(pic.bits.data(), pic.bits.data() + pic.bits.size(), false);
    }
    // Rows 0 .. y are read no more.
    void Done(int32_t y)
    {
        if (usedUp_) usedUp_->ReachedAt(pic_.Row(0) + size_t(y + 1) * pic_.stride);
    }

private:
    const Picture& pic_;
    std::optional<kitmem::UsedUpSpans> usedUp_;
};

// The eight bytes of a bilevel row from p on as one word, the first byte's leftmost pixel in
// bit 63 (storage rule 1): runs of pixels are then shifts and masks of the word.
inline uint64_t PixelWord(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

inline uint32_t BilevelStride(int32_t width) { return uint32_t(((uint64_t(width) + 31) / 32) * 4); }
inline uint32_t Grey8Stride(int32_t width) { return uint32_t(((uint64_t(width) * 8 + 31) / 32) * 4); }
inline uint32_t Rgb24Stride(int32_t width) { return uint32_t(((uint64_t(width) * 24 + 31) / 32) * 4); }

// A zeroed picture (all black). Width and height may be 0 (an empty
// picture that keeps its format); negative or oversized dimensions raise PictureError.
Picture MakePicture(PixelFormat format, int32_t width, int32_t height);
inline Picture MakeBilevel(int32_t w, int32_t h) { return MakePicture(PixelFormat::Bilevel, w, h); }
inline Picture MakeGrey8(int32_t w, int32_t h) { return MakePicture(PixelFormat::Grey8, w, h); }
inline Picture MakeRgb24(int32_t w, int32_t h) { return MakePicture(PixelFormat::Rgb24, w, h); }

// Fills every pixel of a picture with one colour (bilevel: white when grey >= 128; Grey8: the
// grey of the colour, which is the colour itself for r = g = b).
void FillPicture(Picture& pic, uint8_t r, uint8_t g, uint8_t b);

// Grey level of a 24-bit pixel with the detector's integer weights.
inline uint8_t GreyOfBgr(const uint8_t* p)
{
    return uint8_t((21u * p[2] + 71u * p[1] + 8u * p[0]) / 100u);
}

// A 24-bit copy of a bilevel (black 0, white 255) or grey picture; a 24-bit picture is copied.
Picture ToRgb24(const Picture& pic);
// A bilevel copy: grey (detector weights) >= threshold is white. A bilevel picture is copied.
Picture ToBilevel(const Picture& pic, int threshold = 128);
// A Grey8 copy of a picture whose pixels are all grey (a 24-bit one takes its green channel;
// bilevel: 0 and 255); a Grey8 picture is copied.
Picture ToGrey8(const Picture& pic);
// True when every pixel of a 24-bit picture has R = G = B (bilevel and Grey8 pictures: true).
bool IsGreyPicture(const Picture& pic);

}  // namespace dorvane
