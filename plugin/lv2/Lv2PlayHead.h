#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2TimeReport.h"

// The host's timeline as the processor reads it, kept from block to block.
//
// LV2 hosts send a time:Position when the transport or the tempo changes
// (Ardour also whenever its own prediction of the next cycle's beat is off),
// not every block. Between reports the timeline runs on at the reported speed
// and tempo. A report places the play head:
//  - the musical position from time:beat when the host sends it, else from
//    time:bar, time:beatsPerBar, time:barBeat and time:beatUnit (so a locate
//    after a tempo change lands on the host's own bar and beat), and only
//    without either from time:frame at the reported tempo;
//    (a float time:barBeat within two float steps of a tick of a grid hosts
//    count in, 1/1920 beat in Ardour, gives that tick, unless it only
//    confirms the running position and the previous report was on no tick
//    of that grid; a report of the sample the timeline has reached, at its
//    speed and tempo, whose bar and beat agree with the running position
//    within the float precision of time:barBeat, keeps the running position);
//  - the sample position from time:frame;
//  - speed 0 is stopped; the tempo is the last positive one reported.
// A key that is missing or out of range (negative tempo, NaN speed, bar -1,
// beatUnit 0) leaves what it would set as it was.
//
// The processor sees it through getPosition(), which reports the position of
// the block about to be processed; advance() moves it past that block.
// Audio thread only (reset: while no block runs). No allocation, no lock.
class Lv2PlayHead final : public juce::AudioPlayHead
{
public:
    void reset (double sampleRate) noexcept;

    void report (const Lv2TimeReport& report) noexcept;
    void advance (std::uint32_t samples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

    bool isKnown() const noexcept { return known; }
    bool isPlaying() const noexcept { return speed != 0.0; }
    double getPpq() const noexcept { return ppq; }
    double getBpm() const noexcept { return bpm; }

    // Tempi above this are taken as nonsense.
    static constexpr double maxBpm = 10000.0;

private:
    double sampleRate = 48000.0;
    bool known = false;       // a position has been reported since the reset
    double speed = 0.0;
    double bpm = 120.0;
    bool hasPpq = false;
    double ppq = 0.0;
    bool hasFrame = false;
    double frame = 0.0;
    int numerator = 4, denominator = 4;
    unsigned tickGrids = 0;   // the grids (bits of SyncClock::gridTicks) the last bar and beat lay on a tick of
};
