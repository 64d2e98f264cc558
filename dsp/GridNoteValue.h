#pragma once

#include <string>

// The note value one column of the editor's grid lasts at the current
// Length: a cycle of `beatsPerCycle` quarter notes split into `columns`.
// Named as a musician would: "1/64 notes", "dotted 1/16 notes",
// "1/32 triplets", "whole notes", "2 bars"; a value that is none of these
// as its fraction of a whole note ("3/40 notes"). Empty for a cycle or a
// column count that is not positive, or a cycle that is not a whole number
// of 1/48 quarter notes (every Length is).
std::string gridNoteValue (double beatsPerCycle, int columns);
