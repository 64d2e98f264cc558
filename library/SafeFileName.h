#pragma once

#include <juce_core/juce_core.h>

#include "AtomicFile.h"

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
//  - at most maximumLength characters and at most maximumBytes bytes in
//    UTF-8 (the file system's encoding; cut between characters): with the
//    longest extension the library adds and the suffix of the temporary
//    file an atomic save writes beside it, the name stays under the file
//    systems' limit of 255 bytes a name. That is about 67 CJK characters or
//    50 emoji, and 100 Latin letters even with accents.
// Any other Unicode text is kept as it is ("Pumpe – Straße").
namespace SafeFileName
{
inline constexpr int maximumLength = 100;

// The longest name a file system takes, in bytes, and the room kept for an
// extension (".vstpreset", ".sorvelshape").
inline constexpr int fileNameLimitBytes = 255;
inline constexpr int extensionRoomBytes = 16;
inline constexpr int maximumBytes = fileNameLimitBytes - AtomicFile::temporaryNameExtraBytes - extensionRoomBytes;

// The mended name, or "" when nothing usable remains.
juce::String mend (const juce::String& typed);

// The same, and whether the name was cut to fit the limits above (so that
// the user can be told).
struct Mended
{
    juce::String name;
    bool shortened = false;
};
Mended mendReporting (const juce::String& typed);

// True when the name is not empty and mending leaves it unchanged.
bool isSafe (const juce::String& name);
} // namespace SafeFileName
