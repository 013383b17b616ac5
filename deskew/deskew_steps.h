// deskew_steps.h: the middle of the export, usable on a picture in memory.
//
//   DeskewPicture   detect the tilt on a quarter-width copy (step 0.1 degree, span 2 x maxSkew),
//                   then RotateAndCrop (cropResult) or RotatePlain; in place
#pragma once

#include "deskew/picture.h"

namespace dorvane {

void DeskewPicture(Picture& pic, int32_t maxSkew, bool findEdges, bool cropResult);

}  // namespace dorvane
