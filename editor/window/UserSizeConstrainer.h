#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The window's size limits, which also tells when the user has finished
// dragging the window's resize corner: the size then chosen is the user's.
class UserSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    std::function<void()> onUserResized;

    void resizeEnd() override
    {
        if (onUserResized)
            onUserResized();
    }
};
