#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "LaneTabButton.h"

// One lane's entry in the lane row: the lane's power switch (a toggle without
// text, lying over the tab's left end), the tab that selects the lane for
// editing, and the attachment binding the power switch to the lane's on/off
// parameter.
struct LaneTab
{
    juce::ToggleButton power;
    LaneTabButton tab;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
};
