#include "Lv2ParameterPorts.h"

#include <cmath>

#include "Lv2PortValue.h"
#include "SorvelAudioProcessor.h"

Lv2ParameterPorts::Lv2ParameterPorts (SorvelAudioProcessor& p) : processor (p)
{
    const auto& all = processor.getParameters();
    jassert ((std::uint32_t) all.size() == Lv2PortLayout::numParameters);

    for (std::uint32_t i = 0; i < Lv2PortLayout::numParameters && (int) i < all.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        parameters[i] = ranged;
        rawValues[i] = ranged != nullptr ? processor.valueTreeState.getRawParameterValue (ranged->paramID) : nullptr;
        // The port starts at the default the data files give it; a host that
        // leaves it there leaves the parameter as the processor has it.
        lastPortValues[i] = ranged != nullptr ? Lv2PortValue::defaultOf (*ranged) : 0.0f;
    }

    processor.addListener (this);
}

Lv2ParameterPorts::~Lv2ParameterPorts()
{
    processor.removeListener (this);
}

juce::RangedAudioParameter* Lv2ParameterPorts::parameter (std::uint32_t index) const noexcept
{
    return index < Lv2PortLayout::numParameters ? parameters[index] : nullptr;
}

float Lv2ParameterPorts::plainValue (std::uint32_t index) const
{
    auto* p = parameter (index);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

void Lv2ParameterPorts::takeHostValues (const std::array<const float*, Lv2PortLayout::numParameters>& ports) noexcept
{
    for (std::uint32_t i = 0; i < Lv2PortLayout::numParameters; ++i)
    {
        if (ports[i] == nullptr || parameters[i] == nullptr || rawValues[i] == nullptr)
            continue;

        const float value = *ports[i];

        if (! std::isfinite (value) || value == lastPortValues[i])
            continue;

        lastPortValues[i] = value;
        // The host's number itself, not one read back through the range:
        // a preset's or a session's values sound exactly as written.
        const float plain = legalValue (i, value);
        // Left for the message thread first, then sounding: a message thread
        // that stores an older value after this one finds this one waiting
        // (applyHostValues).
        pendingValues[i].store (plain);
        pending[i].store (true);
        rawValues[i]->store (plain);
    }
}

void Lv2ParameterPorts::applyHostValues()
{
    // Moving a parameter stores its value where the audio thread reads it;
    // a host change that arrived meanwhile is applied straight after, so the
    // host's latest value is the one that stays.
    constexpr int mostRounds = 8;

    for (std::uint32_t i = 0; i < Lv2PortLayout::numParameters; ++i)
        for (int round = 0; round < mostRounds && pending[i].exchange (false); ++round)
            moveFromHost (i, pendingValues[i].load());
}

void Lv2ParameterPorts::hostValue (std::uint32_t port, float plain)
{
    if (! Lv2PortLayout::isParameter (port) || ! std::isfinite (plain))
        return;

    const auto index = port - Lv2PortLayout::firstParameter;

    if (auto* p = parameters[index])
    {
        const float legal = legalValue (index, plain);

        if (std::abs (p->convertTo0to1 (legal) - p->getValue()) > 1.0e-7f)
            moveFromHost (index, legal);
    }
}

float Lv2ParameterPorts::legalValue (std::uint32_t index, float plain) const noexcept
{
    const auto& range = parameters[index]->getNormalisableRange();
    return range.snapToLegalValue (juce::jlimit (range.start, range.end, plain));
}

void Lv2ParameterPorts::moveFromHost (std::uint32_t index, float plain)
{
    auto* p = parameters[index];

    // The window holds the parameter: the host echoes values it was sent
    // earlier; the window's own value is the one that stays.
    if (p == nullptr || inGesture[index].load())
        return;

    // A value the parameter already has (a preset's port values after its
    // state) tells no one anything.
    const float normalised = p->convertTo0to1 (plain);

    if (p->getValue() != normalised)
    {
        ++movingFromHost;
        p->setValue (normalised);
        p->sendValueChangedMessageToListeners (normalised);
        --movingFromHost;
    }

    // The value the audio thread reads is already the host's, so the value
    // tree state does not see a change: the saved tree is given it here
    // (and the listeners above had it read back through the range).
    rawValues[index]->store (plain);
    auto child = processor.valueTreeState.state.getChildWithProperty ("id", p->paramID);

    if (child.isValid())
        child.setProperty ("value", plain, nullptr);
}

void Lv2ParameterPorts::setSink (Sink* newSink)
{
    const juce::ScopedLock lock (sinkLock);
    sink = newSink;
}

void Lv2ParameterPorts::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (index < 0 || index >= (int) Lv2PortLayout::numParameters || movingFromHost.load() > 0)
        return;

    const juce::ScopedLock lock (sinkLock);

    if (sink != nullptr)
        if (auto* p = parameters[(size_t) index])
            sink->parameterMoved (Lv2PortLayout::firstParameter + (std::uint32_t) index, p->convertFrom0to1 (newValue));
}

void Lv2ParameterPorts::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (index < 0 || index >= (int) Lv2PortLayout::numParameters)
        return;

    inGesture[(size_t) index] = true;
    const juce::ScopedLock lock (sinkLock);

    if (sink != nullptr)
        sink->parameterTouched (Lv2PortLayout::firstParameter + (std::uint32_t) index, true);
}

void Lv2ParameterPorts::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index < 0 || index >= (int) Lv2PortLayout::numParameters)
        return;

    inGesture[(size_t) index] = false;
    const juce::ScopedLock lock (sinkLock);

    if (sink != nullptr)
        sink->parameterTouched (Lv2PortLayout::firstParameter + (std::uint32_t) index, false);
}
