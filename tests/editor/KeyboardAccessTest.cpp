// The window without a mouse, against a real processor: keys delivered
// through the window's peer as the windowing system delivers them (Tab
// order, the envelope editor's keys, knob, choice and button keys, the
// focus ring), and what screen readers read from each control's
// accessibility handler.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EnvelopeAccessibility.h"
#include "EnvelopeKeyboard.h"
#include "ParameterIds.h"
#include "PixelTestSupport.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"
#include "SweepFilter.h"

// Defined in ShapeEditingTest.cpp.
void ignoreXErrorsOfWindowsWithoutAWindowManager();

namespace
{
using Action = EnvelopeKeyboard::Action;
using Key = juce::KeyPress;

const auto cmd = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto alt = juce::ModifierKeys::altModifier;

// Role names as a screen reader says them.
juce::String roleName (juce::AccessibilityRole role)
{
    switch (role)
    {
        case juce::AccessibilityRole::button: return "button";
        case juce::AccessibilityRole::toggleButton: return "toggle button";
        case juce::AccessibilityRole::slider: return "slider";
        case juce::AccessibilityRole::group: return "group";
        case juce::AccessibilityRole::label: return "label";
        case juce::AccessibilityRole::staticText: return "text";
        case juce::AccessibilityRole::comboBox: return "combo box";
        default: return "role " + juce::String ((int) role);
    }
}

class KeyboardAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ignoreXErrorsOfWindowsWithoutAWindowManager();
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
        editor->setVisible (true);

        // Inside a window of the host's, as a host shows it.
        host.setSize (editor->getWidth(), editor->getHeight());
        host.addAndMakeVisible (*editor);
        host.setVisible (true);
        host.addToDesktop (0);
        pixels::pump (30);
        ASSERT_NE (editor->getPeer(), nullptr);
    }

    void TearDown() override
    {
        host.removeFromDesktop();
        editor.reset();
    }

    // A press and release of the left mouse button at `p` in the window.
    void click (juce::Point<float> p)
    {
        auto* peer = editor->getPeer();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (source, p, {}, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        pixels::pump (10);
    }

    // A key as the windowing system hands it to the window; true when used.
    bool press (int code, juce::ModifierKeys mods = {})
    {
        const auto used = editor->getPeer()->handleKeyPress (Key (code, mods, 0));
        pixels::pump (5); // focus listeners and clicks are delivered asynchronously
        return used;
    }

    void focus (juce::Component& c)
    {
        c.grabKeyboardFocus();
        pixels::pump (5);
        ASSERT_TRUE (c.hasKeyboardFocus (false));
    }

    // Delivers messages until `done` holds (clicks and timers are asynchronous), at most three seconds.
    static bool waitFor (const std::function<bool()>& done)
    {
        for (int waited = 0; ! done(); waited += 5)
        {
            if (waited > 3000)
                return false;
            pixels::pump (5);
        }
        return true;
    }

    juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    EnvelopeEditor& envelope() { return editor->getEnvelopeEditor(); }
    std::string text (int lane) { return toText (processor.getShape (lane)); }
    float normalised (const char* id) { return processor.valueTreeState.getParameter (id)->getValue(); }

    void setPlain (const char* id, float plain)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    SorvelAudioProcessor processor;
    juce::Component host;
    std::unique_ptr<SorvelAudioProcessorEditor> editor;
};

// Counts a parameter's change gestures and the values set inside and outside them.
struct GestureLog : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { (open > 0 ? inside : outside)++; }
    void parameterGestureChanged (int, bool starting) override
    {
        open += starting ? 1 : -1;
        (starting ? begins : ends)++;
    }

    int open = 0, begins = 0, ends = 0, inside = 0, outside = 0;
};

