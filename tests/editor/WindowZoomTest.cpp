// The window's zoom: its steps, the menu and keys that choose it, where it
// is kept (with the instance only when not 100 %, and for new windows in the
// settings file), the host's display scale on top, and pictures at 100 % and
// 200 % and at the smallest and largest sizes, the layout unchanged.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "TestPaths.h"

#include <memory>

#include "LibraryFolders.h"
#include "PixelTestSupport.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"
#include "WindowSizeMemory.h"
#include "WindowZoom.h"

namespace
{
void keep (const juce::Image& image, const char* name)
{
    const auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("window");
    sorvel::test::makeFolder (folder);
    const auto file = folder.getChildFile (juce::String (name) + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

// The window as a host shows it: inside a parent, with its scale applied.
juce::Image picture (SorvelAudioProcessorEditor& window)
{
    juce::Component host;
    host.addAndMakeVisible (window);
    window.setTopLeftPosition (0, 0);
    host.setSize (window.getBoundsInParent().getWidth(), window.getBoundsInParent().getHeight());
    auto image = pixels::render (host, juce::Colours::black);
    host.removeChildComponent (&window);
    return image;
}

juce::String stateText (SorvelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->toString() : juce::String();
}

// Each test keeps its settings file in a folder of its own: a zoom it
// remembers must not reach the windows other tests open meanwhile.
class WindowZoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto root = juce::File (sorvel::test::outputFolder()).getChildFile ("window-zoom").getChildFile (test->name());
        root.deleteRecursively();
        ASSERT_TRUE (sorvel::test::makeFolder (root));
        processor.setLibraryFolders (LibraryFolders::under (root));
    }

    juce::File settings() { return processor.getLibraryFolders().settingsFile; }

    static float scaleOf (const juce::Component& c) { return c.getTransform().mat00; }

    SorvelAudioProcessor processor;
};
} // namespace

TEST (WindowZoomSteps, NearestAndNextStepsAreHeldAtTheEnds)
{
    EXPECT_EQ (WindowZoom::nearest (100), 100);
    EXPECT_EQ (WindowZoom::nearest (10), 75);
    EXPECT_EQ (WindowZoom::nearest (140), 150);
    EXPECT_EQ (WindowZoom::nearest (175), 150); // as near to both: the smaller
    EXPECT_EQ (WindowZoom::nearest (900), 200);
    EXPECT_EQ (WindowZoom::stepped (100, 1), 125);
    EXPECT_EQ (WindowZoom::stepped (150, 1), 200);
    EXPECT_EQ (WindowZoom::stepped (200, 1), 200);
    EXPECT_EQ (WindowZoom::stepped (100, -1), 75);
    EXPECT_EQ (WindowZoom::stepped (75, -1), 75);
}

TEST_F (WindowZoomTest, KeysAndMenuChooseItAndItIsKeptWithTheInstanceOnlyWhenNotNormal)
{
    auto window = std::make_unique<SorvelAudioProcessorEditor> (processor);
    EXPECT_EQ (window->getZoom(), 100);
    EXPECT_TRUE (window->getTransform().isIdentity());
    EXPECT_FALSE (stateText (processor).contains (SorvelAudioProcessor::windowZoomPropertyName));

    using Key = juce::KeyPress;
    const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);
    const juce::ModifierKeys ctrlShift (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    struct Step
    {
        Key key;
        int zoom;
    };

    const Step steps[] = {
        { Key ('=', ctrl, '='), 125 },       { Key ('+', ctrlShift, '+'), 150 },
        { Key (Key::numberPadAdd, ctrl, '+'), 200 }, { Key ('=', ctrl, '='), 200 },
        { Key ('-', ctrl, '-'), 150 },       { Key (Key::numberPadSubtract, ctrl, '-'), 125 },
        { Key ('0', ctrl, '0'), 100 },       { Key ('-', ctrl, '-'), 75 },
        { Key ('-', ctrl, '-'), 75 },
    };

    for (const auto& step : steps)
    {
        EXPECT_TRUE (window->keyPressed (step.key)) << step.key.getTextDescription();
        EXPECT_EQ (window->getZoom(), step.zoom) << step.key.getTextDescription();
        EXPECT_FLOAT_EQ (scaleOf (*window), (float) step.zoom / 100.0f);
    }

    // Without Ctrl the keys are not the zoom's.
    EXPECT_FALSE (window->keyPressed (Key ('-', {}, '-')));
    EXPECT_EQ (window->getZoom(), 75);

    // The menu names every step and ticks the one shown.
    const auto menu = window->createZoomMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            items.add (it.getItem().text + (it.getItem().isTicked ? " *" : "") + (it.getItem().isEnabled ? "" : " (off)"));
    EXPECT_EQ (items.joinIntoString (", "), "75 % *, 100 %, 125 %, 150 %, 200 %, Zoom in, Zoom out (off)");

    // Kept with the instance and for new windows.
    window->setZoom (150);
    EXPECT_TRUE (stateText (processor).contains ("windowZoom=\"150\""));
    EXPECT_EQ (WindowSizeMemory::readZoom (settings()), 150);
    window.reset();

    SorvelAudioProcessor another;
    another.setLibraryFolders (processor.getLibraryFolders());
    auto newWindow = std::make_unique<SorvelAudioProcessorEditor> (another);
    EXPECT_EQ (newWindow->getZoom(), 150);
    newWindow.reset();

    // The instance's own zoom comes before the remembered one, and travels with its state.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    WindowSizeMemory::writeZoom (settings(), 200);
    SorvelAudioProcessor restored;
    restored.setLibraryFolders (processor.getLibraryFolders());
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    window = std::make_unique<SorvelAudioProcessorEditor> (restored);
    EXPECT_EQ (window->getZoom(), 150);

    // Back at 100 % the state holds no zoom.
    window->setZoom (100);
    EXPECT_FALSE (stateText (restored).contains (SorvelAudioProcessor::windowZoomPropertyName));
    window.reset(); // before the processor it belongs to
}

