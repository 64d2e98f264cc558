/*
 * Builds the window's controls and callbacks in the constructor and keeps them in step afterwards
 * through a little shared state. currentLane changes through selectLane(), which moves the tab
 * highlight, the filter controls and the envelope editor together; presets and menus read it when
 * they are used. The host's scale and the user's zoom are stored apart and multiplied whenever
 * either changes. resized() carves the window into strips, leaves the lane row's bounds for
 * paint() and, once construction is over, reports each new size to the processor. One numbering
 * runs through it all: lane 0 is the volume, and filter j belongs to lane j + 1.
 */
#include "SorvelAudioProcessorEditor.h"

#include <cmath>

#include "ParameterIds.h"
#include "ShapePresets.h"
#include "ShapeToolsMenu.h"
#include "SorvelAudioProcessor.h"
#include "UserShapesMenu.h"
#include "WindowSizeMemory.h"
#include "WindowTooltips.h"
#include "WindowZoom.h"

namespace
{
constexpr juce::uint32 labelArgb = 0xff9aa3b0;
constexpr juce::uint32 windowArgb = 0xff17171d;

// Indexed by lane, in step with laneSwitchIds and the window's lanes array; reordering one means
// reordering all three.
const char* const laneNames[] = { "Volume", "Low Pass", "High Pass" };
const char* const laneSwitchIds[] = { ParameterIds::volOn, ParameterIds::lpOn, ParameterIds::hpOn };

// The three parameters behind one filter's controls, so that the constructor can set up both
// filters in one loop.
struct FilterIds
{
    const char* slope;
    const char* cutoff;
    const char* resonance;
};

// Indexed by filter, low pass first. Entry 0 goes with lane 1 and entry 1 with lane 2, an offset
// that selectLane() and the switch watchers rely on.
const FilterIds filterIds[] = {
    { ParameterIds::lpSlope, ParameterIds::lpFreq, ParameterIds::lpRes },
    { ParameterIds::hpSlope, ParameterIds::hpFreq, ParameterIds::hpRes },
};

// The layout's sizes, in pixels.
constexpr int headerHeight = 38;
constexpr int headerRowHeight = 22;
constexpr int headerRightInset = 10;
constexpr int loopSwitchWidth = 72;
// The knob is taller than the 22-pixel header row it is centred in, so it overhangs the row by 3
// pixels above and below. It still fits the 38-pixel header, from y = 5 to y = 33.
constexpr int smoothKnobWidth = 76, smoothKnobHeight = 28;
constexpr int smoothLabelWidth = 60;
constexpr int bodyInset = 8;
constexpr int mixColumnWidth = 48, mixLabelHeight = 28, mixValueHeight = 18, mixSliderWidth = 26;
constexpr int lengthRowHeight = 28, rowLabelWidth = 54;
constexpr int maximumModifierWidth = 252, maximumDivisionWidth = 480, choiceGap = 12;
constexpr int laneRowHeight = 32, tabWidth = 124, powerSwitchWidth = 30;
constexpr int filterItemHeight = 28;
constexpr int resonanceWidth = 62, resonanceLabelWidth = 64;
constexpr int cutoffWidth = 86, cutoffLabelWidth = 44;
constexpr int slopeWidth = 104, slopeHeight = 20;
constexpr int smoothTextBoxWidth = 48, cutoffTextBoxWidth = 58, resonanceTextBoxWidth = 34;
constexpr int initialFilterTextBoxWidth = 60, textBoxHeight = 16;
constexpr int presetRowHeight = 34, presetGap = 6;

// A rectangle of the given size centred in `strip` (integer halves of the
// size difference, rounding toward zero).
juce::Rectangle<int> centredIn (juce::Rectangle<int> strip, int width, int height)
{
    // A 22-pixel item in a 38-pixel strip starts (38 - 22) / 2 = 8 pixels down. The size is never
    // reduced to fit: an item larger than its strip gets a negative offset and sticks out on both
    // sides.
    return { strip.getX() + (strip.getWidth() - width) / 2, strip.getY() + (strip.getHeight() - height) / 2,
             width, height };
}

// Gives a knob that is dragged in either direction an editable text box on its right; the false is
// the read-only flag. Only the box's width varies between the knobs, their box height is shared.
void setRotaryWithTextBox (juce::Slider& slider, int textBoxWidth)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
}

