#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The audio of the current cycle, kept for drawing behind the envelope: the
// cycle is cut into a fixed number of bins, and each bin holds the peak
// absolute value of the input and of the output (the louder channel) since
// the play position last entered it. In loop mode a bin is refreshed each
// time the play position passes it; in one-shot mode positions count from the
// latest trigger. A change of the cycle length clears every bin.
//
// Threads: the audio thread records (beginSegment, takeInput, takeOutput,
// all without allocation, lock or wait); any thread reads the bins. Every bin
// value is one indivisible float with relaxed ordering, as the shape tables
// are: a reader may see a partly refreshed picture, never a torn value.
class AudioTrace
{
public:
    static constexpr int numBins = 512;

    AudioTrace() noexcept;
    AudioTrace (const AudioTrace&) = delete;
    AudioTrace& operator= (const AudioTrace&) = delete;

    // Reading, from any thread. Bins outside 0..numBins-1 read 0.
    float getInputPeak (int bin) const noexcept;
    float getOutputPeak (int bin) const noexcept;

    // Moves on every clearing of the picture (a new cycle length, or
    // clear()), so a reader knows to draw it afresh.
    std::uint32_t getClearCount() const noexcept { return clearCount.load (std::memory_order_relaxed); }

    // Where the recording has got to, so a reader can redraw only what
    // changed: the bin written last (-1 before any), and how many times a bin
    // was entered so far (wrapping round). Published per chunk.
    int getLatestBin() const noexcept { return latestBin.load (std::memory_order_relaxed); }
    std::uint32_t getBinsEntered() const noexcept { return binsEntered.load (std::memory_order_relaxed); }

    // Recording on or off, from any thread; while off the picture stays as it
    // is and the audio thread skips all work for it. On at construction.
    void setRecording (bool shouldRecord) noexcept { recording.store (shouldRecord, std::memory_order_relaxed); }
    bool isRecording() const noexcept { return recording.load (std::memory_order_relaxed); }

    // Audio thread (or while no audio runs): every bin back to 0.
    void clear() noexcept;

    // Audio thread, once per rendered segment before its chunks. Decides
    // whether the segment is recorded and returns that:
    // - a cycle length (quarter notes) other than the previous segment's
    //   clears the picture;
    // - in loop mode, only while the timeline runs: the host plays (when it
    //   stops, the picture stays), or there is no host transport and the
    //   engine's own clock runs;
    // - in one-shot mode, from a trigger on, while the position is inside the
    //   cycle (the run after forget() is not recorded).
    // beatsPerSample is the rate the engine's clock advances at.
    bool beginSegment (double cycleBeats, bool loop, bool timelineRuns, bool triggered,
                       double beatsPerSample) noexcept;

    // Audio thread, per chunk of at most maxChunk samples of a recorded
    // segment: takeInput before the chunk is processed in place (clockBeats =
    // the engine's clock at the chunk's first sample), takeOutput after it,
    // with the same channels and start.
    static constexpr int maxChunk = 64;
    void takeInput (double clockBeats, const float* const* channels, int numChannels, int start, int length) noexcept;
    void takeOutput (const float* const* channels, int numChannels, int start) noexcept;

    // Stops a one-shot recording until the next trigger (after a reset of
    // the engine's clock). Audio thread or while no audio runs.
    void forget() noexcept;

private:
    struct Span
    {
        int bin, begin, end; // samples begin..end-1 of the chunk lie in the bin
    };

    static float peakOf (const float* const* channels, int numChannels, int begin, int end) noexcept;

    std::array<std::atomic<float>, numBins> inputPeaks;
    std::array<std::atomic<float>, numBins> outputPeaks;
    std::atomic<std::uint32_t> clearCount { 0 };
    std::atomic<int> latestBin { -1 };
    std::atomic<std::uint32_t> binsEntered { 0 };
    std::atomic<bool> recording { true };

    // Audio thread only.
    double cycle = 0.0;          // cycle length of the previous segment, quarter notes (0: none yet)
    double cyclesPerBeat = 0.0;  // of the running segment
    double cyclesPerSample = 0.0;
    double samplesPerCycle = 0.0;
    bool looping = true;
    bool oneShotArmed = false;   // a trigger came since forget()
    int currentBin = -1;         // the bin the play position is in; -1 = entering the next one anew
    std::uint32_t entries = 0;   // bins entered so far
    float currentInput = 0.0f;   // the current bin's peaks so far
    float currentOutput = 0.0f;
    std::array<Span, maxChunk> spans {};
    std::array<float, maxChunk> spanInput {};
    int numSpans = 0;

    static_assert (std::atomic<float>::is_always_lock_free, "bins must be lock-free");
};
