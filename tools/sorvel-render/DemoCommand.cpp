/*
 * Renders a synthesised loop through the plug-in once per demo case and writes a WAV file and a
 * PNG plot for each, next to the input loop itself. Each render loads its own plug-in instance and
 * hands back the state saved after rendering. The plot's lanes and caption are read from that
 * state, so they show what the plug-in held and not just what was requested. The Volume lane comes
 * from an extra render of a constant level, while the filter lanes are calculated from the shape
 * text in the state.
 */
#include "DemoCommand.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "Console.h"
#include "CycleLength.h"
#include "DemoLoop.h"
#include "EnvelopeShape.h"
#include "MidiSchedule.h"
#include "OfflineRenderer.h"
#include "PluginLoader.h"
#include "PluginParameters.h"
#include "PluginState.h"
#include "PresetCommand.h"
#include "RenderPlot.h"
#include "SafeOutputFile.h"
#include "ShapeText.h"
#include "SorvelStateView.h"
#include "SweepFilter.h"
#include "ToolError.h"
#include "WavFiles.h"

namespace
{
// Synthesis, rendering and plotting share this rate and tempo, so a sample index means the same
// musical position in all of them: one beat is 24000 samples.
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int demoBitDepth = 24;
constexpr int plotWidth = 1600;
// Level of the steady test input. Measured output is divided by it, so a sample of 0.25 reads as a
// gain of 0.5.
constexpr float measureLevel = 0.5f;


struct DemoCase
{
    juce::String fileStem, title, description;
    std::vector<ParameterSetting> settings;
    // Not owned: points into the optional held by runDemo, which must stay unchanged while the
    // cases are in use. Null means no preset is loaded.
    const PresetCommand::Chosen* preset = nullptr; // loaded before the settings
};

struct Rendered
{
    juce::AudioBuffer<float> audio;
    juce::MemoryBlock hostState;
};

// The preset goes in before prepare, the settings after it and in list order. A setting therefore
// overrides the preset, and a later entry overrides an earlier one with the same id; runDemo
// relies on this when it appends entries.
Rendered renderThrough (const juce::File& bundle, const PresetCommand::Chosen* preset,
                        const std::vector<ParameterSetting>& settings, const juce::AudioBuffer<float>& input, int blockSize)
{
    auto plugin = loadPlugin (bundle, {}, sampleRate, blockSize);
    const auto channels = configureChannels (*plugin, input.getNumChannels());

    if (preset != nullptr)
        PresetCommand::load (*plugin, *preset);

    OfflineRenderer::prepare (*plugin, sampleRate, blockSize);

    for (const auto& setting : settings)
    {
        auto& parameter = PluginParameters::find (*plugin, setting.id);
        // The host-facing setter takes a normalised value from 0 to 1, so the text is converted by
        // the parameter it belongs to.
        parameter.setValueNotifyingHost (PluginParameters::valueForText (parameter, setting.text));
    }

    TransportSettings transport;
    transport.bpm = bpm;

    BufferSource source (input);
    BufferSink sink (input.getNumChannels());
    OfflineRenderer renderer (*plugin, transport, sampleRate, blockSize, input.getNumChannels(), channels);
    renderer.render (source, input.getNumSamples(), MidiSchedule(), sink);

    Rendered result;
    result.audio = std::move (sink.buffer);
    // Brings the buffer to the length the sink reports; the final true keeps the rendered samples,
    // which setSize may otherwise discard.
    result.audio.setSize (input.getNumChannels(), sink.length, true);
    result.hostState = PluginState::save (*plugin, false);
    plugin->releaseResources();
    return result;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    SafeOutputFile out (file);
    SampleFormat format;
    format.sampleRate = sampleRate;
    format.channels = audio.getNumChannels();
    format.bitsPerSample = demoBitDepth;

    {
        // The inner scope destroys the writer before commit(), since JUCE's WAV writer completes
        // the header on destruction. If writing fails, the throw skips the commit.
        auto writer = WavFiles::createWriter (out.openStream(), format);

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw ToolError (ExitCode::renderFailed, "cannot write " + file.getFullPathName());
    }

    out.commit();
}

void writePng (const juce::File& file, const juce::Image& image)
{
    // Encoding into memory first means that a failed encode throws before any output file is
    // opened.
    juce::MemoryOutputStream png;

    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        throw ToolError (ExitCode::renderFailed, "cannot encode " + file.getFullPathName());

    SafeOutputFile out (file);
    out.write (png.getMemoryBlock());
    out.commit();
}

// Turns a stored choice into a table index: rounded, then clamped to 0..count - 1. With a count of
// 8, a stored 9.0 gives 7, so the lookup stays within the first eight entries.
int choiceIndex (const SorvelStateView& state, const char* id, int fallback, int count)
{
    return juce::jlimit (0, count - 1, juce::roundToInt (state.parameter (id, (float) fallback)));
}

// Length of one envelope cycle, in the same beats that filterLane counts. The tables need at least
// 8 and 3 entries to match the counts given here.
double cycleBeats (const SorvelStateView& state)
{
    return CycleLength::divisionBeats[choiceIndex (state, "division", 3, 8)] * CycleLength::modifierFactors[choiceIndex (state, "modifier", 0, 3)];
}

constexpr double lowestPlottedHz = 20.0, highestPlottedHz = 24000.0;

// Logarithmic plot height: 20 Hz maps to 0, 24 kHz to 1 and 1 kHz to about 0.55. Nothing is
// clamped, so a lower frequency gives a negative height, and hz must be above zero.
float frequencyPosition (double hz)
{
    return (float) (std::log (hz / lowestPlottedHz) / std::log (highestPlottedHz / lowestPlottedHz));
}

// Expects a render of an input held at measureLevel. Only channel 0 is read, so a difference
// between channels would not show.
LanePlot measuredVolumeLane (const juce::AudioBuffer<float>& measured)
{
    LanePlot lane;
    lane.title = "Volume lane: gain, measured by rendering a steady test level";
    lane.colour = juce::Colour (0xffffb74d);
    lane.values.resize ((size_t) measured.getNumSamples());

    for (int i = 0; i < measured.getNumSamples(); ++i)
        lane.values[(size_t) i] = measured.getSample (0, i) / measureLevel;

    lane.gridLines = { { 0.0f, "0 %" }, { 0.5f, "50 %" }, { 1.0f, "100 %" } };
    return lane;
}

LanePlot filterLane (const SorvelStateView& state, bool lowPass, int numSamples)
{
    EnvelopeShape shape;
    const auto text = state.shapeText (lowPass ? "envLowPass" : "envHighPass");
    fromText (shape, text.toStdString());

    const auto base = state.parameter (lowPass ? "lpFreq" : "hpFreq", lowPass ? 120.0f : 800.0f);
    const auto sweep = SweepFilter::makeSweep (lowPass ? SweepFilter::Kind::lowPass : SweepFilter::Kind::highPass,
                                               base, sampleRate);
    const auto slope = choiceIndex (state, lowPass ? "lpSlope" : "hpSlope", 1, 2) == 0 ? "12 dB" : "24 dB";
    const bool looping = state.parameter ("loop", 1.0f) >= 0.5f;
    const auto cycle = cycleBeats (state);
    // At 120 bpm and 48 kHz this is 1/24000.
    const auto beatsPerSample = bpm / (60.0 * sampleRate);

    LanePlot lane;
    lane.title = juce::String (lowPass ? "Low Pass" : "High Pass") + " lane: cutoff along the drawn shape ("
               + juce::String (juce::roundToInt (base)) + " Hz at the bottom, " + slope + ")";
    lane.colour = juce::Colour (lowPass ? 0xff81c784 : 0xffe57373);
    lane.values.resize ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto beats = i * beatsPerSample;
        // Looping wraps the position and one-shot holds the shape's end. With a cycle of 4 beats,
        // beat 5 gives phase 0.25 when looping and 1.0 otherwise. The cycle must not be zero, as
        // both branches divide by it.
        const auto phase = looping ? std::fmod (beats, cycle) / cycle : juce::jmin (1.0, beats / cycle);
        lane.values[(size_t) i] = frequencyPosition (SweepFilter::cutoffFor (sweep, shape.evaluate ((float) phase)));
    }

