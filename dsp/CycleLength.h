#pragma once

// The Length choices: one envelope cycle lasts divisionBeats[division] x
// modifierFactors[modifier] quarter notes. The names are the choices' own,
// in the same order.
namespace CycleLength
{
inline constexpr const char* divisionNames[] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars" };
inline constexpr double divisionBeats[] = { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0 };
inline constexpr const char* modifierNames[] = { "Straight", "Dotted", "Triplet" };
inline constexpr double modifierFactors[] = { 1.0, 1.5, 0.6666666666666666 };
} // namespace CycleLength
