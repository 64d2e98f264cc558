#pragma once

#include <string>
#include <vector>

// 32-bit float WAV files, as the LV2 tests hand them to sorvel-render and
// read its output back. Channels are kept apart (one vector each).
struct FloatWav
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    bool write (const std::string& path) const;

    // Reads a 32-bit float file (plain or extensible format); false for
    // anything else.
    bool read (const std::string& path);
};
