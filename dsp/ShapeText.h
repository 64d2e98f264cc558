#pragma once

#include "EnvelopeShape.h"

#include <string>
#include <string_view>

// The text form in which shapes are saved. Points are written in order,
// separated by ";"; each point is "x,y,curve"; each field is its value times
// 1000000, rounded to the nearest integer (halves away from zero) and written
// in plain decimal with a leading "-" when negative. The default shape reads
// "0,1000000,0;1000000,1000000,0".
std::string toText (const EnvelopeShape& shape);

// Reads a text form into `shape`. Each field is a decimal integer, optionally
// preceded by white space and a sign, saturating at the 32-bit limits, and
// divided by 1000000; fields are separated by "," and points by ";", with no
// white space before a separator; one final ";" is allowed. At least two
// points are needed. On success the points are repaired (see sanitise),
// `shape` is replaced and true is returned; otherwise `shape` is left exactly
// as it was and false is returned. Any byte sequence is safe to pass: the
// text need not be NUL-terminated and NUL bytes are ordinary characters.
bool fromText (EnvelopeShape& shape, std::string_view text);