TEST_F (WindowZoomTest, TheHostsDisplayScaleComesOnTop)
{
    auto window = std::make_unique<SorvelAudioProcessorEditor> (processor);
    window->setScaleFactor (1.5f);
    EXPECT_FLOAT_EQ (scaleOf (*window), 1.5f);
    window->setZoom (200);
    EXPECT_FLOAT_EQ (scaleOf (*window), 3.0f);
    window->setScaleFactor (1.0f);
    EXPECT_FLOAT_EQ (scaleOf (*window), 2.0f);
    window->setZoom (100);
    EXPECT_TRUE (window->getTransform().isIdentity());
}

TEST_F (WindowZoomTest, PicturesAtEveryZoomAndSizeShowTheSameLayoutScaled)
{
    auto window = std::make_unique<SorvelAudioProcessorEditor> (processor);
    window->setVisible (true);

    const auto layout = [&window] {
        juce::Array<juce::Rectangle<int>> bounds;
        for (auto* child : window->getChildren())
            if (child != &window->getNotice()) // placed to fit its message
                bounds.add (child->getBounds());
        return bounds;
    };

    struct Case
    {
        int width, height, zoom;
        const char* name;
    };

    const Case cases[] = {
        { 980, 600, 100, "window-100" },          { 980, 600, 200, "window-200" },
        { 940, 500, 100, "window-smallest-100" }, { 940, 500, 200, "window-smallest-200" },
        { 1700, 1100, 100, "window-largest-100" }, { 980, 600, 75, "window-75" },
    };

    juce::Image atNormal;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window->setZoom (100);
        window->setSize (c.width, c.height);
        window->getNotice().setVisible (false); // the zoom's own notice
        const auto designed = layout();
        const auto normal = picture (*window);

        window->setZoom (c.zoom);
        window->getNotice().setVisible (false); // the zoom's own notice
        EXPECT_EQ (layout(), designed); // every part keeps its place in the window's own units
        const auto image = picture (*window);
        keep (image, c.name);

        EXPECT_EQ (image.getWidth(), c.width * c.zoom / 100);
        EXPECT_EQ (image.getHeight(), c.height * c.zoom / 100);

        if (c.zoom == 100)
        {
            EXPECT_EQ (pixels::differingPixels (image, normal), 0);
            continue;
        }

        // Brought back to the size of the 100 % picture, the zoomed one is
        // that picture: edges and text drawn at a finer pitch differ a little.
        const auto back = image.rescaled (c.width, c.height, juce::Graphics::highResamplingQuality);
        double difference = 0.0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const auto a = back.getPixelAt (x, y), b = normal.getPixelAt (x, y);
                difference += std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
                            + std::abs ((int) a.getBlue() - (int) b.getBlue());
            }
        EXPECT_LT (difference / (3.0 * c.width * c.height), 4.0);
    }

    window->setZoom (100);
}
