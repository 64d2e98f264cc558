#pragma once

#include <array>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AboutPanel.h"
#include "ChoiceButtons.h"
#include "EnvelopeEditor.h"
#include "FadingNotice.h"
#include "FilterControls.h"
#include "HeaderBar.h"
#include "LabelledKnob.h"
#include "LaneTab.h"
#include "PointEditDialog.h"
#include "PresetBar.h"
#include "PresetBrowser.h"
#include "ShapeButton.h"
#include "ShapeCommands.h"
#include "ShapeToolsMenu.h"
#include "SorvelLookAndFeel.h"
#include "TriggerControls.h"
#include "UserSizeConstrainer.h"
#include "WindowAccess.h"

class SorvelAudioProcessor;

// The plug-in window. It owns every control, binds each one to its
// parameter, lays them out in one arrangement that stretches with the window
// and decides which lane is being edited: the lane tabs choose it, the
// envelope editor then shows that lane and only that lane's filter controls
// are visible. The preset row replaces the edited lane's shape.
//
// Members are declared in the order they must be built: the look-and-feel
// before every component (it is removed again in the destructor before they
// go), the tooltip window last.
class SorvelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 980, defaultHeight = 600;
    static constexpr int minimumWidth = 940, minimumHeight = 500;
    static constexpr int maximumWidth = 1700, maximumHeight = 1100;
    static constexpr int tooltipDelayMs = 700;

    explicit SorvelAudioProcessorEditor (SorvelAudioProcessor&);
    ~SorvelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The host's display scale; the window's zoom is applied on top of it.
    void setScaleFactor (float newScale) override;

    // The window's zoom in percent (one of WindowZoom::steps): everything in
    // the window drawn that much larger, its layout unchanged. Kept with the
    // instance and, for new instances, in the settings file.
    void setZoom (int percent);
    int getZoom() const noexcept { return zoomPercent; }
    float getHostScale() const noexcept { return hostScale; }

    // The Zoom submenu of the window's context menu.
    juce::PopupMenu createZoomMenu();
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    // Makes `lane` (clamped to 0..2) the edited lane.
    void selectLane (int lane);

    // After a whole sound has arrived (a preset loaded, or such a load undone
    // or redone): when the edited lane is switched off in it and another is
    // on, the first lane that is on (Volume, Low Pass, High Pass) is edited.
    void showALaneThatIsOn();
    int getCurrentLane() const noexcept { return currentLane; }

    // The window's parts, for tests and tools that inspect the layout.
    HeaderBar& getHeader() noexcept { return header; }
    LabelledKnob& getSmoothKnob() noexcept { return smoothKnob; }
    juce::ToggleButton& getLoopSwitch() noexcept { return loopSwitch; }
    juce::Label& getLengthLabel() noexcept { return lengthLabel; }
    ChoiceButtons& getDivisionButtons() noexcept { return divisionButtons; }
    ChoiceButtons& getModifierButtons() noexcept { return modifierButtons; }
    LabelledKnob& getMixKnob() noexcept { return mixKnob; }
    juce::Label& getMixValueLabel() noexcept { return mixValueLabel; }
    juce::Rectangle<int> getLaneRowBounds() const noexcept { return laneRowBounds; }
    LaneTab& getLaneTab (int lane) { return lanes.at ((size_t) lane); }
    FilterControls& getFilterControls (int filter) { return filters.at ((size_t) filter); }
    EnvelopeEditor& getEnvelopeEditor() noexcept { return envelopeEditor; }
    juce::Label& getPresetsLabel() noexcept { return presetsLabel; }
    const juce::OwnedArray<ShapeButton>& getPresetButtons() const noexcept { return presetButtons; }
    AboutPanel& getAboutPanel() noexcept { return aboutPanel; }
    ShapeCommands& getShapeCommands() noexcept { return shapeCommands; }
    PresetBar& getPresetBar() noexcept { return presetBar; }
    PresetBrowser& getPresetBrowser() noexcept { return presetBrowser; }
    TriggerControls& getTriggerControls() noexcept { return trigger; }

    // The preset bar's room in the header: from past the title to short of
    // the Smooth label, at most this wide, centred in what is free.
    static constexpr int presetBarMaximumWidth = 340, presetBarHeight = 24;

    // The context menu's switch that shows or hides the audio under the curve.
    ShapeToolsMenu::ViewSwitch getAudioSwitch();
    FadingNotice& getNotice() noexcept { return notice; }
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }
    WindowAccess& getAccess() noexcept { return *access; }
    PointEditDialog& getPointEditDialog() noexcept { return pointEditDialog; }

    // The context menu of point `index` of the shown shape: "Edit point..."
    // and "Remove point" (inner points only).
    juce::PopupMenu createPointMenu (int index);

    // A filter lane that is off keeps its controls usable but draws them as inactive.
    static constexpr float inactiveAlpha = 0.7f;

private:
    // The common set-up of a knob: its label styled and right-justified, the
    // slider and label added hidden, the slider bound to `parameterId`, then
    // both made visible or not.
    void attachKnob (LabelledKnob& knob, const juce::String& parameterId, const juce::String& text, bool visible);
    void showMixValue();
    void applyPreset (const EnvelopeShape& preset);
    void showFilterSwitch (int filter, bool on);

    SorvelAudioProcessor& audioProcessor;
    SorvelLookAndFeel lookAndFeel;
    int currentLane = 0;

    HeaderBar header;
    LabelledKnob smoothKnob;
    juce::ToggleButton loopSwitch;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> loopAttachment;
    juce::Label lengthLabel;
    ChoiceButtons divisionButtons;
    ChoiceButtons modifierButtons;
    LabelledKnob mixKnob;
    juce::Label mixValueLabel;
    juce::Rectangle<int> laneRowBounds;
    std::array<LaneTab, 3> lanes;
    std::array<FilterControls, 2> filters;
    EnvelopeEditor envelopeEditor;
    juce::Label presetsLabel;
    juce::OwnedArray<ShapeButton> presetButtons;
    FadingNotice notice;
    ShapeCommands shapeCommands;
    PresetBar presetBar;
    PresetBrowser presetBrowser;
    PointEditDialog pointEditDialog;
    std::array<std::unique_ptr<juce::ParameterAttachment>, 2> filterSwitchWatchers; // dim a filter's controls while it is off
    TriggerControls trigger;
    UserSizeConstrainer sizeLimits;
    bool sizeFollowed = false; // from the end of construction on, sizes are kept
    int zoomPercent = 100;
    float hostScale = 1.0f;
    AboutPanel aboutPanel;
    std::unique_ptr<WindowAccess> access; // made once the controls are set up
    juce::TooltipWindow tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvelAudioProcessorEditor)
};

// The look shared by every label of the window: the text (set without
// notification), a 12-pixel font, the dim label colour and the justification.
void styleLabel (juce::Label& label, const juce::String& text, juce::Justification justification);
