// vector_units.h: running a test body on the vector loops and on the plain ones.
#pragma once

#include "kit/row_ops.h"

#include <gtest/gtest.h>

namespace pagetest {

// Runs body(vectors) with the vector paths on (where the processor has them), then off, as a
// machine without them runs; they are on again afterwards, also when an assertion in the body
// ends it early.
template <class Body>
void WithVectorsOnAndOff(Body&& body)
{
    struct Restore {
        ~Restore() { kitops::SetVectorUnits(true); }
    } restore;
    for (const bool vectors : {true, false}) {
        SCOPED_TRACE(vectors ? "vector loops" : "plain loops");
        kitops::SetVectorUnits(vectors);
        body(vectors);
    }
}

}  // namespace pagetest
