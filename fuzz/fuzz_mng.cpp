// libFuzzer target: the MNG/JNG decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatMng, data, size);
    return 0;
}
