// libFuzzer target: the Sun raster decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatRas, data, size);
    return 0;
}
