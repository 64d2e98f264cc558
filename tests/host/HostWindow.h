#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11Screen.h"

// A host's plug-in window: the editor as the content of a top-level window
// with the framework's own title bar, shown with its top-left at `topLeft`.
class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow (juce::AudioProcessorEditor* editor, juce::Point<int> topLeft)
        : juce::DocumentWindow ("Sorvel", juce::Colours::black, juce::DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar (false);
        setContentOwned (editor, true);
        setTopLeftPosition (topLeft);
        setVisible (true);
    }

    void closeButtonPressed() override {}

    juce::AudioProcessorEditor& editor() { return *dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()); }

    // The plug-in's drawing of the editor area as the screen shows it.
    juce::Image grab() { return grabScreenArea (editor().getScreenBounds()); }
};
