// codec_ska.cpp: SKA files (format id 18), our own code.
//
//   RasterImageSKA::Decode, RasterImageSKA::Encode   see raster_image_ska.h
//   SkaProbe    the 9-byte header: width and height 1..32767, byte 3, then 00 00 00 01
//   SkaDecode   the codec table's decode: RasterImageSKA::Decode with a text on refusal
//   SkaEncode   the codec table's encode: RasterImageSKA::Encode
//
// Notes:
//  1. The decoder checks every read. When the stream knows its size it refuses a file shorter
//     than 777 + w * h bytes before allocating, so a 9-byte header cannot demand a 1 GiB
//     picture. A truncated palette or pixel block is refused, never left half filled.
//  2. The encoder refuses dimensions above 32767: the header field would keep only the low
//     16 bits and give a file that the decoder refuses or misreads.
#include "kit/codecs/raster_image_ska.h"

#include "kit/codecs/codec_common.h"

#include <cstring>
#include <vector>

namespace kitcodec {

namespace {

constexpr size_t kSkaHeaderBytes = 9;
constexpr size_t kSkaPaletteBytes = 768;
constexpr uint32_t kSkaMaxSide = 32767;
constexpr uint32_t kSkaMagic = 0x01000000;

enum class SkaRead { Ok, NoStream, NotSka, BadSize, Truncated, NoMemory, Stopped };

bool SkaHeaderValid(const uint8_t* head, uint32_t& width, uint32_t& height)
{
    width = GetLE16(head);
    height = GetLE16(head + 2);
    return head[4] == 3 && GetLE32(head + 5) == kSkaMagic;
}

SkaRead ReadSka(RasterImage& img, RasterStream* stream)
{
    if (!stream) return SkaRead::NoStream;
    uint8_t head[kSkaHeaderBytes];
    if (!stream->ReadExact(head, sizeof head)) return SkaRead::NotSka;
    uint32_t w = 0, h = 0;
    if (!SkaHeaderValid(head, w, h)) return SkaRead::NotSka;
    if (w == 0 || h == 0 || w > kSkaMaxSide || h > kSkaMaxSide) return SkaRead::BadSize;

    if (SizeOnly(img)) {
        if (!img.CreateHeaderOnly(int32_t(w), int32_t(h), 8, kFormatSka)) return SkaRead::NoMemory;
        return SkaRead::Ok;
    }
    // Note 1.
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    const int64_t remaining = stream->Remaining();
    if (remaining >= 0 && uint64_t(remaining) < kSkaPaletteBytes + pixels) return SkaRead::Truncated;

    uint8_t palette[kSkaPaletteBytes];
    if (!stream->ReadExact(palette, sizeof palette)) return SkaRead::Truncated;
    if (!img.Create(int32_t(w), int32_t(h), 8, kFormatSka)) return SkaRead::NoMemory;
    for (uint32_t i = 0; i < 256; ++i)
        img.SetPaletteEntry(i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0);
    for (uint32_t r = 0; r < h; ++r) {
        if (!stream->ReadExact(img.Row(int32_t(h - 1 - r)), w)) return SkaRead::Truncated;
        if (!img.ReportRow(r + 1, h)) return SkaRead::Stopped;
    }
    img.SetFrameCount(1);
    return SkaRead::Ok;
}

}  // namespace

bool SkaProbe(const uint8_t* head, size_t size)
{
    if (!head || size < kSkaHeaderBytes) return false;
    uint32_t w = 0, h = 0;
    return SkaHeaderValid(head, w, h) && w >= 1 && h >= 1 && w <= kSkaMaxSide && h <= kSkaMaxSide;
}

bool SkaDecode(RasterImage& img, RasterStream& stream)
{
    switch (ReadSka(img, &stream)) {
    case SkaRead::Ok: return true;
    case SkaRead::NoStream: break;
    case SkaRead::NotSka: img.Destroy(); return img.Fail("SKA: not an SKA file");
    case SkaRead::BadSize: img.Destroy(); return img.Fail("SKA: invalid image size");
    case SkaRead::Truncated: img.Destroy(); return img.Fail("SKA: file is truncated");
    case SkaRead::NoMemory: img.Destroy(); return false;  // Create's own text
    case SkaRead::Stopped: img.Destroy(); return img.Fail("SKA: stopped");
    }
    img.Destroy();
    return img.Fail("SKA: no data");
}

bool SkaEncode(RasterImage& img, RasterStream& stream)
{
    return RasterImageSKA(img).Encode(&stream);
}

}  // namespace kitcodec

using namespace kitcodec;

bool RasterImageSKA::Decode(RasterStream* stream)
{
    // Refusals write no text: keep whatever the last error was before the call.
    char before[sizeof m_image.Info().lastError];
    std::memcpy(before, m_image.LastErrorText(), sizeof before);
    if (ReadSka(m_image, stream) == SkaRead::Ok) return true;
    m_image.Destroy();
    std::memcpy(m_image.Info().lastError, before, sizeof before);
    return false;
}

bool RasterImageSKA::Encode(RasterStream* stream)
{
    RasterImage& img = m_image;
    if (!stream) return img.Fail("null file handler");
    if (!img.HasImage()) return img.Fail("null image!!!");
    if (img.BitsPerPixel() > 8) return img.Fail("SKA Images must be 8 bit or less");
    const int32_t w = img.Width(), h = img.Height();
    if (uint32_t(w) > kSkaMaxSide || uint32_t(h) > kSkaMaxSide)
        return img.Fail("SKA Images must be at most 32767 pixels wide and high");
    // Saving widens the image itself, as the editor's users know it.
    if (img.BitsPerPixel() < 8 && !img.IncreaseBpp(8)) {
        if (img.LastErrorText()[0] == 0) img.Fail("SKA: stopped");
        return false;
    }

    StreamWriter out(*stream);
    out.LE16(uint32_t(w));
    out.LE16(uint32_t(h));
    out.Byte(3);
    out.LE32(kSkaMagic);
    const RgbQuad* pal = img.PaletteData();
    const uint32_t entries = img.PaletteColorCount();
    for (uint32_t i = 0; i < 256; ++i) {
        const RgbQuad c = i < entries ? pal[i] : RgbQuad{};
        out.Byte(c.rgbRed);
        out.Byte(c.rgbGreen);
        out.Byte(c.rgbBlue);
    }
    for (int32_t r = 0; r < h; ++r) {
        out.Bytes(img.Row(h - 1 - r), size_t(w));
        if (!RowsDone(img, "SKA", r + 1, h)) return false;
    }
    if (!out.Finish()) return img.Fail("SKA: write error");
    return true;
}
