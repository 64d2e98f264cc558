#pragma once

#include <juce_core/juce_core.h>

// Where the library keeps its files.
//
// User presets live where VST3 hosts look for a plug-in's user presets, so
// that hosts list them and Sorvel lists what hosts save there:
//   Linux    ~/.vst3/presets/Ostrakel/Sorvel/
//   macOS    ~/Library/Audio/Presets/Ostrakel/Sorvel/
//   Windows  %USERPROFILE%\Documents\VST3 Presets\Ostrakel\Sorvel (a folder)
// Sub-folders are categories.
//
// User shapes and the settings file live in the user's application data:
//   Linux    $XDG_DATA_HOME (default ~/.local/share)/Ostrakel/Sorvel/
//   macOS    ~/Library/Application Support/Ostrakel/Sorvel/
//   Windows  %APPDATA%\Ostrakel\Sorvel (a folder)
// with the shapes in Shapes/ and the settings in Settings.xml.
//
// Nothing here creates a folder; the writers do when they first write.
struct LibraryFolders
{
    juce::File userPresets;
    juce::File userShapes;
    juce::File settingsFile;

    // The folders of the user this process runs as.
    static LibraryFolders forThisUser();

    // The same layout under one folder (for tests and portable setups):
    // root/Presets, root/Shapes and root/Settings.xml.
    static LibraryFolders under (const juce::File& root);
};
