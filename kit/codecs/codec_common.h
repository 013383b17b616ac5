// codec_common.h: what every codec of the kit shares (internal to kit/codecs).
//
//   CodecFail          records a formatted text in the image's last-error field, returns false
//   CheckDecodeSize    the size and depth checks a decoder makes before it allocates
//   PrepareDecode      resets the record fields that a decode fills in
//   SizeOnly           true when the caller asked for the size only (abort flag -1)
//   RowsDone           the per-row progress and abort check of a codec, with its text
//   GetLE16 ... PutLE32 little- and big-endian byte access
//   StreamWriter       buffered writes to a RasterStream that remember the first failure
//   ReadWholeStream    the rest of a stream into memory, with a cap
//   DpiFromPerMetre    pixels per metre to dots per inch
//   IsGreyRamp         the palette is entry i = (i, i, i) scaled to its size (0..255)
//   TwoBitToFourBit    a row of 2-bit values (four per byte) as 4-bit values (two per byte)
//
// Rules every codec follows:
//  1. A decoder writes into the image passed in: Create() first (which keeps the record),
//     then rows. On failure the registry drops the bitmap, so the caller sees no pixels.
//  2. Sizes from a file are checked in 64-bit arithmetic before any allocation: width and
//     height at least 1, at most 2^28 pixels (RasterImage::kMaxPixels).
//  3. Nothing throws and no library error hook jumps over a C++ destructor.
#pragma once

#include "kit/raster_image.h"
#include "kit/raster_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kitcodec {

// Formats text like printf, stores it as the image's last error and returns false.
bool CodecFail(RasterImage& img, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Width and height at least 1 and the pixel count within the decode limit (by default
// RasterImage::kMaxPixels). Fails with "<codec>: invalid image size" or "<codec>: image too
// large (w x h)".
bool CheckDecodeSize(RasterImage& img, const char* codec, int64_t width, int64_t height);

// The pixel limit of CheckDecodeSize for the whole process; at most kMaxPixels. The fuzz
// targets lower it so that a hostile header cannot make a short run allocate gigabytes.
void SetMaxDecodePixels(uint64_t pixels);
uint64_t MaxDecodePixels();

// Resets the record fields that describe a loaded file (transparency, frame count, delay,
// offsets, disposal, resolution 96 dpi, EXIF summary) and clears the last error. Keeps what
// the caller set for the load: frame index, load-all flag, options, quality, abort flag.
void PrepareDecode(RasterImage& img);

// The caller asked for the size only: the decoder stops after Create().
inline bool SizeOnly(const RasterImage& img) { return img.AbortFlag() == -1; }

// Progress and abort per row: false (with "<codec>: stopped") once the abort flag is set.
bool RowsDone(RasterImage& img, const char* codec, int64_t done, int64_t total);

inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void PutLE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Buffered writer over a stream. Every write is checked: after the first short write Ok()
// stays false and further bytes are dropped. Finish() flushes and tells the outcome.
class StreamWriter {
public:
    explicit StreamWriter(RasterStream& stream) : m_stream(stream) { m_buffer.reserve(kChunk); }
    ~StreamWriter() { Flush(); }
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    void Byte(uint8_t b)
    {
        m_buffer.push_back(b);
        if (m_buffer.size() >= kChunk) Flush();
    }
    void Bytes(const void* data, size_t size);
    void LE16(uint32_t v)
    {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void LE32(uint32_t v)
    {
        LE16(v & 0xFFFF);
        LE16(v >> 16);
    }
    bool Ok() const { return m_ok; }
    bool Finish()
    {
        Flush();
        return m_ok && !m_stream.WriteFailed();
    }

private:
    static constexpr size_t kChunk = 64 * 1024;
    void Flush();

    RasterStream& m_stream;
    std::vector<uint8_t> m_buffer;
    bool m_ok = true;
};

// Reads from the current position to the end (at most cap bytes; false when the stream holds
// more or cannot be read).
bool ReadWholeStream(RasterStream& stream, std::vector<uint8_t>& out, size_t cap);

// 0 or less gives 0 (the caller keeps its default); otherwise rounded to the nearest dpi.
int32_t DpiFromPerMetre(double perMetre);
int32_t DpiFromPerCentimetre(double perCm);

// Entry i of count entries is (v, v, v) with v = i * 255 / (count - 1): the grey ramps of
// 1, 2, 4 and 8 bits (2 entries: black, white).
bool IsGreyRamp(const RgbQuad* palette, uint32_t count);
// Sets the first count entries of the image's palette to that ramp.
void SetGreyRamp(RasterImage& img, uint32_t count);

// The kit has no 2-bit depth: such rows are stored as 4 bits, values kept.
void TwoBitToFourBit(const uint8_t* src, uint8_t* dst, int32_t width);

// Byte-at-a-time reads through a buffer of its own, for the run-length decoders. It reads
// ahead: the stream's position is past the bytes it has handed out.
class BufferedByteReader {
public:
    explicit BufferedByteReader(RasterStream& s) : m_s(s) {}

    bool Byte(uint8_t& b)
    {
        if (m_pos == m_len) {
            m_len = m_s.Read(m_buf, sizeof m_buf);
            m_pos = 0;
            if (m_len == 0) return false;
        }
        b = m_buf[m_pos++];
        return true;
    }

private:
    RasterStream& m_s;
    uint8_t m_buf[16384];
    size_t m_pos = 0, m_len = 0;
};

}  // namespace kitcodec
