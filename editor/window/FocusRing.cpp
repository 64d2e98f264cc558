/*
 * Draws an outline around the focused control for keyboard users. Key presses, mouse presses and
 * focus changes all end in update(), which works the ring out afresh from the current focus and
 * the keyboardInUse flag.
 */
#include "FocusRing.h"

#include "SorvelLookAndFeel.h"

FocusRing::FocusRing (juce::Component& windowToUse, Window callbacksToUse)
    : window (windowToUse),
      callbacks (std::move (callbacksToUse))
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    // The true asks for events of nested children too, so a press on a control inside the window
    // also reaches mouseDown() here.
    window.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeMouseListener (this);
}

void FocusRing::update()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    juce::Component* ringed = nullptr;

    if (keyboardInUse && focused != nullptr && window.isParentOf (focused) && callbacks.isControl (*focused))
        ringed = focused;

    if (ringed != nullptr)
    {
        // The area is translated into the window's coordinates, then grown by 1 + 2 = 3 px: 40 x
        // 20 gives a ring of 46 x 26.
        const auto area = window.getLocalArea (ringed, callbacks.areaOf (*ringed));
        setBounds (area.expanded (gap + thickness));
    }

    setVisible (ringed != nullptr);

    if (ringed != target.getComponent())
    {
        // Set before the callback, so getTarget() already gives the new control inside ringMoved.
        target = ringed;

        if (callbacks.ringMoved != nullptr)
            callbacks.ringMoved (ringed);
    }
}

void FocusRing::paint (juce::Graphics& g)
{
    SorvelLookAndFeel::drawFocusRing (g, getLocalBounds(), thickness);
}

void FocusRing::mouseDown (const juce::MouseEvent&)
{
    keyboardInUse = false;
    update();
}

bool FocusRing::keyPressed (const juce::KeyPress&, juce::Component*)
{
    keyboardInUse = true;
    update();
    return false;
}

void FocusRing::globalFocusChanged (juce::Component*)
{
    update();
}
