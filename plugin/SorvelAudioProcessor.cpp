/*
 * Joins the host, the parameters, the lanes' shapes and the engine that renders the audio.
 * processBlock reads transport and parameters once, cuts the block at each restart and renders the
 * pieces through renderSegment; processWithAudioTrigger does the cutting when the audio trigger or
 * its delay is in use. Shapes change under shapeLock together with the engine's tables, while the
 * preset origin and the window's size and zoom lie under presetLock. States are written by
 * writeState and read by readStateTree, which serves both a host restore and a preset load; a
 * preset load becomes one step of the undo history.
 */
#include "SorvelAudioProcessor.h"

#include <cmath>
#include <limits>

#include "CycleLength.h"
#include "NumberText.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "ResampleTable.h"
#include "SegmentKindsText.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "StateBlockCheck.h"
#include "SorvelAudioProcessorEditor.h"

namespace
{
// Raw parameter values are floats, so a switch is 0 or 1 and is split at one half. A two-entry
// choice works the same way, with index 1 as on. Relaxed order is enough, since each value is read
// on its own.
bool isOn (const std::atomic<float>* raw) noexcept
{
    return raw->load (std::memory_order_relaxed) >= 0.5f;
}

float readFloat (const std::atomic<float>* raw) noexcept
{
    return raw->load (std::memory_order_relaxed);
}

template <size_t N>
double choiceEntry (const double (&table)[N], const std::atomic<float>* raw) noexcept
{
    // The raw value of a choice is its index as a float. Rounding turns 2.9999 into 3, and the
    // limit keeps the index inside the table.
    const auto index = juce::jlimit (0, (int) N - 1, juce::roundToInt (readFloat (raw)));
    return table[index];
}

bool isValidLane (int lane) noexcept
{
    return lane >= 0 && lane < numEnvelopeLanes;
}
} // namespace

SorvelAudioProcessor::SorvelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "SorvelState", createParameterLayout())
{
    namespace id = ParameterIds;
    // In lane order: volume, low pass, high pass. The property names and the lane names in error
    // messages follow the same order, so a lane index means the same thing everywhere.
    const char* laneSwitchIds[] = { id::volOn, id::lpOn, id::hpOn };

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        laneOnValues[(size_t) lane] = valueTreeState.getRawParameterValue (laneSwitchIds[lane]);
        // The shape and its table are set together, so that the engine has something to play
        // before any state arrives.
        shapes[(size_t) lane] = makePresetShape (0);
        resampleTable (engine.tables[(size_t) lane], shapes[(size_t) lane]);
    }

    // The lookup by ID is done once here; after that the audio thread only loads from the stored
    // atomics.
    retriggerValue = valueTreeState.getRawParameterValue (id::retrigger);
    loopValue = valueTreeState.getRawParameterValue (id::loop);
    smoothValue = valueTreeState.getRawParameterValue (id::smooth);
    divisionValue = valueTreeState.getRawParameterValue (id::division);
    modifierValue = valueTreeState.getRawParameterValue (id::modifier);
    mixValue = valueTreeState.getRawParameterValue (id::mix);
    lpFreqValue = valueTreeState.getRawParameterValue (id::lpFreq);
    lpResValue = valueTreeState.getRawParameterValue (id::lpRes);
    lpSlopeValue = valueTreeState.getRawParameterValue (id::lpSlope);
    hpFreqValue = valueTreeState.getRawParameterValue (id::hpFreq);
    hpResValue = valueTreeState.getRawParameterValue (id::hpRes);
    hpSlopeValue = valueTreeState.getRawParameterValue (id::hpSlope);

    // Same filter and same order as newInstanceSound() and soundFromTree(), so that entry k of a
    // Sound's values belongs to entry k here. That also relies on every parameter in the layout
    // being a ranged one.
    for (auto* parameter : getParameters())
        if (isPartOfSound (*parameter))
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                soundParameters.push_back ({ ranged, valueTreeState.getRawParameterValue (ranged->paramID) });

    // Has to follow the shapes and soundParameters, which getSound() reads; taken earlier, a new
    // instance would compare as changed against an incomplete sound.
    preset.sound = getSound();

    // updateAudioTraceRecording() expects its caller to hold this lock.
    const juce::ScopedLock lock (audioTraceLock);
    updateAudioTraceRecording();
}

SorvelAudioProcessor::~SorvelAudioProcessor() = default;

const juce::String SorvelAudioProcessor::getName() const { return "Sorvel"; }

void SorvelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
    // Taken as the starting point, so that the first block does not mistake the present setting
    // for a flip.
    lastRetrigger = isOn (retriggerValue);
    // Stored before updateLatency(), which turns the look-ahead into samples at this rate.
    preparedRate.store (sampleRate);
    audioTrigger.prepare (sampleRate);
    audioTrigger.configure (readTriggerSettingsForBlock());
    updateLatency();
}

