/*
 * Works out where a user's presets, shapes and settings belong on each platform. Presets hang from
 * one root, shapes and settings from another, each with the maker and product folders beneath it.
 * Only paths are put together here; nothing is created on the disk.
 */
#include "LibraryFolders.h"

namespace
{
constexpr const char* maker = "Ostrakel";
constexpr const char* product = "Sorvel";

juce::File userPresetRoot()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets");
   #elif JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Audio/Presets");
   #else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets");
   #endif
}

juce::File userDataRoot()
{
   #if JUCE_WINDOWS || JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #else
    // XDG_DATA_HOME counts only when it is an absolute path; a relative one
    // is ignored, as the XDG base directories require.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // For example, /data is taken as it stands, while an unset variable or a plain "data" falls
    // through to .local/share in the home folder.
    if (fromEnvironment.isNotEmpty() && juce::File::isAbsolutePath (fromEnvironment))
        return juce::File (fromEnvironment);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
   #endif
}
} // namespace

LibraryFolders LibraryFolders::forThisUser()
{
    const auto data = userDataRoot().getChildFile (maker).getChildFile (product);
    // The values go by position: presets, shapes, settings.
    return { userPresetRoot().getChildFile (maker).getChildFile (product), data.getChildFile ("Shapes"),
             data.getChildFile ("Settings.xml") };
}

// Puts all three side by side in `root`, with no maker or product level between.
LibraryFolders LibraryFolders::under (const juce::File& root)
{
    return { root.getChildFile ("Presets"), root.getChildFile ("Shapes"), root.getChildFile ("Settings.xml") };
}
