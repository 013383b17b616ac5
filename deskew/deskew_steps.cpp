// deskew_steps.cpp: detection and rotation of a loaded page.
//
//   DeskewPicture
#include "deskew/deskew_steps.h"

#include "deskew/rotate.h"
#include "deskew/skew_search.h"

namespace dorvane {

void DeskewPicture(Picture& pic, int32_t maxSkew, bool findEdges, bool cropResult)
{
    // The search span is 2 x maxSkew. A maxSkew outside 0..90 is passed on as the span -1, which
    // the search refuses (angle 0). Checking before doubling also keeps the values near the
    // bottom of the 32-bit range (-2147483648..-2147483558) refused: doubled in 32 bits they
    // would wrap to a span of 0..180 and turn a meaningless negative tilt into a real search.
    const int32_t span = (maxSkew >= 0 && maxSkew <= 90) ? 2 * maxSkew : -1;
    const double angle = DetectSkewAngle(pic, pic.width / 4, span, 0.1, findEdges);
    if (cropResult)
        RotateAndCrop(pic, angle);
    else
        RotatePlain(pic, angle);
}

}  // namespace dorvane
