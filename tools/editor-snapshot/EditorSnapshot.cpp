// sorvel-editor-snapshot: a picture of the plug-in window as a host shows it.
//
//   sorvel-editor-snapshot [OUTPUT.png] [--plugin PATH/TO/Sorvel.vst3] [--preset-menu | --segment-kinds]
//
// With --preset-menu the picture shows the preset bar's menu open instead:
// the bar steps to the next presets with the Right key, Dry/Wet is moved
// (so the bar marks the sound changed), and a click on the name opens the
// menu (default docs/preset-menu.png).
//
// With --segment-kinds the Volume lane is drawn with the keys into four
// segments of other kinds (stairs, an S-curve, pulses, a sine) and a right
// click on the S-curve opens the Segment menu (default docs/segment-kinds.png).
//
// Loads the built Sorvel.vst3 through the framework's VST3 hosting, opens its
// editor in a top-level window at the default size, sets up the demo state
// the way a user would (host parameters, clicks on the lane tabs and preset
// buttons, the demo loop playing with the transport running, so the audio
// shows under the curve and the play head on it),
// then reads the window back from the X server and writes it as PNG
// (default docs/editor.png). Needs an X display; run it under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" sorvel-editor-snapshot docs/editor.png
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "DemoLoop.h"
#include "HostWindow.h"
#include "MessagePump.h"
#include "RunningTransport.h"
#include "X11Screen.h"

#ifndef SORVEL_DEFAULT_VST3
 #define SORVEL_DEFAULT_VST3 ""
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;

int fail (const juce::String& message)
{
    std::fprintf (stderr, "sorvel-editor-snapshot: %s\n", message.toRawUTF8());
    return 1;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const char* id)
{
    const juce::String number (juce::VST3ClientExtensions::convertJuceParameterId (id, true));

    for (int i = 0; i < plugin.getParameters().size(); ++i)
        if (auto* parameter = plugin.getHostedParameter (i))
            if (parameter->getParameterID() == number)
                return parameter;

    return nullptr;
}

bool setParameter (juce::AudioPluginInstance& plugin, const char* id, const juce::String& text)
{
    auto* parameter = findParameter (plugin, id);

    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    std::printf ("  %-9s %s\n", id, parameter->getCurrentValueAsText().toRawUTF8());
    return true;
}

// Where the window's controls lie at the default size (editor coordinates).
juce::Point<int> laneTab (int lane) { return { 8 + 124 * lane + 80, 98 }; }
juce::Point<int> presetButton (int preset) { return { 62 + 71 * preset + 32, 575 }; }
// The middle of the preset bar's name, in the header's free middle.
juce::Point<int> presetName() { return { 452, 19 }; }
// A position on the envelope editor's plot (shape coordinates).
juce::Point<int> plot (float x, float y) { return { juce::roundToInt (20.0f + 884.0f * x), juce::roundToInt (126.0f + 412.0f - 412.0f * y) }; }

void typeKeys (std::initializer_list<const char*> names, int times = 1)
{
    for (int i = 0; i < times; ++i)
    {
        pressKeys (names);
        pump (120);
    }
}

// The Volume lane's triangle preset made, with the keys alone, into
// (0, 0) (0.25, 1) (0.5, 0.25) (0.75, 1) (1, 0): stairs of four steps,
// an S-curve, four pulses and three sine cycles. Then the Segment menu of
// the S-curve.
void drawSegmentKinds (juce::Point<int> origin)
{
    clickScreenAt (origin + laneTab (0));
    pump (150);
    clickScreenAt (origin + presetButton (10));
    pump (150);
    clickScreenAt (origin + plot (0.9f, 0.9f)); // empty space: the keyboard focus
    pump (150);

    typeKeys ({ "Insert" });         // (0.25, 0.5), selected
    typeKeys ({ "Up" }, 4);          // to the top
    typeKeys ({ "Right" });          // (0.5, 1)
    typeKeys ({ "Down" }, 6);        // to 0.25
    typeKeys ({ "Insert" });         // (0.75, 0.125)
    typeKeys ({ "Up" }, 7);          // to the top

    typeKeys ({ "Left" }, 3);        // the first segment: stairs of 4
    typeKeys ({ "k" }, 3);
    typeKeys ({ "bracketleft" }, 4);
    typeKeys ({ "Right" });          // an S-curve with some tension
    typeKeys ({ "k" }, 2);
    typeKeys ({ "bracketright" }, 5);
    typeKeys ({ "Right" });          // 4 pulses
    typeKeys ({ "k" }, 4);
    typeKeys ({ "bracketleft" }, 4);
    typeKeys ({ "Right" });          // 3 sine cycles
    typeKeys ({ "Shift_L", "k" });
    typeKeys ({ "bracketleft" }, 5);

    const auto onSCurve = origin + plot (0.375f, 0.625f);
    movePointerTo (onSCurve);
    pump (200);
    rightClickScreenAt (onSCurve);
    pump (300);
    typeKeys ({ "Down" }, 3); // S-curve highlighted
    pump (300);
}
} // namespace