void SorvelAudioProcessor::releaseResources() {}

ParameterSnapshot SorvelAudioProcessor::readParameters() const noexcept
{
    ParameterSnapshot p;
    p.loop = isOn (loopValue);
    p.smoothMs = readFloat (smoothValue);
    // Length in beats times the factor of the length type: a length of 1 beat with a factor of 1.5
    // would give a cycle of 1.5 beats.
    p.cycleBeats = choiceEntry (CycleLength::divisionBeats, divisionValue) * choiceEntry (CycleLength::modifierFactors, modifierValue);
    p.mix = readFloat (mixValue) * 0.01f;

    for (size_t lane = 0; lane < (size_t) numEnvelopeLanes; ++lane)
        p.laneOn[lane] = isOn (laneOnValues[lane]);

    p.lpFreq = readFloat (lpFreqValue);
    p.lpRes = readFloat (lpResValue);
    // The slope is a choice, whose index 1 is "24 dB".
    p.lpSlope24 = isOn (lpSlopeValue);
    p.hpFreq = readFloat (hpFreqValue);
    p.hpRes = readFloat (hpResValue);
    p.hpSlope24 = isOn (hpSlopeValue);
    return p;
}

TransportInfo SorvelAudioProcessor::readTransport() noexcept
{
    TransportInfo transport;
    // No play head, no position, or one that counts samples alone (as the
    // Standalone application's player does): there is no transport.
    transport.hasTransport = false;

    if (auto* playHead = getPlayHead())
    {
        const auto position = playHead->getPosition();

        if (position)
        {
            transport.isPlaying = position->getIsPlaying();

            if (const auto ppq = position->getPpqPosition())
            {
                transport.hasPpq = true;
                transport.ppqPosition = *ppq;
            }

            const auto bpm = position->getBpm();

            // A tempo of zero or below is passed over and the last usable one stays, also in
            // blocks where the host gives none. beatsPerSample is worked out from it.
            if (bpm && *bpm > 0.0)
                lastBpm = *bpm;

            // A reported tempo is enough to count as a transport, even one that was passed over
            // above.
            transport.hasTransport = transport.isPlaying || transport.hasPpq || bpm.hasValue();
        }
    }

    transport.bpm = lastBpm;
    return transport;
}

// Renders one block. Transport and parameters are read once and hold for the whole block; only the
// position moves on from piece to piece.
void SorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    // Output channels beyond the inputs may hold anything when the block arrives, so they are
    // silenced.
    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    const auto transport = readTransport();
    const auto parameters = readParameters();
    const auto channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels(), 2);
    // At 120 BPM and 48000 Hz a beat lasts 24000 samples, so this is 1/24000.
    const auto beatsPerSample = transport.bpm / (getSampleRate() * 60.0);
    bool retriggered = false;

    // A flip in either direction restarts the envelopes; the value itself does not matter, only
    // that it differs from the last block's.
    if (const auto retrigger = isOn (retriggerValue); retrigger != lastRetrigger)
    {
        lastRetrigger = retrigger;
        retriggered = true;
    }

    const auto trigger = readTriggerSettingsForBlock();
    audioTrigger.configure (trigger);

    // The latency is checked as well as the source: with look-ahead on, the audio has to keep
    // passing through the delay even when only MIDI triggers.
    if (trigger.usesAudio() || audioTrigger.getLatency() > 0)
    {
        processWithAudioTrigger (buffer, midi, channels, transport, parameters, beatsPerSample, trigger, retriggered);
        return;
    }

    if (retriggered)
        engine.retriggerPending = true;

    // Note-ons cut the block: with 512 samples and notes at 0 and 200, the pieces are 0 to 200 and
    // 200 to 512. The note at 0 makes no empty piece and only sets the flag, and two notes at one
    // position cause a single cut.
    int segmentStart = 0;

    for (const auto event : midi)
    {
        // Masking with 0xf0 removes the channel, so a note-on counts on any of the sixteen MIDI
        // channels.
        const auto* data = event.data;

        // A note-on with velocity 0 is a note-off in disguise.
        if (event.numBytes < 3 || (data[0] & 0xf0) != 0x90 || data[2] == 0)
            continue;

        // The limit includes numSamples: an event placed at or past the end lets the whole block
        // render first and leaves the restart pending for the next one.
        const auto position = juce::jlimit (0, numSamples, event.samplePosition);

        if (position > segmentStart)
        {
            renderSegment (buffer, channels, segmentStart, position, transport, parameters, beatsPerSample);
            segmentStart = position;
        }

        engine.retriggerPending = true;
    }

    if (numSamples > segmentStart)
        renderSegment (buffer, channels, segmentStart, numSamples, transport, parameters, beatsPerSample);
}

