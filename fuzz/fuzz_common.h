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

// Metafiles with text make librsvg ask fontconfig for fonts, which it keeps for the rest of the
// process (once, not per picture), and cairo loses a few hundred bytes when it draws glyphs of
// more than about 32,000 pixels: the libraries' own memory, of bounded size. The targets that can
// reach the EMF path leave them out of the leak report at exit with this line.
#define FUZZ_LEAVE_OUT_METAFILE_LIBRARY_LEAKS                       \
    extern "C" const char* __lsan_default_suppressions()           \
    {                                                               \
        return "leak:libfontconfig.so\nleak:libcairo.so\n";         \
    }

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