// Turns a parameter id into a reference for the controls that need the parameter itself. The id
// must be registered in the state: the assertion works in debug builds only, and the pointer is
// dereferenced regardless.
juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

// Sets font and justification outright, so a caller that wants something else changes it
// afterwards, as the constructor does for the Dry/Wet label and its value.
void styleLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (juce::FontOptions (12.0f)));
    label.setColour (juce::Label::textColourId, juce::Colour (labelArgb));
    label.setJustificationType (justification);
}

// The order of the steps matters. Each filter's slope buttons must exist before the switch
// watchers, selectLane() and setSize() run, because showFilterSwitch(), selectLane() and resized()
// all dereference them. The lambdas given to the members in the initialiser list capture the
// window and are meant to be called later, when the rest of it has been built.
SorvelAudioProcessorEditor::SorvelAudioProcessorEditor (SorvelAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      loopSwitch ("Loop"),
      divisionButtons (parameterOf (p.valueTreeState, ParameterIds::division)),
      modifierButtons (parameterOf (p.valueTreeState, ParameterIds::modifier)),
      envelopeEditor (p),
      shapeCommands (p, { [this] { return currentLane; },
                          [this] (int lane) { selectLane (lane); },
                          [this] (const juce::String& message) { notice.show (message); },
                          [this] { showALaneThatIsOn(); } }),
      presetBar (p),
      presetBrowser (p, *this, [this] (const juce::String& message) { notice.show (message); }),
      pointEditDialog (*this, envelopeEditor, [this] (const juce::String& message) { notice.show (message); }),
      trigger (p),
      tooltipWindow (this, tooltipDelayMs)
{
    setLookAndFeel (&lookAndFeel);
    // Added first, which puts it behind the loop switch, the Smooth knob, the preset bar and the
    // trigger button that resized() places over it.
    addAndMakeVisible (header);

    setRotaryWithTextBox (smoothKnob.slider, smoothTextBoxWidth);
    attachKnob (smoothKnob, ParameterIds::smooth, "Smooth", true);

    loopSwitch.setTooltip ("On: the envelopes loop in sync with the host. Off: one-shot, each MIDI note "
                           "(or flip of the Retrigger parameter) plays the envelopes once.");
    // Creating the attachment also sets the switch to the parameter's present value. It is
    // declared after the switch in the class, so it is destroyed first and never refers to a dead
    // button.
    loopAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.valueTreeState, ParameterIds::loop, loopSwitch);
    addAndMakeVisible (loopSwitch);

    styleLabel (lengthLabel, "Length", juce::Justification::centredLeft);
    addAndMakeVisible (lengthLabel);
    addAndMakeVisible (divisionButtons);
    addAndMakeVisible (modifierButtons);

    mixKnob.slider.setSliderStyle (juce::Slider::LinearBarVertical);
    mixKnob.slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    attachKnob (mixKnob, ParameterIds::mix, "Dry/Wet", true);
    // attachKnob() right-justifies every label it styles, so centring has to come after it.
    mixKnob.label.setJustificationType (juce::Justification::centred);

    styleLabel (mixValueLabel, {}, juce::Justification::centred);
    mixValueLabel.setFont (juce::Font (juce::FontOptions (11.0f)));
    addAndMakeVisible (mixValueLabel);
    // The attachment set the slider's first value before this callback existed, so the label is
    // filled once by hand below.
    mixKnob.slider.onValueChange = [this] { showMixValue(); };
    showMixValue();

    for (int i = 0; i < (int) lanes.size(); ++i)
    {
        auto& lane = lanes[(size_t) i];
        const juce::String name (laneNames[i]);

        lane.tab.setButtonText (name);
        lane.tab.getProperties().set (SorvelLookAndFeel::styleProperty, (int) SorvelLookAndFeel::tabStyle);
        // The index is captured by value, since the loop variable is gone by the time a tab is
        // clicked.
        lane.tab.onClick = [this, i] { selectLane (i); };
        addAndMakeVisible (lane.tab);

        lane.power.setTooltip ("Switch " + name + " on or off");
        lane.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            audioProcessor.valueTreeState, laneSwitchIds[i], lane.power);
        addAndMakeVisible (lane.power);
    }

    for (size_t j = 0; j < filters.size(); ++j)
    {
        auto& filter = filters[j];
        const auto& ids = filterIds[j];

        // Made here rather than in the initialiser list because it needs its filter's own
        // parameter. It is added hidden, like the knobs below, and selectLane() decides when it
        // shows.
        filter.slope = std::make_unique<ChoiceButtons> (parameterOf (audioProcessor.valueTreeState, ids.slope));
        addChildComponent (*filter.slope);

        // Provisional widths: resized() narrows the boxes from 60 pixels to 58 for the cutoff and
        // 34 for the resonance.
        setRotaryWithTextBox (filter.cutoff.slider, initialFilterTextBoxWidth);
        setRotaryWithTextBox (filter.resonance.slider, initialFilterTextBoxWidth);
        attachKnob (filter.cutoff, ids.cutoff, "Cutoff", false);
        attachKnob (filter.resonance, ids.resonance, "Resonance", false);
        filter.cutoff.slider.setTooltip ("Cutoff when the envelope is at the bottom. At the top the filter is fully open.");
    }

    addAndMakeVisible (envelopeEditor);

    styleLabel (presetsLabel, "Presets", juce::Justification::centredLeft);
    addAndMakeVisible (presetsLabel);

    for (int k = 0; k < numShapePresets; ++k)
    {
        auto* button = presetButtons.add (std::make_unique<ShapeButton> (makePresetShape (k)));
        button->setName ("shape");
        // The raw pointer is sound because the callback lives inside the button it points to. The
        // shape is read at the click, not when the button is made.
        button->onClick = [this, button] { applyPreset (button->getShape()); };
        addAndMakeVisible (button);
    }

    presetBar.onPrevious = [this] { presetBrowser.step (-1); };
    presetBar.onNext = [this] { presetBrowser.step (1); };
    presetBar.onOpenMenu = [this] { presetBrowser.showMenu (presetBar); };
    presetBrowser.onLoaded = [this] { showALaneThatIsOn(); };
    addAndMakeVisible (presetBar);

    addChildComponent (notice);
    // The lambda adds this window's own entries to the common shape tools menu: drawing, the
    // user's shapes for the edited lane, and the zoom steps.
    envelopeEditor.onContextMenu = [this] {
        ShapeToolsMenu::show (shapeCommands, *this, getAudioSwitch(),
                              [this] (juce::PopupMenu& menu) {
                                  envelopeEditor.getDrawing().addMenuItems (menu);
                                  menu.addSeparator();
                                  UserShapesMenu::addTo (menu, presetBrowser, currentLane);
                                  menu.addSeparator();
                                  menu.addSubMenu ("Zoom", createZoomMenu());
                              });
    };

    envelopeEditor.onNotice = [this] (const juce::String& message) { notice.show (message); };
    envelopeEditor.onPointMenu = [this] (int index) {
        // The call returns at once and the chosen item runs later, when the shape or even the
        // window may have changed; createPointMenu() guards its items against that.
        createPointMenu (index).showMenuAsync (juce::PopupMenu::Options().withParentComponent (this).withMousePosition());
    };

    for (size_t j = 0; j < filters.size(); ++j)
    {
        // Told the parameter's new value before the value tree state's raw
        // value follows, so the value given is the one to use.
        filterSwitchWatchers[j] = std::make_unique<juce::ParameterAttachment> (
            parameterOf (audioProcessor.valueTreeState, laneSwitchIds[j + 1]),
            [this, j] (float value) { showFilterSwitch ((int) j, value >= 0.5f); });
        // A ParameterAttachment does not report the starting value by itself. Without this call a
        // filter that is off when the window opens would look active until its switch next
        // changed.
        filterSwitchWatchers[j]->sendInitialUpdate();
    }

    // The editing keys work once the window has the keyboard focus, which a
    // click anywhere in it gives; keys it does not use go on to the host.
    setWantsKeyboardFocus (true);
    // Key listeners are asked before the component's own keyPressed(), so the zoom keys there see
    // only what shapeCommands did not use. The window keeps a bare pointer, hence the removal in
    // the destructor.
    addKeyListener (&shapeCommands);

    addAndMakeVisible (trigger.button);
    addChildComponent (trigger.panel);

    // Added after the controls so that it lies over them when shown; resized() gives it the whole
    // window.
    addChildComponent (aboutPanel);
    header.onLogoClicked = [this] { aboutPanel.show(); };
    WindowTooltips::giveTo (*this);

    // Brings tabs, filter controls and envelope editor to one consistent state; with the volume
    // lane chosen, both filters' controls stay hidden.
    selectLane (0);
    access = std::make_unique<WindowAccess> (*this, audioProcessor.valueTreeState);

    setResizable (true, true);
    sizeLimits.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // The editor keeps this pointer rather than a copy, so the limits have to be a member that
    // lives as long as the window is in use.
    setConstrainer (&sizeLimits);

    // A size the user chose with the resize corner becomes the one new instances open with.
    sizeLimits.onUserResized = [this] {
        // Only the default for new windows is written here. The instance's own size is kept
        // separately, by resized().
        WindowSizeMemory::write (audioProcessor.getLibraryFolders().settingsFile, { getWidth(), getHeight() });
    };

    // The instance's own size, else the size the user last chose, else the default.
    const auto openedAt = WindowSizeMemory::initialSize (audioProcessor.getWindowSize(),
                                              WindowSizeMemory::read (audioProcessor.getLibraryFolders().settingsFile),
                                              { defaultWidth, defaultHeight }, { minimumWidth, minimumHeight },
                                              { maximumWidth, maximumHeight });
    setSize (openedAt.x, openedAt.y);
    // Until now resized() has stored nothing, so no size passed through during construction could
    // replace the instance's own before it was read above. The opening size is therefore stored
    // explicitly on the next line.
    sizeFollowed = true;
    audioProcessor.setWindowSize (getWidth(), getHeight());

    // The instance's own zoom, else the one the user last chose, else 100 %.
    const auto instanceZoom = audioProcessor.getWindowZoom();
    // A stored zoom of 0 or less means the instance has none of its own. The result is snapped to
    // a step whichever source it came from, and it is not written back: only setZoom() does that.
    zoomPercent = WindowZoom::nearest (instanceZoom > 0 ? instanceZoom
                                                        : WindowSizeMemory::readZoom (audioProcessor.getLibraryFolders().settingsFile)
                                                              .value_or (WindowZoom::normal));
    if (zoomPercent != WindowZoom::normal)
        juce::AudioProcessorEditor::setScaleFactor (hostScale * (float) zoomPercent / 100.0f);
}

