// libFuzzer target: the PCX decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatPcx, data, size);
    return 0;
}
