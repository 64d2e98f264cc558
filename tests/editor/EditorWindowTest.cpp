// The plug-in window against a real processor: its layout at the default,
// smallest and largest sizes, which controls each lane tab shows, what the
// power switches, the preset row and the Dry/Wet readout do, and how the
// window is put together and taken apart.
#include <gtest/gtest.h>

#include <memory>

#include "ParameterIds.h"
#include "PixelTestSupport.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"

namespace
{
using Rect = juce::Rectangle<int>;

// Googletest builds a new fixture for each TEST_F, so parameters, shapes and window sizes changed
// in one test do not reach the next.
class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
        // Visible, so that clicks can be routed by position; not on the desktop.
        editor->setVisible (true);
    }

    // A press and release at `p` (editor coordinates) on whatever component
    // lies there, as the mouse would deliver it.
    juce::Component* clickAt (juce::Point<int> p)
    {
        // Finds the front-most visible component at the point, so overlaps are settled as they
        // would be for a real click. The editor itself comes back where no child lies, and null
        // outside the window. Tests compare the result with the control they meant to hit.
        auto* target = editor->getComponentAt (p);

        if (target == nullptr)
            return nullptr;

        // A component expects mouse positions relative to its own top-left corner, not the
        // editor's.
        const auto local = target->getLocalPoint (editor.get(), p).toFloat();
        // The handlers are called directly, without the message loop, so whatever they do
        // synchronously can be checked right after the click.
        target->mouseDown (pixels::mouseAt (*target, local));
        target->mouseUp (pixels::mouseAt (*target, local));
        return target;
    }

    // Aims at the middle of `c`, converted to editor coordinates. If another component covers that
    // spot, that one gets the click and is returned, so the result is worth checking.
    juce::Component* clickIn (juce::Component& c) { return clickAt (editor->getLocalArea (&c, c.getLocalBounds()).getCentre()); }

    // Reads the value in the parameter's own units, unlike setParameter below, which takes 0 to 1.
    // For the mix, setting 0.5 reads back here as 50.
    float value (const char* id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    // Sets a parameter by its normalised 0 to 1 value, telling its listeners as host automation
    // would. Tests pump the message loop before looking at the controls.
    void setParameter (const char* id, float normalised)
    {
        processor.valueTreeState.getParameter (id)->setValueNotifyingHost (normalised);
    }

    // Which filter groups are visible: -1 none, 0 Low Pass, 1 High Pass;
    // fails when a group is only partly visible.
    ::testing::AssertionResult visibleFilterGroupIs (int expected)
    {
        for (int j = 0; j < 2; ++j)
        {
            auto& f = editor->getFilterControls (j);
            // With -1 this is false for both groups, so all ten parts must then be hidden. With 0
            // or 1, one group must be wholly visible and the other wholly hidden.
            const bool want = j == expected;
            juce::Component* parts[] = { f.slope.get(), &f.cutoff.slider, &f.cutoff.label,
                                         &f.resonance.slider, &f.resonance.label };

            for (auto* part : parts)
                if (part->isVisible() != want)
                    return ::testing::AssertionFailure() << "filter " << j << " part '" << part->getName()
                                                         << "' visible = " << part->isVisible();
        }
        return ::testing::AssertionSuccess();
    }

    // Declared before the editor, which refers to it: members are destroyed in reverse order, so
    // the window goes first.
    SorvelAudioProcessor processor;
    std::unique_ptr<SorvelAudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (EditorWindowTest, DefaultLayoutMatchesTheWorkedExample)
{
    // The rectangles below hold for this size only, so the test stops here if the default size
    // differs.
    ASSERT_EQ (editor->getBounds(), Rect (0, 0, 980, 600));

    // Holds a reference because components cannot be copied.
    struct Case
    {
        const char* name;
        juce::Component& component;
        Rect expected;
    };

    auto& e = *editor;
    // The numbers hang together. From the right edge, the loop switch ends at 898 + 72 = 970, 10
    // short of it, and the smooth knob ends at 888, 10 before the switch. The mix slider is
    // centred in its 48 pixel column: 924 + (48 - 26) / 2 = 935. The envelope editor ends at 114 +
    // 436 = 550, 8 above the preset row.
    const Case cases[] = {
        { "header", e.getHeader(), { 0, 0, 980, 38 } },
        { "loop switch", e.getLoopSwitch(), { 898, 8, 72, 22 } },
        { "smooth knob", e.getSmoothKnob().slider, { 812, 5, 76, 28 } },
        { "smooth label", e.getSmoothKnob().label, { 748, 8, 60, 22 } },
        { "Dry/Wet label", e.getMixKnob().label, { 924, 46, 48, 28 } },
        { "mix slider", e.getMixKnob().slider, { 935, 78, 26, 492 } },
        { "mix value label", e.getMixValueLabel(), { 924, 574, 48, 18 } },
        { "Length label", e.getLengthLabel(), { 8, 46, 54, 28 } },
        { "division buttons", e.getDivisionButtons(), { 62, 46, 480, 28 } },
        { "modifier buttons", e.getModifierButtons(), { 554, 46, 252, 28 } },
        { "Presets label", e.getPresetsLabel(), { 8, 558, 54, 34 } },
        { "envelope editor", e.getEnvelopeEditor(), { 8, 114, 908, 436 } },
        { "about panel", e.getAboutPanel(), { 0, 0, 980, 600 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.expected) << c.name;

    // The row is as wide as the envelope editor and ends at 82 + 32 = 114, exactly where the
    // editor begins.
    EXPECT_EQ (e.getLaneRowBounds(), Rect (8, 82, 908, 32));

    for (int i = 0; i < 3; ++i)
    {
        // The tabs touch each other, starting at 8, 132 and 256 and ending at 380.
        EXPECT_EQ (e.getLaneTab (i).tab.getBounds(), Rect (8 + 124 * i, 82, 124, 32)) << "tab " << i;
        // Each power switch covers the left 30 pixels of its own tab, so clicks meant for the tab
        // must land further right.
        EXPECT_EQ (e.getLaneTab (i).power.getBounds(), Rect (8 + 124 * i, 82, 30, 32)) << "power switch " << i;
    }

    // Both filter groups share one place (only one is ever visible).
    for (int j = 0; j < 2; ++j)
    {
        auto& f = e.getFilterControls (j);
        // Read from right to left: the resonance knob ends at 854 + 62 = 916, the row's right
        // edge. Its label ends at 850, the cutoff knob at 780, the cutoff label at 690 and the
        // slope buttons at 634.
        EXPECT_EQ (f.resonance.slider.getBounds(), Rect (854, 84, 62, 28)) << "filter " << j;
        EXPECT_EQ (f.resonance.label.getBounds(), Rect (786, 84, 64, 28)) << "filter " << j;
        EXPECT_EQ (f.cutoff.slider.getBounds(), Rect (694, 84, 86, 28)) << "filter " << j;
        EXPECT_EQ (f.cutoff.label.getBounds(), Rect (646, 84, 44, 28)) << "filter " << j;
        EXPECT_EQ (f.slope->getBounds(), Rect (530, 88, 104, 20)) << "filter " << j;

        // Less its text box, each knob keeps 28 pixels for the dial: 62 - 34 and 86 - 58. That
        // equals the knob's height, so the dial has a square.
        EXPECT_EQ (f.resonance.slider.getTextBoxWidth(), 34);
        EXPECT_EQ (f.cutoff.slider.getTextBoxWidth(), 58);
        EXPECT_EQ (f.cutoff.slider.getTextBoxHeight(), 16);
    }

    const auto& presets = e.getPresetButtons();
    // Twelve buttons of 65 with gaps of 6 give the step of 71. The last one ends at 62 + 71 * 11 +
    // 65 = 908, inside the row that ends at 916.
    ASSERT_EQ (presets.size(), 12);
    for (int k = 0; k < presets.size(); ++k)
        EXPECT_EQ (presets[k]->getBounds(), Rect (62 + 71 * k, 558, 65, 34)) << "preset " << k;
}

// Checks what stretches with the window and what keeps its size, at both ends of the allowed
// range.
TEST_F (EditorWindowTest, SmallestAndLargestSizes)
{
    struct Case
    {
        int width, height, presetWidth;
        Rect envelopeEditor;
    };

    // The envelope editor is 72 narrower and 164 lower than the window: 940 - 72 = 868 and 500 -
    // 164 = 336. The preset width is the whole-pixel share of what the label and gaps leave: (876
    // - 62 - 66) / 12 = 62.3 gives 62, and (1636 - 62 - 66) / 12 = 125.7 gives 125.
    const Case cases[] = {
        { 940, 500, 62, { 8, 114, 868, 336 } },
        { 1700, 1100, 125, { 8, 114, 1628, 936 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // setSize lays the children out before it returns, so their bounds can be read at once.
        editor->setSize (c.width, c.height);

        EXPECT_EQ (editor->getEnvelopeEditor().getBounds(), c.envelopeEditor);
        EXPECT_EQ (editor->getAboutPanel().getBounds(), editor->getLocalBounds());
        // Header controls and the Dry/Wet column are held to the right edge, the bottom rows to
        // the lower edge, so these distances stay the same at both sizes.
        EXPECT_EQ (editor->getLoopSwitch().getRight(), c.width - 10);
        EXPECT_EQ (editor->getMixValueLabel().getBottom(), c.height - 8);

        const auto& presets = editor->getPresetButtons();
        for (int k = 0; k < presets.size(); ++k)
            EXPECT_EQ (presets[k]->getBounds(), Rect (62 + (c.presetWidth + 6) * k, c.height - 42, c.presetWidth, 34)) << k;

        // The length row's buttons keep their widths over the whole range.
        EXPECT_EQ (editor->getDivisionButtons().getBounds(), Rect (62, 46, 480, 28));
        EXPECT_EQ (editor->getModifierButtons().getBounds(), Rect (554, 46, 252, 28));
    }

    // The narrowest window is the tight case: the slope buttons move left by 40, from 530 to 490,
    // while the tabs still end at 380. That leaves 110 pixels between them.
    editor->setSize (940, 500);
    EXPECT_EQ (editor->getFilterControls (0).slope->getX(), 490);
    EXPECT_EQ (editor->getLaneTab (2).tab.getRight(), 380);
}

TEST_F (EditorWindowTest, FilterControlsStayRightOfTheTabsAtEveryAllowedWidth)
{
    // Measured once, at the default width. It serves for every width because the tabs keep their
    // place when the window is resized.
    const int tabsEnd = editor->getLaneTab (2).tab.getRight();

    // Goes through all 761 widths rather than the two ends, so a rounding slip at a single width
    // would show.
    for (int width = 940; width <= 1700; ++width)
    {
        editor->setSize (width, 600);

        for (int j = 0; j < 2; ++j)
        {
            auto& f = editor->getFilterControls (j);
            // ASSERT rather than EXPECT, so a broken layout reports the first bad width instead of
            // hundreds of them.
            ASSERT_GE (f.slope->getX(), tabsEnd) << "width " << width;
            // 64 is the 48 pixel Dry/Wet column with a margin of 8 on either side.
            ASSERT_EQ (f.resonance.slider.getRight(), width - 64) << "width " << width;
        }
    }
}

TEST_F (EditorWindowTest, OpensOnTheVolumeLaneAndIsResizableWithinItsLimits)
{
    EXPECT_EQ (editor->getCurrentLane(), 0);
    EXPECT_EQ (editor->getEnvelopeEditor().getLane(), 0);
    EXPECT_TRUE (visibleFilterGroupIs (-1));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (editor->getLaneTab (i).tab.getToggleState(), i == 0) << i;

    EXPECT_TRUE (editor->isResizable());
    // Stops here on null, because the next line dereferences it.
    ASSERT_NE (editor->resizableCorner, nullptr);
    EXPECT_TRUE (editor->resizableCorner->isVisible());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // These limits are the same sizes that the two layout tests above use. Change them together,
    // or those tests no longer cover the range a user can reach.
    EXPECT_EQ (constrainer->getMinimumWidth(), 940);
    EXPECT_EQ (constrainer->getMinimumHeight(), 500);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1700);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1100);

    // The about panel starts hidden and lies above every ordinary child.
    auto& about = editor->getAboutPanel();
    EXPECT_FALSE (about.isVisible());
    // Children are stored from back to front, so a higher index lies nearer the viewer. Only
    // components marked always-on-top may come after the panel.
    for (int i = editor->getIndexOfChildComponent (&about) + 1; i < editor->getNumChildComponents(); ++i)
        EXPECT_TRUE (editor->getChildComponent (i)->isAlwaysOnTop()) << editor->getChildComponent (i)->getName();
}

TEST_F (EditorWindowTest, TabClicksChooseTheLaneItsFilterControlsAndTheEnvelopeEditorsLane)
{
    struct Case
    {
        int tab, filterGroup;
    };

    // Through every transition, including back to Volume and between the filters.
    const Case sequence[] = { { 1, 0 }, { 2, 1 }, { 0, -1 }, { 2, 1 }, { 1, 0 }, { 0, -1 } };

    // Each step starts from the lane the previous one left, so the order matters. From Volume the
    // six steps go 0-1, 1-2, 2-0, 0-2, 2-1 and 1-0, which is each ordered pair once.
    for (const auto& c : sequence)
    {
        SCOPED_TRACE (c.tab);
        auto& tab = editor->getLaneTab (c.tab).tab;

        // Right of the power switch that lies over the tab's left end.
        auto* clicked = clickAt ({ tab.getX() + 80, tab.getBounds().getCentreY() });
        // If the click went elsewhere, the checks below would say nothing about the tab.
        ASSERT_EQ (clicked, &tab);

        EXPECT_EQ (editor->getCurrentLane(), c.tab);
        EXPECT_EQ (editor->getEnvelopeEditor().getLane(), c.tab);
        EXPECT_TRUE (visibleFilterGroupIs (c.filterGroup));

        // Exactly one tab is lit: the old one must go out as well as the new one coming on.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (editor->getLaneTab (i).tab.getToggleState(), i == c.tab) << "tab " << i;
    }

    // Clicking the selected tab keeps it selected (tabs do not toggle themselves).
    clickIn (editor->getLaneTab (0).tab);
    // The tab's centre is 62 pixels in, clear of the 30 pixel power switch, so this click does
    // reach the tab.
    EXPECT_TRUE (editor->getLaneTab (0).tab.getToggleState());
    EXPECT_EQ (editor->getCurrentLane(), 0);
}

TEST_F (EditorWindowTest, SelectLaneClampsItsArgument)
{
    // Covers the first values outside the range on each side (3 and -1), values far outside, and
    // 1, which must pass through unchanged.
    const std::pair<int, int> cases[] = { { 5, 2 }, { -1, 0 }, { 3, 2 }, { 1, 1 }, { -100, 0 } };

    for (const auto& [argument, expected] : cases)
    {
        editor->selectLane (argument);
        EXPECT_EQ (editor->getCurrentLane(), expected) << argument;
        EXPECT_EQ (editor->getEnvelopeEditor().getLane(), expected) << argument;
        EXPECT_TRUE (editor->getLaneTab (expected).tab.getToggleState()) << argument;
        // Lane 0 gives -1, no filter group; lanes 1 and 2 give groups 0 and 1.
        EXPECT_TRUE (visibleFilterGroupIs (expected - 1)) << argument;
    }
}

TEST_F (EditorWindowTest, PowerSwitchesFlipTheirLaneWithoutChangingTheTab)
{
    // In lane order, so that index i names the same lane here and in getLaneTab.
    const char* ids[] = { ParameterIds::volOn, ParameterIds::lpOn, ParameterIds::hpOn };
    // With lane 1 selected, the loop tries the switch of the selected lane as well as those of the
    // other two.
    editor->selectLane (1);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (ids[i]);
        auto& power = editor->getLaneTab (i).power;
        // The test assumes nothing about which lanes start switched on.
        const float before = value (ids[i]);

        // The switch lies over its tab; getting it back shows that the tab did not take the click.
        ASSERT_EQ (clickIn (power), &power);
        EXPECT_EQ (value (ids[i]), before >= 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ (editor->getCurrentLane(), 1);
        EXPECT_TRUE (visibleFilterGroupIs (0));

        for (int other = 0; other < 3; ++other)
        {
            if (other != i)
            {
                // The other switches must still agree with their own parameters, which a crossed
                // attachment would break.
                EXPECT_EQ (editor->getLaneTab (other).power.getToggleState(), value (ids[other]) >= 0.5f);
            }
        }

        // The second click checks the way back and restores the lane before the next round.
        ASSERT_EQ (clickIn (power), &power);
        EXPECT_EQ (value (ids[i]), before);
    }

    // Host automation moves the switch.
    setParameter (ParameterIds::hpOn, 1.0f);
    pixels::pump (50);
    EXPECT_TRUE (editor->getLaneTab (2).power.getToggleState());
    // Both directions are tried, since a switch that never moved would still agree with one of
    // them.
    setParameter (ParameterIds::hpOn, 0.0f);
    pixels::pump (50);
    EXPECT_FALSE (editor->getLaneTab (2).power.getToggleState());
}

TEST_F (EditorWindowTest, PresetReplacesOnlyTheEditedLanesShape)
{
    // The array holds copies, so they keep the old shapes after the preset is applied.
    const EnvelopeShape before[] = { processor.getShape (0), processor.getShape (1), processor.getShape (2) };

    // A preset that differs from what every lane holds now.
    int preset = 0;
    // The index is checked first, so makePresetShape is not asked for a preset past the last one.
    while (preset < numShapePresets && (makePresetShape (preset) == before[0] || makePresetShape (preset) == before[1]
                                        || makePresetShape (preset) == before[2]))
        ++preset;
    // The search ends at numShapePresets when no preset differs. Applying a shape the lane already
    // had would prove nothing.
    ASSERT_LT (preset, numShapePresets);

    clickIn (editor->getLaneTab (2).tab);
    // Read after the tab click and just before the preset click, so the later comparison covers
    // the preset alone.
    const int versionBefore = processor.shapeVersion.load();

    auto* button = editor->getPresetButtons()[preset];
    ASSERT_EQ (clickIn (*button), button);

    EXPECT_EQ (processor.getShape (2), makePresetShape (preset));
    EXPECT_EQ (processor.getShape (0), before[0]);
    EXPECT_EQ (processor.getShape (1), before[1]);
    // Only an increase is required; the test does not fix how many steps one preset takes.
    EXPECT_GT (processor.shapeVersion.load(), versionBefore);

    // The envelope editor picks it up on its next tick; the other lanes show unchanged.
    pixels::pump (100);
    EXPECT_EQ (editor->getEnvelopeEditor().getShape(), makePresetShape (preset));

    clickIn (editor->getLaneTab (0).tab);
    EXPECT_EQ (editor->getEnvelopeEditor().getShape(), before[0]);
    clickIn (editor->getLaneTab (1).tab);
    EXPECT_EQ (editor->getEnvelopeEditor().getShape(), before[1]);
}

TEST_F (EditorWindowTest, PresetButtonsHoldThePresetsInOrder)
{
    const auto& presets = editor->getPresetButtons();
    // Stops on a wrong count, because the loop hands each button index to makePresetShape.
    ASSERT_EQ (presets.size(), numShapePresets);

    for (int k = 0; k < presets.size(); ++k)
    {
        EXPECT_EQ (presets[k]->getShape(), makePresetShape (k)) << k;
        // The buttons all carry the same name, so their place in the row and their shape are what
        // tell them apart.
        EXPECT_EQ (presets[k]->getName(), "shape") << k;
    }
}

TEST_F (EditorWindowTest, DryWetReadoutFollowsTheParameterIncludingAutomation)
{
    auto& readout = editor->getMixValueLabel();
    EXPECT_EQ (readout.getText(), "100 %");

    // Host automation arrives asynchronously on the message thread.
    const std::pair<float, const char*> automation[] = { { 0.25f, "25 %" }, { 0.0f, "0 %" }, { 0.333f, "33 %" } };
    for (const auto& [normalised, text] : automation)
    {
        setParameter (ParameterIds::mix, normalised);
        pixels::pump (50);
        EXPECT_EQ (readout.getText(), text);
        EXPECT_NEAR (editor->getMixKnob().slider.getValue(), 100.0 * normalised, 1.0e-3);
    }

    // Moving the fader changes both the parameter and the readout.
    editor->getMixKnob().slider.setValue (40.0, juce::sendNotificationSync);
    EXPECT_EQ (readout.getText(), "40 %");
    // 40 and not 0.4, because the raw value is in percent.
    EXPECT_FLOAT_EQ (value (ParameterIds::mix), 40.0f);

    // A fresh window shows the current value at once.
    editor.reset();
    editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
    // Not pumped on purpose: the text must be right as soon as the constructor returns.
    EXPECT_EQ (editor->getMixValueLabel().getText(), "40 %");
}

TEST_F (EditorWindowTest, ControlsAreBoundToTheirParameters)
{
    // Each control is moved by its parameter: the attachments are on the right IDs.
    struct Case
    {
        const char* id;
        juce::Slider& slider;
    };

    auto& e = *editor;
    // The filter entries come in pairs for Low Pass and High Pass, so a control bound to the other
    // filter's parameter would be caught.
    const Case cases[] = {
        { ParameterIds::smooth, e.getSmoothKnob().slider },
        { ParameterIds::mix, e.getMixKnob().slider },
        { ParameterIds::lpFreq, e.getFilterControls (0).cutoff.slider },
        { ParameterIds::lpRes, e.getFilterControls (0).resonance.slider },
        { ParameterIds::hpFreq, e.getFilterControls (1).cutoff.slider },
        { ParameterIds::hpRes, e.getFilterControls (1).resonance.slider },
    };

    for (const auto& c : cases)
    {
        auto* parameter = processor.valueTreeState.getParameter (c.id);
        setParameter (c.id, 0.3f);
        pixels::pump (30);
        // The slider shows real units, so the expected value is converted from 0.3. The tolerance
        // is a thousandth of the parameter's range, which suits wide and narrow ranges alike: for
        // the mix, 0 to 100, it is 0.1.
        EXPECT_NEAR (c.slider.getValue(), parameter->convertFrom0to1 (0.3f), 1.0e-3 * parameter->getNormalisableRange().getRange().getLength()) << c.id;
    }

    // Off and then on, so the switch has to move at least once whatever state it started in.
    setParameter (ParameterIds::loop, 0.0f);
    pixels::pump (30);
    EXPECT_FALSE (e.getLoopSwitch().getToggleState());
    setParameter (ParameterIds::loop, 1.0f);
    pixels::pump (30);
    EXPECT_TRUE (e.getLoopSwitch().getToggleState());

    // Choice rows light the parameter's choice.
    setParameter (ParameterIds::hpSlope, 0.0f);
    pixels::pump (30);
    EXPECT_TRUE (e.getFilterControls (1).slope->getButton (0)->getToggleState());
    EXPECT_EQ (e.getDivisionButtons().getNumButtons(), 8);
    EXPECT_EQ (e.getModifierButtons().getNumButtons(), 3);
    EXPECT_EQ (e.getFilterControls (0).slope->getNumButtons(), 2);
}

TEST_F (EditorWindowTest, ControlStylesTextsAndTooltips)
{
    auto& e = *editor;

    EXPECT_EQ (e.getLoopSwitch().getButtonText(), "Loop");
    // Only the beginning is compared, which leaves the rest of the tooltip free to change.
    EXPECT_TRUE (e.getLoopSwitch().getTooltip().startsWith ("On: the envelopes loop in sync with the host."));

    const char* names[] = { "Volume", "Low Pass", "High Pass" };
    for (int i = 0; i < 3; ++i)
    {
        auto& lane = e.getLaneTab (i);
        EXPECT_EQ (lane.tab.getButtonText(), names[i]);
        EXPECT_EQ (SorvelLookAndFeel::getStyle (lane.tab), 1);
        // A tab that toggled itself would go out when clicked while selected. Its lit state has to
        // come from the lane selection instead.
        EXPECT_FALSE (lane.tab.getClickingTogglesState());
        EXPECT_EQ (lane.power.getButtonText(), "");
        // The switch has no text of its own, so the tooltip is what names its lane.
        EXPECT_EQ (lane.power.getTooltip(), juce::String ("Switch ") + names[i] + " on or off");
    }

    for (int j = 0; j < 2; ++j)
        EXPECT_EQ (e.getFilterControls (j).cutoff.slider.getTooltip(),
                   "Cutoff when the envelope is at the bottom. At the top the filter is fully open.");

    struct Knob
    {
        LabelledKnob& knob;
        const char* text;
        juce::Slider::SliderStyle style;
        int textBoxWidth;
        juce::Justification justification;
    };

    // A sample rather than all knobs: one cutoff and one resonance stand for both filters. The mix
    // slider has a text box width of 0 because its value is shown in the separate label below it.
    const Knob knobs[] = {
        { e.getSmoothKnob(), "Smooth", juce::Slider::RotaryHorizontalVerticalDrag, 48, juce::Justification::centredRight },
        { e.getFilterControls (0).cutoff, "Cutoff", juce::Slider::RotaryHorizontalVerticalDrag, 58, juce::Justification::centredRight },
        { e.getFilterControls (1).resonance, "Resonance", juce::Slider::RotaryHorizontalVerticalDrag, 34, juce::Justification::centredRight },
        { e.getMixKnob(), "Dry/Wet", juce::Slider::LinearBarVertical, 0, juce::Justification::centred },
    };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.text);
        EXPECT_EQ (k.knob.label.getText(), k.text);
        EXPECT_EQ (k.knob.slider.getSliderStyle(), k.style);
        EXPECT_EQ (k.knob.slider.getTextBoxWidth(), k.textBoxWidth);
        EXPECT_EQ (k.knob.label.getJustificationType(), k.justification);
        EXPECT_EQ (k.knob.label.getFont().getHeight(), 12.0f);
        EXPECT_EQ (k.knob.label.findColour (juce::Label::textColourId), juce::Colour (0xff9aa3b0));
    }

    EXPECT_EQ (e.getMixKnob().slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (e.getSmoothKnob().slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_TRUE (e.getSmoothKnob().slider.isTextBoxEditable());
    EXPECT_TRUE (e.getFilterControls (0).cutoff.slider.isTextBoxEditable());

    EXPECT_EQ (e.getMixValueLabel().getFont().getHeight(), 11.0f);
    EXPECT_EQ (e.getMixValueLabel().getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (e.getLengthLabel().getText(), "Length");
    EXPECT_EQ (e.getLengthLabel().getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (e.getPresetsLabel().getText(), "Presets");

    // The tooltip window belongs to the window and every control draws
    // through the window's look-and-feel.
    EXPECT_EQ (e.getTooltipWindow().getParentComponent(), editor.get());
    // A cast of a pointer gives null on the wrong type, so a mismatch fails the check instead of
    // throwing.
    EXPECT_NE (dynamic_cast<SorvelLookAndFeel*> (&e.getLookAndFeel()), nullptr);
    // A component without a look-and-feel of its own uses its parent's. Comparing addresses shows
    // that it is the very same object, not just one of the same class.
    EXPECT_EQ (&e.getLaneTab (1).tab.getLookAndFeel(), &e.getLookAndFeel());
    EXPECT_EQ (&e.getTooltipWindow().getLookAndFeel(), &e.getLookAndFeel());
}

TEST_F (EditorWindowTest, LogoOpensTheAboutPanelOverTheWholeWindow)
{
    auto& header = editor->getHeader();
    auto& about = editor->getAboutPanel();
    // Without a logo there would be no meaningful place to click below.
    ASSERT_TRUE (header.hasLogo());

    const auto logo = header.getLogoBounds().getCentre();
    // Sent straight to the header in its own coordinates, and only the release: that alone has to
    // open the panel.
    header.mouseUp (pixels::mouseAt (header, logo));

    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.getBounds(), editor->getLocalBounds());
    // It takes the clicks meant for the controls underneath.
    EXPECT_EQ (editor->getComponentAt (editor->getLaneTab (1).tab.getBounds().getCentre()), &about);
}

TEST_F (EditorWindowTest, PaintsTheBackgroundAndTheLaneRowGradient)
{
    const auto image = pixels::render (*editor);
    const juce::Colour window (0xff17171d), surface (0xff20212a);

    // The empty end of the length row, and below the Dry/Wet column.
    EXPECT_TRUE (pixels::near (pixels::at (image, 860, 60), window));
    // The mix readout ends at 592, so y 596 falls in the margin below it.
    EXPECT_TRUE (pixels::near (pixels::at (image, 955, 596), window)); // left of the resize corner

    // The lane row right of the tabs (no filter controls on the Volume lane):
    // bright at its top-left, dark further right and down.
    const auto left = pixels::at (image, 384, 83);
    const auto right = pixels::at (image, 912, 112);
    // Brightness is compared with the surface colour instead of fixed values, so the gradient's
    // exact shades may change as long as one end stays lighter and the other darker.
    EXPECT_GT (left.getBrightness(), surface.getBrightness());
    EXPECT_LT (right.getBrightness(), surface.getBrightness());
    EXPECT_FALSE (pixels::near (left, window, 4));
}

TEST_F (EditorWindowTest, ReopeningAndClosingLeaveTheProcessorWorking)
{
    // Closing with the about panel open and a filter lane selected, then
    // opening again: the new window starts on the Volume lane.
    editor->selectLane (2);
    editor->getAboutPanel().show();
    editor.reset();

    editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
    EXPECT_EQ (editor->getCurrentLane(), 0);
    EXPECT_FALSE (editor->getAboutPanel().isVisible());

    // Parameter changes with no window open reach a new one.
    editor.reset();
    // Set while no window exists to hear it, so the next one has to read the value for itself when
    // it is built.
    setParameter (ParameterIds::mix, 0.5f);
    editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
    EXPECT_EQ (editor->getMixValueLabel().getText(), "50 %");
}
} // namespace
