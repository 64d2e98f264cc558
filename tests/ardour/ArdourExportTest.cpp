// Sorvel in Ardour itself (Debian's 7.3, headless, the Dummy backend),
// exported with Ardour's own export, against sorvel-render through the built
// VST3 on the same input: the LV2 build must follow Ardour's timeline as the
// VST3 build does, on audio and MIDI tracks, at any tempo, from any position.
#include "ArdourSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace ardour_test;

namespace
{
const std::int64_t fourSeconds = 4 * (std::int64_t) rate;
const std::int64_t secondSecond = (std::int64_t) rate; // the first second is left to settle
const float tolerance = 1e-4f;

struct Format
{
    const char* name;    // the plugin step's word
    const char* length8; // Length = 1/8 as a value of its control input
};
const Format lv2 { "lv2", "2" };
const Format vst3 { "vst3", "0.2857142857142857" }; // Ardour sets a VST3 parameter normalised

std::string stepsText (const std::vector<std::string>& steps)
{
    std::string s;
    for (const auto& step : steps)
        s += " " + step;
    return s;
}

void report (const std::string& what, const Difference& d)
{
    std::cout << "[figures] " << what << ": " << describe (d) << std::endl;
}

// -------------------------------------------------- export against render
struct ExportCase
{
    const char* name;
    Format format;
    const char* track;
    double bpm;
};

class Export : public ::testing::TestWithParam<ExportCase>
{
};

std::string describeExport (const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; }
void PrintTo (const ExportCase& c, std::ostream* os) { *os << c.name; }
} // namespace

TEST_P (Export, MatchesSorvelRenderAtOffsetZero)
{
    const auto& c = GetParam();
    Host host (std::string ("export-") + c.name);
    char tempo[32];
    std::snprintf (tempo, sizeof (tempo), "tempo:0:%g", c.bpm);
    const std::string length = std::to_string (fourSeconds);
    const std::vector<std::string> steps { "new:" + host.folder() + "/session", tempo, std::string ("track:") + c.track,
                                           std::string ("plugin:") + c.format.name,
                                           "export:" + host.folder() + "/ardour.wav:0:" + length };
    ASSERT_TRUE (host.run (steps)) << stepsText (steps) << "\n" << host.log();

    FloatWav ardour, reference;
    std::string message;
    ASSERT_TRUE (ardour.read (host.folder() + "/ardour.wav")) << host.log();
    ASSERT_TRUE (render (host.folder(), sourceFile (fourSeconds), c.bpm, {}, reference, message)) << message;

    const auto d = compare (ardour, reference, secondSecond);
    report (c.name, d);
    ASSERT_TRUE (d.sameShape) << "the export has " << ardour.channels.size() << " channels of "
                              << (ardour.channels.empty() ? 0 : ardour.channels[0].size()) << " samples";
    EXPECT_EQ (d.offset, 0) << describe (d);
    EXPECT_LE (d.largest, tolerance) << describe (d) << " (files in " << host.folder() << ")";
}

INSTANTIATE_TEST_SUITE_P (Tracks, Export,
                          ::testing::Values (ExportCase { "Lv2AudioTrack120", lv2, "audio", 120.0 },
                                             ExportCase { "Lv2AudioTrack93_75", lv2, "audio", 93.75 },
                                             ExportCase { "Lv2MidiTrack120", lv2, "midi", 120.0 },
                                             ExportCase { "Lv2MidiTrack93_75", lv2, "midi", 93.75 },
                                             ExportCase { "Vst3AudioTrack120", vst3, "audio", 120.0 },
                                             ExportCase { "Vst3AudioTrack93_75", vst3, "audio", 93.75 },
                                             ExportCase { "Vst3MidiTrack120", vst3, "midi", 120.0 },
                                             ExportCase { "Vst3MidiTrack93_75", vst3, "midi", 93.75 }),
                          describeExport);

namespace
{
class Sessions : public ::testing::TestWithParam<Format>
{
};

std::string describeFormat (const ::testing::TestParamInfo<Format>& info)
{
    return std::string (info.param.name) == "lv2" ? "Lv2" : "Vst3";
}
void PrintTo (const Format& f, std::ostream* os) { *os << f.name; }
} // namespace

// Length set from Lua through the plug-in's control input sounds as
// sorvel-render's --set division=1/8, and the session saved with it, closed
// and opened again exports the same samples.
TEST_P (Sessions, LengthSetFromLuaIsHeardAndKeptBySaveAndReopen)
{
    const auto format = GetParam();
    Host host (std::string ("length-") + format.name);
    const std::string session = host.folder() + "/session", length = std::to_string (fourSeconds);
    const std::vector<std::string> steps { "new:" + session, "tempo:0:120", "track:audio",
                                           std::string ("plugin:") + format.name,
                                           std::string ("param:Length:") + format.length8,
                                           "export:" + host.folder() + "/before.wav:0:" + length,
                                           "save", "close", "open:" + session,
                                           "export:" + host.folder() + "/after.wav:0:" + length };
    ASSERT_TRUE (host.run (steps)) << stepsText (steps) << "\n" << host.log();

    FloatWav before, after, reference;
    std::string message;
    ASSERT_TRUE (before.read (host.folder() + "/before.wav"));
    ASSERT_TRUE (after.read (host.folder() + "/after.wav"));
    ASSERT_TRUE (render (host.folder(), sourceFile (fourSeconds), 120.0, { "--set", "division=1/8" }, reference, message))
        << message;

    const auto heard = compare (before, reference, secondSecond);
    report (std::string (format.name) + " Length 1/8 from Lua", heard);
    ASSERT_TRUE (heard.sameShape);
    EXPECT_EQ (heard.offset, 0) << describe (heard);
    EXPECT_LE (heard.largest, tolerance) << describe (heard);

    // Compared from the second second on, as the render: the start may differ
    // with what the plug-in ran before the export (in the first session it
    // processed while stopped; the reopened one starts afresh).
    const auto kept = compare (after, before, secondSecond);
    report (std::string (format.name) + " reopened", kept);
    ASSERT_TRUE (kept.sameShape);
    EXPECT_EQ (kept.largest, 0.0f) << "the reopened session exports differently: " << describe (kept);
}