    // Grid lines use the same mapping as the curve, so the labels stay true if the plotted range
    // changes.
    for (auto [hz, label] : { std::pair<double, const char*> { 20.0, "20 Hz" }, { 100.0, "100 Hz" }, { 1000.0, "1 kHz" },
                              { 10000.0, "10 kHz" } })
        lane.gridLines.push_back ({ frequencyPosition (hz), label });

    return lane;
}

// Division and modifier are read with the same fallbacks and counts as in cycleBeats, so the
// caption names the cycle the filter lanes are drawn with; change them together.
juce::String settingsLine (const SorvelStateView& state, int bars)
{
    return juce::String (juce::roundToInt (bpm)) + " bpm, " + juce::String (bars) + " bars of 4/4, host playing from bar 1  |  Length "
         + CycleLength::divisionNames[choiceIndex (state, "division", 3, 8)] + " " + CycleLength::modifierNames[choiceIndex (state, "modifier", 0, 3)]
         + (state.parameter ("loop", 1.0f) >= 0.5f ? ", looping" : ", one-shot") + "  |  Smooth "
         + juce::String (state.parameter ("smooth", 3.0f), 1) + " ms  |  Dry/Wet "
         + juce::String (juce::roundToInt (state.parameter ("mix", 100.0f))) + " %";
}
} // namespace