// The block with the audio trigger in use: the detector sees the input as
// it came, the look-ahead delays the audio (dry path included, as it is
// what the engine renders), and every restart (an audio hit, a MIDI note-on
// when MIDI triggers too, a flip of Retrigger) comes out of the trigger's
// queue at its place on the output's timeline.
void SorvelAudioProcessor::processWithAudioTrigger (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                                    int channels, TransportInfo transport,
                                                    const ParameterSnapshot& parameters, double beatsPerSample,
                                                    const TriggerSettings& trigger, bool retriggered) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // With one channel the second pointer stays null, and `channels` says how many are usable.
    float* pointers[2] = { nullptr, nullptr };

    for (int k = 0; k < channels; ++k)
        pointers[k] = buffer.getWritePointer (k);

    // Runs before any restart is queued or taken, because it both finds the audio hits and puts
    // the delayed audio in the buffer that is rendered below.
    audioTrigger.process (pointers, channels, numSamples);

    // A flip of Retrigger has no position of its own, so it goes in at the start of the block.
    if (retriggered)
        audioTrigger.addRestart (0);

    if (trigger.usesMidi())
    {
        // The same note-on test as in processBlock. Here the notes are queued instead of acted on,
        // so that they come out in order with the audio hits.
        for (const auto event : midi)
        {
            const auto* data = event.data;

            if (event.numBytes < 3 || (data[0] & 0xf0) != 0x90 || data[2] == 0)
                continue;

            audioTrigger.addRestart (juce::jlimit (0, numSamples, event.samplePosition));
        }
    }

    // The delayed audio is that much behind the host's timeline: so is the
    // envelope that shapes it.
    if (const auto latency = audioTrigger.getLatency(); latency > 0)
        transport.ppqPosition -= latency * beatsPerSample;

    // Read once, so that all hits of a block are treated alike if the recording is switched
    // meanwhile.
    const bool marking = engine.trace.isRecording();
    int segmentStart = 0;

    // A negative index means that the queue has nothing more for this block.
    for (auto restart = audioTrigger.takeRestart(); restart.index >= 0; restart = audioTrigger.takeRestart())
    {
        if (restart.index > segmentStart)
        {
            renderSegment (buffer, channels, segmentStart, restart.index, transport, parameters, beatsPerSample);
            segmentStart = restart.index;
        }

        // Marked after the piece before the hit has been rendered and before the restart is
        // flagged, so that the phase is the one the first lane had reached when the hit came.
        if (restart.fromAudio && marking)
            hitMarks.push (engine.lanes[0].displayPhase);

        engine.retriggerPending = true;
    }

    if (numSamples > segmentStart)
        renderSegment (buffer, channels, segmentStart, numSamples, transport, parameters, beatsPerSample);

    // Comes last, once the restarts due in this block have been taken out and rendered.
    audioTrigger.finishBlock();
}

// Renders the samples from `start` up to, but not including, `end`. The transport passed in is
// that of the start of the block, so callers must not advance it themselves.
void SorvelAudioProcessor::renderSegment (juce::AudioBuffer<float>& buffer, int channels, int start, int end,
                                          const TransportInfo& transport, const ParameterSnapshot& parameters,
                                          double beatsPerSample) noexcept
{
    float* pointers[2] = { nullptr, nullptr };

    for (int k = 0; k < channels; ++k)
        pointers[k] = buffer.getWritePointer (k) + start;

    auto segmentTransport = transport;
    // At 120 BPM and 48000 Hz, a piece that starts at sample 2400 begins 0.1 beat after the block
    // does.
    segmentTransport.ppqPosition = transport.ppqPosition + start * beatsPerSample;

    engine.render (pointers, channels, end - start, segmentTransport, parameters);
}

// The resonant filters ring on after the input stops; hosts that stop
// processing a silent track, and exports that honour the tail, keep this long.
double SorvelAudioProcessor::getTailLengthSeconds() const { return SweepFilter::ringOutSeconds; }
bool SorvelAudioProcessor::acceptsMidi() const { return true; }
bool SorvelAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* SorvelAudioProcessor::createEditor()
{
    // The caller owns the editor.
    return new SorvelAudioProcessorEditor (*this);
}

bool SorvelAudioProcessor::hasEditor() const { return true; }

// One program, named so that hosts (and the VST3 program list the wrapper
// publishes) never see a nameless entry.
int SorvelAudioProcessor::getNumPrograms() { return 1; }
int SorvelAudioProcessor::getCurrentProgram() { return 0; }
void SorvelAudioProcessor::setCurrentProgram (int) {}

const juce::String SorvelAudioProcessor::getProgramName (int index)
{
    return index == 0 ? juce::String ("Default") : juce::String();
}

void SorvelAudioProcessor::changeProgramName (int, const juce::String&) {}

// Mono to mono and stereo to stereo are the layouts accepted; a mono input with a stereo output is
// refused.
bool SorvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

