// libFuzzer target: the WBMP decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatWbmp, data, size);
    return 0;
}
