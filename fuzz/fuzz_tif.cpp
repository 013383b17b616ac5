// libFuzzer target: the TIF decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatTif, data, size);
    return 0;
}