// Returns a copy made under the lock, so the caller can work on it while another thread sets a new
// shape. A lane out of range gives the default shape.
EnvelopeShape SorvelAudioProcessor::getShape (int lane) const
{
    if (! isValidLane (lane))
        return makeDefaultShape();

    const juce::ScopedLock lock (shapeLock);
    return shapes[(size_t) lane];
}

void SorvelAudioProcessor::setShape (int lane, const EnvelopeShape& shape)
{
    if (! isValidLane (lane))
        return;

    {
        // The shape and the table made from it change under one lock, so that two writers cannot
        // leave one's shape beside the other's table.
        const juce::ScopedLock lock (shapeLock);
        auto& target = shapes[(size_t) lane];

        // The caller may pass the stored shape itself; then only the table is built again.
        if (&target != &shape)
            target = shape;

        resampleTable (engine.tables[(size_t) lane], target);
    }

    // Raised once the new shape is in place, so that whoever sees the new count also finds the new
    // shape.
    shapeVersion.fetch_add (1);
}

void SorvelAudioProcessor::setAudioTraceShown (bool shown) noexcept
{
    const juce::ScopedLock lock (audioTraceLock);
    audioTraceShown.store (shown);
    updateAudioTraceRecording();
}

void SorvelAudioProcessor::watchAudioTrace (bool starts) noexcept
{
    const juce::ScopedLock lock (audioTraceLock);
    // Counts watchers rather than keeping a flag, so recording goes on until the last one stops.
    // An extra stop cannot take the count below zero.
    audioTraceWatchers = juce::jmax (0, audioTraceWatchers + (starts ? 1 : -1));
    updateAudioTraceRecording();
}

// The caller holds audioTraceLock. Otherwise two threads could each work out the result and store
// them in the wrong order.
void SorvelAudioProcessor::updateAudioTraceRecording() noexcept
{
    engine.trace.setRecording (audioTraceShown.load() && audioTraceWatchers > 0);
}

EditorGrid SorvelAudioProcessor::getEditorGrid() const noexcept
{
    // Both numbers share one atomic integer, so a reader never gets the columns of one grid with
    // the rows of another. 16 columns and 8 rows would be stored as 4104, which gives back 4104 /
    // 256 = 16 and 4104 % 256 = 8. Rows must therefore stay below 256.
    const auto packed = editorGrid.load();
    return { packed / 256, packed % 256 };
}

void SorvelAudioProcessor::setEditorGrid (EditorGrid grid) noexcept
{
    // A grid that is not among the offered choices is ignored and the present one stays.
    if (EditorGrid::isColumnChoice (grid.columns) && EditorGrid::isRowChoice (grid.rows))
        editorGrid.store (grid.columns * 256 + grid.rows);
}

const char* SorvelAudioProcessor::shapePropertyName (int lane) noexcept
{
    // These names are written into saved states; changing one would make the shapes in existing
    // states impossible to find.
    static const char* names[] = { "envVolume", "envLowPass", "envHighPass" };
    return isValidLane (lane) ? names[lane] : "";
}

const char* SorvelAudioProcessor::kindsPropertyName (int lane) noexcept
{
    static const char* names[] = { "envVolumeKinds", "envLowPassKinds", "envHighPassKinds" };
    return isValidLane (lane) ? names[lane] : "";
}

bool SorvelAudioProcessor::readLaneShape (const juce::ValueTree& tree, int lane, EnvelopeShape& shape)
{
    // Parsed into a copy, so that `shape` is left untouched when the text cannot be read.
    auto parsed = shape;

    if (! fromText (parsed, tree.getProperty (shapePropertyName (lane)).toString().toStdString()))
        return false;

    // The kinds are optional, since writeState() leaves them out when every segment is a curve.
    // They are applied after the points, because they describe the segments between them.
    if (const auto* kinds = tree.getPropertyPointer (kindsPropertyName (lane)))
        applyKindsText (parsed, kinds->toString().toStdString());

    shape = std::move (parsed);
    return true;
}

// Takes no lock, because the audio thread calls it in every block.
TriggerSettings SorvelAudioProcessor::readTriggerSettingsForBlock() const noexcept
{
    TriggerSettings s;
    s.source = (TriggerSettings::Source) triggerSource.load (std::memory_order_relaxed);
    s.thresholdDb = triggerThresholdDb.load (std::memory_order_relaxed);
    s.holdOffMs = triggerHoldOffMs.load (std::memory_order_relaxed);
    s.lookAhead = triggerLookAhead.load (std::memory_order_relaxed);
    return s;
}

TriggerSettings SorvelAudioProcessor::getTriggerSettings() const noexcept
{
    return readTriggerSettingsForBlock();
}

