#pragma once

#include <array>
#include <atomic>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "AudioTrigger.h"
#include "EnvelopeEngine.h"
#include "EnvelopeLane.h"
#include "EditorGrid.h"
#include "HitMarkQueue.h"
#include "EnvelopeShape.h"
#include "LibraryFolders.h"
#include "ParameterSnapshot.h"
#include "PresetOrigin.h"
#include "ShapeHistory.h"
#include "Sound.h"
#include "TransportInfo.h"
#include "TriggerSettings.h"

class SorvelAudioProcessor : public juce::AudioProcessor
{
public:
    SorvelAudioProcessor();
    ~SorvelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Message thread: a copy of a lane's shape, and its replacement. Lane
    // indexes outside 0..2 are ignored (getShape then returns the default).
    EnvelopeShape getShape (int lane) const;
    void setShape (int lane, const EnvelopeShape& shape);

    // Names of the saved-state properties holding each lane's shape text
    // (its points in the three-field form) and, only when some segment is not
    // a curve, its segments' kinds (see SegmentKindsText.h).
    static const char* shapePropertyName (int lane) noexcept;
    static const char* kindsPropertyName (int lane) noexcept;

    // A lane's shape from a saved tree's properties: false, leaving `shape`
    // alone, when the shape text cannot be read; a kinds text that does not
    // fit the points read is ignored whole, and they play as curves.
    static bool readLaneShape (const juce::ValueTree& tree, int lane, EnvelopeShape& shape);

    juce::AudioProcessorValueTreeState valueTreeState;
    EnvelopeEngine engine;

private:
    std::array<EnvelopeShape, numEnvelopeLanes> shapes;
    juce::CriticalSection shapeLock;

public:
    // Incremented after every replacement of a shape; the editor polls it.
    std::atomic<int> shapeVersion { 0 };

    // Whether the envelope editor draws the track's audio under the curve.
    // Kept with the instance in the saved state; a state without the setting
    // shows it. Any thread but the audio thread (a state restore runs on
    // whichever thread the host chooses); setting takes a short lock.
    bool isAudioTraceShown() const noexcept { return audioTraceShown.load(); }
    void setAudioTraceShown (bool shown) noexcept;
    static constexpr const char* audioTracePropertyName = "showAudio";

    // The envelope editor's grid (columns by rows), kept with the instance in
    // the saved state as "32x12" once another than the default 16 x 8 is
    // chosen; a state without it, or with a grid not offered, shows the
    // default. Any thread; one atomic word.
    EditorGrid getEditorGrid() const noexcept;
    void setEditorGrid (EditorGrid grid) noexcept;
    static constexpr const char* editorGridPropertyName = "editorGrid";

    // An envelope editor that draws the audio watches it while it exists
    // (true on creation, false on destruction). The audio thread records the
    // audio only while it is shown and watched, so with the window closed
    // the recording costs nothing. Not the audio thread; takes a short lock.
    void watchAudioTrace (bool starts) noexcept;

    // The undo history of the shapes edited in the window. It outlives the
    // window and is cleared when a state is restored.
    ShapeHistory& getShapeHistory() noexcept { return shapeHistory; }

    // --- The audio trigger ---------------------------------------------------
    //
    // What restarts the envelopes besides a flip of Retrigger: MIDI note-ons
    // (a new instance's choice, exactly as before there was an audio trigger),
    // the hits the detector finds in the input, or both; the detector's
    // threshold and hold-off; the look-ahead. Part of the sound (a preset
    // carries them), kept in the saved state only where not at their defaults.
    // Any thread but the audio thread; the audio thread reads them once per
    // block. With the look-ahead in use (on, and the audio triggering) the
    // output is delayed by it and the latency reported to the host is its
    // length (0 otherwise); setting one that changes the latency tells the
    // host, which then restarts the processing as the VST3 format has it.
    TriggerSettings getTriggerSettings() const noexcept;
    void setTriggerSettings (const TriggerSettings& settings);

    // Reads the settings from a saved tree (defaults where missing or unreadable).
    static TriggerSettings readTriggerSettings (const juce::ValueTree& tree);
    // Writes those that are not at their defaults; removes the others.
    static void writeTriggerSettings (juce::ValueTree& tree, const TriggerSettings& settings);

    static constexpr const char* triggerSourcePropertyName = "triggerSource";
    static constexpr const char* triggerThresholdPropertyName = "triggerThreshold";
    static constexpr const char* triggerHoldOffPropertyName = "triggerHoldOff";
    static constexpr const char* triggerLookAheadPropertyName = "triggerLookAhead";