//==============================================================================
TEST_F (KeyboardAccessTest, EnvelopeKeysEditTheSelectedPointOneUndoStepPerChange)
{
    processor.setShape (0, EnvelopeShape ({ { 0.0f, 1.0f, 0.0f }, { 0.25f, 0.5f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 0.5f, 0.0f } }));
    processor.getShapeHistory().clear();
    editor->selectLane (0);
    const auto initial = text (0);
    focus (envelope());
    EXPECT_EQ (envelope().getKeyboard().getSelectedPoint(), 0);

    struct Step
    {
        int code;
        juce::ModifierKeys mods;
        int times;
        const char* shape; // after the key(s)
        int selected;
    };

    // Levels move by 1/8 (Shift 1/64), times by 1/16 (Shift 1/256), bends by
    // 0.1; every limit holds: the top, the edges, the neighbours, the ends.
    const Step steps[] = {
        { Key::upKey, {}, 1, "0,1000000,0;250000,500000,0;500000,0,0;1000000,500000,0", 0 },
        { Key::downKey, {}, 1, "0,875000,0;250000,500000,0;500000,0,0;1000000,500000,0", 0 },
        { Key::downKey, shift, 1, "0,859375,0;250000,500000,0;500000,0,0;1000000,500000,0", 0 },
        { Key::rightKey, cmd, 1, "0,859375,0;250000,500000,0;500000,0,0;1000000,500000,0", 0 },
        { Key::leftKey, {}, 1, "0,859375,0;250000,500000,0;500000,0,0;1000000,500000,0", 0 },
        { Key::rightKey, {}, 1, "0,859375,0;250000,500000,0;500000,0,0;1000000,500000,0", 1 },
        { Key::rightKey, cmd, 1, "0,859375,0;312500,500000,0;500000,0,0;1000000,500000,0", 1 },
        { Key::rightKey, cmd, 4, "0,859375,0;500000,500000,0;500000,0,0;1000000,500000,0", 1 },
        { Key::leftKey, cmd | shift, 1, "0,859375,0;496094,500000,0;500000,0,0;1000000,500000,0", 1 },
        { Key::leftKey, cmd, 9, "0,859375,0;0,500000,0;500000,0,0;1000000,500000,0", 1 },
        { Key::upKey, shift, 2, "0,859375,0;0,531250,0;500000,0,0;1000000,500000,0", 1 },
        { ']', {}, 1, "0,859375,0;0,531250,100000;500000,0,0;1000000,500000,0", 1 },
        { '[', {}, 3, "0,859375,0;0,531250,-200000;500000,0,0;1000000,500000,0", 1 },
        { Key::downKey, {}, 9, "0,859375,0;0,0,-200000;500000,0,0;1000000,500000,0", 1 },
        { Key::rightKey, {}, 1, "0,859375,0;0,0,-200000;500000,0,0;1000000,500000,0", 2 },
        { Key::insertKey, {}, 1, "0,859375,0;0,0,-200000;500000,0,0;750000,250000,0;1000000,500000,0", 3 },
        { Key::deleteKey, {}, 1, "0,859375,0;0,0,-200000;500000,0,0;1000000,500000,0", 2 },
        { Key::rightKey, {}, 5, "0,859375,0;0,0,-200000;500000,0,0;1000000,500000,0", 3 },
        { Key::leftKey, cmd, 1, "0,859375,0;0,0,-200000;500000,0,0;1000000,500000,0", 3 },
        { ']', {}, 1, "0,859375,0;0,0,-200000;500000,0,0;1000000,500000,0", 3 },
        { Key::backspaceKey, {}, 1, "0,859375,0;0,0,-200000;500000,0,0;1000000,500000,0", 3 },
        { Key::returnKey, {}, 1, "0,859375,0;0,0,-200000;500000,0,0;750000,250000,0;1000000,500000,0", 3 },
        { Key::backspaceKey, {}, 1, "0,859375,0;0,0,-200000;500000,0,0;1000000,500000,0", 2 },
    };

    int changes = 0;
    auto before = text (0);

    for (const auto& s : steps)
    {
        SCOPED_TRACE (Key (s.code, s.mods, 0).getTextDescription() + " x" + juce::String (s.times));

        for (int i = 0; i < s.times; ++i)
        {
            EXPECT_TRUE (press (s.code, s.mods));
            changes += text (0) != before ? 1 : 0;
            before = text (0);
        }

        EXPECT_EQ (text (0), s.shape);
        EXPECT_EQ (toText (envelope().getShape()), s.shape); // the editor's copy is the processor's
        EXPECT_EQ (envelope().getKeyboard().getSelectedPoint(), s.selected);
    }

    // One step per changing key press, repeats included; undone one by one
    // back to the exact start.
    EXPECT_EQ (processor.getShapeHistory().getNumUndoSteps(), changes);
    EXPECT_GT (changes, 20);

    for (int i = 0; i < changes; ++i)
        ASSERT_TRUE (press ('z', cmd));

    EXPECT_EQ (text (0), initial);
}