void SorvelAudioProcessor::setTriggerSettings (const TriggerSettings& settings)
{
    // Limited before the comparison, so that values out of range which come to the present
    // settings count as no change.
    const auto limited = settings.limited();
    {
        const juce::ScopedLock lock (triggerLock);

        // Leaves early so that an unchanged setting neither raises the version nor tells the host
        // about the latency again.
        if (limited == readTriggerSettingsForBlock())
            return;

        triggerSource.store ((int) limited.source);
        triggerThresholdDb.store (limited.thresholdDb);
        triggerHoldOffMs.store (limited.holdOffMs);
        triggerLookAhead.store (limited.lookAhead);
    }

    triggerVersion.fetch_add (1);
    // Called with triggerLock released, as setLatencySamples() can notify the host.
    updateLatency();
}

void SorvelAudioProcessor::updateLatency()
{
    // Depends on both the rate and the settings, which is why prepareToPlay() and
    // setTriggerSettings() each call this.
    setLatencySamples (getTriggerSettings().lookAheadSamples (preparedRate.load()));
}

TriggerSettings SorvelAudioProcessor::readTriggerSettings (const juce::ValueTree& tree)
{
    // Starts from the defaults, so that a state without these properties reads as the default
    // settings.
    TriggerSettings s;

    if (const auto source = TriggerSettings::sourceFromName (tree.getProperty (triggerSourcePropertyName).toString().toStdString()))
        s.source = *source;

    // A number, or the default (limited() keeps a non-finite value out).
    const auto number = [&tree] (const char* name, float fallback) {
        // Text with any other character gives the default: "-24.5" is read, "nan" and "12 dB" are
        // not. An oversized exponent such as "1e9999999999" becomes 3e38, which still fits a
        // float, and limited() then brings it into range.
        const auto text = tree.getProperty (name).toString().trim();
        return text.isNotEmpty() && text.containsOnly ("0123456789+-.eE") ? (float) NumberText::tamed (text).getDoubleValue()
                                                                           : fallback;
    };

    s.thresholdDb = number (triggerThresholdPropertyName, s.thresholdDb);
    s.holdOffMs = number (triggerHoldOffPropertyName, s.holdOffMs);

    s.lookAhead = (bool) tree.getProperty (triggerLookAheadPropertyName, false);
    return s.limited();
}

void SorvelAudioProcessor::writeTriggerSettings (juce::ValueTree& tree, const TriggerSettings& settings)
{
    const TriggerSettings defaults;
    // Leaving a default out loses nothing, because readTriggerSettings() falls back to the same
    // default-constructed values.
    const auto put = [&tree] (const char* name, bool differs, const juce::var& value) {
        if (differs)
            tree.setProperty (name, value, nullptr);
        else
            tree.removeProperty (name, nullptr);
    };

    put (triggerSourcePropertyName, settings.source != defaults.source, TriggerSettings::sourceName (settings.source));
    put (triggerThresholdPropertyName, settings.thresholdDb != defaults.thresholdDb, settings.thresholdDb);
    put (triggerHoldOffPropertyName, settings.holdOffMs != defaults.holdOffMs, settings.holdOffMs);
    put (triggerLookAheadPropertyName, settings.lookAhead != defaults.lookAhead, settings.lookAhead);
}

void SorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Without a preset name this is the host's own state, which keeps the origin, the changed mark
    // and the user preset's path.
    writeState (destData, nullptr);
}

juce::MemoryBlock SorvelAudioProcessor::getStateForPreset (const juce::String& name)
{
    juce::MemoryBlock block;
    // With a name the state is that of a preset: it carries the new name, counts as unchanged and
    // holds no path.
    writeState (block, &name);
    return block;
}

