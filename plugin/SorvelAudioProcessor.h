#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "EnvelopeEngine.h"
#include "EnvelopeLane.h"
#include "EditorGrid.h"
#include "EnvelopeShape.h"
#include "Lv2Transport.h"
#include "ParameterSnapshot.h"
#include "ShapeHistory.h"
#include "TransportInfo.h"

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

    // Names of the saved-state properties holding each lane's shape text.
    static const char* shapePropertyName (int lane) noexcept;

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

private:
    ParameterSnapshot readParameters() const noexcept;
    TransportInfo readTransport (int numSamples) noexcept;
    void renderSegment (juce::AudioBuffer<float>& buffer, int channels, int start, int end,
                        const TransportInfo& transport, const ParameterSnapshot& parameters,
                        double beatsPerSample) noexcept;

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

    // The LV2 build's view of the host timeline (see Lv2Transport); unused
    // by the other formats, whose wrappers report every block's position.
    Lv2Transport lv2Transport;

    // Whether the audio is recorded follows from both settings: each change
    // and the switch it makes are done under one lock, so that a change on
    // one thread cannot overwrite a later one's switch with a stale one.
    void updateAudioTraceRecording() noexcept; // with audioTraceLock held
    juce::CriticalSection audioTraceLock;
    std::atomic<bool> audioTraceShown { true };
    std::atomic<int> editorGrid { EditorGrid::defaultColumns * 256 + EditorGrid::defaultRows }; // columns * 256 + rows
    int audioTraceWatchers = 0; // guarded by audioTraceLock

    ShapeHistory shapeHistory { [this] (int lane, const EnvelopeShape& shape) { setShape (lane, shape); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvelAudioProcessor)
};
