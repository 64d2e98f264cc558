#pragma once

#include "EnvelopeShape.h"

#include <string>
#include <string_view>

// The kinds of a shape's segments on their own, as the saved state keeps them
// beside the three-field points: one kind number per point, in point order,
// separated by "," ("3,0,0,6"). Kept apart so that a reader that knows no
// kinds reads the points as they are.

// The shape's kinds, or an empty text when every segment is a curve.
std::string toKindsText (const EnvelopeShape& shape);

// Gives the shape's points the kinds listed in `text` when it fits them:
// exactly one digit 0..6 per point, separated by single "," and nothing else
// (no signs, no white space, no leading zeros). Returns true then; for any
// other text returns false and leaves the shape exactly as it was. Any byte
// sequence is safe to pass.
bool applyKindsText (EnvelopeShape& shape, std::string_view text);
