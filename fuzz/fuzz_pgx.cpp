// libFuzzer target: the PGX decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatPgx, data, size);
    return 0;
}
