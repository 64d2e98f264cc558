#include "SorvelAudioProcessor.h"

#include "CycleLength.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "ResampleTable.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "StateBlockCheck.h"
#include "SorvelAudioProcessorEditor.h"

namespace
{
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
    const char* laneSwitchIds[] = { id::volOn, id::lpOn, id::hpOn };

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        laneOnValues[(size_t) lane] = valueTreeState.getRawParameterValue (laneSwitchIds[lane]);
        shapes[(size_t) lane] = makePresetShape (0);
        resampleTable (engine.tables[(size_t) lane], shapes[(size_t) lane]);
    }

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

    const juce::ScopedLock lock (audioTraceLock);
    updateAudioTraceRecording();
}

SorvelAudioProcessor::~SorvelAudioProcessor() = default;

const juce::String SorvelAudioProcessor::getName() const { return "Sorvel"; }

void SorvelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
    lastRetrigger = isOn (retriggerValue);
    lv2Transport.reset();
}

void SorvelAudioProcessor::releaseResources() {}

ParameterSnapshot SorvelAudioProcessor::readParameters() const noexcept
{
    ParameterSnapshot p;
    p.loop = isOn (loopValue);
    p.smoothMs = readFloat (smoothValue);
    p.cycleBeats = choiceEntry (CycleLength::divisionBeats, divisionValue) * choiceEntry (CycleLength::modifierFactors, modifierValue);
    p.mix = readFloat (mixValue) * 0.01f;

    for (size_t lane = 0; lane < (size_t) numEnvelopeLanes; ++lane)
        p.laneOn[lane] = isOn (laneOnValues[lane]);

    p.lpFreq = readFloat (lpFreqValue);
    p.lpRes = readFloat (lpResValue);
    p.lpSlope24 = isOn (lpSlopeValue);
    p.hpFreq = readFloat (hpFreqValue);
    p.hpRes = readFloat (hpResValue);
    p.hpSlope24 = isOn (hpSlopeValue);
    return p;
}

TransportInfo SorvelAudioProcessor::readTransport (int numSamples) noexcept
{
    TransportInfo transport;

    if (auto* playHead = getPlayHead())
    {
        auto position = playHead->getPosition();

        if (wrapperType == wrapperType_LV2)
            position = lv2Transport.follow (position, numSamples, getSampleRate());

        if (position)
        {
            transport.isPlaying = position->getIsPlaying();

            if (const auto ppq = position->getPpqPosition())
            {
                transport.hasPpq = true;
                transport.ppqPosition = *ppq;
            }

            if (const auto bpm = position->getBpm(); bpm && *bpm > 0.0)
                lastBpm = *bpm;
        }
    }

    transport.bpm = lastBpm;
    return transport;
}

void SorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    const auto transport = readTransport (numSamples);
    const auto parameters = readParameters();
    const auto channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels(), 2);
    const auto beatsPerSample = transport.bpm / (getSampleRate() * 60.0);

    if (const auto retrigger = isOn (retriggerValue); retrigger != lastRetrigger)
    {
        lastRetrigger = retrigger;
        engine.retriggerPending = true;
    }

    int segmentStart = 0;

    for (const auto event : midi)
    {
        const auto* data = event.data;

        // A note-on with velocity 0 is a note-off in disguise.
        if (event.numBytes < 3 || (data[0] & 0xf0) != 0x90 || data[2] == 0)
            continue;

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

void SorvelAudioProcessor::renderSegment (juce::AudioBuffer<float>& buffer, int channels, int start, int end,
                                          const TransportInfo& transport, const ParameterSnapshot& parameters,
                                          double beatsPerSample) noexcept
{
    float* pointers[2] = { nullptr, nullptr };

    for (int k = 0; k < channels; ++k)
        pointers[k] = buffer.getWritePointer (k) + start;

    auto segmentTransport = transport;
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

bool SorvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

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
        const juce::ScopedLock lock (shapeLock);
        auto& target = shapes[(size_t) lane];

        if (&target != &shape)
            target = shape;

        resampleTable (engine.tables[(size_t) lane], target);
    }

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
    audioTraceWatchers = juce::jmax (0, audioTraceWatchers + (starts ? 1 : -1));
    updateAudioTraceRecording();
}

void SorvelAudioProcessor::updateAudioTraceRecording() noexcept
{
    engine.trace.setRecording (audioTraceShown.load() && audioTraceWatchers > 0);
}

EditorGrid SorvelAudioProcessor::getEditorGrid() const noexcept
{
    const auto packed = editorGrid.load();
    return { packed / 256, packed % 256 };
}

void SorvelAudioProcessor::setEditorGrid (EditorGrid grid) noexcept
{
    if (EditorGrid::isColumnChoice (grid.columns) && EditorGrid::isRowChoice (grid.rows))
        editorGrid.store (grid.columns * 256 + grid.rows);
}

const char* SorvelAudioProcessor::shapePropertyName (int lane) noexcept
{
    static const char* names[] = { "envVolume", "envLowPass", "envHighPass" };
    return isValidLane (lane) ? names[lane] : "";
}

void SorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = valueTreeState.copyState();

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        const auto shape = getShape (lane);
        state.setProperty (shapePropertyName (lane), juce::String (toText (shape)), nullptr);
    }

    state.setProperty (audioTracePropertyName, isAudioTraceShown(), nullptr);

    // Written only once chosen: the states of those who keep the default grid stay as they were.
    if (const auto grid = getEditorGrid(); grid != EditorGrid {})
        state.setProperty (editorGridPropertyName, juce::String (grid.toText()), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void SorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Damaged text never reaches the framework's XML reader (see StateBlockCheck).
    if (sizeInBytes < 0 || ! StateBlockCheck::isReadable (data, (size_t) sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType()))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);

    // The shapes below are not edits: nothing from before them may be undone into them.
    shapeHistory.clearFromAnyThread();

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        auto parsed = makeDefaultShape();
        const auto text = tree.getProperty (shapePropertyName (lane)).toString().toStdString();

        if (! fromText (parsed, text))
            continue;

        {
            const juce::ScopedLock lock (shapeLock);
            shapes[(size_t) lane] = parsed;
            resampleTable (engine.tables[(size_t) lane], shapes[(size_t) lane]);
        }

        shapeVersion.fetch_add (1);
    }

    setAudioTraceShown (tree.hasProperty (audioTracePropertyName) ? (bool) tree.getProperty (audioTracePropertyName)
                                                                     : true);
    setEditorGrid (EditorGrid::fromText (tree.getProperty (editorGridPropertyName).toString().toStdString())
                       .value_or (EditorGrid {}));

    valueTreeState.replaceState (tree);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SorvelAudioProcessor();
}
