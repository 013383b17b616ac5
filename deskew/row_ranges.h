// row_ranges.h: a loop over rows written as a body over a range of them.
//
//   ForRows(count, fn)   fn(0, count) on the calling thread, nothing when count <= 0
//
// The whole call of the library runs on its caller's thread: a host that deskews pages on
// threads of its own must not find each call starting more. The loops keep the form of a body
// over a range of rows [begin, end), which names their bounds once.
#pragma once

#include <cstdint>

namespace dorvane {

template <class Fn>
void ForRows(int64_t count, Fn&& fn)
{
    if (count > 0) fn(int64_t(0), count);
}

}  // namespace dorvane
