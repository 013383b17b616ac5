// libFuzzer target: the GIF decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatGif, data, size);
    return 0;
}