void SorvelAudioProcessorEditor::setScaleFactor (float newScale)
{
    // Zero, negative and NaN fail the first test and infinity the second; all of them count as 1.
    // The accepted scale is stored unmultiplied, so that a later zoom change can start from it.
    hostScale = newScale > 0.0f && std::isfinite (newScale) ? newScale : 1.0f;
    // With a host scale of 2 and a zoomPercent of 120 this would give 2 * 120 / 100 = 2.4. The
    // base class is named because an unqualified call would come straight back here.
    juce::AudioProcessorEditor::setScaleFactor (hostScale * (float) zoomPercent / 100.0f);
}

// Snaps the request to a step, stores it with the instance and in the settings file, then rescales
// and shows a notice. Storing and rescaling are judged separately, since the zoom shown may not
// yet be the instance's own.
void SorvelAudioProcessorEditor::setZoom (int percent)
{
    const auto chosen = WindowZoom::nearest (percent);

    // A held key at either end changes nothing and writes nothing.
    if (chosen == zoomPercent && audioProcessor.getWindowZoom() == chosen)
        return;

    // Remembered whenever chosen, also when it is the one shown: the next
    // new window opens at it.
    audioProcessor.setWindowZoom (chosen);
    WindowSizeMemory::writeZoom (audioProcessor.getLibraryFolders().settingsFile, chosen);

    // Reached when the window opened at the settings file's zoom and the user picks that same
    // step: it is now stored for the instance, but there is nothing to redraw or announce.
    if (chosen == zoomPercent)
        return;

    zoomPercent = chosen;
    // Goes to the base class directly; this class's setScaleFactor() would take the product for a
    // new host scale and multiply the zoom in twice.
    juce::AudioProcessorEditor::setScaleFactor (hostScale * (float) zoomPercent / 100.0f);
    notice.show ("Zoom " + juce::String (zoomPercent) + " %");
}

