/*
 * Connects the window's finished controls to the keyboard: the constructor attaches key listeners
 * and titles, and the destructor detaches the listeners again. getTabStops() is the shared source
 * of order, used by the traverser, by the focus ring's test for which components it may mark, and
 * by the loops that attach the ring. Components keep plain pointers to their listeners, so the
 * controls have to outlive this object and the listeners must be removed before their owners here
 * go away.
 */
#include "WindowAccess.h"

#include <algorithm>

#include "EnvelopeAccessibility.h"
#include "ParameterIds.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessorEditor.h"
#include "TabOrder.h"

namespace
{
// Indexed by lane, in the same order as getLaneTab() and EnvelopeAccessibility::laneName().
const char* const laneSwitchIds[] = { ParameterIds::volOn, ParameterIds::lpOn, ParameterIds::hpOn };

struct FilterIds
{
    const char* cutoff;
    const char* resonance;
};

// Index 0 holds the low pass ids and 1 the high pass ids, matching the index given to
// getFilterControls().
const FilterIds filterIds[] = { { ParameterIds::lpFreq, ParameterIds::lpRes }, { ParameterIds::hpFreq, ParameterIds::hpRes } };
} // namespace

bool WindowAccess::ButtonKeys::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    const auto code = key.getKeyCode();
    auto* button = dynamic_cast<juce::Button*> (originatingComponent);

    // Space is left to the host, where it starts and stops playback.
    if (button == nullptr || key.getModifiers().isAnyModifierKeyDown() || code != juce::KeyPress::returnKey)
        return false;

    // triggerClick() posts the click as a message, so the button's action runs after this key
    // event has been dealt with, not inside it.
    button->triggerClick();
    return true;
}

// The ring receives three functions: whether a component may be marked, which area of it to
// outline, and what to do when the marked component changes. The header is outlined just around
// its focus area, and the envelope editor shows its selection only while it is the component
// passed in.
WindowAccess::WindowAccess (SorvelAudioProcessorEditor& windowToUse, juce::AudioProcessorValueTreeState& state)
    : window (windowToUse),
      ring (windowToUse,
            { [this] (juce::Component& c) {
                 const auto stops = getTabStops();
                 return std::find (stops.begin(), stops.end(), &c) != stops.end();
             },
              [this] (juce::Component& c) {
                  return &c == &window.getHeader() ? window.getHeader().getFocusArea() : c.getLocalBounds();
              },
              [this] (juce::Component* c) {
                  auto& envelope = window.getEnvelopeEditor();
                  envelope.getKeyboard().setSelectionShown (c == &envelope);
              } })
{
    window.setTitle ("Sorvel");
    window.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    giveKeys (window.getSmoothKnob().slider, state, ParameterIds::smooth);
    giveKeys (window.getMixKnob().slider, state, ParameterIds::mix);

    for (int j = 0; j < 2; ++j)
    {
        giveKeys (window.getFilterControls (j).cutoff.slider, state, filterIds[j].cutoff);
        giveKeys (window.getFilterControls (j).resonance.slider, state, filterIds[j].resonance);
    }

    pressable.push_back (&window.getLoopSwitch());
    pressable.push_back (&window.getTriggerControls().button);
    pressable.push_back (&window.getTriggerControls().panel.lookAhead);

    for (int i = 0; i < 3; ++i)
    {
        auto& lane = window.getLaneTab (i);
        const auto name = EnvelopeAccessibility::laneName (i);
        // Points at the parameter's live atomic value, so the tab reads the present state each
        // time it asks. If the id is unknown the pointer is null and the lane counts as on;
        // otherwise 0.5 and above means on.
        auto* on = state.getRawParameterValue (laneSwitchIds[i]);

        lane.tab.isLaneOn = [on] { return on == nullptr || on->load() >= 0.5f; };
        lane.power.setTitle (name + " switch");
        pressable.push_back (&lane.tab);
        pressable.push_back (&lane.power);
    }

    const auto& presets = window.getPresetButtons();

    for (int k = 0; k < presets.size(); ++k)
    {
        presets[k]->setTitle ("Preset " + juce::String (k + 1) + ": " + describePreset (k));
        pressable.push_back (presets[k]);
    }

    for (auto* button : pressable)
        button->addKeyListener (&buttonKeys);

    // The ring listens last, so it hears every key before the control's own keys use it.
    window.addKeyListener (&ring);

    for (auto* stop : getTabStops())
        stop->addKeyListener (&ring);

    // Inserting at the about panel's index puts the ring directly beneath that panel and above the
    // siblings before it, so the open panel covers the ring.
    window.addChildComponent (ring, window.getIndexOfChildComponent (&window.getAboutPanel()));
}

