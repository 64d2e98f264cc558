#pragma once

// What the host's transport reported for one segment of a block.
struct TransportInfo
{
    bool isPlaying = false;     // the host transport runs
    bool hasPpq = false;        // the host reported a musical position
    double ppqPosition = 0.0;   // position in quarter notes at the segment's first sample
    double bpm = 120.0;         // tempo in beats per minute (the last one the host reported)
};
