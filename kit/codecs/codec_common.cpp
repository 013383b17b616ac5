// codec_common.cpp: the helpers every codec shares (see codec_common.h).
#include "kit/codecs/codec_common.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace kitcodec {

bool CodecFail(RasterImage& img, const char* format, ...)
{
    // vsnprintf cuts a longer message to 255 characters and always ends it with a terminator.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return img.Fail(text);
}

bool CheckDecodeSize(RasterImage& img, const char* codec, int64_t width, int64_t height)
{
    if (width < 1 || height < 1) return CodecFail(img, "%s: invalid image size", codec);
    // Each side is at most INT32_MAX here, so the 64-bit product cannot overflow before it is
    // compared with the pixel limit.
    if (width > INT32_MAX || height > INT32_MAX || uint64_t(width) * uint64_t(height) > MaxDecodePixels())
        return CodecFail(img, "%s: image too large (%lld x %lld)", codec, (long long)width,
                         (long long)height);
    return true;
}

void PrepareDecode(RasterImage& img)
{
    RasterInfo& info = img.Info();
    info.transparentIndex = -1;
    info.transparentColor = RgbQuad{};
    info.frameCount = 0;
    info.frameDelay = 0;
    info.frameX = 0;
    info.frameY = 0;
    info.gifDisposal = 0;
    info.opacity = 255;
    info.layerCount = 0;
    info.exif = ExifInfo{};
    img.SetResolutionX(96);
    img.SetResolutionY(96);
    img.ClearLastError();
}

bool RowsDone(RasterImage& img, const char* codec, int64_t done, int64_t total)
{
    // ReportRow decides whether to go on; a refusal becomes an ordinary failure carrying the
    // codec's text.
    if (img.ReportRow(done, total)) return true;
    return CodecFail(img, "%s: stopped", codec);
}

void StreamWriter::Bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // A large block skips the buffer. Flushing first keeps the bytes in order.
    if (size >= kChunk) {
        Flush();
        if (m_ok && m_stream.Write(p, size) != size) m_ok = false;
        return;
    }
    m_buffer.insert(m_buffer.end(), p, p + size);
    if (m_buffer.size() >= kChunk) Flush();
}

void StreamWriter::Flush()
{
    if (m_buffer.empty()) return;
    // The buffer is cleared even after a short write, so once m_ok is false later bytes are
    // dropped.
    if (m_ok && m_stream.Write(m_buffer.data(), m_buffer.size()) != m_buffer.size()) m_ok = false;
    m_buffer.clear();
}

bool ReadWholeStream(RasterStream& stream, std::vector<uint8_t>& out, size_t cap)
{
    out.clear();
    const int64_t remaining = stream.Remaining();
    // A known length above the cap fails before anything is allocated. A length of 0 or less is
    // treated as unknown and read in chunks.
    if (remaining > int64_t(cap)) return false;
    try {
        if (remaining > 0) {
            out.resize(size_t(remaining));
            // Shrink to what Read actually delivered, in case the stream ends early.
            out.resize(stream.Read(out.data(), out.size()));
            return true;
        }
        // Unknown length: read in chunks.
        uint8_t chunk[65536];
        for (;;) {
            const size_t n = stream.Read(chunk, sizeof chunk);
            if (n == 0) break;
            // The cap is checked before each append, so the vector never grows past it.
            if (out.size() + n > cap) return false;
            out.insert(out.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int32_t DpiFromPerMetre(double perMetre)
{
    // `!(perMetre > 0)` also rejects NaN. For example, 3780 per metre gives 3780 × 0.0254 = 96.01,
    // which rounds to 96 dpi.
    if (!(perMetre > 0) || perMetre > 1e9) return 0;
    return int32_t(std::lround(perMetre * 0.0254));
}

int32_t DpiFromPerCentimetre(double perCm)
{
    if (!(perCm > 0) || perCm > 1e9) return 0;
    return int32_t(std::lround(perCm * 2.54));
}

bool IsGreyRamp(const RgbQuad* palette, uint32_t count)
{
    if (!palette || count < 2) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // With count 4 the ramp is 0, 85, 170, 255.
        const uint8_t v = uint8_t(i * 255 / (count - 1));
        if (palette[i].rgbRed != v || palette[i].rgbGreen != v || palette[i].rgbBlue != v)
            return false;
    }
    return true;
}

void SetGreyRamp(RasterImage& img, uint32_t count)
{
    if (count < 2) return;
    // Entries beyond the image's palette size are left alone.
    for (uint32_t i = 0; i < count && i < img.PaletteColorCount(); ++i) {
        const uint8_t v = uint8_t(i * 255 / (count - 1));
        img.SetPaletteEntry(i, v, v, v, 0);
    }
}

void TwoBitToFourBit(const uint8_t* src, uint8_t* dst, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        // Pixel 0 sits in the top two bits of a source byte. For x = 5 the value is read from
        // src[1] at shift 4 and written to the low nibble of dst[2].
        const uint8_t v = uint8_t((src[x >> 2] >> (6 - 2 * (x & 3))) & 3);
        uint8_t& b = dst[x >> 1];
        // The other nibble of the destination byte is kept.
        b = (x & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
    }
}

}  // namespace kitcodec
