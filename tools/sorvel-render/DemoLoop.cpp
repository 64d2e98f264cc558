/*
 * Builds the demo signals in memory: a chord of detuned saws and a kick per beat, mixed into one
 * stereo buffer, or a constant level. The chord and kick helpers add to what the buffer holds, so
 * synthesise clears it first. The chord's end fades act on the whole buffer and so must run before
 * the kicks are added, or they would blunt the kick at sample 0. Normalising comes last, when the
 * mix is complete.
 */
#include "DemoLoop.h"

#include <cmath>

namespace DemoLoop
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// A band-limited sawtooth (polyBLEP correction at the wrap).
class SawVoice
{
public:
    SawVoice (double frequency, double sampleRate, double startPhase)
        : increment (frequency / sampleRate), phase (startPhase)
    {
    }

    float next() noexcept
    {
        auto value = 2.0 * phase - 1.0;
        value -= blep (phase);
        phase += increment;

        // Subtracting 1 instead of resetting to 0 keeps the fraction past the wrap, so the pitch
        // does not drift.
        if (phase >= 1.0)
            phase -= 1.0;

        return (float) value;
    }

private:
    // Correction subtracted within one increment either side of the wrap, zero elsewhere. At t = 0
    // it is -1, lifting the raw -1 to 0; just before the wrap it nears 1, pulling the raw 1 down
    // to 0. The jump thus passes through the middle.
    double blep (double t) const noexcept
    {
        const auto dt = increment;

        if (t < dt)
        {
            t /= dt;
            return t + t - t * t - 1.0;
        }

        if (t > 1.0 - dt)
        {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }

        return 0.0;
    }

    double increment, phase;
};

double noteFrequency (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

void addChord (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // A2, A3, C4, E4, G4: A minor seventh, bass an octave down.
    const int notes[] = { 45, 57, 60, 64, 67 };
    const float levels[] = { 0.10f, 0.07f, 0.06f, 0.06f, 0.05f };
    const double detuneCents = 7.0;
    const auto n = buffer.getNumSamples();

    // A gentle one-pole low pass keeps the saws from sounding harsh.
    const auto smoothing = (float) std::exp (-twoPi * 5000.0 / sampleRate);

    for (size_t v = 0; v < std::size (notes); ++v)
    {
        const auto f = noteFrequency (notes[v]);
        // Left is 7 cents flat and right 7 cents sharp, which gives the stereo width; the centre
        // voice is shared by both.
        SawVoice left (f * std::pow (2.0, -detuneCents / 1200.0), sampleRate, 0.13 * (double) v);
        SawVoice right (f * std::pow (2.0, detuneCents / 1200.0), sampleRate, 0.57 + 0.11 * (double) v);
        SawVoice centre (f, sampleRate, 0.31 * (double) v);
        float stateL = 0.0f, stateR = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            const auto c = centre.next();
            const auto l = left.next() + 0.6f * c;
            const auto r = right.next() + 0.6f * c;
            // At 48 kHz smoothing is about 0.52, so each step moves some 48 % of the way to the
            // input.
            stateL = l + smoothing * (stateL - l);
            stateR = r + smoothing * (stateR - r);
            buffer.addSample (0, i, levels[v] * stateL);
            buffer.addSample (1, i, levels[v] * stateR);
        }
    }

    // Short fades at the loop's ends so that it repeats without a click.
    const auto fade = juce::jmin (n / 2, (int) (0.004 * sampleRate));

    // At 48 kHz the fade is 192 samples. The n / 2 limit keeps the two fades from overlapping, and
    // a fade of 0 skips the division.
    for (int i = 0; i < fade; ++i)
    {
        const auto g = (float) i / (float) fade;

        for (int c = 0; c < 2; ++c)
        {
            buffer.setSample (c, i, buffer.getSample (c, i) * g);
            buffer.setSample (c, n - 1 - i, buffer.getSample (c, n - 1 - i) * g);
        }
    }
}

void addKick (juce::AudioBuffer<float>& buffer, double sampleRate, int start)
{
    const auto length = juce::jmin (buffer.getNumSamples() - start, (int) (0.4 * sampleRate));
    double phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        const auto frequency = 48.0 + 120.0 * std::exp (-t / 0.035);
        // The pitch falls from 168 Hz towards 48 Hz, so phase is accumulated per sample instead of
        // computed from t.
        phase += twoPi * frequency / sampleRate;

        const auto body = std::sin (phase) * std::exp (-t / 0.22);
        const auto click = std::exp (-t / 0.0015) * 0.5 * std::sin (twoPi * 1800.0 * t);
        // The body is still at about 16 % after 0.4 s; this ramp over the last samples avoids a
        // click.
        const auto release = i > length - 256 ? (length - i) / 256.0 : 1.0;
        const auto sample = (float) (0.9 * (body + click) * release);

        buffer.addSample (0, start + i, sample);
        buffer.addSample (1, start + i, sample);
    }
}
} // namespace

juce::AudioBuffer<float> synthesise (double sampleRate, double bpm, int bars)
{
    const auto beats = bars * 4;
    const auto samplesPerBeat = 60.0 / bpm * sampleRate;
    juce::AudioBuffer<float> buffer (2, (int) std::llround (beats * samplesPerBeat));
    buffer.clear();

    addChord (buffer, sampleRate);

    // Each start is rounded from the beat number, so rounding errors do not add up.
    for (int beat = 0; beat < beats; ++beat)
        addKick (buffer, sampleRate, (int) std::llround (beat * samplesPerBeat));

    const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());

    // A silent buffer is left alone, which avoids dividing by zero.
    if (peak > 0.0f)
        buffer.applyGain (juce::Decibels::decibelsToGain (-1.0f) / peak);

    return buffer;
}

juce::AudioBuffer<float> constant (int numChannels, int numSamples, float level)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, numSamples);

    return buffer;
}
} // namespace DemoLoop
