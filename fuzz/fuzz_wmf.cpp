// libFuzzer target: the WMF decoder (libwmf).
#include "fuzz_common.h"

// An enhanced metafile given under the WMF id is drawn by the EMF path.
FUZZ_LEAVE_OUT_METAFILE_LIBRARY_LEAKS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatWmf, data, size, 1);  // one picture: a second pass would draw it again
    return 0;
}