void SorvelAudioProcessor::writeState (juce::MemoryBlock& destData, const juce::String* savedAsPreset)
{
    // A copy, so the properties set below do not reach the live tree. It does bring along whatever
    // the last restored state put there.
    auto state = valueTreeState.copyState();

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        const auto shape = getShape (lane);
        state.setProperty (shapePropertyName (lane), juce::String (toPointsText (shape)), nullptr);

        // Only where some segment is not a curve, so that every other state
        // stays as it always was; the live tree may hold a restored lane's
        // kinds from before.
        if (const auto kinds = toKindsText (shape); ! kinds.empty())
            state.setProperty (kindsPropertyName (lane), juce::String (kinds), nullptr);
        else
            state.removeProperty (kindsPropertyName (lane), nullptr);
    }

    state.setProperty (audioTracePropertyName, isAudioTraceShown(), nullptr);

    // Only where not at their defaults, so that every other state stays as
    // it always was; the live tree may hold restored ones from before.
    writeTriggerSettings (state, getTriggerSettings());

    // Written only once chosen: the states of those who keep the default grid stay as they were.
    if (const auto grid = getEditorGrid(); grid != EditorGrid {})
        state.setProperty (editorGridPropertyName, juce::String (grid.toText()), nullptr);

    // Worked out before presetLock is taken, as isSoundChanged() also goes through shapeLock and
    // triggerLock to read the sound; this way they are never taken while presetLock is held.
    const auto changed = savedAsPreset == nullptr && isSoundChanged();
    const auto newInstance = newInstanceSound();
    {
        const juce::ScopedLock lock (presetLock);

        // A sound that came from Init names no preset: a state without a
        // name reads back as exactly that (see setStateInformation), and a
        // new instance saves what it always saved.
        const auto fromInit = savedAsPreset == nullptr && preset.name == initPresetName && ! preset.identity.isUser()
                              && ! preset.markedChanged && preset.sound == newInstance;

        if (! fromInit)
        {
            state.setProperty (presetNamePropertyName, savedAsPreset != nullptr ? *savedAsPreset : preset.name, nullptr);
            state.setProperty (presetChangedPropertyName, changed, nullptr);

            // Where the user preset lies, so that a reopened project still
            // knows which file it came from. A preset file names no place.
            if (savedAsPreset == nullptr && preset.identity.isUser())
                state.setProperty (presetFilePropertyName, preset.identity.path, nullptr);
        }

        // A size with no width or no height counts as not known and is not written.
        if (! windowSize.isEmpty())
        {
            state.setProperty (windowWidthPropertyName, windowSize.getWidth(), nullptr);
            state.setProperty (windowHeightPropertyName, windowSize.getHeight(), nullptr);
        }

        // (A restored state's tree is the one saved again: a zoom back at
        // 100 % is taken out of it.)
        if (windowZoom > 0 && windowZoom != 100)
            state.setProperty (windowZoomPropertyName, windowZoom, nullptr);
        else
            state.removeProperty (windowZoomPropertyName, nullptr);
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

juce::ValueTree SorvelAudioProcessor::readStateTree (const void* data, size_t size) const
{
    // Damaged text never reaches the framework's XML reader (see StateBlockCheck).
    if (size > (size_t) std::numeric_limits<int>::max() || ! StateBlockCheck::isReadable (data, size))
        return {};

    // The framework's reader takes the size as an int, hence the limit checked above.
    const auto xml = getXmlFromBinary (data, (int) size);

    // The root tag has to match this plug-in's state type, so another plug-in's state is turned
    // away here.
    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType()))
        return {};

    // Parameter values are tamed in the XML, before the framework turns the text into numbers by
    // itself: a value of "nan" becomes "0". Only values that tamed() alters are written back.
    for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
        if (parameter->hasAttribute ("value"))
            if (const auto value = parameter->getStringAttribute ("value"), safe = NumberText::tamed (value); safe != value)
                parameter->setAttribute ("value", safe);

    return juce::ValueTree::fromXml (*xml);
}

void SorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The cast to size_t below would turn a negative size into a huge one.
    if (sizeInBytes < 0)
        return;

    const auto tree = readStateTree (data, (size_t) sizeInBytes);

    // A state that cannot be read changes nothing at all.
    if (! tree.isValid())
        return;

    // The shapes below are not edits: nothing from before them may be undone into them.
    shapeHistory.clearFromAnyThread();

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        auto parsed = makeDefaultShape();

        // A lane whose shape is missing or unreadable keeps the one it has, and the rest of the
        // state is still restored. soundFromTree() is stricter and refuses a preset with an
        // unreadable shape.
        if (! readLaneShape (tree, lane, parsed))
            continue;

        {
            const juce::ScopedLock lock (shapeLock);
            shapes[(size_t) lane] = parsed;
            resampleTable (engine.tables[(size_t) lane], shapes[(size_t) lane]);
        }

        shapeVersion.fetch_add (1);
    }

    // A state without this property turns the trace on, and one without a grid goes back to the
    // default grid, rather than keeping what this instance had.
    setAudioTraceShown (tree.hasProperty (audioTracePropertyName) ? (bool) tree.getProperty (audioTracePropertyName)
                                                                     : true);
    setEditorGrid (EditorGrid::fromText (tree.getProperty (editorGridPropertyName).toString().toStdString())
                       .value_or (EditorGrid {}));

    setTriggerSettings (readTriggerSettings (tree));

    // Sets the parameters from the tree. It has to come after the shapes and the trigger settings
    // and before getSound() below, so that the sound remembered for the preset is the complete
    // restored one.
    valueTreeState.replaceState (tree);

    // The preset the state was made from. A state from before presets had
    // names is compared with a new instance's sound, so it shows "Init",
    // marked changed unless it is that sound. A state from before user
    // presets kept their place knows the name alone (see PresetIdentity).
    const auto named = tree.hasProperty (presetNamePropertyName);
    const auto restoredName = tree.getProperty (presetNamePropertyName).toString();
    PresetOrigin restored;
    restored.name = named && restoredName.isNotEmpty() ? restoredName : juce::String (initPresetName);
    // A named state is compared with itself, so it shows as unchanged unless the saved mark says
    // otherwise.
    restored.sound = named ? getSound() : newInstanceSound();
    restored.markedChanged = named && (bool) tree.getProperty (presetChangedPropertyName, false);

    if (named && tree.hasProperty (presetFilePropertyName))
        restored.identity = PresetIdentity::fromUserPath (tree.getProperty (presetFilePropertyName).toString());

    // Missing window properties read as 0, which the checks below skip, so the present size and
    // zoom stay.
    const auto width = (int) tree.getProperty (windowWidthPropertyName, 0);
    const auto height = (int) tree.getProperty (windowHeightPropertyName, 0);
    const auto zoom = (int) tree.getProperty (windowZoomPropertyName, 0);
    {
        const juce::ScopedLock lock (presetLock);
        preset = std::move (restored);

        if (width > 0 && height > 0)
            windowSize = { width, height };

        // A zoom the window does not offer is ignored; the window holds it to its steps.
        if (zoom >= 25 && zoom <= 400)
            windowZoom = zoom;
    }

    // Raised after the lock is released, when the new origin can be read.
    presetVersion.fetch_add (1);
}

