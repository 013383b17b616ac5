// libFuzzer target: the WMF decoder (libwmf).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatWmf, data, size, 1);  // one picture: a second pass would draw it again
    return 0;
}
