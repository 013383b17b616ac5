// skew_search.h: measuring the tilt of a page.
//
//   DetectSkewAngle      the analysis the export calls: prepare the page, then search
//   PrepareSkewBitmap    shrink and/or edge-detect the page, then search
//   PreparedSkewBitmap   only the preparation: the bilevel bitmap the search would see
//   HoughSkewSearch      the vote of every black pixel for the lines through it
//
// Angles are in degrees, positive when the page's lines descend to the right as displayed (a
// clockwise tilt); turning the page counter-clockwise by the result levels them. Every refusal
// (no picture, a searched bitmap that is not bilevel, a step outside 0.1..1 after cutting to
// tenths, a span outside 0..180) gives 0.0. Errors of the edge detector (a prepared picture with
// no rows or no columns) raise PictureError.
#pragma once

#include "deskew/picture.h"

#include <cstdint>
#include <vector>

namespace dorvane {

// workWidth < 1 or = the page width: no shrinking. The work height is
// (H x workWidth) div W in 64-bit arithmetic. findEdges: see PreparedSkewBitmap.
double DetectSkewAngle(const Picture& page, int32_t workWidth, int32_t angleSpan, double angleStep,
                       bool findEdges);
double PrepareSkewBitmap(const Picture& page, int32_t workWidth, int32_t angleSpan, double angleStep,
                         bool findEdges);

// What is searched:
//  - bilevel page, findEdges: a grey copy (shrunk bilinearly when shrinking) through the edge map;
//  - bilevel page, no findEdges: the page itself, or its point-sampled shrunk copy;
//  - 24-bit or grey page: its (shrunk) copy through the edge map, whatever findEdges says. A shrunk colour
//    copy without edges would reach the search in colour and be refused (angle 0 for every grey or
//    colour page); edge-detecting it is what the full-size path does anyway.
Picture PreparedSkewBitmap(const Picture& page, int32_t workWidth, bool findEdges);

// angleStep is cut to tenths: h = Round(1 / step) rows per degree (ties to even); the rows
// c - n .. c + n - 2 vote (n = span x h div 2, c = 90 h), so the result lies in
// -span/2 .. span/2 - 2/h. Ties go to the smaller angle, then to the smaller distance.
double HoughSkewSearch(const Picture& bilevel, int32_t angleSpan, double angleStep);

// For the tests: the counters 0..2f of every voting row as the search fills them, each row
// voting by its black pixels, by bands of columns where it can, or the cheaper way (the search's
// own choice). The counts are the same whichever way a row votes. Empty when the search refuses.
enum class HoughVoting { Cheaper, ByPixels, ByBands };
std::vector<std::vector<uint32_t>> HoughCounters(const Picture& bilevel, int32_t angleSpan, double angleStep,
                                                 HoughVoting voting);

}  // namespace dorvane