TEST_F (KeyboardAccessTest, APointIsAddedOnTheBentCurveAndEveryKeyIsOnlyForTheEditor)
{
    processor.setShape (1, EnvelopeShape ({ { 0.0f, 0.0f, 0.6f }, { 1.0f, 1.0f, 0.0f } }));
    editor->selectLane (1);
    focus (envelope());

    // A bent segment gets the point where the curve is drawn, not on the chord.
    ASSERT_TRUE (press (Key::insertKey));
    const auto& added = envelope().getShape().getPoint (1);
    EXPECT_EQ (added.x, 0.5f);
    EXPECT_NEAR (added.y, (std::exp (5.4f * 0.5f) - 1.0f) / (std::exp (5.4f) - 1.0f), 1e-6f);
    EXPECT_EQ (envelope().getKeyboard().getSelectedPoint(), 1);

    // Keys the editor does not use go on: to the window's own commands, to
    // the focus order, or (unused everywhere) back to the host.
    struct Case
    {
        int code;
        juce::ModifierKeys mods;
        bool usedByTheWindow;
    };

    const Case others[] = {
        { 'a', {}, false },          { Key::leftKey, shift, false }, { Key::leftKey, alt, false },
        { Key::upKey, cmd, false },  { Key::F1Key, {}, false },      { Key::escapeKey, {}, false },
        { Key::homeKey, {}, false }, { 'z', cmd, true },             { Key::tabKey, {}, true },
    };

    for (const auto& c : others)
    {
        SCOPED_TRACE (Key (c.code, c.mods, 0).getTextDescription());
        focus (envelope());
        const auto shape = envelope().getShape();
        EXPECT_FALSE (EnvelopeKeyboard::actionForKey (Key (c.code, c.mods, 0)).has_value());
        EXPECT_EQ (press (c.code, c.mods), c.usedByTheWindow);

        if (c.code != 'z')
        {
            EXPECT_EQ (envelope().getShape(), shape);
        }
    }
}

TEST_F (KeyboardAccessTest, TabAndShiftTabVisitEveryControlInReadingOrder)
{
    const auto& presets = editor->getPresetButtons();
    auto lane = [this] (int i) -> LaneTab& { return editor->getLaneTab (i); };
    auto& lowPass = editor->getFilterControls (0);

    std::vector<juce::Component*> volumeOrder { &editor->getSmoothKnob().slider, &editor->getLoopSwitch(), &editor->getHeader(),
                                                &editor->getPresetBar(), &editor->getTriggerControls().button,
                                                &editor->getDivisionButtons(), &editor->getModifierButtons(),
                                                &lane (0).tab, &lane (0).power, &lane (1).tab, &lane (1).power,
                                                &lane (2).tab, &lane (2).power, &envelope() };
    for (auto* p : presets)
        volumeOrder.push_back (p);
    volumeOrder.push_back (&editor->getMixKnob().slider);

    // From the window itself (as after a click on its background) Tab goes
    // round every control and back to the first.
    focus (*editor);
    for (size_t i = 0; i <= volumeOrder.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        ASSERT_TRUE (press (Key::tabKey));
        EXPECT_EQ (focused(), volumeOrder[i % volumeOrder.size()]);
    }

    // Shift+Tab goes back; from the first it wraps to Dry/Wet.
    ASSERT_TRUE (press (Key::tabKey, shift));
    EXPECT_EQ (focused(), &editor->getMixKnob().slider);

    // With the Low Pass lane its Slope, Cutoff and Resonance come between the
    // lane row and the envelope editor; the High Pass ones stay hidden.
    editor->selectLane (1);
    focus (lane (2).power);
    for (auto* expected : std::vector<juce::Component*> { lowPass.slope.get(), &lowPass.cutoff.slider, &lowPass.resonance.slider, &envelope() })
    {
        ASSERT_TRUE (press (Key::tabKey));
        EXPECT_EQ (focused(), expected);
    }

    // A click on a choice button gives the focus to its row, which is one stop.
    focus (editor->getDivisionButtons());
    press (Key::tabKey);
    EXPECT_EQ (focused(), &editor->getModifierButtons());
}

TEST_F (KeyboardAccessTest, KnobAndFaderKeysAreCompleteGesturesOfTheParameter)
{
    struct Case
    {
        int code;
        juce::ModifierKeys mods;
        float from, to; // normalised
    };

    const Case cases[] = {
        { Key::upKey, {}, 0.5f, 0.51f },      { Key::rightKey, {}, 0.5f, 0.51f },  { Key::downKey, {}, 0.5f, 0.49f },
        { Key::leftKey, {}, 0.5f, 0.49f },    { Key::upKey, shift, 0.5f, 0.501f }, { Key::leftKey, shift, 0.5f, 0.499f },
        { Key::pageUpKey, {}, 0.5f, 0.6f },   { Key::pageDownKey, {}, 0.5f, 0.4f }, { Key::homeKey, {}, 0.5f, 0.0f },
        { Key::endKey, {}, 0.5f, 1.0f },      { Key::upKey, {}, 0.995f, 1.0f },    { Key::pageDownKey, {}, 0.05f, 0.0f },
    };

    struct Knob
    {
        juce::Slider* slider;
        const char* id;
    };

    editor->selectLane (2);
    const Knob knobs[] = { { &editor->getSmoothKnob().slider, ParameterIds::smooth },
                           { &editor->getMixKnob().slider, ParameterIds::mix },
                           { &editor->getFilterControls (1).cutoff.slider, ParameterIds::hpFreq },
                           { &editor->getFilterControls (1).resonance.slider, ParameterIds::hpRes } };

    for (const auto& knob : knobs)
    {
        auto* parameter = processor.valueTreeState.getParameter (knob.id);
        focus (*knob.slider);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (knob.id) + " " + Key (c.code, c.mods, 0).getTextDescription());
            parameter->setValueNotifyingHost (c.from);
            GestureLog log;
            parameter->addListener (&log);
            EXPECT_TRUE (press (c.code, c.mods));
            parameter->removeListener (&log);

            EXPECT_NEAR (parameter->getValue(), c.to, 1e-6f);
            EXPECT_NEAR ((float) knob.slider->getValue(), parameter->convertFrom0to1 (parameter->getValue()), 1e-3f);
            EXPECT_EQ (log.begins, 1);
            EXPECT_EQ (log.ends, 1);
            EXPECT_GE (log.inside, 1);
            EXPECT_EQ (log.outside, 0);
        }

        // At the end of the range a step changes nothing and sends no gesture, but is still the knob's.
        parameter->setValueNotifyingHost (1.0f);
        GestureLog log;
        parameter->addListener (&log);
        EXPECT_TRUE (press (Key::upKey));
        parameter->removeListener (&log);
        EXPECT_EQ (log.begins, 0);
        EXPECT_FALSE (press (Key::upKey, cmd)); // goes to the host
    }
}

