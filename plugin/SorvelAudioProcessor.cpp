#include "SorvelAudioProcessor.h"

SorvelAudioProcessor::SorvelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

SorvelAudioProcessor::~SorvelAudioProcessor() = default;

const juce::String SorvelAudioProcessor::getName() const { return "Sorvel"; }

void SorvelAudioProcessor::prepareToPlay (double, int) {}

void SorvelAudioProcessor::releaseResources() {}

void SorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

double SorvelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool SorvelAudioProcessor::acceptsMidi() const { return true; }
bool SorvelAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* SorvelAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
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

void SorvelAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void SorvelAudioProcessor::setStateInformation (const void*, int) {}

bool SorvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SorvelAudioProcessor();
}
