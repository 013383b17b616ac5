// libFuzzer target: the WMF decoder (libwmf).
#include "fuzz_common.h"

// An enhanced metafile given under the WMF id is drawn by the EMF path: fontconfig keeps what it
// loads for text, and cairo loses a few hundred bytes on very large glyphs (the libraries' own).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatWmf, data, size, 1);  // one picture: a second pass would draw it again
    return 0;
}
