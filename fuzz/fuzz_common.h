// fuzz_common.h: what every decoder fuzz target shares.
//
//   FuzzDecode   runs one codec's decoder over the bytes, once for the first image and once
//                with every frame kept, as the kit's own Decode would (same preparation);
//                formats of one picture (metafiles) ask for the first pass only
//
// The decoders run with the product's own caps: the bounds of kit/codecs/codec_common.h are
// what the fuzz runs check. libFuzzer's -malloc_limit_mb (fuzz/CMakeLists.txt) reports any
// single allocation above what those bounds allow, with its stack, and -rss_limit_mb a peak
// above about twice the largest picture.
#pragma once

#include "kit/codecs/codec_common.h"
#include "kit/codecs/codec_registry.h"

#include <cstddef>
#include <cstdint>

inline void FuzzDecode(uint32_t formatId, const uint8_t* data, size_t size, int passes = 2)
{
    const CodecEntry* codec = FindCodec(formatId);
    if (!codec) return;
    for (int pass = 0; pass < passes; ++pass) {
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