bool SorvelAudioProcessor::isPartOfSound (const juce::AudioProcessorParameter& parameter) const
{
    // Bypass and Retrigger are left out, so that loading a preset does not move them and turning
    // them does not mark the sound as changed. With no bypass parameter the pointer is null and
    // never matches.
    if (&parameter == getBypassParameter())
        return false;

    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID != ParameterIds::retrigger;

    return false;
}

namespace
{
// A parameter's setting as the processor uses it.
float plainOf (const juce::AudioProcessorParameter& parameter, float normalised)
{
    // For a cutoff, whose range is centred on 640 Hz, a normalised 0.5 gives 640.
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertFrom0to1 (normalised);

    return normalised;
}
} // namespace

// Collects plain values, not normalised ones, in the order of soundParameters. The shapes are
// copied one at a time, each under the lock.
Sound SorvelAudioProcessor::getSound() const
{
    Sound sound;

    for (const auto& [parameter, value] : soundParameters)
        sound.values.push_back (value->load());

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
        sound.shapes[(size_t) lane] = getShape (lane);

    sound.trigger = getTriggerSettings();
    return sound;
}

// Built from the parameters' defaults and preset shape 0, whatever this instance holds now; the
// trigger settings are those of a default Sound.
Sound SorvelAudioProcessor::newInstanceSound() const
{
    Sound sound;

    for (const auto* parameter : getParameters())
        if (isPartOfSound (*parameter))
            sound.values.push_back (plainOf (*parameter, parameter->getDefaultValue()));

    sound.shapes.fill (makePresetShape (0));
    return sound;
}

std::optional<Sound> SorvelAudioProcessor::soundFromTree (const juce::ValueTree& tree, juce::String& error) const
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");
    // Whatever the tree does not mention keeps a new instance's value, so a preset gives the same
    // sound regardless of what was playing before it.
    auto sound = newInstanceSound();
    size_t k = 0;

    for (const auto* parameter : getParameters())
    {
        if (! isPartOfSound (*parameter))
            continue;

        // `k` moves on before the checks below can skip a parameter, so that the following values
        // still land in their own places.
        auto& value = sound.values[k++];
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto child = tree.getChildWithProperty (idProperty, ranged->paramID);

        if (! child.hasProperty (valueProperty))
            continue;

        const auto plain = (float) child.getProperty (valueProperty);

        // Going to the normalised value and back holds the number to the parameter's range: a
        // cutoff of 50000 becomes 20000. A value that is not finite leaves the default.
        if (std::isfinite (plain))
            value = ranged->convertFrom0to1 (ranged->convertTo0to1 (plain));
    }

    sound.trigger = readTriggerSettings (tree);

    const char* const laneNames[] = { "Volume", "Low Pass", "High Pass" };

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        // A missing shape keeps the new instance's one, but a shape that is present and unreadable
        // refuses the whole sound.
        if (! tree.hasProperty (shapePropertyName (lane)))
            continue;

        if (! readLaneShape (tree, lane, sound.shapes[(size_t) lane]))
        {
            error = juce::String ("Its ") + laneNames[lane] + " shape cannot be read.";
            return std::nullopt;
        }
    }

    return sound;
}

std::optional<Sound> SorvelAudioProcessor::readSound (const void* data, size_t size, juce::String& error) const
{
    // Only reads: nothing in the processor changes, whether this succeeds or fails.
    const auto tree = readStateTree (data, size);

    if (! tree.isValid())
    {
        error = "It is not a readable Sorvel sound.";
        return std::nullopt;
    }

    return soundFromTree (tree, error);
}

