// libFuzzer target: the JPEG-2000 code stream decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatJpc, data, size);
    return 0;
}
