#include "AudioTrace.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

AudioTrace::AudioTrace() noexcept
{
    for (auto& bin : inputPeaks)
        bin.store (0.0f, std::memory_order_relaxed);
    for (auto& bin : outputPeaks)
        bin.store (0.0f, std::memory_order_relaxed);
}

float AudioTrace::getInputPeak (int bin) const noexcept
{
    return bin >= 0 && bin < numBins ? inputPeaks[(size_t) bin].load (std::memory_order_relaxed) : 0.0f;
}

float AudioTrace::getOutputPeak (int bin) const noexcept
{
    return bin >= 0 && bin < numBins ? outputPeaks[(size_t) bin].load (std::memory_order_relaxed) : 0.0f;
}

void AudioTrace::clear() noexcept
{
    for (auto& bin : inputPeaks)
        bin.store (0.0f, std::memory_order_relaxed);
    for (auto& bin : outputPeaks)
        bin.store (0.0f, std::memory_order_relaxed);

    currentBin = -1;
    clearCount.fetch_add (1, std::memory_order_relaxed);
}

void AudioTrace::forget() noexcept
{
    oneShotArmed = false;
    currentBin = -1;
}

bool AudioTrace::beginSegment (double cycleBeats, bool loop, bool timelineRuns, bool triggered,
                               double beatsPerSample) noexcept
{
    if (cycleBeats != cycle)
    {
        cycle = cycleBeats;
        clear();
    }

    if (triggered)
    {
        oneShotArmed = true;
        currentBin = -1;
    }

    looping = loop;

    const bool record = isRecording() && cycle > 0.0 && beatsPerSample > 0.0 && (loop ? timelineRuns : oneShotArmed);

    if (! record)
    {
        // A pause leaves the bin it stopped in complete: recording starts anew.
        currentBin = -1;
        return false;
    }

    cyclesPerBeat = 1.0 / cycle;
    samplesPerCycle = cycle / beatsPerSample;
    cyclesPerSample = beatsPerSample / cycle;
    return true;
}

float AudioTrace::peakOf (const float* const* channels, int numChannels, int begin, int end) noexcept
{
    float peak = 0.0f;

#if defined(__SSE2__)
    // Four samples a step in two running maxima across the channels. maxps
    // keeps its second operand where the first is NaN, so a NaN sample is
    // passed over, as below.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 a = _mm_setzero_ps();
    __m128 b = _mm_setzero_ps();

    for (int k = 0; k < numChannels; ++k)
    {
        const float* const x = channels[k];
        int j = begin;

        for (; j + 8 <= end; j += 8)
        {
            a = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + j), magnitude), a);
            b = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + j + 4), magnitude), b);
        }

        if (j + 4 <= end)
        {
            a = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + j), magnitude), a);
            j += 4;
        }

        for (; j < end; ++j)
        {
            const float m = std::abs (x[j]);
            peak = m > peak ? m : peak;
        }
    }

    a = _mm_max_ps (a, b);
    a = _mm_max_ps (a, _mm_movehl_ps (a, a));
    a = _mm_max_ss (a, _mm_shuffle_ps (a, a, 1));
    const float lanes = _mm_cvtss_f32 (a);
    return lanes > peak ? lanes : peak;
#else
    for (int k = 0; k < numChannels; ++k)
        for (int j = begin; j < end; ++j)
        {
            const float m = std::abs (channels[k][j]);
            peak = m > peak ? m : peak; // a NaN sample is passed over
        }

    return peak;
#endif
}

void AudioTrace::takeInput (double clockBeats, const float* const* channels, int numChannels, int start,
                            int length) noexcept
{
    numSpans = 0;

    if (length > maxChunk)
        length = maxChunk;

    const double increment = cyclesPerSample;
    double first = clockBeats * cyclesPerBeat;

    if (looping)
        first -= std::floor (first);

    // The clock's sum of per-segment steps may stop a hair short of the
    // cycle's end where the cycle is over: that is the end too.
    const double endOfCycle = looping ? 1.0 : 1.0 - 1.0e-9;
    constexpr double binWidth = 1.0 / numBins;
    int i = 0;

    while (i < length)
    {
        double p = first + (double) i * increment;

        if (looping)
        {
            p -= std::floor (p);
            p = p < 1.0 ? p : 0.0; // a hair below 0 wraps to 1.0 exactly
        }

        if (! (p >= 0.0 && p < endOfCycle))
        {
            if (p >= endOfCycle)
                break; // a one-shot cycle has ended: nothing more to record in it
            ++i;
            continue;
        }

        int bin = (int) (p * (double) numBins);
        bin = bin < numBins ? bin : numBins - 1;

        // Samples until the position reaches the next bin.
        const double toNext = ((double) (bin + 1) * binWidth - p) * samplesPerCycle;
        int end = length;

        if (toNext < (double) (length - i))
        {
            const int steps = (int) std::ceil (toNext);
            end = i + (steps > 1 ? steps : 1);
        }

        spans[(size_t) numSpans] = { bin, i, end };
        spanInput[(size_t) numSpans] = peakOf (channels, numChannels, start + i, start + end);
        ++numSpans;
        i = end;
    }
}

void AudioTrace::takeOutput (const float* const* channels, int numChannels, int start) noexcept
{
    for (int s = 0; s < numSpans; ++s)
    {
        const auto& span = spans[(size_t) s];
        const float output = peakOf (channels, numChannels, start + span.begin, start + span.end);

        // Entering a bin starts its peaks afresh; staying in it raises them.
        if (span.bin != currentBin)
        {
            currentBin = span.bin;
            currentInput = 0.0f;
            currentOutput = 0.0f;
            ++entries;
        }

        const float input = spanInput[(size_t) s];
        currentInput = input > currentInput ? input : currentInput;
        currentOutput = output > currentOutput ? output : currentOutput;

        inputPeaks[(size_t) span.bin].store (currentInput, std::memory_order_relaxed);
        outputPeaks[(size_t) span.bin].store (currentOutput, std::memory_order_relaxed);
    }

    if (numSpans > 0)
    {
        latestBin.store (currentBin, std::memory_order_relaxed);
        binsEntered.store (entries, std::memory_order_relaxed);
    }

    numSpans = 0;
}