void SorvelAudioProcessor::applySound (const Sound& sound, const PresetOrigin& origin)
{
    // Stops at the shorter of the two lists, so a sound with fewer values leaves the remaining
    // parameters alone.
    for (size_t k = 0; k < soundParameters.size() && k < sound.values.size(); ++k)
    {
        const auto& [parameter, value] = soundParameters[k];
        const auto plain = sound.values[k];
        auto now = value->load();

        // An exact match needs no host notification and no correction.
        if (juce::exactlyEqual (plain, now))
            continue;

        // Moved as a user moves a control, so that the host records each change.
        if (! Sound::isSameValue (plain, now))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
            parameter->endChangeGesture();
            // Read again, because the host notification has just stored a value that may differ
            // slightly from `plain`.
            now = value->load();
        }

        // The framework hands the audio thread the plain value of the
        // normalised value it reports, which on a skewed range can land a
        // rounding step away (and no normalised value gives back some of a
        // new instance's values): the audio thread gets exactly the value the
        // sound has, unless the host has moved the parameter meanwhile.
        if (Sound::isSameValue (plain, now))
            value->compare_exchange_strong (now, plain);
    }

    // Lanes that already match are skipped, so their tables are not built again and the shape
    // version does not rise.
    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
        if (const auto& shape = sound.shapes[(size_t) lane]; ! (getShape (lane) == shape))
            setShape (lane, shape);

    setTriggerSettings (sound.trigger);
    // The origin goes in last, when the sound it is compared with is already playing.
    setPresetOrigin (origin);
}

juce::Result SorvelAudioProcessor::loadSound (const void* data, size_t size, const juce::String& name,
                                             const PresetIdentity& identity)
{
    juce::String error;
    const auto sound = readSound (data, size, error);

    // A failed read returns before the history is touched, so the present sound and its preset
    // stay.
    if (! sound.has_value())
        return juce::Result::fail (error);

    PresetOrigin loaded;
    loaded.name = name.isNotEmpty() ? name : juce::String (initPresetName);
    loaded.identity = identity;
    loaded.sound = *sound;
    // The history applies the sound as it records it. Its result is not needed: false only means
    // that this very preset was already there unchanged.
    shapeHistory.performSound (getSound(), getPresetOrigin(), *sound, loaded, "Load preset " + name);
    return juce::Result::ok();
}

PresetOrigin SorvelAudioProcessor::getPresetOrigin() const
{
    const juce::ScopedLock lock (presetLock);
    return preset;
}

void SorvelAudioProcessor::setPresetOrigin (PresetOrigin origin)
{
    {
        const juce::ScopedLock lock (presetLock);
        preset = std::move (origin);
    }

    presetVersion.fetch_add (1);
}

juce::String SorvelAudioProcessor::getPresetName() const
{
    const juce::ScopedLock lock (presetLock);
    return preset.name;
}

PresetIdentity SorvelAudioProcessor::getPresetIdentity() const
{
    const juce::ScopedLock lock (presetLock);
    return preset.identity;
}

bool SorvelAudioProcessor::isSoundChanged() const
{
    // The sound is read before presetLock is taken, so that the locks inside getSound() are never
    // taken while it is held.
    const auto now = getSound();
    const juce::ScopedLock lock (presetLock);
    return preset.isChanged (now);
}

void SorvelAudioProcessor::setPresetSaved (const juce::String& name, const PresetIdentity& identity)
{
    PresetOrigin saved;
    saved.name = name.isNotEmpty() ? name : juce::String (initPresetName);
    saved.identity = identity;
    // The sound as it is now becomes the one to compare with, and the fresh origin has no changed
    // mark, so the preset shows as unchanged after saving.
    saved.sound = getSound();
    setPresetOrigin (std::move (saved));
}

void SorvelAudioProcessor::setPresetName (const juce::String& name, const PresetIdentity& identity)
{
    {
        const juce::ScopedLock lock (presetLock);
        // Only the name and the place change. The remembered sound and the changed mark stay, so a
        // rename does not make an edited sound look saved.
        preset.name = name.isNotEmpty() ? name : juce::String (initPresetName);
        preset.identity = identity;
    }

    presetVersion.fetch_add (1);
}

juce::Rectangle<int> SorvelAudioProcessor::getWindowSize() const
{
    const juce::ScopedLock lock (presetLock);
    return windowSize;
}

void SorvelAudioProcessor::setWindowSize (int width, int height)
{
    const juce::ScopedLock lock (presetLock);
    // Negative sizes become 0, which writeState() treats as no size.
    windowSize = { juce::jmax (0, width), juce::jmax (0, height) };
}

int SorvelAudioProcessor::getWindowZoom() const
{
    const juce::ScopedLock lock (presetLock);
    return windowZoom;
}

void SorvelAudioProcessor::setWindowZoom (int percent)
{
    const juce::ScopedLock lock (presetLock);
    // Zero stands for no zoom chosen, and writeState() does not save it.
    windowZoom = juce::jmax (0, percent);
}

// The function JUCE's plug-in wrappers call to create an instance; the caller owns it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SorvelAudioProcessor();
}
