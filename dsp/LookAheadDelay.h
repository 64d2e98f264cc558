#pragma once

#include <vector>

// Delays up to two channels of audio in place by a number of samples, for
// the audio trigger's look-ahead. The storage is sized in prepare (not on the
// audio thread) for the longest delay; setDelay and process never allocate.
class LookAheadDelay
{
public:
    static constexpr int maxChannels = 2;

    // Room for delays of up to maxDelay samples; the delay becomes 0.
    void prepare (int maxDelay);

    // A new delay (limited to 0..maxDelay): the line is emptied (silence
    // comes out first). Nothing happens when it is the current one.
    void setDelay (int samples) noexcept;
    int getDelay() const noexcept { return delay; }
    int getMaxDelay() const noexcept { return capacity; }

    // Every channel's line back to silence.
    void clear() noexcept;

    // Out = the input `delay` samples ago, in place; channels beyond the
    // second are left alone.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    std::vector<float> lines[maxChannels];
    int capacity = 0;
    int delay = 0;
    int position = 0;
};
