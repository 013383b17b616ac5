// deskew_steps.cpp: detection and rotation of a loaded page.
//
//   DeskewPicture
#include "deskew/deskew_steps.h"

#include "deskew/rotate.h"
#include "deskew/skew_search.h"

namespace dorvane {

void DeskewPicture(Picture& pic, int32_t maxSkew, bool findEdges, bool cropResult)
{
    // The search span is 2 x maxSkew; a maxSkew outside 0..90 gives a span the search refuses,
    // which is passed on as -1 so that the doubling cannot overflow.
    const int32_t span = (maxSkew >= 0 && maxSkew <= 90) ? 2 * maxSkew : -1;
    const double angle = DetectSkewAngle(pic, pic.width / 4, span, 0.1, findEdges);
    if (cropResult)
        RotateAndCrop(pic, angle);
    else
        RotatePlain(pic, angle);
}

}  // namespace dorvane
