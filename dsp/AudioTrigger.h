#pragma once

#include <array>
#include <cstdint>

#include "LookAheadDelay.h"
#include "TransientDetector.h"
#include "TriggerSettings.h"

// The audio trigger of one processor: the TransientDetector on the input,
// the look-ahead delay of the audio, and the restarts they ask for, placed
// on the output's timeline.
//
// Per block: process() first runs the detector over the input as it came
// in (the louder of the first two channels), then delays the audio in place
// by the look-ahead L (0 when it is off). A hit detected at input sample d
// whose onset lies a samples earlier restarts the envelopes at output sample
//     d + L - min (a, L)
// which, with the look-ahead on, is the output sample that carries the
// hit's onset (or, for an onset more than L back, the oldest one still to
// come); with it off it is d itself. addRestart() places any other trigger
// (a MIDI note-on, a flip of Retrigger) at its input sample + L, so it keeps
// its place against the delayed audio. takeRestart() then hands out the
// restarts that fall in the block, in order.
//
// Audio thread, except prepare. Nothing allocates, locks or waits after prepare.
class AudioTrigger
{
public:
    // Restarts waiting for a later block (at most about L / hold-off audio
    // ones, plus the triggers of the last L samples); more are dropped.
    static constexpr int capacity = 256;

    // Room for the longest look-ahead at this rate; resets everything.
    void prepare (double sampleRate);

    // The settings for the coming block. A change of the look-ahead empties
    // the delay and drops waiting restarts.
    void configure (const TriggerSettings& settings) noexcept;

    // The look-ahead now in use, in samples.
    int getLatency() const noexcept { return delay.getDelay(); }

    // Detects (when the settings use the audio) and delays one block in place.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // A trigger at input sample `index` of the block given to process().
    void addRestart (int index) noexcept;

    // The next restart inside the block (sample index 0..numSamples-1 of the
    // block given to process()), or -1 when the block holds no more; several
    // at one sample come out as one, from the audio when one of them is.
    // finishBlock() moves on to the next block.
    struct Restart
    {
        int index = -1;
        bool fromAudio = false;
    };
    Restart takeRestart() noexcept;
    void finishBlock() noexcept;

    TransientDetector detector;

private:
    struct Pending
    {
        std::int64_t time; // on the output's timeline
        bool fromAudio;
    };
    void push (std::int64_t time, bool fromAudio) noexcept;
    void dropFirst() noexcept;

    LookAheadDelay delay;
    double rate = 44100.0;
    bool detecting = false;
    std::int64_t blockStart = 0; // output time of the current block's first sample
    int blockLength = 0;
    std::array<Pending, capacity> pending {}; // in ascending time
    int numPending = 0;
};
