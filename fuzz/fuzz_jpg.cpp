// libFuzzer target: the JPEG decoder and the EXIF reader.
#include "fuzz_common.h"
#include "kit/codecs/raster_image_jpg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatJpg, data, size, 1);  // one picture: a second pass would decode it again
    RasterMemoryFile stream(data, size);
    RasterImageJPG jpg;
    jpg.ReadExif(stream);
    return 0;
}
