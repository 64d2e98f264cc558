// Every control of the window has a tooltip, found by walking the window's
// components; the tooltips name the keys of the controls that have some, and
// keep the preset row (shapes) and the header (whole sounds) apart.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PixelTestSupport.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"

namespace
{
// What a user can click, drag, type into or give the keyboard focus to.
bool isInteractive (juce::Component& c)
{
    if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
        || dynamic_cast<juce::TextEditor*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr)
        return true;

    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->isEditable();

    return c.getWantsKeyboardFocus();
}

juce::String tooltipOf (juce::Component& c)
{
    auto* client = dynamic_cast<juce::TooltipClient*> (&c);
    return client != nullptr ? client->getTooltip() : juce::String();
}

// The name a failure message gives a component: its class, name and text.
std::string describe (juce::Component& c)
{
    juce::String text = typeid (c).name();
    text << " '" << c.getName() << "'";

    if (auto* button = dynamic_cast<juce::Button*> (&c))
        text << " \"" << button->getButtonText() << "\"";

    return text.toStdString();
}

// Every component under `root`, shown now or not, but not inside the
// envelope editor (the drawing surface: its gestures and keys are in its
// menu and the manual, and a tip would cover the curve being drawn) nor the
// about panel (an overlay, not a control; its link is visited).
void collect (juce::Component& root, juce::Component& skipped, std::vector<juce::Component*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (child == &skipped)
            continue;

        found.push_back (child);
        collect (*child, skipped, found);
    }
}

class WindowTooltipsTest : public ::testing::Test
{
protected:
    SorvelAudioProcessor processor;
    std::unique_ptr<SorvelAudioProcessorEditor> editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
};

TEST_F (WindowTooltipsTest, EveryInteractiveComponentHasATooltip)
{
    std::vector<juce::Component*> components;
    collect (*editor, editor->getEnvelopeEditor(), components);
    auto& about = editor->getAboutPanel();
    int checked = 0;

    for (auto* c : components)
    {
        if (c == &about || ! isInteractive (*c))
            continue;

        ++checked;
        EXPECT_TRUE (tooltipOf (*c).isNotEmpty()) << describe (*c);
    }

    // The walk reaches the controls: knobs and their text boxes, the fader,
    // Loop, Length and its type, the lanes, the filters, the twelve shapes,
    // the preset bar and its arrows, the logo and the about panel's link.
    EXPECT_GT (checked, 50);
}

TEST_F (WindowTooltipsTest, TooltipsNameTheKeysOfTheirControls)
{
    auto& e = *editor;
    const std::vector<std::pair<juce::Component*, const char*>> keyed {
        { &e.getSmoothKnob().slider, "Page Up" },
        { &e.getMixKnob().slider, "Home and End" },
        { &e.getFilterControls (0).resonance.slider, "Shift: finer" },
        { &e.getDivisionButtons(), "Left and Right" },
        { e.getDivisionButtons().getButton (3), "Left and Right" },
        { e.getModifierButtons().getButton (0), "Left and Right" },
        { e.getFilterControls (1).slope->getButton (1), "Left and Right" },
        { &e.getLaneTab (2).tab, "Enter" },
        { e.getPresetButtons()[11], "Enter" },
        { &e.getPresetBar(), "Left and Right" },
        { &e.getPresetBar().getNextButton(), "Right" },
    };

    for (const auto& [component, key] : keyed)
        EXPECT_TRUE (tooltipOf (*component).contains (key)) << describe (*component) << ": " << tooltipOf (*component);
}

TEST_F (WindowTooltipsTest, ThePresetRowIsShapesForTheShownLaneTheHeaderWholeSounds)
{
    auto& e = *editor;

    // The row keeps its label; its tooltip and each shape's say what they are.
    EXPECT_EQ (e.getPresetsLabel().getText(), "Presets");
    EXPECT_TRUE (e.getPresetsLabel().getTooltip().contains ("shapes for the shown lane"));

    for (int k = 0; k < e.getPresetButtons().size(); ++k)
    {
        const auto tip = e.getPresetButtons()[k]->getTooltip();
        EXPECT_TRUE (tip.startsWith ("Shape " + juce::String (k + 1) + ", ")) << tip;
        EXPECT_TRUE (tip.contains ("shown lane")) << tip;
    }

    EXPECT_TRUE (tooltipOf (e.getHeader()).contains ("whole sounds"));
    EXPECT_TRUE (e.getPresetBar().getTooltip().contains ("whole sounds"));

    // Over the logo, the header's tooltip is the logo's.
    auto& header = e.getHeader();
    header.mouseMove (pixels::mouseAt (header, header.getLogoBounds().getCentre()));
    EXPECT_TRUE (tooltipOf (header).startsWith ("About Sorvel")) << tooltipOf (header);
}

TEST_F (WindowTooltipsTest, AKnobsTextBoxShowsTheKnobsTooltip)
{
    // The text boxes are rebuilt by layouts and style changes; the tip stays.
    auto& e = *editor;
    e.setSize (1200, 700);

    for (auto* slider : { &e.getSmoothKnob().slider, &e.getFilterControls (0).cutoff.slider })
    {
        for (auto* child : slider->getChildren())
        {
            if (auto* box = dynamic_cast<juce::Label*> (child))
            {
                EXPECT_EQ (box->getTooltip(), slider->getTooltip());
            }
        }
    }
}
} // namespace