juce::PopupMenu SorvelAudioProcessorEditor::createZoomMenu()
{
    juce::PopupMenu menu;
    // A menu item can be chosen after the window has been closed. The safe pointer then reads as
    // null and the action does nothing.
    const juce::Component::SafePointer<SorvelAudioProcessorEditor> safe (this);

    for (const auto step : WindowZoom::steps)
    {
        juce::PopupMenu::Item item (juce::String (step) + " %");
        // The tick and the enabled states below are fixed when the menu is built, so a fresh menu
        // is needed each time it is shown.
        item.setTicked (step == zoomPercent);
        item.setAction ([safe, step] {
            if (safe != nullptr)
                safe->setZoom (step);
        });
        menu.addItem (std::move (item));
    }

    menu.addSeparator();
    juce::PopupMenu::Item larger ("Zoom in");
    larger.setEnabled (zoomPercent < WindowZoom::steps.back());
    // Text shown beside the item and nothing more; the key itself is handled in keyPressed().
    larger.shortcutKeyDescription = "Ctrl+Plus";
    // Steps from the zoom in force when the item is chosen, not the one the menu was built with.
    larger.setAction ([safe] { if (safe != nullptr) safe->setZoom (WindowZoom::stepped (safe->zoomPercent, 1)); });
    menu.addItem (std::move (larger));

    juce::PopupMenu::Item smaller ("Zoom out");
    smaller.setEnabled (zoomPercent > WindowZoom::steps.front());
    smaller.shortcutKeyDescription = "Ctrl+Minus";
    smaller.setAction ([safe] { if (safe != nullptr) safe->setZoom (WindowZoom::stepped (safe->zoomPercent, -1)); });
    menu.addItem (std::move (smaller));
    return menu;
}