TEST_F (KeyboardAccessTest, ChoiceRowsSwitchesTabsPresetsAndTheLogoWorkFromTheKeyboard)
{
    // Length: arrows move the choice, Home and End go to the ends, one gesture each.
    auto& length = editor->getDivisionButtons();
    auto* division = processor.valueTreeState.getParameter (ParameterIds::division);
    focus (length);

    struct Case
    {
        int code;
        const char* choice;
    };

    const Case cases[] = { { Key::rightKey, "1/2" }, { Key::downKey, "1 bar" }, { Key::upKey, "1/2" },
                           { Key::leftKey, "1/4" },  { Key::endKey, "4 bars" }, { Key::rightKey, "4 bars" },
                           { Key::homeKey, "1/32" }, { Key::leftKey, "1/32" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        const auto before = division->getCurrentValueAsText();
        GestureLog log;
        division->addListener (&log);
        EXPECT_TRUE (press (c.code));
        division->removeListener (&log);
        EXPECT_EQ (division->getCurrentValueAsText(), c.choice);
        EXPECT_EQ (log.begins, before != c.choice ? 1 : 0);
        EXPECT_EQ (length.getButton (length.getChoice())->getToggleState(), true);
    }

    // Enter presses switches, tabs and presets.
    focus (editor->getLaneTab (1).power);
    EXPECT_TRUE (press (Key::returnKey));
    EXPECT_TRUE (waitFor ([&] { return processor.valueTreeState.getRawParameterValue (ParameterIds::lpOn)->load() >= 0.5f; }));

    focus (editor->getLaneTab (1).tab);
    EXPECT_TRUE (press (Key::returnKey));
    EXPECT_TRUE (waitFor ([&] { return editor->getCurrentLane() == 1; }));

    focus (*editor->getPresetButtons()[4]);
    EXPECT_TRUE (press (Key::returnKey));
    EXPECT_TRUE (waitFor ([&] { return processor.getShape (1) == makePresetShape (4); }));

    focus (editor->getLoopSwitch());
    EXPECT_TRUE (press (Key::returnKey));
    EXPECT_TRUE (waitFor ([&] { return processor.valueTreeState.getRawParameterValue (ParameterIds::loop)->load() < 0.5f; }));

    focus (editor->getHeader());
    EXPECT_TRUE (press (Key::returnKey));
    EXPECT_TRUE (editor->getAboutPanel().isVisible());

    // While the about panel covers the window Tab goes round its Keys
    // button and its link; Enter on Keys shows the keys; Escape closes it.
    auto& about = editor->getAboutPanel();
    press (Key::tabKey);
    EXPECT_EQ (focused(), &about.getKeysButton());
    press (Key::tabKey);
    EXPECT_EQ (focused(), &about.getWebsiteLink());
    press (Key::tabKey);
    EXPECT_EQ (focused(), &about.getKeysButton());
    EXPECT_TRUE (press (Key::returnKey));
    EXPECT_TRUE (waitFor ([&] { return about.isShowingKeys(); }));
    EXPECT_TRUE (press (Key::escapeKey));
    EXPECT_FALSE (editor->getAboutPanel().isVisible());
}

TEST_F (KeyboardAccessTest, SpaceGoesToTheHostFromEveryControlAndChangesNothing)
{
    // Space starts and stops playback in most hosts: no control of the
    // window may use it, with or without Shift, whichever lane shows.
    const auto state = [this] {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    };

    for (int lane = 0; lane < 3; ++lane)
    {
        editor->selectLane (lane);
        const auto before = state();
        std::vector<juce::Component*> stops { editor.get() };

        for (auto* stop : editor->getAccess().getTabStops())
            if (stop->isShowing())
                stops.push_back (stop);

        ASSERT_EQ (stops.size(), lane == 0 ? 28u : 31u); // the window and its shown controls

        for (auto* stop : stops)
        {
            const auto* handler = stop->getAccessibilityHandler();
            SCOPED_TRACE ((handler != nullptr ? handler->getTitle() : stop->getName()) + " on lane " + juce::String (lane));
            focus (*stop);

            for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (shift) })
                EXPECT_FALSE (press (Key::spaceKey, mods));

            EXPECT_EQ (focused(), stop);
        }

        // Nothing was pressed: no parameter, shape, lane or panel changed.
        pixels::pump (50);
        EXPECT_TRUE (state() == before);
        EXPECT_EQ (editor->getCurrentLane(), lane);
        EXPECT_FALSE (editor->getAboutPanel().isVisible());
    }

    // Nor does the about panel's link.
    editor->getAboutPanel().show();
    focus (editor->getAboutPanel().getWebsiteLink());
    EXPECT_FALSE (press (Key::spaceKey));
    EXPECT_TRUE (editor->getAboutPanel().isVisible());
}

