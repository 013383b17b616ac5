// libFuzzer target: enhanced metafiles, as a file of format id 10 (libemf2svg and librsvg
// behind the kit's record checks) and as the editor pastes them, drawn at a small fixed size.
#include "fuzz_common.h"

#include "kit/codecs/emf_metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatWmf, data, size);
    RasterImage pasted;
    if (!RenderEnhancedMetafile(pasted, data, size, 48, 32) && pasted.LastErrorText()[0] == 0) __builtin_trap();
    return 0;
}
