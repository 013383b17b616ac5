// auto_deskew.cpp: the exported entry point.
//
//   AutoDeskewImage   load, measure the tilt, turn back (plainly or with the crop), save
//
// Every call builds its own picture and frees it on return; nothing is kept between calls, so
// concurrent calls on different files are safe. Any exception, std::bad_alloc included, ends the
// call with -1.
#include "deskew/dorvane.h"

#include "deskew/deskew_steps.h"
#include "deskew/picture_io.h"
#include "kit/row_ops.h"

#include <utility>

extern "C" int32_t AutoDeskewImage(const char* sourceFile, const char* destFile, int32_t maxSkew,
                                   int32_t findEdges, int32_t cropResult)
{
    try {
        // The whole call runs on the caller's thread: the kit's codecs and operations start none.
        const kitops::ScopedThreadCap cap(1);
        dorvane::Picture pic = dorvane::LoadPicture(sourceFile);
        if (pic.Empty()) return -1;  // nothing loaded: unknown extension, fetch failed, no pixels
        dorvane::DeskewPicture(pic, maxSkew, (findEdges & 0xFF) != 0, (cropResult & 0xFF) != 0);
        dorvane::SavePicture(std::move(pic), destFile);  // the page is given back as it is encoded
        return 1;
    } catch (...) {
        return -1;
    }
}
