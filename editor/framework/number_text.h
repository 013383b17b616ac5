// number_text.h: how the dialogs read a number from the text of an edit, without Qt, so that
// the reader can be checked on its own (the data-exchange helpers call it).
//
//   ParseDialogInteger   optional sign, at least one digit, nothing else
//   ParseDialogNumber    C notation, finite
//   ParseDialogFloat     as ParseDialogNumber, and within what a 32-bit float holds
//
// Notes:
//  1. Blanks (space, tab, new line, carriage return, vertical tab, form feed) around the
//     number are ignored; the data-exchange helpers trim the wider Unicode blanks first.
//  2. Integers: the value must lie within +-2^33, so that any 32-bit field can tell "out of
//     range" from "not a number" itself; longer digit strings fail.
//  3. Numbers: std::from_chars in C notation whatever the locale, with an optional leading
//     '+'. NaN and the infinities ("nan", "inf", "infinity", in any case, or an exponent such as
//     1e999 that overflows) are not numbers a field can hold: they fail, so every later
//     comparison and conversion of the value is defined.
//  4. Floats: a finite double whose magnitude is above the largest float (1e39) fails too,
//     since converting it would overflow.
#pragma once

#include <cstdint>
#include <string_view>

bool ParseDialogInteger(std::string_view text, int64_t& out);
bool ParseDialogNumber(std::string_view text, double& out);
bool ParseDialogFloat(std::string_view text, float& out);