TEST_F (KeyboardAccessTest, TheFocusRingShowsForKeysOnlyAndTheEditorsSelectionWithIt)
{
    auto& ring = editor->getAccess().getFocusRing();
    const juce::Colour accent (SorvelPalette::accent);

    // Focus from a click: no ring.
    auto& smooth = editor->getSmoothKnob().slider;
    click (smooth.getBounds().getTopLeft().toFloat() + juce::Point<float> (12.0f, 14.0f)); // the knob, left of its text
    ASSERT_EQ (focused(), &smooth);
    EXPECT_FALSE (ring.isVisible());

    // A key: the ring goes round the focused control, two accent pixels wide, one pixel off its edge.
    press (Key::tabKey);
    ASSERT_EQ (focused(), &editor->getLoopSwitch());
    ASSERT_TRUE (ring.isVisible());
    EXPECT_EQ (ring.getBounds(), editor->getLoopSwitch().getBounds().expanded (3));

    const auto image = pixels::render (*editor);
    const auto loop = editor->getLoopSwitch().getBounds();
    for (const auto& p : { loop.getTopLeft() + juce::Point<int> (-3, -3), loop.getTopLeft() + juce::Point<int> (20, -2),
                           loop.getBottomRight() + juce::Point<int> (1, 1), loop.getBottomRight() + juce::Point<int> (2, -10) })
        EXPECT_EQ (pixels::at (image, p.x, p.y), accent) << p.toString();
    EXPECT_NE (pixels::at (image, loop.getX() - 1, loop.getY() + 5), accent);

    // The about button's ring goes round the logo only.
    press (Key::tabKey);
    EXPECT_EQ (ring.getBounds(), editor->getHeader().getFocusArea().expanded (3));

    // On the envelope editor the selected point is drawn like a hovered one.
    focus (envelope());
    press (Key::rightKey);
    ASSERT_EQ (ring.getTarget(), &envelope());
    EXPECT_TRUE (envelope().getKeyboard().isSelectionShown());
    const auto& p = envelope().getShape().getPoint (1);
    const auto centre = envelope().toScreen (p.x, p.y).roundToInt();

    // Pixels in the highlight colour round the point: a 14 px dot, or none.
    const auto highlighted = [&] {
        const auto image = pixels::render (envelope());
        int count = 0;
        for (int y = centre.y - 8; y <= centre.y + 8; ++y)
            for (int x = centre.x - 8; x <= centre.x + 8; ++x)
                count += image.getPixelAt (x, y) == juce::Colour (EnvelopeEditor::highlightArgb) ? 1 : 0;
        return count;
    };
    EXPECT_GT (highlighted(), 100);

    // A mouse press puts both away, also when it gives the focus to a control.
    click (smooth.getBounds().getTopLeft().toFloat() + juce::Point<float> (12.0f, 14.0f));
    ASSERT_EQ (focused(), &smooth);
    EXPECT_FALSE (ring.isVisible());
    EXPECT_FALSE (envelope().getKeyboard().isSelectionShown());
    EXPECT_EQ (highlighted(), 0);
}

//==============================================================================
// What a screen reader reads: the accessibility handlers.
struct Readout
{
    juce::String title, role, value;
};

Readout readOut (juce::Component& c)
{
    auto* handler = c.getAccessibilityHandler();

    if (handler == nullptr)
        return { "(no handler)", {}, {} };

    auto* value = handler->getValueInterface();
    return { handler->getTitle(), roleName (handler->getRole()), value != nullptr ? value->getCurrentValueAsString() : juce::String() };
}

