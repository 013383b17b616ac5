// gif_code_stream.h: the image-data part of a GIF block (internal to kit/codecs).
//
//   GifCoding          0 LZW, 1 uncompressed, 2 RLE (the GIF option word)
//   GifCodeStream      writes the LZW minimum code size, the code stream in sub-blocks of at
//                      most 255 bytes, and the block terminator
//
// Rules shared by the three codings (what every GIF decoder does, so every stream we write
// decodes everywhere):
//  1. After the k-th code that follows a clear code, the decoder's code width grows by one bit
//     when eoi + k >= 2^width (and width < 12); the k-th code (k >= 2) defines entry eoi + k - 1
//     as the previous code's string plus the first pixel of this code's string.
//  2. The table holds entries up to 4095; a clear code is sent before the encoder would need
//     entry 4096.
//  3. Uncompressed: only literal codes, and a clear code after every 2^min - 2 of them, so the
//     width never grows. RLE: a run of one colour is sent with the longest code whose string
//     is that colour repeated, counting the code the decoder is about to define (the
//     "KwKwK" case), so a run of n pixels takes about sqrt(2n) codes.
#pragma once

#include "kit/codecs/codec_common.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kitcodec {

enum class GifCoding { Lzw = 0, Uncompressed = 1, Rle = 2 };

// Option word to coding: 1 and 2 as named, anything else LZW.
inline GifCoding GifCodingFromOptions(uint32_t word)
{
    return word == 1 ? GifCoding::Uncompressed : word == 2 ? GifCoding::Rle : GifCoding::Lzw;
}

class GifCodeStream {
public:
    GifCodeStream();
    // indices: count pixel values, each < 2^minCodeSize; minCodeSize 2..8.
    void Write(StreamWriter& out, const uint8_t* indices, size_t count, int minCodeSize, GifCoding coding);

private:
    // Bit packing into sub-blocks.
    void Put(uint32_t code, int width);
    void Byte(uint8_t b);
    void FlushBlock();

    void Lzw(const uint8_t* data, size_t count, int minCodeSize);
    void Uncompressed(const uint8_t* data, size_t count, int minCodeSize);
    void Rle(const uint8_t* data, size_t count, int minCodeSize);

    // LZW string table: (prefix code, pixel) -> code, open addressing; a generation number
    // per slot makes a reset O(1).
    static constexpr uint32_t kSlots = 8192;
    struct Slot {
        uint32_t key = 0;
        uint32_t generation = 0;
        uint16_t code = 0;
    };
    void ResetTable() { ++m_generation; }
    int Find(uint32_t key) const;
    void Insert(uint32_t key, uint16_t code);

    StreamWriter* m_out = nullptr;
    uint8_t m_block[255];
    int m_blockSize = 0;
    uint32_t m_bits = 0;
    int m_bitCount = 0;
    std::vector<Slot> m_slots;
    uint32_t m_generation = 1;
    // RLE: per colour, the code of each run length the decoder's table holds (0 = none).
    std::array<std::vector<uint16_t>, 256> m_runCodes;
    std::vector<uint8_t> m_runColours;  // colours with entries, for the reset
};

}  // namespace kitcodec