    // Moves on every change of the trigger settings; the window polls it.
    std::atomic<int> triggerVersion { 0 };

    // The hits that restarted the envelopes, for the audio view: where each
    // one cut the running cycle. Written by the audio thread only while an
    // envelope editor watches the audio (see watchAudioTrace).
    HitMarkQueue hitMarks;

    // --- Sounds and presets -------------------------------------------------
    //
    // Loads a whole sound from a saved state block (what getStateInformation
    // writes, as a preset file carries it) as the preset of this name and
    // place. Message thread. The block passes the same checks as a restore
    // and every shape in it must read; otherwise nothing changes and the
    // result says why. Each parameter that changes is moved as a user would move it
    // (gesture begin, value, gesture end), so the host records it; those
    // that stay are not touched. A parameter or shape the block lacks takes
    // a new instance's value. The whole change (parameters, the three
    // shapes, the preset's name, place and mark) is one step of the shape history,
    // "Load preset <name>": its undo moves everything back the same way, to
    // exactly the values the audio thread used before, and its redo loads
    // the sound again. The instance's own properties
    // (audio view, window size), Retrigger (a trigger, not a setting) and
    // the host's Bypass are left as they are. The audio thread only ever
    // sees new parameter values and tables, as with edits by hand.
    juce::Result loadSound (const void* stateData, size_t stateSize, const juce::String& presetName,
                            const PresetIdentity& identity = {});

    // Reads a state block as a sound without applying it (nothing if it is
    // refused, with `error` set to a sentence for the user). Any thread but
    // the audio thread.
    std::optional<Sound> readSound (const void* stateData, size_t stateSize, juce::String& error) const;

    // The sound playing now: each parameter's value exactly as the audio
    // thread reads it. Message thread (or any but the audio thread).
    Sound getSound() const;

    // Whether a parameter is part of a sound (every one but Retrigger and
    // the host's Bypass).
    bool isPartOfSound (const juce::AudioProcessorParameter& parameter) const;

    // The name of the preset last loaded or saved ("Init" for a new
    // instance, or for a state saved before presets had names), and where
    // that preset lives. A user preset's place is kept with the instance in
    // its saved state (presetFilePropertyName); a state without it (from
    // before places were kept, or a preset file a host loaded) knows the
    // name alone (PresetIdentity::Kind::byName).
    juce::String getPresetName() const;
    PresetIdentity getPresetIdentity() const;

    // Name, place, the sound they compare with and the mark, as one value
    // (what an undo step keeps); setting it bumps presetVersion. Any thread
    // but the audio thread.
    PresetOrigin getPresetOrigin() const;
    void setPresetOrigin (PresetOrigin origin);

    // Whether the sound differs from the preset it was loaded or saved as.
    // Message thread.
    bool isSoundChanged() const;

    // The current sound has just been saved as this preset: it becomes the
    // sound the "changed" mark compares with.
    void setPresetSaved (const juce::String& presetName, const PresetIdentity& identity = {});

    // A new name and place for the preset the sound was loaded as (its file
    // was renamed); the "changed" mark stays as it is.
    void setPresetName (const juce::String& presetName, const PresetIdentity& identity);

    // Where this instance's window finds the sound library (the user's own
    // folders unless a test or tool points it elsewhere). Message thread.
    const LibraryFolders& getLibraryFolders() const noexcept { return libraryFolders; }
    void setLibraryFolders (LibraryFolders folders) { libraryFolders = std::move (folders); }

    // The state block to save as the preset `name`: what getStateInformation
    // writes, naming that preset, unchanged.
    juce::MemoryBlock getStateForPreset (const juce::String& name);

    // Incremented whenever the preset name or the sound it compares with
    // changes (load, save, restore); the window polls it.
    std::atomic<int> presetVersion { 0 };

    static constexpr const char* initPresetName = PresetOrigin::initName;
    static constexpr const char* presetNamePropertyName = "presetName";
    static constexpr const char* presetChangedPropertyName = "presetChanged";
    // A user preset's file, as its path inside the user preset folder
    // ("Lead/Pump.vstpreset"); written only for a user preset, and never
    // into a preset file (a file's place is where it lies).
    static constexpr const char* presetFilePropertyName = "presetFile";

    // --- The window's size, kept with the instance --------------------------
    //
    // The size the window last had (empty until a window has been shown or
    // a state with a size restored). Any thread but the audio thread.
    juce::Rectangle<int> getWindowSize() const;
    void setWindowSize (int width, int height);
    static constexpr const char* windowWidthPropertyName = "windowWidth";
    static constexpr const char* windowHeightPropertyName = "windowHeight";