TEST_F (KeyboardAccessTest, EveryControlHasATitleAndTheTabStopsReadAsAMusicianWouldSayThem)
{
    const auto stops = editor->getAccess().getTabStops();

    // What the window reads at its defaults, stop by stop in Tab order (the
    // filters' controls are hidden with the Volume lane; listed last).
    const Readout expected[] = {
        { "Smooth", "slider", "3.0 ms" },
        { "Loop", "toggle button", "On" },
        { "About Sorvel", "button", "" },
        { "Preset: Init", "combo box", "" },
        { "Trigger: MIDI", "button", "" },
        { "Trigger source", "combo box", "MIDI" },
        { "Threshold", "slider", "-24.0 dBFS" },
        { "Hold-off", "slider", "50 ms" },
        { "Look-ahead", "toggle button", "Off" },
        { "Length", "group", "1/4" },
        { "Length Type", "group", "Straight" },
        { "Volume lane", "button", "on, selected" },
        { "Volume switch", "toggle button", "On" },
        { "Low Pass lane", "button", "off" },
        { "Low Pass switch", "toggle button", "Off" },
        { "High Pass lane", "button", "off" },
        { "High Pass switch", "toggle button", "Off" },
        { "Low Pass Slope", "group", "24 dB" },
        { "Low Pass Cutoff", "slider", "120 Hz" },
        { "Low Pass Resonance", "slider", "0.71" },
        { "High Pass Slope", "group", "24 dB" },
        { "High Pass Cutoff", "slider", "800 Hz" },
        { "High Pass Resonance", "slider", "0.71" },
        { "Volume envelope", "group", "Point 1 of 5, beat 0 of 1, level 100 %" },
        { "Preset 1: dip, then slow rise", "button", "" },
        { "Preset 2: short dip", "button", "" },
        { "Preset 3: dip, then rise to the end", "button", "" },
        { "Preset 4: curved rise, then hold", "button", "" },
        { "Preset 5: ramp up", "button", "" },
        { "Preset 6: ramp down", "button", "" },
        { "Preset 7: on for half, then off", "button", "" },
        { "Preset 8: on for a quarter, then off", "button", "" },
        { "Preset 9: two pulses", "button", "" },
        { "Preset 10: V", "button", "" },
        { "Preset 11: triangle", "button", "" },
        { "Preset 12: flat", "button", "" },
        { "Dry/Wet", "slider", "100 %" },
    };

    ASSERT_EQ (stops.size(), std::size (expected));
    processor.setShape (0, makePresetShape (0));
    ASSERT_TRUE (waitFor ([&] { return envelope().getShape() == makePresetShape (0); }));

    for (size_t i = 0; i < stops.size(); ++i)
    {
        const auto r = readOut (*stops[i]);
        SCOPED_TRACE (r.title);
        EXPECT_EQ (r.title, expected[i].title);
        EXPECT_EQ (r.role, expected[i].role);
        EXPECT_EQ (r.value, expected[i].value);
    }

    // The first ten Tab stops as a screen reader would speak them.
    for (size_t i = 0; i < 10; ++i)
    {
        const auto r = readOut (*stops[i]);
        std::cout << "[screen reader] " << (i + 1) << ": " << r.title << ", " << r.role
                  << (r.value.isNotEmpty() ? ", " + r.value : juce::String()) << std::endl;
    }

    // Every visible element of the window that a screen reader can reach has a title.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        if (! c.isVisible())
            return;

        if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && ! handler->isIgnored()
                                                          && handler->getRole() != juce::AccessibilityRole::unspecified)
        {
            EXPECT_TRUE (handler->getTitle().isNotEmpty()) << c.getName() << " " << roleName (handler->getRole());
        }

        for (auto* child : c.getChildren())
            visit (*child);
    };
    editor->selectLane (1);
    visit (*editor);

    // State changes show in the values.
    setPlain (ParameterIds::lpOn, 1.0f);
    setPlain (ParameterIds::lpFreq, 380.0f);
    setPlain (ParameterIds::mix, 40.0f);
    EXPECT_EQ (readOut (editor->getLaneTab (1).tab).value, "on, selected");
    EXPECT_EQ (readOut (editor->getLaneTab (0).tab).value, "on");
    EXPECT_EQ (readOut (editor->getFilterControls (0).cutoff.slider).value, "380 Hz");
    EXPECT_EQ (readOut (editor->getMixKnob().slider).value, "40 %");
}

