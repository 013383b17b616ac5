// libFuzzer target: the reader of the clipboard block (another program may offer any bytes
// under our clipboard format). A block that is accepted must write back to the same length
// and read again.
#include "imageops/serialized_image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RasterImage img;
    const size_t used = DeserializeImage(img, data, size);
    if (used == 0) {
        if (img.HasImage()) __builtin_trap();  // a refused block makes nothing
        return 0;
    }
    if (used > size) __builtin_trap();
    const std::vector<uint8_t> again = SerializeImage(img);
    RasterImage back;
    if (again.empty() || DeserializeImage(back, again.data(), again.size()) != again.size())
        __builtin_trap();
    // The selection box must lie inside the picture, or the unchecked accessors would leave it.
    if (back.HasSelection()) {
        const SelectionBox& box = back.SelectionBounds();
        for (int32_t y = box.bottom; y < box.top; ++y)
            for (int32_t x = box.left; x < box.right; ++x) (void)back.SelectionContainsFast(x, y);
    }
    return 0;
}
