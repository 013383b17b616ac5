// libFuzzer target: RasterImage::Decode with format id 0 (the probes, then whichever decoder
// accepts the data).
#include "fuzz_common.h"

// Enhanced metafiles with text make librsvg ask fontconfig for fonts, which it keeps for the rest
// of the process, and cairo loses a few hundred bytes on very large glyphs: both the libraries'
// own, as in the EMF target.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RasterImage img;
    if (!img.Decode(data, size, 0) && img.LastErrorText()[0] == 0) __builtin_trap();
    return 0;
}