TEST_F (KeyboardAccessTest, TheEnvelopeEditorsValueIsTheSelectedPointInBeatsAndLevelOrCutoff)
{
    const EnvelopeShape shape ({ { 0.0f, 0.0f, 0.0f }, { 0.25f, 0.5f, 0.0f }, { 0.375f, 0.4f, 0.0f },
                                 { 0.5f, 0.96f, 0.0f }, { 0.75f, 0.999f, 0.0f }, { 1.0f, 1.0f, 0.0f } });

    struct Case
    {
        int lane;
        int division, modifier; // choice indexes
        float cutoff;           // of the lane's filter, Hz
        int point;
        const char* value;
    };

    // The filter texts follow the sweep filter's law at 48 kHz: from the knob's
    // cutoff at level 0 exponentially to 20 kHz (Low Pass) or 20 Hz (High Pass)
    // at 0.95, on to 0.49 x 48 kHz or 2 Hz at 1.
    const Case cases[] = {
        { 0, 5, 0, 120.0f, 2, "Point 3 of 6, beat 1.5 of 4, level 40 %" },
        { 0, 3, 0, 120.0f, 0, "Point 1 of 6, beat 0 of 1, level 0 %" },
        { 0, 2, 1, 120.0f, 3, "Point 4 of 6, beat 0.375 of 0.75, level 96 %" },
        { 0, 3, 2, 120.0f, 4, "Point 5 of 6, beat 0.5 of 0.667, level 100 %" },
        { 1, 3, 0, 120.0f, 1, "Point 2 of 6, beat 0.25 of 1, 1.5 kHz" },   // 120 x (20000 / 120)^0.5 = 1549 Hz
        { 1, 3, 0, 120.0f, 0, "Point 1 of 6, beat 0 of 1, 120 Hz" },
        { 1, 3, 0, 120.0f, 5, "Point 6 of 6, beat 1 of 1, 23.5 kHz" },     // 0.49 x 48 kHz
        { 1, 3, 0, 2000.0f, 2, "Point 3 of 6, beat 0.375 of 1, 5 kHz" },   // 2000 x 10^0.4 = 5024 Hz
        { 2, 3, 0, 800.0f, 1, "Point 2 of 6, beat 0.25 of 1, 126 Hz" },   // 800 x (20 / 800)^0.5 = 126.5 Hz
        { 2, 3, 0, 800.0f, 5, "Point 6 of 6, beat 1 of 1, 2 Hz" },
        { 2, 7, 0, 800.0f, 3, "Point 4 of 6, beat 8 of 16, 15 Hz" },      // past the knee: 800 x (20 / 800)^0.96 x (2 / 20)^0.2 = 14.6 Hz
    };

    for (int lane = 0; lane < 3; ++lane)
        processor.setShape (lane, shape);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        editor->selectLane (c.lane);
        processor.valueTreeState.getParameter (ParameterIds::division)->setValueNotifyingHost ((float) c.division / 7.0f);
        processor.valueTreeState.getParameter (ParameterIds::modifier)->setValueNotifyingHost ((float) c.modifier / 2.0f);
        setPlain (c.lane == 2 ? ParameterIds::hpFreq : ParameterIds::lpFreq, c.cutoff);
        envelope().getKeyboard().selectPoint (c.point);

        EXPECT_EQ (readOut (envelope()).value, c.value);

        // The same number as the filter itself computes for that level.
        if (c.lane > 0)
        {
            const auto kind = c.lane == 1 ? SweepFilter::Kind::lowPass : SweepFilter::Kind::highPass;
            const auto sweep = SweepFilter::makeSweep (kind, processor.valueTreeState.getRawParameterValue (c.lane == 1 ? ParameterIds::lpFreq : ParameterIds::hpFreq)->load(), 48000.0);
            EXPECT_TRUE (juce::String (c.value).endsWith (EnvelopeAccessibility::formatHertz (SweepFilter::cutoffFor (sweep, shape.getPoint (c.point).y))));
        }
    }
}

