// libFuzzer target: the ICO decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatIco, data, size);
    return 0;
}
