/*
 * Converts between one vector per channel and a RIFF/WAVE file of interleaved 32-bit floats.
 * Writing builds the whole file in memory and stores it in one go; reading loads the whole file
 * and walks its chunks, taking the layout from "fmt " and the samples from "data". Numbers are
 * copied in the machine's own byte order, which fits the format on little-endian machines.
 */
#include "FloatWav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
void put16 (std::string& s, std::uint16_t v) { s.append ((const char*) &v, 2); }
void put32 (std::string& s, std::uint32_t v) { s.append ((const char*) &v, 4); }

std::uint32_t get32 (const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy (&v, s.data() + at, 4);
    return v;
}

std::uint16_t get16 (const std::string& s, std::size_t at)
{
    std::uint16_t v = 0;
    std::memcpy (&v, s.data() + at, 2);
    return v;
}
} // namespace

// The first channel sets the frame count, so the others must be at least as long.
bool FloatWav::write (const std::string& path) const
{
    const auto numChannels = (std::uint16_t) channels.size();
    const auto frames = channels.empty() ? std::size_t { 0 } : channels[0].size();
    const auto dataBytes = (std::uint32_t) (frames * numChannels * 4);

    std::string s = "RIFF";
    // The size after this field: 4 for "WAVE", 24 for the format chunk and 8 for the data header
    // make 36.
    put32 (s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32 (s, 16);
    put16 (s, 3); // IEEE float
    put16 (s, numChannels);
    put32 (s, (std::uint32_t) sampleRate);
    put32 (s, (std::uint32_t) sampleRate * numChannels * 4);
    put16 (s, (std::uint16_t) (numChannels * 4));
    put16 (s, 32);
    s += "data";
    put32 (s, dataBytes);

    for (std::size_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            s.append ((const char*) &channel[i], 4);

    std::ofstream file (path, std::ios::binary);
    file.write (s.data(), (std::streamsize) s.size());
    return (bool) file;
}

bool FloatWav::read (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const std::string s ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    // A file that cannot be opened gives an empty string and is refused here.
    if (s.size() < 12 || s.compare (0, 4, "RIFF") != 0 || s.compare (8, 4, "WAVE") != 0)
        return false;

    std::uint16_t format = 0, numChannels = 0, bits = 0;
    std::size_t at = 12;

    while (at + 8 <= s.size())
    {
        const auto id = s.substr (at, 4);
        const auto size = (std::size_t) get32 (s, at + 4);
        const auto body = at + 8;

        if (id == "fmt " && size >= 16 && body + size <= s.size())
        {
            format = get16 (s, body);
            numChannels = get16 (s, body + 2);
            sampleRate = get32 (s, body + 4);
            bits = get16 (s, body + 14);
            if (format == 0xfffe && size >= 26)
                format = get16 (s, body + 24); // the sub-format's first two bytes
        }
        else if (id == "data")
        {
            // A data chunk ahead of the format chunk finds format still 0 and is refused.
            if (format != 3 || bits != 32 || numChannels == 0)
                return false;
            // A declared size beyond the end of the file is cut to what is there. The division
            // then drops an incomplete frame: 20 bytes of stereo give 2 frames.
            const auto bytes = std::min (size, s.size() - body);
            const auto frames = bytes / (4u * numChannels);
            channels.assign (numChannels, std::vector<float> (frames));
            for (std::size_t i = 0; i < frames; ++i)
                for (std::size_t c = 0; c < numChannels; ++c)
                    std::memcpy (&channels[c][i], s.data() + body + (i * numChannels + c) * 4, 4);
            return true;
        }

        // Chunks are padded to even lengths: a body of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }

    return false;
}
