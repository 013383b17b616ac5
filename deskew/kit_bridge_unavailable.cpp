// kit_bridge_unavailable.cpp: stands in for kit_bridge.cpp while the kit has no codecs.
//
//   KitDecode, KitEncode   always raise PictureError
#include "deskew/kit_bridge.h"

namespace dorvane {

Picture KitDecode(const uint8_t*, size_t, uint32_t) { throw PictureError("the kit's codecs are not built"); }

std::vector<uint8_t> KitEncode(const Picture&, uint32_t, const KitEncodeOptions&)
{
    throw PictureError("the kit's codecs are not built");
}

}  // namespace dorvane
