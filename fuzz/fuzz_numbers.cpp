// fuzz_numbers.cpp: the dialogs' number reader (editor/framework/number_text.h) on any text.
//
// Findings: a sanitizer report, a crash, or a value read that breaks the reader's promises: a
// number that is not finite, a float beyond the float range, an integer beyond +-2^33, or a
// value written on a failed read.
#include "editor/framework/number_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    double d = 7.0;
    if (ParseDialogNumber(text, d)) {
        if (!std::isfinite(d)) __builtin_trap();
    } else if (d != 7.0) {
        __builtin_trap();
    }

    float f = 7.0f;
    if (ParseDialogFloat(text, f)) {
        if (!std::isfinite(f) || std::fabs(f) > std::numeric_limits<float>::max()) __builtin_trap();
        // What the float reader takes, the number reader takes too, as the same value rounded.
        double same = 0;
        if (!ParseDialogNumber(text, same) || float(same) != f) __builtin_trap();
    } else if (f != 7.0f) {
        __builtin_trap();
    }

    int64_t i = 7;
    if (ParseDialogInteger(text, i)) {
        if (i > (int64_t(1) << 33) || i < -(int64_t(1) << 33)) __builtin_trap();
    } else if (i != 7) {
        __builtin_trap();
    }
    return 0;
}
