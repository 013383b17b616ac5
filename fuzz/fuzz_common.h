// fuzz_common.h: what every decoder fuzz target shares.
//
//   FuzzDecode   runs one codec's decoder over the bytes, once for the first image and once
//                with every frame kept, as the kit's own Decode would (same preparation)
//
// The decode pixel limit is lowered to 2^22 pixels so that a hostile header cannot make a
// short run allocate gigabytes; the checks themselves are the same as in the product.
#pragma once

#include "kit/codecs/codec_common.h"
#include "kit/codecs/codec_registry.h"

#include <cstddef>
#include <cstdint>

inline void FuzzDecode(uint32_t formatId, const uint8_t* data, size_t size)
{
    static const bool limited = (kitcodec::SetMaxDecodePixels(uint64_t(1) << 22), true);
    (void)limited;
    const CodecEntry* codec = FindCodec(formatId);
    if (!codec) return;
    for (int pass = 0; pass < 2; ++pass) {
        RasterImage img;
        img.SetLoadAllFrames(pass == 1);
        if (pass == 1 && size > 0) img.SetFrameIndex(data[size - 1] % 4);
        kitcodec::PrepareDecode(img);
        RasterMemoryFile stream(data, size);
        if (!codec->decode(img, stream)) {
            // A failure must leave a text.
            if (img.LastErrorText()[0] == 0) __builtin_trap();
        }
    }
}
