#pragma once

#include <juce_core/juce_core.h>

// Names typed by a user that become file names in the library. A mended name
// stays inside its folder on every platform: no path separators ('/' and
// '\'), no drive letters or other characters Windows refuses (':', '*', '?',
// '"', '<', '>', '|'; each becomes '-'), no control characters (removed), no
// leading dots (no hidden files, no ".."), no leading or trailing spaces, no
// trailing dots, not one of the device names Windows reserves (CON, PRN,
// AUX, NUL, COM1 to COM9, LPT1 to LPT9, also with an extension; mended by
// appending '_'), and at most maximumLength characters. Any other Unicode
// text is kept as it is ("Pumpe – Straße").
namespace SafeFileName
{
inline constexpr int maximumLength = 100;

// The mended name, or "" when nothing usable remains.
juce::String mend (const juce::String& typed);

// True when the name is not empty and mending leaves it unchanged.
bool isSafe (const juce::String& name);
} // namespace SafeFileName
