#pragma once

#include "EnvelopeShape.h"

#include <string>
#include <string_view>

// The text form in which shapes are saved, copied and exchanged. Points are
// written in order, separated by ";"; each point is "x,y,curve"; each field
// is its value times 1000000, rounded to the nearest integer (halves away
// from zero) and written in plain decimal with a leading "-" when negative.
// A point whose segment is not of the curve kind gets a fourth field, the
// kind's number (1..6), so a shape of curves alone reads as it always did:
// the default shape is "0,1000000,0;1000000,1000000,0".
std::string toText (const EnvelopeShape& shape);

// The same points in the three-field form, kinds left out: what a reader
// that knows no kinds reads as the same points with their curves.
std::string toPointsText (const EnvelopeShape& shape);

// Reads a text form into `shape`. Each field is a decimal integer, optionally
// preceded by white space and a sign, saturating at the 32-bit limits, and
// divided by 1000000; fields are separated by "," and points by ";", with no
// white space before a separator; one final ";" is allowed. A point may have
// a fourth field, read like the others, that must be a kind's number (0..6). At least two
// points are needed. On success the points are repaired (see sanitise),
// `shape` is replaced and true is returned; otherwise `shape` is left exactly
// as it was and false is returned. Any byte sequence is safe to pass: the
// text need not be NUL-terminated and NUL bytes are ordinary characters.
bool fromText (EnvelopeShape& shape, std::string_view text);
