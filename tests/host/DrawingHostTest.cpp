// The drawing tools of the built Sorvel.vst3 through real input: the X
// server's pointer and keys on the plug-in's own window, as a host opens it.
// Each stroke is checked by the shape text the plug-in then saves.
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "ToolProcess.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostWindow.h"
#include "HostedSorvel.h"
#include "MessagePump.h"
#include "X11Screen.h"

namespace
{
using sorvel::test::loadSorvel;
using sorvel::test::stateProperty;

// A gate of `columns` steps, on in the first column, as shape text.
std::string gateText (int columns, bool firstOn)
{
    std::string text;

    for (int c = 0; c < columns; ++c)
    {
        const auto x0 = std::to_string ((long) std::lround ((double) (float) ((float) c / (float) columns) * 1.0e6));
        const auto x1 = std::to_string ((long) std::lround ((double) (float) ((float) (c + 1) / (float) columns) * 1.0e6));
        const auto level = ((c % 2 == 0) == firstOn) ? "1000000" : "0";
        text += (text.empty() ? "" : ";") + x0 + "," + level + ",0;" + x1 + "," + level + ",0";
    }

    return text;
}

class DrawingHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ignoreXErrors();
        plugin = loadSorvel();
        ASSERT_NE (plugin, nullptr);
        auto* editor = plugin->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<HostWindow> (editor, juce::Point<int> (20, 20));
        pump (400);
        origin = window->editor().getScreenPosition();
    }

    void TearDown() override
    {
        for (const auto* key : { "Alt_L", "Control_L", "Shift_L" })
            setKey (key, false);

        movePointerTo ({ 0, 0 });
        window.reset();
        deliverPendingMessages();
        plugin.reset();
        pump (50);
    }

    // The envelope editor's plot area at the default size: the component at
    // (8, 114), 908 x 436, inset by 12 px.
    juce::Point<int> plot (float x, float y) const
    {
        return origin + juce::Point<int> (juce::roundToInt (20.0f + 884.0f * x), juce::roundToInt (126.0f + 412.0f - 412.0f * y));
    }

    // A press at the first position, a move through each of the others (with
    // the pointer's events delivered between), a release at the last, with
    // `modifier` held throughout.
    void stroke (const std::vector<juce::Point<int>>& path, const char* modifier = nullptr)
    {
        if (modifier != nullptr)
        {
            ASSERT_TRUE (setKey (modifier, true));
        }

        ASSERT_TRUE (setButtonAt (path.front(), true));
        pump (60);

        for (size_t i = 1; i < path.size(); ++i)
        {
            ASSERT_TRUE (movePointerTo (path[i]));
            pump (40);
        }

        ASSERT_TRUE (setButtonAt (path.back(), false));
        pump (100);

        if (modifier != nullptr)
        {
            ASSERT_TRUE (setKey (modifier, false));
        }
    }

    void keys (std::initializer_list<const char*> names)
    {
        ASSERT_TRUE (pressKeys (names));
        pump (100);
    }

    ::testing::AssertionResult becomes (const char* property, const juce::String& expected)
    {
        juce::String now;

        if (pumpUntil ([&] { return (now = stateProperty (*plugin, property)) == expected; }))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << property << " is " << now << " instead of " << expected;
    }

    // Column centres at alternating levels, left to right.
    std::vector<juce::Point<int>> gatePath (int columns, bool firstOn) const
    {
        std::vector<juce::Point<int>> path;

        for (int c = 0; c < columns; ++c)
            path.push_back (plot (((float) c + 0.5f) / (float) columns, ((c % 2 == 0) == firstOn) ? 1.0f : 0.0f));

        return path;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostWindow> window;
    juce::Point<int> origin;
};

