// libFuzzer target: RasterImage::Decode with format id 0 (the probes, then whichever decoder
// accepts the data).
#include "fuzz_common.h"

// Any data may be an enhanced metafile.
FUZZ_LEAVE_OUT_METAFILE_LIBRARY_LEAKS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RasterImage img;
    if (!img.Decode(data, size, 0) && img.LastErrorText()[0] == 0) __builtin_trap();
    return 0;
}
