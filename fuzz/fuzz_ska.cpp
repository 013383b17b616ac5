// libFuzzer target: the SKA decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatSka, data, size);
    return 0;
}