TEST_F (DrawingHost, StrokesPaintTheExpectedShapesAndEachIsUndoneWhole)
{
    // A click on empty space gives the editor the keyboard focus.
    stroke ({ plot (0.7f, 0.1f) });

    struct Case
    {
        const char* name;
        std::vector<const char*> keysBefore; // grid and stroke keys, pressed one after another
        const char* gridAfter;               // the saved grid once they are taken ("" = default, not saved)
        std::vector<juce::Point<int>> path;
        const char* modifier;
        std::string expected;
    };

    const Case cases[] = {
        { "sixteen-step gate", {}, "", gatePath (16, true), "Alt_L", gateText (16, true) },
        // Four columns; right at half height, then back at the top over three columns.
        { "turns back", { "G", "G" }, "4x8",
          { plot (0.125f, 0.5f), plot (0.375f, 0.5f), plot (0.625f, 0.5f), plot (0.875f, 0.5f), plot (0.875f, 1.0f),
            plot (0.625f, 1.0f), plot (0.375f, 1.0f) },
          "Alt_L", "0,500000,0;250000,500000,0;250000,1000000,0;1000000,1000000,0" },
        { "line", { "s" }, "4x8", { plot (0.25f, 0.0f), plot (0.5f, 0.9f), plot (0.75f, 0.5f) }, "Alt_L",
          "0,500000,0;250000,500000,0;250000,0,0;750000,500000,0;750000,1000000,0;1000000,1000000,0" },
        { "ramps down", { "s" }, "4x8", { plot (0.125f, 1.0f), plot (0.375f, 1.0f) }, "Alt_L",
          "0,1000000,0;250000,0,0;250000,1000000,0;500000,0,0;500000,250000,0;750000,500000,0;750000,1000000,0;"
          "1000000,1000000,0" },
        { "ramps up", { "s" }, "4x8", { plot (0.625f, 0.5f), plot (0.875f, 0.5f) }, "Alt_L",
          "0,1000000,0;250000,0,0;250000,1000000,0;500000,0,0;750000,500000,0;750000,0,0;1000000,500000,0" },
        // Steps again, on the triplet grid of 4 columns: 6.
        { "triplet gate", { "s", "t" }, "6x8", gatePath (6, false), "Alt_L", gateText (6, false) },
        // Back to 16 x 8; with the paint tool on, a plain Shift-drag paints at a snapped level
        // (0.30 of the height is nearest the row at 0.25).
        { "with Shift", { "t", "g", "g", "p" }, "", { plot (0.01f, 0.3f), plot (0.5f, 0.3f), plot (0.99f, 0.3f) },
          "Shift_L", "0,250000,0;1000000,250000,0" },
    };

    juce::StringArray shapes { stateProperty (*plugin, "envVolume") };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto* name : c.keysBefore)
        {
            // Upper-case letters stand for Shift with the letter.
            const auto shifted = std::isupper ((unsigned char) name[0]) != 0;
            const auto lower = juce::String (name).toLowerCase();
            if (shifted)
                keys ({ "Shift_L", lower.toRawUTF8() });
            else
                keys ({ name });
        }

        ASSERT_TRUE (becomes ("editorGrid", c.gridAfter));
        stroke (c.path, c.modifier);
        ASSERT_TRUE (becomes ("envVolume", c.expected));
        shapes.add (c.expected);
    }

    keys ({ "p" }); // the paint tool off again

    // Each stroke is one step back.
    for (int i = shapes.size() - 2; i >= 0; --i)
    {
        keys ({ "Control_L", "z" });
        EXPECT_TRUE (becomes ("envVolume", shapes[i])) << "undo to step " << i;
    }
}

TEST_F (DrawingHost, RectangleSelectionMovesScalesAndDeletesAndEachIsUndone)
{
    // A shape to work on: four columns at half height then at the top.
    stroke ({ plot (0.7f, 0.1f) });
    keys ({ "Shift_L", "g" });
    keys ({ "Shift_L", "g" });
    ASSERT_TRUE (becomes ("editorGrid", "4x8"));
    stroke ({ plot (0.125f, 0.5f), plot (0.375f, 1.0f), plot (0.875f, 1.0f) }, "Alt_L");
    const juce::String painted = "0,500000,0;250000,500000,0;250000,1000000,0;1000000,1000000,0";
    ASSERT_TRUE (becomes ("envVolume", painted));

    // A rectangle around the two points at 0.25 (from the margin above the plot), then a drag of the upper one to 0.5.
    stroke ({ plot (0.2f, 1.0f) - juce::Point<int> (0, 8), plot (0.25f, 0.6f), plot (0.3f, 0.3f) });
    stroke ({ plot (0.25f, 1.0f), plot (0.35f, 1.0f), plot (0.45f, 1.0f), plot (0.5f, 1.0f) });
    const juce::String moved = "0,500000,0;500000,500000,0;500000,1000000,0;1000000,1000000,0";
    ASSERT_TRUE (becomes ("envVolume", moved));

    // Ctrl-drag from the lower one 100 px down: their spread halves about the middle.
    const auto lower = plot (0.5f, 0.5f);
    stroke ({ lower, lower + juce::Point<int> (0, 50), lower + juce::Point<int> (0, 100) }, "Control_L");
    const juce::String scaled = "0,500000,0;500000,625000,0;500000,875000,0;1000000,1000000,0";
    ASSERT_TRUE (becomes ("envVolume", scaled));

    keys ({ "Delete" });
    ASSERT_TRUE (becomes ("envVolume", "0,500000,0;1000000,1000000,0"));

    for (const auto& expected : { scaled, moved, painted })
    {
        keys ({ "Control_L", "z" });
        EXPECT_TRUE (becomes ("envVolume", expected));
    }
}

