#pragma once

#include <juce_core/juce_core.h>

// Names typed by a user that become file names in the library. A mended name
// stays inside its folder on every platform:
//  - no path separators ('/', '\') and none of the other characters Windows
//    refuses (':' of a drive letter, '*', '?', '"', '<', '>', '|'): each
//    becomes '-';
//  - no control or text-direction characters (removed);
//  - white space only as single spaces, none at either end;
//  - no leading dots (no hidden files, no "." or ".."), no trailing dots;
//  - not a device name Windows reserves (CON, PRN, AUX, NUL, COM1 to COM9,
//    LPT1 to LPT9, also with an extension): '_' follows the stem;
//  - at most maximumLength characters.
// Any other Unicode text is kept as it is ("Pumpe – Straße").
namespace SafeFileName
{
inline constexpr int maximumLength = 100;

// The mended name, or "" when nothing usable remains.
juce::String mend (const juce::String& typed);

// True when the name is not empty and mending leaves it unchanged.
bool isSafe (const juce::String& name);
} // namespace SafeFileName