WindowAccess::~WindowAccess()
{
    window.removeChildComponent (&ring);

    for (auto* stop : getTabStops())
        stop->removeKeyListener (&ring);

    window.removeKeyListener (&ring);

    for (auto* button : pressable)
        button->removeKeyListener (&buttonKeys);

    // Must run before parameterKeys is destroyed, since the sliders still hold plain pointers to
    // the ParameterKeys it owns.
    for (auto& [slider, keys] : parameterKeys)
        slider->removeKeyListener (keys.get());
}

// The id must name a parameter of the given state, because the result is dereferenced right after
// the assertion, which is active in debug builds alone.
void WindowAccess::giveKeys (juce::Slider& slider, juce::AudioProcessorValueTreeState& state, const char* parameterId)
{
    auto* parameter = state.getParameter (parameterId);
    jassert (parameter != nullptr);

    slider.setTitle (parameter->getName (64));
    slider.setWantsKeyboardFocus (true);
    // Each ParameterKeys lives on the heap, so its address stays valid for the slider when the
    // vector grows and moves its entries.
    parameterKeys.emplace_back (&slider, std::make_unique<ParameterKeys> (*parameter));
    slider.addKeyListener (parameterKeys.back().second.get());
}

std::vector<juce::Component*> WindowAccess::getTabStops() const
{
    // The about panel covers the window: while it is open only its buttons take part.
    if (auto& about = window.getAboutPanel(); about.isVisible())
        return { &about.getKeysButton(), &about.getWebsiteLink() };

    std::vector<juce::Component*> stops { &window.getSmoothKnob().slider, &window.getLoopSwitch(), &window.getHeader(),
                                          &window.getPresetBar(), &window.getTriggerControls().button };

    // These are listed even while the panel is closed; TabOrder leaves them out by their
    // visibility. The constructor relies on that, as it attaches the ring to the stops once.
    for (auto* control : window.getTriggerControls().getPanelStops())
        stops.push_back (control);

    stops.push_back (&window.getDivisionButtons());
    stops.push_back (&window.getModifierButtons());

    for (int i = 0; i < 3; ++i)
    {
        stops.push_back (&window.getLaneTab (i).tab);
        stops.push_back (&window.getLaneTab (i).power);
    }

    for (int j = 0; j < 2; ++j)
    {
        auto& filter = window.getFilterControls (j);
        // TabOrder tolerates a null entry, but the constructor's loop does not, so the slope
        // control must exist before this object is created.
        stops.push_back (filter.slope.get());
        stops.push_back (&filter.cutoff.slider);
        stops.push_back (&filter.resonance.slider);
    }

    stops.push_back (&window.getEnvelopeEditor());

    for (auto* preset : window.getPresetButtons())
        stops.push_back (preset);

    stops.push_back (&window.getMixKnob().slider);
    return stops;
}

std::unique_ptr<juce::ComponentTraverser> WindowAccess::createTraverser() const
{
    // The lambda captures this object, so the traverser must not be used after it is destroyed.
    // Because the list is built on each query, opening the about panel changes the order without a
    // new traverser.
    return std::make_unique<TabOrder> ([this] { return getTabStops(); });
}