    // The window's zoom in percent, 0 until one has been chosen or restored;
    // saved only when it is not 100, so a state at 100 % stays as it was.
    // Any thread but the audio thread.
    int getWindowZoom() const;
    void setWindowZoom (int percent);
    static constexpr const char* windowZoomPropertyName = "windowZoom";

private:
    // The saved tree in a state block, or an invalid tree when the block is
    // refused (the checks every restore makes).
    void writeState (juce::MemoryBlock& destData, const juce::String* savedAsPreset);
    juce::ValueTree readStateTree (const void* data, size_t size) const;
    std::optional<Sound> soundFromTree (const juce::ValueTree& tree, juce::String& error) const;
    Sound newInstanceSound() const;

    // Moves every parameter of the sound that differs (as a user moves it)
    // and replaces the shapes that differ; then the preset it came from.
    void applySound (const Sound& sound, const PresetOrigin& origin);

    ParameterSnapshot readParameters() const noexcept;
    TransportInfo readTransport() noexcept;
    void renderSegment (juce::AudioBuffer<float>& buffer, int channels, int start, int end,
                        const TransportInfo& transport, const ParameterSnapshot& parameters,
                        double beatsPerSample) noexcept;
    TriggerSettings readTriggerSettingsForBlock() const noexcept;
    void processWithAudioTrigger (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int channels,
                                  TransportInfo transport, const ParameterSnapshot& parameters,
                                  double beatsPerSample, const TriggerSettings& trigger, bool retriggered) noexcept;
    void updateLatency();

    std::array<std::atomic<float>*, numEnvelopeLanes> laneOnValues {};
    std::atomic<float>* divisionValue = nullptr;
    std::atomic<float>* modifierValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* retriggerValue = nullptr;
    std::atomic<float>* loopValue = nullptr;
    std::atomic<float>* smoothValue = nullptr;
    std::atomic<float>* lpFreqValue = nullptr;
    std::atomic<float>* lpResValue = nullptr;
    std::atomic<float>* lpSlopeValue = nullptr;
    std::atomic<float>* hpFreqValue = nullptr;
    std::atomic<float>* hpResValue = nullptr;
    std::atomic<float>* hpSlopeValue = nullptr;

    bool lastRetrigger = false;
    double lastBpm = 120.0;

    // The trigger settings (see getTriggerSettings), one atomic each.
    std::atomic<int> triggerSource { (int) TriggerSettings::Source::midi };
    std::atomic<float> triggerThresholdDb { TriggerSettings::defaultThresholdDb };
    std::atomic<float> triggerHoldOffMs { TriggerSettings::defaultHoldOffMs };
    std::atomic<bool> triggerLookAhead { false };
    juce::CriticalSection triggerLock; // serialises the writers, never the audio thread
    AudioTrigger audioTrigger;         // audio thread, after prepareToPlay
    std::atomic<double> preparedRate { 0.0 }; // the rate of the latest prepareToPlay (0: none yet)

    // Whether the audio is recorded follows from both settings: each change
    // and the switch it makes are done under one lock, so that a change on
    // one thread cannot overwrite a later one's switch with a stale one.
    void updateAudioTraceRecording() noexcept; // with audioTraceLock held
    juce::CriticalSection audioTraceLock;
    std::atomic<bool> audioTraceShown { true };
    std::atomic<int> editorGrid { EditorGrid::defaultColumns * 256 + EditorGrid::defaultRows }; // columns * 256 + rows
    int audioTraceWatchers = 0; // guarded by audioTraceLock

    // The parameters that are part of a sound, in order, with the values
    // the audio thread reads.
    struct SoundParameter
    {
        juce::RangedAudioParameter* parameter;
        std::atomic<float>* value;
    };
    std::vector<SoundParameter> soundParameters;

    // What the sound was loaded or saved as. Not the audio thread.
    juce::CriticalSection presetLock;
    PresetOrigin preset;

    juce::Rectangle<int> windowSize; // guarded by presetLock
    int windowZoom = 0;              // guarded by presetLock
    LibraryFolders libraryFolders = LibraryFolders::forThisUser();

    ShapeHistory shapeHistory { [this] (int lane, const EnvelopeShape& shape) { setShape (lane, shape); },
                                [this] (const Sound& sound, const PresetOrigin& origin) { applySound (sound, origin); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvelAudioProcessor)
};
