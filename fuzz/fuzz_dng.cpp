// libFuzzer target: the camera RAW decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatRaw, data, size);
    return 0;
}
