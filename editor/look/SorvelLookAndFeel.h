#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "SorvelPalette.h"

// The window's dark style: blue accents on near-black panels,
// recessed wells with a one-pixel rim, an orange LED for switches, bevelled
// knobs and a fader cap. Installed on the editor, so every component of the
// window draws through it. It holds no state besides its colours.
class SorvelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SorvelLookAndFeel();
    ~SorvelLookAndFeel() override;

    // Text buttons read this component property: 1 = tab, anything else
    // (or absent) = segment.
    static constexpr const char* styleProperty = "sorvelStyle";
    enum Style { segmentStyle = 0, tabStyle = 1 };

    // The buttons of dialogs and panels read this one instead: a framed
    // button, the default choice (filled with the accent) or a destructive
    // choice (filled red).
    static constexpr const char* dialogButtonProperty = "sorvelDialogButton";
    enum DialogButton { notADialogButton = 0, framedButton = 1, defaultChoiceButton = 2, destructiveButton = 3 };
    static constexpr juce::uint32 destructiveArgb = 0xffc0504d;
    static void setDialogButton (juce::Component& button, DialogButton kind);
    static DialogButton getDialogButton (const juce::Component& button);

    static void setStyle (juce::Component& component, int value);
    static int getStyle (const juce::Component& component);

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // juce::Slider::LookAndFeelMethods
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // juce::ResizableWindow::LookAndFeelMethods: the window's resize corner,
    // three short grip lines in the dim text colour, brighter while in use.
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // The ring around the control that has the keyboard focus: a rectangle
    // `thickness` px wide along the inside of `area`, in the accent colour.
    static void drawFocusRing (juce::Graphics&, juce::Rectangle<int> area, int thickness);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvelLookAndFeel)
};

// Drawing helpers shared by the look-and-feel and the editor's components.

// The recessed panel: a rim from rimTop to rimBottom, and one pixel inside it
// a well from wellTop to wellBottom (corner reduced by one).
void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float corner);

// A vertical gloss: c made brighter by 0.25 at the top to c made darker by
// 0.2 at the bottom.
void fillGlossy (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c);

// The diagonal background of the header bar and of the editor's lane row.
void fillTitleGradient (juce::Graphics& g, juce::Rectangle<float> r);
