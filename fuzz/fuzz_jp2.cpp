// libFuzzer target: the JPEG-2000 (JP2 file) decoder.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatJp2, data, size);
    return 0;
}