void runDemo (const RenderOptions& options)
{
    const auto folder = options.demoFolder;

    if (folder.existsAsFile())
        throw ToolError (ExitCode::outputRefused, "the demo folder is a file: " + folder.getFullPathName());

    if (! folder.isDirectory() && ! folder.createDirectory())
        throw ToolError (ExitCode::outputRefused, "cannot create the demo folder " + folder.getFullPathName());

    const auto bundle = resolvePluginBundle (options.plugin);
    const auto bars = options.demoBars;
    const auto loop = DemoLoop::synthesise (sampleRate, bpm, bars);
    // Matches the loop's channels and length so that the measured gain lines up with the waveforms
    // sample by sample.
    const auto steady = DemoLoop::constant (loop.getNumChannels(), loop.getNumSamples(), measureLevel);

    std::vector<DemoCase> cases = {
        { "sorvel-demo-defaults", "Sorvel with its defaults", "Sorvel with its defaults", {} },
        { "sorvel-demo-lowpass", "Sorvel with the Low Pass lane on", "Sorvel with the Low Pass lane on", { { "lpOn", "on" } } },
    };

    // With a preset, the demo plays that sound alone.
    std::optional<PresetCommand::Chosen> preset;

    if (options.preset.isNotEmpty())
    {
        preset = PresetCommand::choose (options);
        // Slashes and spaces become hyphens one for one, then characters outside the list are
        // dropped: "Soft Pad / 2" ends up as "soft-pad---2".
        const auto stem = "sorvel-demo-preset-" + preset->name.toLowerCase().replaceCharacters ("/ ", "--").retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-");
        cases = { { stem, "Sorvel with the preset " + preset->name, "Sorvel with the preset " + preset->name, {}, &*preset } };
    }

    // Appended after each case's own settings, so the user's win: a given lpOn of "off" also
    // switches the lane off in the Low Pass case.
    for (auto& demoCase : cases)
        demoCase.settings.insert (demoCase.settings.end(), options.settings.begin(), options.settings.end());

    const auto inputFile = folder.getChildFile ("sorvel-demo-input.wav");
    writeWav (inputFile, loop);

    std::vector<std::pair<juce::File, juce::String>> written { { inputFile, "the input loop: a chord and a kick" } };

    for (const auto& demoCase : cases)
    {
        auto rendered = renderThrough (bundle, demoCase.preset, demoCase.settings, loop, options.blockSize);
        const auto state = SorvelStateView::fromHostState (rendered.hostState);

        // Checked only after the first render, because the saved state is what identifies the
        // plug-in. By then the input loop has already been written.
        if (! state)
            throw ToolError (ExitCode::pluginNotLoaded, bundle.getFullPathName() + " is not Sorvel; the demo needs Sorvel");

        std::vector<LanePlot> lanes;

        if (state->parameter ("volOn", 1.0f) >= 0.5f)
        {
            // The same settings with both filters off: a steady level comes
            // out scaled by the Volume lane (and the Dry/Wet mix) alone.
            auto measuring = demoCase.settings;
            // These two go last so that they override any lpOn or hpOn set by the preset, the case
            // or the user.
            measuring.push_back ({ "lpOn", "off" });
            measuring.push_back ({ "hpOn", "off" });
            lanes.push_back (measuredVolumeLane (renderThrough (bundle, demoCase.preset, measuring, steady, options.blockSize).audio));
        }

        if (state->parameter ("lpOn", 0.0f) >= 0.5f)
            lanes.push_back (filterLane (*state, true, loop.getNumSamples()));

        if (state->parameter ("hpOn", 0.0f) >= 0.5f)
            lanes.push_back (filterLane (*state, false, loop.getNumSamples()));

        RenderPlotData plot;
        plot.title = demoCase.title;
        plot.subtitle = settingsLine (*state, bars);
        // The plot borrows both buffers by pointer; they must live until drawRenderPlot returns.
        plot.input = &loop;
        plot.output = &rendered.audio;
        plot.inputTitle = "Input: the synthesised loop (A minor 7 chord, kick on every beat)";
        plot.outputTitle = "Output: rendered through Sorvel";
        plot.sampleRate = sampleRate;
        plot.bpm = bpm;
        plot.lanes = std::move (lanes);

        const auto wavFile = folder.getChildFile (demoCase.fileStem + ".wav");
        const auto pngFile = folder.getChildFile (demoCase.fileStem + ".png");
        writeWav (wavFile, rendered.audio);
        writePng (pngFile, drawRenderPlot (plot, plotWidth));

        written.push_back ({ wavFile, demoCase.description });
        written.push_back ({ pngFile, "its envelopes and waveforms" });
    }

    // The longest path is found first, so that padding every path to it starts the descriptions in
    // one column.
    int width = 0;

    for (const auto& entry : written)
        width = juce::jmax (width, entry.first.getFullPathName().length());

    juce::String text;
    text << "Sorvel demo, " << bars << " bars at " << juce::roundToInt (bpm) << " bpm, rendered through "
         << bundle.getFullPathName() << ", written to " << folder.getFullPathName() << ":\n";

    for (const auto& [file, what] : written)
        text << "  " << file.getFullPathName().paddedRight (' ', width) << "  " << what << "\n";

    // The report goes to stdout, apart from the Console messages on stderr, and only once every
    // case has been written.
    std::fputs (text.toRawUTF8(), stdout);
}
