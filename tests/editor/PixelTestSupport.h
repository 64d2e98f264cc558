#pragma once

// Helpers for the editor's pixel and geometry tests: rendering into images,
// reading pixels and synthesising mouse events.

#include <functional>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
namespace juce::detail
{
// Defined in juce_events (native/juce_Messaging_*.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail
#endif

namespace pixels
{
// A cleared (transparent) ARGB image of w × h, painted by `draw`.
inline juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw,
                           juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    draw (g);
    return image;
}

// A component (with its children) painted into an image of its size.
inline juce::Image render (juce::Component& c, juce::Colour background = juce::Colours::transparentBlack)
{
    return render (c.getWidth(), c.getHeight(), [&c] (juce::Graphics& g) { c.paintEntireComponent (g, true); },
                   background);
}

inline juce::Colour at (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

inline bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++n;
    return n;
}

// The rows (or columns) in which `predicate` holds for some pixel of the
// given column (or row).
inline juce::Range<int> rowsWhere (const juce::Image& image, int x, const std::function<bool (juce::Colour)>& predicate)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (predicate (image.getPixelAt (x, y)))
        {
            if (first < 0) first = y;
            last = y;
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

inline juce::Range<int> columnsWhere (const juce::Image& image, int y, const std::function<bool (juce::Colour)>& predicate)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (predicate (image.getPixelAt (x, y)))
        {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// Pixels of the window's blue accent family (blue clearly above red).
inline bool isBlue (juce::Colour c) { return c.getAlpha() > 128 && c.getBlue() > 150 && c.getBlue() > c.getRed() + 50; }

inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " instead of "
                                         << expected.toDisplayString (true);
}

// A mouse event at local position p of component c.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p,
                                 juce::ModifierKeys mods = juce::ModifierKeys())
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

// Lets the message loop deliver what is pending (async updates, clicks) for
// the given time. MessageManager::runDispatchLoopUntil needs modal loops,
// which the plug-in's build leaves off, so this does what it does with the
// framework's own per-platform dispatch function (Linux and Windows).
inline void pump (int milliseconds = 50)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto end = juce::Time::currentTimeMillis() + milliseconds;
    while (juce::Time::currentTimeMillis() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace pixels
