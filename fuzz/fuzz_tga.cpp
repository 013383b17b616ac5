// libFuzzer target: the TGA decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatTga, data, size);
    return 0;
}
