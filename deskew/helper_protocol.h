// helper_protocol.h: the messages between libdorvane.so and its helper process (isolated_decode.h).
//
//   Request: "DVQ2", the kind (1 byte), a format id (4 bytes), the payload's length (8 bytes), the
//            payload. Kinds: the IsolatedFormat letters (decode the payload's bytes), 'K' (decode
//            the bytes with the whole kit's codec of the format id), 'h' (write the payload's
//            picture as HD Photo), 'U' (fetch: the payload is the largest body as 8 bytes, then
//            the address).
//   Answer:  "DVA2", a status byte, then: 0 a picture (format 1 byte, width, height, stride,
//            x and y resolution 4 bytes each, the grey flag 1 byte, height x stride bytes of
//            rows, top first); 2 bytes (length 8 bytes, the bytes); 1 an error (length 4 bytes,
//            its text).
// Every number is little-endian.
#pragma once

#include "deskew/picture.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace dorvane::helper {

constexpr char kRequestMagic[4] = {'D', 'V', 'Q', '2'};
constexpr char kAnswerMagic[4] = {'D', 'V', 'A', '2'};
constexpr size_t kRequestHeadBytes = 17;
constexpr size_t kPictureHeadBytes = 22;
constexpr uint64_t kMaxRequestBytes = uint64_t(1) << 32;

constexpr uint8_t kKitDecode = 'K';
constexpr uint8_t kEncodeHdPhoto = 'h';
constexpr uint8_t kFetch = 'U';

enum : uint8_t { kAnswerPicture = 0, kAnswerError = 1, kAnswerBytes = 2 };

inline void PutLE(std::vector<uint8_t>& o, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
inline uint64_t GetLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The fixed part of a picture's message; the rows follow it.
inline void PutPictureHead(std::vector<uint8_t>& o, const Picture& pic)
{
    o.push_back(uint8_t(pic.format));
    PutLE(o, uint32_t(pic.width), 4);
    PutLE(o, uint32_t(pic.height), 4);
    PutLE(o, pic.stride, 4);
    PutLE(o, uint32_t(pic.xDpi), 4);
    PutLE(o, uint32_t(pic.yDpi), 4);
    o.push_back(pic.wasGrey ? 1 : 0);
}

// A picture from exactly size bytes (head and rows); raises PictureError on anything else.
inline Picture ReadPicture(const uint8_t* p, size_t size)
{
    if (size < kPictureHeadBytes) throw PictureError("the decoding helper answered too little");
    const uint8_t format = p[0];
    const uint64_t w = GetLE(p + 1, 4), h = GetLE(p + 5, 4), stride = GetLE(p + 9, 4);
    if (format == uint8_t(PixelFormat::None) || format > 15 || w < 1 || h < 1 || w * h > kMaxPicturePixels)
        throw PictureError("the decoding helper answered nonsense");
    Picture pic = MakePicture(static_cast<PixelFormat>(format), int32_t(w), int32_t(h));
    if (pic.stride != stride || size - kPictureHeadBytes != h * stride)
        throw PictureError("the decoding helper answered nonsense");
    pic.xDpi = int32_t(GetLE(p + 13, 4));
    pic.yDpi = int32_t(GetLE(p + 17, 4));
    pic.wasGrey = p[21] != 0;
    std::memcpy(pic.bits.data(), p + kPictureHeadBytes, size_t(h * stride));
    return pic;
}

}  // namespace dorvane::helper