// 120 bpm up to bar 8, then 140: an export from bar 12 (a locate past the
// change) carries the samples of the same span of an export from the start,
// which played through the change.
TEST_P (Sessions, ExportAfterATempoChangeMatchesTheSameSpanFromTheStart)
{
    const auto format = GetParam();
    Host host (std::string ("tempo-change-") + format.name);
    const std::int64_t throughBar15 = 26 * (std::int64_t) rate;
    const std::vector<std::string> steps { "new:" + host.folder() + "/session", "tempo:0:120", "tempo:28:140",
                                           "track:audio", std::string ("plugin:") + format.name,
                                           "export:" + host.folder() + "/whole.wav:0:" + std::to_string (throughBar15),
                                           "export:" + host.folder() + "/late.wav:b44:" + std::to_string (fourSeconds) };
    ASSERT_TRUE (host.run (steps)) << stepsText (steps) << "\n" << host.log();

    FloatWav whole, late;
    ASSERT_TRUE (whole.read (host.folder() + "/whole.wav"));
    ASSERT_TRUE (late.read (host.folder() + "/late.wav"));
    const auto start = host.exportStart (host.folder() + "/late.wav");
    // Bar 12: 28 quarter notes at 120 bpm and 16 at 140.
    ASSERT_NEAR ((double) start, (28.0 * 60.0 / 120.0 + 16.0 * 60.0 / 140.0) * rate, 1.0) << host.log();
    ASSERT_GE ((std::int64_t) whole.channels[0].size(), start + fourSeconds);

    FloatWav span;
    span.channels.resize (2);
    for (std::size_t c = 0; c < 2; ++c)
        span.channels[c].assign (whole.channels[c].begin() + start, whole.channels[c].begin() + start + fourSeconds);

    const auto d = compare (late, span, secondSecond);
    report (std::string (format.name) + " from bar 12 after a tempo change", d);
    ASSERT_TRUE (d.sameShape);
    EXPECT_EQ (d.offset, 0) << describe (d);
    EXPECT_LE (d.largest, tolerance) << describe (d) << " (files in " << host.folder() << ")";
}

// On a MIDI track in one-shot mode (Loop off), each note restarts the
// envelope at its own sample: the export matches sorvel-render given the
// same notes, and the gain that follows each note is the same curve.
TEST_P (Sessions, OneShotNotesOnAMidiTrackRestartTheEnvelopeAtTheirSamples)
{
    const auto format = GetParam();
    Host host (std::string ("one-shot-") + format.name);
    const std::vector<std::string> steps { "new:" + host.folder() + "/session", "tempo:0:120", "track:midi", "notes",
                                           std::string ("plugin:") + format.name, "param:Loop:0",
                                           "export:" + host.folder() + "/ardour.wav:0:" + std::to_string (fourSeconds) };
    ASSERT_TRUE (host.run (steps)) << stepsText (steps) << "\n" << host.log();

    // The source places its notes by the session position that Ardour's Lua
    // reports, and marks each with a silent sample, which Sorvel's gain keeps
    // silent: the marks say where the notes reached the plug-in.
    FloatWav ardour, reference;
    ASSERT_TRUE (ardour.read (host.folder() + "/ardour.wav"));
    const auto heard = marks (ardour);
    ASSERT_EQ (heard.size(), (std::size_t) sourceNotes) << "note marks found in the export: " << heard.size();
    std::string message, notes;
    for (const auto at : heard)
        notes += (notes.empty() ? "" : ",") + std::to_string ((double) at / rate);
    std::cout << "[figures] " << format.name << " notes reached the plug-in at samples " << heard[0] << ", " << heard[1]
              << ", " << heard[2] << std::endl;
    ASSERT_TRUE (render (host.folder(), sourceFile (fourSeconds, heard), 120.0, { "--set", "loop=Off", "--notes", notes },
                         reference, message))
        << message;

    const auto d = compare (ardour, reference, secondSecond);
    report (std::string (format.name) + " one-shot notes", d);
    ASSERT_TRUE (d.sameShape);
    EXPECT_EQ (d.offset, 0) << describe (d);
    EXPECT_LE (d.largest, tolerance) << describe (d) << " (files in " << host.folder() << ")";

    // Each note starts the same gain curve: the 500 ms after each one match.
    float largest = 0.0f;
    std::int64_t worstAt = -1;
    const auto& out = ardour.channels[0];
    for (std::int64_t k = 1; k < (std::int64_t) (rate / 2); ++k)
        for (std::size_t n = 1; n < heard.size(); ++n)
        {
            const float diff = std::abs (out[(std::size_t) (heard[n] + k)] - out[(std::size_t) (heard[0] + k)]);
            if (! (diff <= largest))
            {
                largest = diff;
                worstAt = heard[n] + k;
            }
        }
    std::cout << "[figures] " << format.name << " gain after each note: largest difference " << largest << " at sample "
              << worstAt << std::endl;
    EXPECT_LE (largest, tolerance) << "at sample " << worstAt;
}

INSTANTIATE_TEST_SUITE_P (Formats, Sessions, ::testing::Values (lv2, vst3), describeFormat);