// Handles the zoom keys and returns false for the rest, which lets them travel on. The command
// modifier is Ctrl on Windows and Linux and Cmd on macOS. Combinations with Alt are refused, which
// also leaves alone AltGr characters that arrive as Ctrl+Alt.
bool SorvelAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();
    // Checked besides the key code because the key that types a plus or minus differs between
    // keyboard layouts. Shift is allowed for these two, as many layouts need it for the plus, but
    // not for the zero.
    const auto character = key.getTextCharacter();

    // Ctrl with "+" (or "=", the same key unshifted), "-", or "0" for 100 %.
    if (code == '+' || code == '=' || character == '+' || code == juce::KeyPress::numberPadAdd)
        setZoom (WindowZoom::stepped (zoomPercent, 1));
    else if (code == '-' || character == '-' || code == juce::KeyPress::numberPadSubtract)
        setZoom (WindowZoom::stepped (zoomPercent, -1));
    else if (code == '0' && ! mods.isShiftDown())
        setZoom (WindowZoom::normal);
    else
        return false;

    // The key counts as used even at the largest or smallest step, where setZoom() may have
    // nothing to do, so it does not fall through to the host there.
    return true;
}

SorvelAudioProcessorEditor::~SorvelAudioProcessorEditor()
{

    // Goes first, while the controls and the tooltip window are all still alive; by declaration
    // order the tooltip window would be destroyed before it.
    access.reset();
    removeKeyListener (&shapeCommands);
    // The base class outlives the lookAndFeel member, so its pointer to it has to be cleared here.
    setLookAndFeel (nullptr);
}

ShapeToolsMenu::ViewSwitch SorvelAudioProcessorEditor::getAudioSwitch()
{
    auto& processor = audioProcessor;
    // The state passed is the one at the time of the call, for the menu's tick; the action reads
    // it again when it runs. It captures the processor, not the window, so it needs no guard
    // against the window closing.
    return { "Show audio", processor.isAudioTraceShown(),
             [&processor] { processor.setAudioTraceShown (! processor.isAudioTraceShown()); } };
}

