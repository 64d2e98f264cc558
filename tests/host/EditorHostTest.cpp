// The editor of the built Sorvel.vst3 as a host opens it: loaded through the
// framework's VST3 hosting, its view embedded in a real top-level window on
// the X display, resized by the host, closed and reopened, and released
// together with the plug-in. What the plug-in draws is read back from the
// screen, because it lives in the plug-in's own X window.
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostWindow.h"
#include "X11Screen.h"

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
const juce::Colour windowColour (0xff17171d);

// Lets both message loops (the host's, and the plug-in's through the run
// loop the host lends it) deliver what is pending.
void pump (int milliseconds)
{
    const auto end = juce::Time::currentTimeMillis() + milliseconds;
    while (juce::Time::currentTimeMillis() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

std::unique_ptr<juce::AudioPluginInstance> loadSorvel()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, sorvel::test::vst3Bundle());

    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types.getFirst(), 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// The window's background colour at a point where the editor draws nothing
// else: the empty end of the length row (right of the Length Type buttons).
::testing::AssertionResult showsTheEditor (const juce::Image& image)
{
    if (! image.isValid())
        return ::testing::AssertionFailure() << "nothing could be read from the screen";

    const auto background = image.getPixelAt (860, 60);
    const auto bottomBand = image.getPixelAt (image.getWidth() / 2, image.getHeight() - 4);

    if (background != windowColour || bottomBand != windowColour)
        return ::testing::AssertionFailure() << "background " << background.toDisplayString (false) << ", bottom band "
                                             << bottomBand.toDisplayString (false) << " instead of "
                                             << windowColour.toDisplayString (false);

    return ::testing::AssertionSuccess();
}

class EditorHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ignoreXErrors();
        plugin = loadSorvel();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->hasEditor());
    }

    void TearDown() override
    {
        window.reset();
        plugin.reset();
        pump (50);
    }

    HostWindow& open()
    {
        auto* editor = plugin->createEditorIfNeeded();
        EXPECT_NE (editor, nullptr);
        window = std::make_unique<HostWindow> (editor, juce::Point<int> (20, 20));
        pump (400);
        return *window;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostWindow> window;
};

//==============================================================================
TEST_F (EditorHost, OpensResizableAtItsDefaultSizeAndDraws)
{
    auto& w = open();
    auto& editor = w.editor();

    EXPECT_EQ (editor.getWidth(), 980);
    EXPECT_EQ (editor.getHeight(), 600);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_TRUE (showsTheEditor (w.grab()));
}

TEST_F (EditorHost, HostResizesAreKeptWithinTheLimits)
{
    struct Case
    {
        int askedWidth, askedHeight, width, height;
    };

    const Case cases[] = {
        { 1200, 800, 1200, 800 },
        { 600, 300, 940, 500 },
        { 2400, 1500, 1700, 1100 },
        { 940, 1100, 940, 1100 },
        { 980, 600, 980, 600 },
    };

    auto& w = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.askedWidth) + " x " + juce::String (c.askedHeight));
        w.editor().setSize (c.askedWidth, c.askedHeight);
        pump (300);

        EXPECT_EQ (w.editor().getWidth(), c.width);
        EXPECT_EQ (w.editor().getHeight(), c.height);
        // The plug-in's own window followed: it draws its background up to the new bottom edge.
        EXPECT_TRUE (showsTheEditor (w.grab()));
    }
}

TEST_F (EditorHost, ClosesAndReopensRepeatedlyWhileTheHostAutomatesAndProcesses)
{
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    auto& parameters = plugin->getParameters();

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        auto& w = open();
        EXPECT_TRUE (showsTheEditor (w.grab()));

        for (int block = 0; block < 20; ++block)
        {
            audio.clear();
            plugin->processBlock (audio, midi);

            auto* parameter = parameters[(block + round) % parameters.size()];
            parameter->setValueNotifyingHost ((float) ((block * 7 + round) % 10) / 9.0f);
            pump (5);
        }

        window.reset(); // the host closes the window: the view goes
        pump (100);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    plugin->releaseResources();
}

TEST_F (EditorHost, MouseClicksOnTheLaneTabsShowAndHideTheFilterControls)
{
    auto& w = open();
    const auto origin = w.editor().getScreenPosition();

    // The slope buttons' place in the lane row: dark gradient while no filter
    // lane is selected, a lit blue button once one is.
    const auto slopeArea = juce::Rectangle<int> (530, 88, 104, 20);
    const auto countBlue = [&] {
        const auto image = w.grab();
        int blue = 0;
        for (int y = slopeArea.getY(); y < slopeArea.getBottom(); ++y)
            for (int x = slopeArea.getX(); x < slopeArea.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getBlue() > 150 && c.getBlue() > c.getRed() + 50)
                    ++blue;
            }
        return blue;
    };

    ASSERT_EQ (countBlue(), 0);

    struct Case
    {
        int tab;
        bool filterShown;
    };

    const Case cases[] = { { 1, true }, { 0, false }, { 2, true }, { 0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tab);
        // Right of the power switch that lies over the tab's left end.
        ASSERT_TRUE (clickScreenAt (origin + juce::Point<int> (8 + 124 * c.tab + 80, 98)));
        pump (300);
        EXPECT_EQ (countBlue() > 100, c.filterShown);
    }

    movePointerTo ({ 0, 0 });
}

TEST_F (EditorHost, PluginReleasedStraightAfterItsOpenEditor)
{
    // The host tears everything down in one go with the editor open and busy
    // (automation still queued for it): first the view, then the component,
    // before the message loop runs again.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);

        if (plugin == nullptr)
            plugin = loadSorvel();
        ASSERT_NE (plugin, nullptr);

        open();

        for (auto* parameter : plugin->getParameters())
            parameter->setValueNotifyingHost (0.25f);

        window.reset();
        plugin.reset();
        pump (300);
    }
}
} // namespace
