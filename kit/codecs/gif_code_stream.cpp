// gif_code_stream.cpp: LZW, uncompressed and RLE code streams of GIF image data.
// The rules are numbered in gif_code_stream.h.
#include "kit/codecs/gif_code_stream.h"

#include <algorithm>

namespace kitcodec {

// Sizes the table to 8192 slots; each slot starts at generation 0 while m_generation starts at 1,
// so every slot reads as empty until the first Insert.
GifCodeStream::GifCodeStream() : m_slots(kSlots) {}

void GifCodeStream::Byte(uint8_t b)
{
    m_block[m_blockSize++] = b;
    // A sub-block's length byte can count at most 255 data bytes, so the buffer goes out as soon
    // as it fills.
    if (m_blockSize == 255) FlushBlock();
}

void GifCodeStream::FlushBlock()
{
    // An empty sub-block would be written as a zero length byte, which a decoder reads as the
    // block terminator.
    if (m_blockSize == 0) return;
    m_out->Byte(uint8_t(m_blockSize));
    m_out->Bytes(m_block, size_t(m_blockSize));
    m_blockSize = 0;
}

void GifCodeStream::Put(uint32_t code, int width)
{
    // Codes are packed least significant bit first. At most 7 bits are left over from earlier
    // codes, so with a width of at most 12 they fit in 32 bits.
    m_bits |= code << m_bitCount;
    m_bitCount += width;
    while (m_bitCount >= 8) {
        Byte(uint8_t(m_bits));
        m_bits >>= 8;
        m_bitCount -= 8;
    }
}

int GifCodeStream::Find(uint32_t key) const
{
    // Multiplicative hashing: the top 13 bits of the 32-bit product index the 8192 slots. A slot
    // from an older generation ends the probe as a miss. The table holds at most about 3838 live
    // entries, so a free slot always exists.
    uint32_t i = (key * 2654435761u) >> 19;  // 13 bits
    for (;;) {
        const Slot& s = m_slots[i];
        if (s.generation != m_generation) return -1;
        if (s.key == key) return s.code;
        i = (i + 1) & (kSlots - 1);
    }
}

void GifCodeStream::Insert(uint32_t key, uint16_t code)
{
    uint32_t i = (key * 2654435761u) >> 19;
    while (m_slots[i].generation == m_generation) i = (i + 1) & (kSlots - 1);
    m_slots[i] = Slot{key, m_generation, code};
}

void GifCodeStream::Write(StreamWriter& out, const uint8_t* indices, size_t count, int minCodeSize,
                          GifCoding coding)
{
    m_out = &out;
    m_blockSize = 0;
    m_bits = 0;
    m_bitCount = 0;
    // The decoder needs a minimum code size of at least 2, and a byte per pixel allows at most 8.
    minCodeSize = std::clamp(minCodeSize, 2, 8);
    out.Byte(uint8_t(minCodeSize));
    switch (coding) {
    case GifCoding::Lzw: Lzw(indices, count, minCodeSize); break;
    case GifCoding::Uncompressed: Uncompressed(indices, count, minCodeSize); break;
    case GifCoding::Rle: Rle(indices, count, minCodeSize); break;
    }
    // The last partial byte goes out padded with zero bits before the final sub-block is flushed.
    if (m_bitCount > 0) Byte(uint8_t(m_bits));
    m_bits = 0;
    m_bitCount = 0;
    FlushBlock();
    // A zero-length sub-block terminates the image data.
    out.Byte(0);
}

void GifCodeStream::Lzw(const uint8_t* data, size_t count, int minCodeSize)
{
    const uint32_t clear = 1u << minCodeSize, eoi = clear + 1;
    int width = minCodeSize + 1;
    uint32_t k = 0;  // codes since the last clear
    ResetTable();
    Put(clear, width);
    if (count == 0) {
        Put(eoi, width);
        return;
    }
    // The current string is held as its code; a single pixel's code is the pixel value itself.
    uint32_t prefix = data[0];
    for (size_t i = 1; i < count; ++i) {
        const uint8_t c = data[i];
        // The prefix code is below 4096 and c below 256, so each (prefix, pixel) pair gets a
        // distinct key.
        const uint32_t key = (prefix << 8) | c;
        const int found = Find(key);
        if (found >= 0) {
            prefix = uint32_t(found);
            continue;
        }
        Put(prefix, width);
        ++k;
        // Example with minCodeSize 2: clear is 4, eoi is 5 and width is 3. The first code defines
        // entry 6. After the third code, eoi + k = 8 >= 2^3, so the width becomes 4, as the
        // decoder's does.
        if (eoi + k < 4096) {  // rule 2
            Insert(key, uint16_t(eoi + k));
            if (eoi + k >= (1u << width) && width < 12) ++width;  // rule 1
        } else {
            Put(clear, width);
            ResetTable();
            width = minCodeSize + 1;
            k = 0;
        }
        prefix = c;
    }
    Put(prefix, width);
    ++k;
    // The width is bumped after the last data code so that eoi is written at the width the decoder
    // then expects.
    if (eoi + k >= (1u << width) && width < 12) ++width;
    Put(eoi, width);
}

void GifCodeStream::Uncompressed(const uint8_t* data, size_t count, int minCodeSize)
{
    const uint32_t clear = 1u << minCodeSize, eoi = clear + 1;
    const int width = minCodeSize + 1;
    // Example with minCodeSize 8: 254 literals bring eoi + k to 511, still below 512, so the width
    // stays at 9.
    const uint32_t perClear = clear - 2;  // rule 3: eoi + k stays below 2^width
    Put(clear, width);
    uint32_t k = 0;
    for (size_t i = 0; i < count; ++i) {
        Put(data[i], width);
        // No clear code is sent right before eoi.
        if (++k == perClear && i + 1 < count) {
            Put(clear, width);
            k = 0;
        }
    }
    Put(eoi, width);
}

void GifCodeStream::Rle(const uint8_t* data, size_t count, int minCodeSize)
{
    const uint32_t clear = 1u << minCodeSize, eoi = clear + 1;
    int width = minCodeSize + 1;
    uint32_t k = 0;
    int prevColour = -1;      // the previous code's string is prevColour repeated prevLength times
    uint32_t prevLength = 0;
    auto reset = [&]() {
        // Only colours that hold entries are cleared, not all 256.
        for (uint8_t c : m_runColours) m_runCodes[c].clear();
        m_runColours.clear();
        width = minCodeSize + 1;
        k = 0;
        prevColour = -1;
        prevLength = 0;
    };
    auto record = [&](uint8_t colour, uint32_t length, uint32_t code) {
        std::vector<uint16_t>& codes = m_runCodes[colour];
        if (codes.empty()) m_runColours.push_back(colour);
        if (codes.size() <= length) codes.resize(length + 1, 0);
        // The first code recorded for a length is kept.
        if (!codes[length]) codes[length] = uint16_t(code);
    };
    reset();
    Put(clear, width);
    size_t i = 0;
    while (i < count) {
        const uint8_t c = data[i];
        size_t run = 1;
        while (i + run < count && data[i + run] == c) ++run;
        size_t left = run;
        while (left > 0) {
            uint32_t code = c, length = 1;
            // The entry the decoder defines with the next code (rule 3, KwKwK).
            if (k >= 1 && prevColour == c && eoi + k <= 4095 && prevLength + 1 <= left) {
                code = eoi + k;
                length = prevLength + 1;
            }
            const std::vector<uint16_t>& codes = m_runCodes[c];
            // The longest recorded run of c that still fits in the pixels left replaces the
            // shorter choice.
            for (size_t m = std::min(left, codes.size() ? codes.size() - 1 : 0); m > length; --m)
                if (codes[m]) {
                    code = codes[m];
                    length = uint32_t(m);
                    break;
                }
            Put(code, width);
            ++k;
            // Rule 1: this code defines entry eoi + k - 1 = previous string + c.
            if (k >= 2 && prevColour == c && eoi + k - 1 <= 4095) record(c, prevLength + 1, eoi + k - 1);
            prevColour = c;
            prevLength = length;
            if (eoi + k >= (1u << width) && width < 12) ++width;
            if (eoi + k >= 4096) {  // rule 2
                Put(clear, width);
                reset();
            }
            // length never exceeds left, so the run is consumed exactly.
            left -= length;
            i += length;
        }
    }
    Put(eoi, width);
}

}  // namespace kitcodec
