/*
 * Builds and takes apart the paths that tell user presets from one another. user joins a category,
 * a name and the extension without checking them, and name and category split such a path again.
 * fromUserPath takes a finished path and gives the default byName identity when a part of it does
 * not fit.
 */
#include "PresetIdentity.h"

#include <cstring>

#include "PresetFile.h"
#include "SafeFileName.h"

PresetIdentity PresetIdentity::factory()
{
    return { Kind::factory, {} };
}

PresetIdentity PresetIdentity::user (const juce::String& name, const juce::String& category)
{
    return { Kind::user, (category.isEmpty() ? juce::String() : category + "/") + name + PresetFile::fileExtension };
}

PresetIdentity PresetIdentity::fromUserPath (const juce::String& path)
{
    // The length test refuses a bare extension, which would leave an empty name.
    if (! path.endsWith (PresetFile::fileExtension) || path.length() <= (int) std::strlen (PresetFile::fileExtension))
        return {};

    // Each part a name the library lists: not empty, not hidden (so neither
    // "." nor ".."), no other separator and no drive; as deep as a category
    // goes.
    const auto parts = juce::StringArray::fromTokens (path, "/", "");
    // Three category folders and the file name make at most four parts.
    if (parts.size() > deepestCategory + 1)
        return {};

    // An absolute path starts with '/', so its first part is empty and it is refused here.
    for (const auto& part : parts)
        if (part.isEmpty() || part.startsWithChar ('.') || part.containsAnyOf ("\\:") || part.containsChar (0))
            return {};

    return { Kind::user, path };
}

juce::String PresetIdentity::name() const
{
    if (! isUser())
        return {};

    return path.fromLastOccurrenceOf ("/", false, false).dropLastCharacters ((int) std::strlen (PresetFile::fileExtension));
}

juce::String PresetIdentity::category() const
{
    // Without a '/', upToLastOccurrenceOf returns the whole text, so "Pump.vstpreset" would come
    // out as its own category.
    return isUser() && path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", false, false) : juce::String();
}

juce::String PresetIdentity::describe (const juce::String& name, const juce::String& category)
{
    if (category.isEmpty())
        return name;

    return juce::StringArray::fromTokens (category, "/", "").joinIntoString (juce::String::fromUTF8 (" \xe2\x80\xba "))
           + juce::String::fromUTF8 (" \xe2\x80\xba ") + name;
}

juce::String PresetIdentity::userKey (const juce::String& name, const juce::String& category)
{
    return "User/" + (category.isEmpty() ? juce::String() : category + "/") + name;
}

bool PresetIdentity::isSafeCategory (const juce::String& category)
{
    if (category.isEmpty())
        return true;

    const auto parts = juce::StringArray::fromTokens (category, "/", "");
    if (parts.size() > deepestCategory)
        return false;

    for (const auto& part : parts)
        if (! SafeFileName::isSafe (part))
            return false;

    return true;
}