void SorvelAudioProcessorEditor::applyPreset (const EnvelopeShape& preset)
{
    // One step of the history; a preset the lane already has changes
    // nothing, but is still handed over as before.
    auto& history = audioProcessor.getShapeHistory();

    // The lane's present shape goes in as the state to return to and the preset as the new one.
    // When perform() returns false no step was recorded, and the preset is set directly.
    if (! history.perform (currentLane, audioProcessor.getShape (currentLane), preset))
        audioProcessor.setShape (currentLane, preset);
}

// Also usable on a knob that is already attached. The slider must have its style and text box set
// beforehand, and both parts stay hidden until the binding is complete.
void SorvelAudioProcessorEditor::attachKnob (LabelledKnob& knob, const juce::String& parameterId,
                                             const juce::String& text, bool visible)
{
    styleLabel (knob.label, text, juce::Justification::centredRight);
    addChildComponent (knob.slider);
    addChildComponent (knob.label);

    // Assigning alone would build the new attachment before the old one was destroyed, leaving two
    // bound to the slider for a moment.
    knob.attachment.reset();
    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.valueTreeState, parameterId, knob.slider);

    // Rebuilds the text box with the window's look-and-feel.
    knob.slider.lookAndFeelChanged();

    knob.slider.setVisible (visible);
    knob.label.setVisible (visible);
}

void SorvelAudioProcessorEditor::showMixValue()
{
    auto& slider = mixKnob.slider;
    // The attachment gives the slider the parameter's own text conversion, so the label reads as
    // the parameter would print its value.
    mixValueLabel.setText (slider.getTextFromValue (slider.getValue()), juce::dontSendNotification);
}

void SorvelAudioProcessorEditor::selectLane (int lane)
{
    // With three lanes, -1 becomes 0 and 5 becomes 2, so the indexing below and elsewhere can rely
    // on currentLane.
    currentLane = juce::jlimit (0, (int) lanes.size() - 1, lane);

    // No notification is sent: this only mirrors the choice, and a tab must not react as if it had
    // been clicked.
    for (int i = 0; i < (int) lanes.size(); ++i)
        lanes[(size_t) i].tab.setToggleState (i == currentLane, juce::dontSendNotification);

    for (int j = 0; j < (int) filters.size(); ++j)
    {
        auto& filter = filters[(size_t) j];
        // Lane 2 shows filter 1 alone, lane 1 shows filter 0 alone, and lane 0 shows neither.
        const bool shown = currentLane == j + 1;

        filter.slope->setVisible (shown);
        filter.cutoff.slider.setVisible (shown);
        filter.cutoff.label.setVisible (shown);
        filter.resonance.slider.setVisible (shown);
        filter.resonance.label.setVisible (shown);
    }

    envelopeEditor.setLane (currentLane);
}

juce::PopupMenu SorvelAudioProcessorEditor::createPointMenu (int index)
{
    juce::PopupMenu menu;
    const juce::Component::SafePointer<SorvelAudioProcessorEditor> safe (this);
    // Lane and point count are recorded now and compared when an item is chosen. If the menu was
    // built for 5 points and the shape has 6 by then, the item does nothing.
    const auto count = envelopeEditor.getShape().getNumPoints();
    const auto lane = currentLane;

    // Each item acts only on the shape it was offered for.
    const auto stillThere = [safe, lane, count] {
        // The null test has to come first, as the other two read through the pointer.
        return safe != nullptr && safe->currentLane == lane && safe->envelopeEditor.getShape().getNumPoints() == count;
    };

    menu.addItem ("Edit point...", [safe, stillThere, index] {
        if (stillThere())
            safe->pointEditDialog.open (index);
    });
    // The end points cannot be removed: with 5 points the item is enabled for indices 1 to 3. The
    // false after it means the item is not ticked.
    menu.addItem ("Remove point", index > 0 && index < count - 1, false, [safe, stillThere, index] {
        if (! stillThere())
            return;
        // A copy is edited, and handed to the envelope editor only if removePoint() reports
        // success, so a refused removal leaves the shape as it was.
        auto edited = safe->envelopeEditor.getShape();
        if (edited.removePoint (index))
            safe->envelopeEditor.applyEdit (edited);
    });
    return menu;
}

