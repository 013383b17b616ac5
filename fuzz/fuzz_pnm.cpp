// libFuzzer target: the PNM decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatPnm, data, size);
    return 0;
}
