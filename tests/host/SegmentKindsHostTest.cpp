// Segment kinds in the built Sorvel.vst3 through real input: the X server's
// pointer and keys on the plug-in's own window. The Segment menu opened with
// a right click and driven with its keys, K, Shift+K and the brackets on the
// selected point's segment, a kind given to a selection, the count dragged on
// the handle, and each step undone and redone, checked by the lane's points
// and kinds the plug-in then saves.
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <memory>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopeShape.h"
#include "HostWindow.h"
#include "HostedSorvel.h"
#include "MessagePump.h"
#include "SegmentCounts.h"
#include "SegmentKindsText.h"
#include "SegmentLaw.h"
#include "ShapeText.h"
#include "X11Screen.h"

namespace
{
using sorvel::test::loadSorvel;
using sorvel::test::stateProperty;

class SegmentKindsHost : public ::testing::Test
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
        for (const auto* key : { "Control_L", "Shift_L" })
            setKey (key, false);

        movePointerTo ({ 0, 0 });
        window.reset();
        deliverPendingMessages();
        plugin.reset();
        pump (50);
    }

    // The envelope editor's plot area at the default size: the component at
    // (8, 114), 908 x 436, inset by 12 px.
    juce::Point<float> plotF (float x, float y) const
    {
        return origin.toFloat() + juce::Point<float> (20.0f + 884.0f * x, 126.0f + 412.0f - 412.0f * y);
    }

    juce::Point<int> plot (float x, float y) const { return plotF (x, y).roundToInt(); }

    void keys (std::initializer_list<const char*> names)
    {
        ASSERT_TRUE (pressKeys (names));
        pump (100);
    }

    // A right click on the line of `shape` at x, then the menu's items walked
    // down `steps` times with the Down key and the one reached chosen.
    void chooseFromSegmentMenu (const EnvelopeShape& shape, float x, int steps, const char* picture = nullptr)
    {
        const auto at = plot (x, shape.evaluate (x));
        ASSERT_TRUE (movePointerTo (at));
        pump (100);
        ASSERT_TRUE (rightClickScreenAt (at));
        pump (400);

        for (int i = 0; i < steps; ++i)
            keys ({ "Down" });

        if (picture != nullptr)
            keep (window->grab(), picture);

        keys ({ "Return" });
    }

    static void keep (const juce::Image& image, const char* name)
    {
        const auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("segment-kinds");
        folder.createDirectory();
        const auto file = folder.getChildFile (juce::String (name) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    // Whether the Volume lane comes to be saved as `expected`: its points in
    // the three-field form, its kinds beside them (absent when all are curves).
    ::testing::AssertionResult volumeBecomes (const EnvelopeShape& expected)
    {
        const juce::String points (toPointsText (expected));
        const juce::String kinds (toKindsText (expected));
        juce::String nowPoints, nowKinds;

        if (pumpUntil ([&] {
                nowPoints = stateProperty (*plugin, "envVolume");
                nowKinds = stateProperty (*plugin, "envVolumeKinds");
                return nowPoints == points && nowKinds == kinds;
            }))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the Volume lane is " << nowPoints << " with kinds '" << nowKinds
                                             << "' instead of " << points << " with kinds '" << kinds << "'";
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostWindow> window;
    juce::Point<int> origin;
};

TEST_F (SegmentKindsHost, TheMenuKeysSelectionAndHandleSetKindsEachOneStepBackAndForth)
{
    EnvelopeShape shape;
    ASSERT_TRUE (fromText (shape, stateProperty (*plugin, "envVolume").toStdString()));
    ASSERT_EQ (shape.getNumPoints(), 5); // drop, hold, bent rise from 0.12 to 0.45, top
    std::vector<EnvelopeShape> steps { shape };
    const auto step = [&] (auto&& change) {
        auto next = steps.back();
        change (next);
        steps.push_back (next);
        return volumeBecomes (next);
    };

    // A click on empty space gives the editor the keyboard focus.
    ASSERT_TRUE (clickScreenAt (plot (0.7f, 0.5f)));
    pump (250);

    // The bent rise made stairs from its menu: the fourth kind, below Curve, Hold and S-curve.
    chooseFromSegmentMenu (shape, 0.3f, 4, "menu-open");
    EXPECT_TRUE (step ([] (EnvelopeShape& s) { s.setPointKind (2, SegmentKind::stairs); }));

    // Its left point selected with the keys: K makes it a pulse, Shift+K stairs again,
    // ] one step more (its tension of -0.45 counts 4).
    keys ({ "Right" });
    keys ({ "Right" });
    keys ({ "k" });
    EXPECT_TRUE (step ([] (EnvelopeShape& s) { s.setPointKind (2, SegmentKind::pulse); }));
    keys ({ "Shift_L", "k" });
    EXPECT_TRUE (step ([] (EnvelopeShape& s) { s.setPointKind (2, SegmentKind::stairs); }));
    ASSERT_EQ (segmentCount (shape.getPoint (2).curve), 4);
    keys ({ "bracketright" });
    EXPECT_TRUE (step ([] (EnvelopeShape& s) { s.setPointCurve (2, SegmentCounts::tensionFor (5)); }));
    keys ({ "bracketleft" });
    EXPECT_TRUE (step ([] (EnvelopeShape& s) { s.setPointCurve (2, SegmentCounts::tensionFor (4)); }));
    keys ({ "bracketleft" });
    EXPECT_TRUE (step ([] (EnvelopeShape& s) { s.setPointCurve (2, SegmentCounts::tensionFor (3)); }));

    // With every point selected, Sine from the menu of one segment goes to all four.
    keys ({ "Control_L", "a" });
    chooseFromSegmentMenu (steps.back(), 0.3f, 7);
    EXPECT_TRUE (step ([] (EnvelopeShape& s) {
        for (int i = 0; i < 4; ++i)
            s.setPointKind (i, SegmentKind::sine);
    }));
    keys ({ "Escape" });

    // Each change one step back, and forward again.
    const auto last = (int) steps.size() - 1;
    for (int i = last - 1; i >= 0; --i)
    {
        keys ({ "Control_L", "z" });
        EXPECT_TRUE (volumeBecomes (steps[(size_t) i])) << "undone to step " << i;
    }

    keys ({ "Control_L", "Shift_L", "z" });
    EXPECT_TRUE (volumeBecomes (steps[1]));
    keys ({ "Control_L", "y" });
    EXPECT_TRUE (volumeBecomes (steps[2]));
    keys ({ "Control_L", "y" });
    EXPECT_TRUE (volumeBecomes (steps[3])); // stairs of 4 again

    // The handle dragged up 36 px: past half of 4's rung (12 px) and the
    // rungs of 5, 6 and 7 (6 px each), onto 8's (30 to 54 px).
    const auto& now = steps[3];
    const auto& a = now.getPoint (2);
    const auto& b = now.getPoint (3);
    const auto handle = plot ((a.x + b.x) * 0.5f, a.y + (b.y - a.y) * segmentFraction (a.kind, 0.5f, a.curve));
    const auto atRest = window->grab();

    ASSERT_TRUE (setButtonAt (handle, true));
    pump (60);
    for (int dy = 6; dy <= 36; dy += 6)
    {
        ASSERT_TRUE (movePointerTo (handle - juce::Point<int> (0, dy)));
        pump (40);
    }

    auto eight = now;
    eight.setPointCurve (2, SegmentCounts::tensionFor (8));
    EXPECT_TRUE (volumeBecomes (eight));

    // The count's label, 22 px above the handle where it now sits.
    const auto& a8 = eight.getPoint (2);
    const auto handle8 = plot ((a8.x + b.x) * 0.5f, a8.y + (b.y - a8.y) * segmentFraction (a8.kind, 0.5f, a8.curve));
    const auto label = juce::Rectangle<int> (40, 14).withCentre (handle8 - origin - juce::Point<int> (0, 22));

    // While it is held, the count shows above the handle in light text;
    // after the release it is gone.
    const auto lightInLabel = [&] (const juce::Image& image) {
        int light = 0;
        for (int y = label.getY(); y < label.getBottom(); ++y)
            for (int x = label.getX(); x < label.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
                const auto high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
                light += low > 150 && high - low < 30 ? 1 : 0;
            }
        return light;
    };
    EXPECT_EQ (lightInLabel (atRest), 0);
    juce::Image held;
    EXPECT_TRUE (pumpUntil ([&] { return lightInLabel (held = window->grab()) > 10; }));
    keep (held, "count-while-dragging");

    ASSERT_TRUE (setButtonAt (handle - juce::Point<int> (0, 36), false));
    pump (100);
    EXPECT_TRUE (pumpUntil ([&] { return lightInLabel (window->grab()) == 0; }));

    // The drag is one step.
    keys ({ "Control_L", "z" });
    EXPECT_TRUE (volumeBecomes (now));
}
} // namespace
