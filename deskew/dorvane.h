/* dorvane.h: the one export of libdorvane.so.
 *
 *   AutoDeskewImage   straightens the picture of a page, file to file
 *
 * sourceFile   a file name (bytes, passed to the file system unchanged) or a web address starting
 *              "http://", "https://" or "ftp://" in any case, fetched into memory
 * destFile     the file to write; its lower-cased extension chooses the format
 * maxSkew      the largest tilt looked for on each side of level, in degrees (useful: 0 to about 30;
 *              pass about 2 more than the largest tilt expected); outside 0..90 nothing is turned
 * findEdges    only the low byte counts: nonzero runs the edge detector on bilevel pages too
 *              (grey and colour pages always go through it)
 * cropResult   only the low byte counts: nonzero turns with antialiasing and crops to the upright
 *              rectangle; zero turns plainly onto a larger canvas with filled corners
 *
 * Result: 1 when every step ran (also when the destination's extension names no writer: nothing is
 * written then), -1 on any failure. No exception leaves the call; calls keep no state and may run
 * concurrently on different files.
 */
#ifndef DORVANE_H
#define DORVANE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(DORVANE_BUILDING)
#define DORVANE_EXPORT __attribute__((visibility("default")))
#else
#define DORVANE_EXPORT
#endif

DORVANE_EXPORT int32_t AutoDeskewImage(const char* sourceFile, const char* destFile, int32_t maxSkew,
                                       int32_t findEdges, int32_t cropResult);

#ifdef __cplusplus
}
#endif

#endif
