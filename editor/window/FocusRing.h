#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The ring drawn around the control that has the keyboard focus, in the
// look-and-feel's accent colour, while the window is being used from the
// keyboard: a key press inside the window turns it on, a mouse press
// anywhere in it turns it off again, so focus given by a click shows no
// ring. A child of the window that takes no clicks; it draws nothing while
// no ring is due. It is also the window's key listener for this purpose,
// attached to the window and to each control (it never uses a key).
class FocusRing : public juce::Component,
                  public juce::KeyListener,
                  private juce::FocusChangeListener
{
public:
    // Room between a control's edge and the ring, and the ring's thickness.
    static constexpr int gap = 1;
    static constexpr int thickness = 2;

    struct Window
    {
        // Whether a component is one of the window's controls with a ring.
        std::function<bool (juce::Component&)> isControl;
        // The area of a control the ring goes around, in its own coordinates.
        std::function<juce::Rectangle<int> (juce::Component&)> areaOf;
        // Told the control the ring is around now (or none).
        std::function<void (juce::Component*)> ringMoved;
    };

    FocusRing (juce::Component& windowToUse, Window callbacks);
    ~FocusRing() override;

    // The control the ring is drawn around, or null.
    juce::Component* getTarget() const noexcept { return target.getComponent(); }
    bool isKeyboardInUse() const noexcept { return keyboardInUse; }

    // Places the ring for the current focus (also run on every focus change).
    void update();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed; // the component's own, left as it is

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;

    juce::Component& window;
    Window callbacks;
    juce::Component::SafePointer<juce::Component> target;
    bool keyboardInUse = false;
};
