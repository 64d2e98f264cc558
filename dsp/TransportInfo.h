#pragma once

// What the host's transport reported for one segment of a block.
struct TransportInfo
{
    bool isPlaying = false;     // the host transport runs
    bool hasPpq = false;        // the host reported a musical position
    double ppqPosition = 0.0;   // position in quarter notes at the segment's first sample
    double bpm = 120.0;         // tempo in beats per minute (the last one the host reported)
    // The host has a transport at all: it reports a play state, a musical
    // position or a tempo. Without one (the Standalone application, a host
    // that gives no time) the engine's own clock is the only timeline, and it
    // always runs.
    bool hasTransport = true;
};