// A 64-step gate painted in the window and then played by sorvel-render from
// the saved state: each step's gain is the painted level once the step's
// ramp and smoothing have settled.
TEST_F (DrawingHost, AGatePaintedAtSixtyFourColumnsIsPlayedStepByStep)
{
    stroke ({ plot (0.7f, 0.1f) });
    keys ({ "g" });
    keys ({ "g" });
    ASSERT_TRUE (becomes ("editorGrid", "64x8"));
    stroke (gatePath (64, true), "Alt_L");
    ASSERT_TRUE (becomes ("envVolume", gateText (64, true)));

    auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("drawing-gate");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto stateFile = folder.getChildFile ("gate.state");
    const auto input = folder.getChildFile ("in.wav");
    const auto output = folder.getChildFile ("out.wav");

    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    ASSERT_TRUE (stateFile.replaceWithData (hostState.getData(), hostState.getSize()));

    // A 440 Hz sine at 0.5 for one cycle of 4 bars at 60 bpm: 16 s, a step every 0.25 s.
    constexpr double rate = 48000.0;
    constexpr int step = (int) (rate / 4);
    juce::AudioBuffer<float> sine (1, 64 * step);

    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));

    {
        auto stream = std::make_unique<juce::FileOutputStream> (input);
        ASSERT_TRUE (stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples()));
    }

    const auto ran = sorvel::test::runProgram ({ sorvel::test::renderTool(), "-q", "--state", stateFile.getFullPathName(),
                                                 "--set", "division=4 bars", "--bpm", "60", input.getFullPathName(),
                                                 output.getFullPathName() });
    ASSERT_EQ (ran.exitCode, 0) << ran.describe() << "\n" << ran.output;

    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (output), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> out (1, (int) reader->lengthInSamples);
    reader->read (&out, 0, out.getNumSamples(), 0, true, false);
    ASSERT_EQ (out.getNumSamples(), 64 * step);

    const auto settle = (int) (0.06 * rate); // past the step's ramp and smoothing

    for (int k = 0; k < 64; ++k)
    {
        const auto gain = out.getRMSLevel (0, k * step + settle, step - 2 * settle) / (0.5f / std::sqrt (2.0f));
        EXPECT_NEAR (gain, k % 2 == 0 ? 1.0f : 0.0f, 0.01f) << "step " << k;
    }
}

// The picture of the README: a gate painted at the default grid, and a
// rectangle being dragged over part of it with its points highlighted.
// Kept in the test output folder as drawing/painted-gate.png.
TEST_F (DrawingHost, PictureOfAPaintedGateAndASelection)
{
    stroke ({ plot (0.7f, 0.1f) });
    stroke (gatePath (16, true), "Alt_L");
    ASSERT_TRUE (becomes ("envVolume", gateText (16, true)));

    const auto from = plot (0.28f, 1.0f) - juce::Point<int> (0, 8);
    const auto to = plot (0.53f, 0.0f) + juce::Point<int> (0, 8);
    ASSERT_TRUE (setButtonAt (from, true));
    pump (60);
    ASSERT_TRUE (movePointerTo ((from + to) / 2));
    pump (40);
    ASSERT_TRUE (movePointerTo (to));

    // The points at 0.3125 and 0.5 of the cycle come to be drawn in the highlight colour.
    const juce::Colour highlight (0xffe8e8ec);
    const auto local = [&] (float x, float y) { return plot (x, y) - window->editor().getScreenPosition(); };
    juce::Image picture;
    EXPECT_TRUE (pumpUntil ([&] {
        picture = window->grab();
        return picture.getPixelAt (local (0.3125f, 1.0f).x, local (0.3125f, 1.0f).y) == highlight
            && picture.getPixelAt (local (0.5f, 0.0f).x, local (0.5f, 0.0f).y) == highlight;
    }));
    EXPECT_NE (picture.getPixelAt (local (0.25f, 1.0f).x, local (0.25f, 1.0f).y), highlight); // outside

    const auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("drawing");
    folder.createDirectory();
    const auto file = folder.getChildFile ("painted-gate.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (picture, stream);

    ASSERT_TRUE (setButtonAt (to, false));
    pump (100);
}
} // namespace
