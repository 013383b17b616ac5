// libFuzzer target: the BMP decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatBmp, data, size);
    return 0;
}
