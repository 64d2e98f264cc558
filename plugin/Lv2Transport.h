#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The host's timeline as the LV2 build sees it, made whole.
//
// The framework's LV2 wrapper hands the processor a position only for the
// blocks in which the host sent a time:Position object, and forgets it for
// every other block. LV2 hosts send one when the transport or the tempo
// changes, not every block: in between, the timeline runs on at the last
// reported speed. The wrapper also takes the musical position from time:beat
// alone, which hosts such as Ardour do not send (they send the frame, bar,
// bar beat, tempo and speed), so the processor would see no musical position
// at all and never follow the host.
//
// follow() turns what the wrapper reports for each block into a position for
// every block:
//  - a report with a musical position is taken as it is;
//  - a report with a sample position and a tempo but no musical position is
//    placed on the timeline: where it continues the running timeline (the
//    sample position the previous block ends at), the running position is
//    kept, so tempo changes along the way are integrated as the host plays
//    them; anywhere else (a locate, the first report) the musical position
//    is the sample position at the reported tempo;
//  - a block without a report runs on from the previous one: the same
//    transport state and tempo, the position advanced by the previous block's
//    length while playing;
//  - before the first report there is nothing to report.
//
// Audio thread only (prepare: while no block is processed). No allocation,
// no lock.
class Lv2Transport
{
public:
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    // Forgets the timeline (a new preparation).
    void reset() noexcept;

    // The position of a block of numSamples samples whose first sample the
    // wrapper reported as reported (empty: the host sent no time:Position).
    juce::Optional<PositionInfo> follow (const juce::Optional<PositionInfo>& reported, int numSamples,
                                         double sampleRate) noexcept;

private:
    bool known = false;            // a position has been reported since the reset
    bool playing = false;
    bool hasPpq = false;
    double bpm = 0.0;              // 0: none reported yet
    bool hasSamples = false;       // the host reports sample positions
    juce::int64 anchorSample = 0;  // sample position of anchorPpq
    double anchorPpq = 0.0;        // musical position at anchorSample
    juce::int64 nextSample = 0;    // sample position of the next block's first sample
};
