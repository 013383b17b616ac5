// libFuzzer target: RasterImage::Decode with format id 0 (the probes, then whichever decoder
// accepts the data).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = (kitcodec::SetMaxDecodePixels(uint64_t(1) << 22), true);
    (void)limited;
    RasterImage img;
    if (!img.Decode(data, size, 0) && img.LastErrorText()[0] == 0) __builtin_trap();
    return 0;
}