void SorvelAudioProcessorEditor::showFilterSwitch (int filter, bool on)
{
    auto& controls = filters[(size_t) filter];
    const auto alpha = on ? 1.0f : inactiveAlpha;

    // Only the opacity changes; the components stay enabled, and their visibility is left to
    // selectLane(). The slope buttons must already exist, since each pointer is used without a
    // test.
    for (auto* c : std::initializer_list<juce::Component*> { controls.slope.get(), &controls.cutoff.slider, &controls.cutoff.label,
                                                             &controls.resonance.slider, &controls.resonance.label })
        c->setAlpha (alpha);
}

void SorvelAudioProcessorEditor::showALaneThatIsOn()
{
    const auto isOn = [this] (int lane) {
        return audioProcessor.valueTreeState.getRawParameterValue (laneSwitchIds[lane])->load() >= 0.5f;
    };

    if (isOn (currentLane))
        return;

    // With lane 2 being edited but off, lane 0 off and lane 1 on, lane 1 is chosen. If every lane
    // is off the loop ends without a change and the current lane stays.
    for (int lane = 0; lane < (int) lanes.size(); ++lane)
    {
        if (isOn (lane))
        {
            selectLane (lane);
            return;
        }
    }
}

std::unique_ptr<juce::ComponentTraverser> SorvelAudioProcessorEditor::createKeyboardFocusTraverser()
{
    // The framework may ask before the constructor has made the access object or after the
    // destructor has dropped it; the standard traverser serves in both cases.
    if (access != nullptr)
        return access->createTraverser();

    return juce::AudioProcessorEditor::createKeyboardFocusTraverser();
}

void SorvelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (windowArgb));
    // Uses the bounds left by the last resized(), so the gradient follows the lane row without the
    // layout being worked out again.
    fillTitleGradient (g, laneRowBounds.toFloat());
}