TEST_F (KeyboardAccessTest, ScreenReadersCanRunThePointActionsAndHearWhatChanged)
{
    std::vector<juce::String> heard;
    envelope().getKeyboard().setAnnouncer ([&heard] (const juce::String& text) { heard.push_back (text); });
    processor.setShape (0, EnvelopeShape ({ { 0.0f, 0.5f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } }));
    ASSERT_TRUE (waitFor ([&] { return envelope().getShape().getNumPoints() == 3; }));
    heard.clear();

    auto* handler = envelope().getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getTitle(), "Volume envelope");
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));

    // The point actions are buttons under the editor, one per action.
    std::map<juce::String, juce::AccessibilityHandler*> actions;
    for (auto* child : handler->getChildren())
        if (child->getRole() == juce::AccessibilityRole::button)
            actions[child->getTitle()] = child;

    ASSERT_EQ (actions.size(), 6u);

    struct Case
    {
        const char* action;
        const char* shape;
        const char* announced;
    };

    const Case cases[] = {
        { "Next point", "0,500000,0;500000,500000,0;1000000,500000,0", "Point 2 of 3, beat 0.5 of 1, level 50 %" },
        { "Raise point", "0,500000,0;500000,625000,0;1000000,500000,0", "Point 2 of 3, beat 0.5 of 1, level 63 %" },
        { "Lower point", "0,500000,0;500000,500000,0;1000000,500000,0", "Point 2 of 3, beat 0.5 of 1, level 50 %" },
        { "Add point", "0,500000,0;500000,500000,0;750000,500000,0;1000000,500000,0", "Point 3 of 4, beat 0.75 of 1, level 50 %" },
        { "Previous point", "0,500000,0;500000,500000,0;750000,500000,0;1000000,500000,0", "Point 2 of 4, beat 0.5 of 1, level 50 %" },
        { "Remove point", "0,500000,0;750000,500000,0;1000000,500000,0", "Point 1 of 3, beat 0 of 1, level 50 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        ASSERT_TRUE (actions.count (c.action));
        heard.clear();
        ASSERT_TRUE (actions[c.action]->getActions().invoke (juce::AccessibilityActionType::press));
        EXPECT_EQ (text (0), c.shape);
        ASSERT_EQ (heard.size(), 1u);
        EXPECT_EQ (heard.front(), c.announced);
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), c.announced);
    }

    // A shape replaced from elsewhere is announced with its point count: a
    // preset, an undo, a restored state.
    heard.clear();
    editor->getPresetButtons()[8]->triggerClick();
    ASSERT_TRUE (waitFor ([&] { return heard.size() == 1; }));
    editor->getShapeCommands().perform (ShapeCommands::Command::undo);
    ASSERT_TRUE (waitFor ([&] { return heard.size() == 2; }));
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setShape (0, makePresetShape (9));
    processor.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (waitFor ([&] { return heard.size() >= 3 && heard.back() == "Volume envelope, 3 points"; }));

    EXPECT_EQ (heard[0], "Volume envelope, 8 points");
    EXPECT_EQ (heard[1], "Volume envelope, 3 points");

    // On the top of a vertical step "Add point" puts the point past the drop,
    // in the middle of the bottom: the sound stays as it was.
    const auto step = makePresetShape (7);
    processor.setShape (0, step);
    ASSERT_TRUE (waitFor ([&] { return envelope().getShape() == step; }));
    envelope().getKeyboard().selectPoint (1);
    heard.clear();
    ASSERT_TRUE (actions["Add point"]->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (text (0), "0,1000000,0;250000,1000000,0;250000,0,0;625000,0,0;1000000,0,0");
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard.front(), "Point 4 of 5, beat 0.625 of 1, level 0 %");

    for (int j = 0; j < ShapeTable::size; ++j)
        ASSERT_EQ (processor.engine.tables[0].get (j), step.evaluate ((float) j * (1.0f / 4096.0f))) << "table entry " << j;
}
} // namespace

TEST_F (KeyboardAccessTest, TheTriggerPanelOpensClosesAndIsWalkedFromTheKeyboard)
{
    auto& trigger = editor->getTriggerControls();
    auto& panel = trigger.panel;
    focus (trigger.button);

    // Enter opens the panel on its first control; Tab then walks the panel
    // in order and goes on to Length.
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return trigger.isOpen(); }));
    EXPECT_EQ (focused(), &panel.source);

    for (auto* expected : std::vector<juce::Component*> { &panel.threshold, &panel.holdOff, &panel.lookAhead,
                                                           &editor->getDivisionButtons() })
    {
        ASSERT_TRUE (press (Key::tabKey));
        EXPECT_EQ (focused(), expected);
    }

    // The keys change the settings: Up on the threshold, Enter on the look-ahead.
    focus (panel.threshold);
    ASSERT_TRUE (press (Key::upKey));
    EXPECT_FLOAT_EQ (processor.getTriggerSettings().thresholdDb, -23.5f);
    focus (panel.lookAhead);
    ASSERT_TRUE (press (Key::returnKey));
    EXPECT_TRUE (processor.getTriggerSettings().lookAhead);
    focus (panel.source);
    ASSERT_TRUE (press (Key::downKey));
    EXPECT_EQ (processor.getTriggerSettings().source, TriggerSettings::Source::audio);
    EXPECT_EQ (readOut (trigger.button).title, "Trigger: Audio");

    // Escape closes it and gives the focus back to the button; Space does nothing.
    ASSERT_TRUE (press (Key::escapeKey));
    EXPECT_FALSE (trigger.isOpen());
    EXPECT_EQ (focused(), &trigger.button);
    EXPECT_FALSE (press (Key::spaceKey));
    EXPECT_FALSE (trigger.isOpen());
}