int main (int argc, char** argv)
{
    juce::File output;
    juce::File bundle (juce::String (SORVEL_DEFAULT_VST3));
    bool presetMenu = false;
    bool segmentKinds = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--preset-menu")
            presetMenu = true;
        else if (arg == "--segment-kinds")
            segmentKinds = true;
        else if (arg == "--plugin" && i + 1 < argc)
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--help" || arg == "-h")
        {
            std::printf ("usage: sorvel-editor-snapshot [OUTPUT.png] [--plugin PATH/TO/Sorvel.vst3] [--preset-menu | --segment-kinds]\n");
            return 0;
        }
        else
            output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    if (output == juce::File())
        output = juce::File::getCurrentWorkingDirectory().getChildFile (presetMenu     ? "docs/preset-menu.png"
                                                                        : segmentKinds ? "docs/segment-kinds.png"
                                                                                       : "docs/editor.png");

    // A window size remembered by the user's own instances would change the
    // picture: the plug-in keeps its settings in a folder of this run's.
    const auto userData = juce::File::createTempFile ("sorvel-snapshot");
    userData.createDirectory();
    setenv ("XDG_DATA_HOME", userData.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI gui;
    ignoreXErrors();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return fail ("no VST3 plug-in in " + bundle.getFullPathName());

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);

    if (plugin == nullptr)
        return fail ("cannot start the plug-in: " + error);

    // The demo state: host parameters first.
    std::printf ("demo parameters:\n");
    const std::pair<const char*, const char*> settings[] = {
        { "loop", "On" },      { "division", "1/2" }, { "modifier", "Straight" }, { "smooth", "12" },
        { "mix", "100" },      { "volOn", "On" },     { "lpOn", "On" },           { "lpFreq", "380" },
        { "lpRes", "0.5" },   { "lpSlope", "24 dB" }, { "hpOn", "Off" },
    };

    for (const auto& [id, text] : settings)
        if (! setParameter (*plugin, id, text))
            return fail (juce::String ("no parameter ") + id);

    plugin->prepareToPlay (sampleRate, blockSize);

    auto* editor = plugin->createEditorIfNeeded();

    if (editor == nullptr)
        return fail ("the plug-in opened no editor");

    auto window = std::make_unique<HostWindow> (editor, juce::Point<int> (40, 40));
    pump (800);

    if (editor->getWidth() != 980 || editor->getHeight() != 600)
        return fail ("the editor opened at " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));

    // Then the shapes, chosen with the mouse as a user would: a pumping
    // Volume lane and a Low Pass sweep that opens over the cycle; the Low Pass
    // lane stays selected.
    const auto origin = editor->getScreenPosition();
    const std::pair<int, int> clicks[] = { { 0, 1 }, { 1, 2 } };

    for (const auto& [lane, preset] : clicks)
    {
        if (! clickScreenAt (origin + laneTab (lane)))
            return fail ("the X server cannot fake input (XTEST)");
        pump (150);
        clickScreenAt (origin + presetButton (preset));
        pump (150);
    }

    movePointerTo ({ 1900, 1190 });

    // The demo loop plays for 1.62 cycles (a cycle is a half note), so the
    // audio of a whole cycle shows under the curve and the play head and its
    // value stand on it.
    RunningTransport transport { sampleRate, bpm };
    plugin->setPlayHead (&transport);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    const auto loop = DemoLoop::synthesise (sampleRate, bpm, 1);

    while (transport.samples < (juce::int64) (1.62 * sampleRate))
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int sample = 0; sample < blockSize; ++sample)
                audio.setSample (channel, sample, loop.getSample (channel, (int) ((transport.samples + sample) % loop.getNumSamples())));

        plugin->processBlock (audio, midi);
        transport.samples += blockSize;
    }

    pump (600);

    if (presetMenu)
    {
        // A click on the name gives the bar the keyboard focus (and opens the
        // menu, which Escape closes); Right steps on through the presets.
        clickScreenAt (origin + presetName());
        pump (300);
        pressKeys ({ "Escape" });
        pump (200);

        for (int step = 0; step < 3; ++step)
        {
            pressKeys ({ "Right" });
            pump (150);
        }

        // A hosted plug-in takes parameter changes with the next block.
        setParameter (*plugin, "mix", "73");
        for (int block = 0; block < 4; ++block)
        {
            plugin->processBlock (audio, midi);
            transport.samples += blockSize;
        }
        pump (300);
        clickScreenAt (origin + presetName());
        pump (600);
    }

    if (segmentKinds)
        drawSegmentKinds (origin);

    const auto image = grabScreenArea (editor->getScreenBounds());

    if (! image.isValid())
        return fail ("cannot read the screen (is an X display running?)");

    window.reset();
    deliverPendingMessages();
    plugin->setPlayHead (nullptr);
    plugin->releaseResources();
    plugin.reset();
    pump (100);

    juce::MemoryOutputStream png;

    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        return fail ("cannot encode the picture");

    output.getParentDirectory().createDirectory();

    if (! output.replaceWithData (png.getData(), png.getDataSize()))
        return fail ("cannot write " + output.getFullPathName());

    userData.deleteRecursively();
    std::printf ("wrote %s (%d x %d)\n", output.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return 0;
}
