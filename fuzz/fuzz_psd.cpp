// libFuzzer target: the PSD decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatPsd, data, size);
    return 0;
}