// Each removeFrom call cuts a strip off the remaining area, so the order of the blocks is the
// layout itself: header, Dry/Wet column, Length row, lane row, presets from the bottom, and the
// envelope editor in what is left. The examples below assume the default window of 980 by 600.
void SorvelAudioProcessorEditor::resized()
{
    auto area = getLocalBounds();
    aboutPanel.setBounds (area);

    // Header, with the loop switch and the Smooth knob over its right end.
    const auto headerArea = area.removeFromTop (headerHeight);
    header.setBounds (headerArea);
    {
        auto row = centredIn (headerArea, headerArea.getWidth(), headerRowHeight);
        row.removeFromRight (headerRightInset);

        // Working inwards from x = 970, the switch takes 898 to 970, the knob 812 to 888 and the
        // Smooth label 748 to 808.
        loopSwitch.setBounds (row.removeFromRight (loopSwitchWidth));
        row.removeFromRight (10);
        smoothKnob.slider.setBounds (centredIn (row.removeFromRight (smoothKnobWidth), smoothKnobWidth, smoothKnobHeight));
        row.removeFromRight (4);
        smoothKnob.label.setBounds (row.removeFromRight (smoothLabelWidth));

        // The preset bar in the free middle, between the title and the Smooth label.
        const int left = juce::roundToInt (header.getTitleRight()) + 16;
        const int right = smoothKnob.label.getX() - 12;
        // If the title ended at 200, the free span would run from 216 to 736, 520 pixels; the bar
        // takes its maximum of 340 and starts at 216 + 180 / 2 = 306. When the title and label
        // leave no room the width is 0 rather than negative.
        const int width = juce::jlimit (0, presetBarMaximumWidth, right - left);
        presetBar.setBounds (centredIn ({ left, headerArea.getY(), juce::jmax (0, right - left), headerArea.getHeight() },
                                        width, presetBarHeight));

        // The trigger button in the free room between the preset bar and the
        // Smooth label, its panel opening under it.
        const int triggerRight = smoothKnob.label.getX() - 4;
        trigger.place (centredIn ({ triggerRight - TriggerControls::buttonWidth, headerArea.getY(),
                                    TriggerControls::buttonWidth, headerArea.getHeight() },
                                  TriggerControls::buttonWidth, TriggerControls::buttonHeight),
                       getLocalBounds());
    }

    auto body = area.reduced (bodyInset);

    // Dry/Wet column on the right.
    {
        auto column = body.removeFromRight (mixColumnWidth);
        body.removeFromRight (bodyInset);

        mixKnob.label.setBounds (column.removeFromTop (mixLabelHeight));
        mixValueLabel.setBounds (column.removeFromBottom (mixValueHeight));
        // The body is 546 pixels high, so 500 remain between label and value, and the slider gets
        // 492 of them, 4 short at each end.
        mixKnob.slider.setBounds (centredIn (column, mixSliderWidth, juce::jmax (0, column.getHeight() - 8)));
    }

    // Length row.
    {
        auto row = body.removeFromTop (lengthRowHeight);
        lengthLabel.setBounds (row.removeFromLeft (rowLabelWidth));

        const int remaining = row.getWidth();
        const int modifierWidth = juce::jmin (maximumModifierWidth, remaining / 3);
        // The row has 854 pixels after its label, enough for both maxima, 252 and 480. In a row of
        // only 300 the modifier would get 100 and the division 300 - 100 - 12 = 188, filling it
        // exactly.
        const int divisionWidth = juce::jlimit (0, remaining, juce::jmin (maximumDivisionWidth, remaining - modifierWidth - choiceGap));

        divisionButtons.setBounds (row.removeFromLeft (divisionWidth));
        row.removeFromLeft (choiceGap);
        modifierButtons.setBounds (row.removeFromLeft (modifierWidth));
    }

    // Lane row: three tabs from the left, the visible filter's controls from the right.
    body.removeFromTop (bodyInset);
    laneRowBounds = body.removeFromTop (laneRowHeight);
    {
        // A copy is cut up here, because paint() needs laneRowBounds whole.
        auto row = laneRowBounds;

        for (auto& lane : lanes)
        {
            const auto strip = row.removeFromLeft (tabWidth);
            lane.tab.setBounds (strip);
            // The switch lies over the left 30 pixels of its tab instead of beside it. It was
            // added after the tab, which keeps it in front and able to take the click.
            lane.power.setBounds (strip.withWidth (juce::jmin (powerSwitchWidth, strip.getWidth())));
        }

        for (auto& filter : filters)
        {
            // Each filter starts again from the same free space, so both sets of controls share
            // the same places; that works because selectLane() shows at most one set. From the
            // right edge at 916 they reach left to 530, clear of the tabs, which end at 380.
            auto rest = row;
            const auto item = [&rest] (int width) { return centredIn (rest.removeFromRight (width), width, filterItemHeight); };

            filter.resonance.slider.setBounds (item (resonanceWidth));
            filter.resonance.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, resonanceTextBoxWidth, textBoxHeight);
            rest.removeFromRight (4);
            filter.resonance.label.setBounds (item (resonanceLabelWidth));
            rest.removeFromRight (6);
            filter.cutoff.slider.setBounds (item (cutoffWidth));
            filter.cutoff.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, cutoffTextBoxWidth, textBoxHeight);
            rest.removeFromRight (4);
            filter.cutoff.label.setBounds (item (cutoffLabelWidth));
            rest.removeFromRight (12);
            filter.slope->setBounds (centredIn (rest.removeFromRight (slopeWidth), slopeWidth, slopeHeight));
        }
    }

    // Presets row at the bottom.
    {
        auto row = body.removeFromBottom (presetRowHeight);
        body.removeFromBottom (bodyInset);

        presetsLabel.setBounds (row.removeFromLeft (rowLabelWidth));

        const int n = presetButtons.size();
        // There is one gap fewer than there are buttons, hence the added presetGap. Eight buttons
        // in 854 pixels would be (854 - 48 + 6) / 8 = 101 wide, the 4 left over staying blank at
        // the right. The inner jmax avoids dividing by zero when there are no presets.
        const int buttonWidth = juce::jmax (0, (row.getWidth() - presetGap * n + presetGap) / juce::jmax (1, n));

        for (auto* button : presetButtons)
        {
            button->setBounds (row.removeFromLeft (buttonWidth));
            row.removeFromLeft (presetGap);
        }
    }

    // The editor takes all the height the fixed rows leave, 908 by 436 pixels here, so a taller
    // window enlarges the curve and not the rows.
    envelopeEditor.setBounds (body);
    notice.placeWithin (body);

    if (sizeFollowed)
        audioProcessor.setWindowSize (getWidth(), getHeight());
}
