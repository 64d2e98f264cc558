#pragma once

#include "FloatWav.h"

#include <cstdint>
#include <string>
#include <vector>

// Ardour (Debian's ardour7-lua, headless, the Dummy backend) running the
// steps of session.lua in a scratch home of its own: its configuration, its
// plug-in caches and its scripts never touch the user's. It finds the build's
// LV2 bundle through LV2_PATH alone and the build's VST3 through its VST3
// folder setting, after Ardour's own scanner has indexed the bundle.
namespace ardour_test
{
inline constexpr double rate = 48000.0;

// What the test source on each track plays (sorvel_test_source.lua): a
// constant level, silent for one sample where it sends a note-on.
inline constexpr float level = 0.5f;
inline constexpr int sourceNotes = 3;

// The source's signal over `length` samples, with the marks of notes at `notes`.
FloatWav sourceFile (std::int64_t length, const std::vector<std::int64_t>& notes = {});

// Where a file Ardour exported holds silent samples between non-silent ones:
// the source's note marks.
std::vector<std::int64_t> marks (const FloatWav& exported);

class Host
{
public:
    explicit Host (const std::string& name); // a fresh folder under the test output
    const std::string& folder() const { return root; }

    // Runs the steps in one ardour7-lua; false (with the reason added to
    // `log`) unless every step ran.
    bool run (const std::vector<std::string>& steps);
    const std::string& log() const { return lastLog; }

    // The sample that the export step named `file` started at, from the log.
    std::int64_t exportStart (const std::string& file) const;

private:
    std::string root, home, lastLog;
};

// sorvel-render through the built VST3 on `input`, its transport at `bpm`
// from the song's start; the input is written to FOLDER/render-input.wav.
bool render (const std::string& folder, const FloatWav& input, double bpm, const std::vector<std::string>& options,
             FloatWav& result, std::string& message);

struct Difference
{
    float largest = 0.0f;
    std::int64_t at = -1;   // the sample of the largest difference (in a's frames)
    int offset = 0;         // the shift of b against a that matches best
    bool sameShape = false; // equal channel counts and lengths
};

// a against b over [from, end): the largest difference per sample at offset
// 0, and the offset (within +-maxOffset) that makes them most alike over the
// second after `from`.
Difference compare (const FloatWav& a, const FloatWav& b, std::int64_t from, int maxOffset = 1024);

std::string describe (const Difference& d);
} // namespace ardour_test
