/*
 * Builds the menu that picks a segment's kind, applies the pick to a shape and words a segment for
 * screen readers. create() numbers its items from the kinds, and kindForItem() turns the chosen id
 * back into a kind. segmentsFor() then decides which segments the choice reaches, and withKind()
 * returns an edited copy, leaving the given shape alone. The pictures are sampled from
 * segmentLevel(), so they follow the same law as the envelope's segments.
 */
#include "SegmentMenu.h"

#include <algorithm>

#include "SegmentCounts.h"
#include "SegmentLaw.h"

namespace SegmentMenu
{
juce::String kindName (SegmentKind kind)
{
    switch (kind)
    {
        case SegmentKind::hold: return "Hold";
        case SegmentKind::sCurve: return "S-curve";
        case SegmentKind::stairs: return "Stairs";
        case SegmentKind::pulse: return "Pulse";
        case SegmentKind::triangle: return "Triangle";
        case SegmentKind::sine: return "Sine";
        case SegmentKind::curve:
        default: return "Curve";
    }
}

std::unique_ptr<juce::Drawable> createPicture (SegmentKind kind, juce::Colour colour)
{
    // A segment from (0, 1) to (1, 0) in a 24 x 16 box with a tension that
    // shows the form: a clear bend, four repeats.
    const auto tension = SegmentCounts::isCounted (kind) ? SegmentCounts::tensionFor (4)
                       : kind == SegmentKind::sCurve ? 0.6f : 0.5f;
    const EnvelopePoint a { 0.0f, 0.0f, tension, kind };
    const EnvelopePoint b { 1.0f, 1.0f, 0.0f, SegmentKind::curve };
    constexpr float width = 24.0f, height = 16.0f;
    constexpr int samples = 96;
    // Levels grow upwards but drawing coordinates grow downwards, so y is flipped: level 0 lies at
    // 16 and level 1 at 0.
    const auto at = [&] (float x, float y) { return juce::Point<float> (x * width, height - y * height); };

    juce::Path path;
    path.startNewSubPath (at (0.0f, 0.0f));
    auto level = 0.0f;

    // Sampling stops short of x = 1, where the segment ends. With 96 samples, each of four repeats
    // gets 24.
    for (int i = 1; i < samples; ++i)
    {
        const auto x = (float) i / (float) samples;
        const auto next = segmentLevel (a, b, x);

        // A corner at the old level comes first, otherwise the jump would slope across one
        // sample's width.
        if (next != level && (kind == SegmentKind::stairs || kind == SegmentKind::pulse))
            path.lineTo (at (x, level)); // the jumps vertical

        path.lineTo (at (x, next));
        level = next;
    }

    // The level is carried to the right edge and then joined to the end point. This gives a hold
    // its closing vertical jump.
    path.lineTo (at (1.0f, level));
    path.lineTo (at (1.0f, 1.0f));

    auto picture = std::make_unique<juce::DrawablePath>();
    picture->setPath (path);
    // The path is open and meant as a line, so its inside is left unpainted.
    picture->setFill (juce::FillType (juce::Colours::transparentBlack));
    picture->setStrokeFill (juce::FillType (colour));
    picture->setStrokeType (juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    return picture;
}

std::unique_ptr<juce::Drawable> createFramedPicture (SegmentKind kind, juce::Colour colour)
{
    // The picture inside a rounded frame, 3 px clear of it all round.
    auto framed = std::make_unique<juce::DrawableComposite>();
    auto frame = std::make_unique<juce::DrawableRectangle>();
    // The frame starts 4 px outside the 24 x 16 picture on every side, which makes it 32 x 24.
    frame->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (-4.0f, -4.0f, 32.0f, 24.0f)));
    frame->setCornerSize ({ 3.0f, 3.0f });
    frame->setFill (juce::FillType (colour.withAlpha (0.18f)));
    frame->setStrokeFill (juce::FillType (colour));
    frame->setStrokeThickness (1.0f);
    // The composite deletes its children, so ownership is released to it here.
    framed->addAndMakeVisible (frame.release());
    framed->addAndMakeVisible (createPicture (kind, colour).release());
    // The bounds must take in the frame, which starts at negative coordinates. This has to follow
    // the adding of both children.
    framed->resetBoundingBoxToContentArea();
    return framed;
}

juce::PopupMenu create (SegmentKind current, juce::Colour pictureColour)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Segment");

    for (int number = 0; number < numSegmentKinds; ++number)
    {
        const auto kind = segmentKindFromNumber (number);
        juce::PopupMenu::Item item (kindName (kind));
        // Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
        item.setID (number + 1);
        item.setTicked (kind == current);
        // A ticked item with a picture shows no tick: its picture is framed instead.
        item.setImage (kind == current ? createFramedPicture (kind, pictureColour) : createPicture (kind, pictureColour));
        menu.addItem (std::move (item));
    }

    return menu;
}

std::optional<SegmentKind> kindForItem (int itemId) noexcept
{
    // Checked before converting, since id 0 would become number -1.
    if (! isSegmentKindNumber (itemId - 1))
        return std::nullopt;

    return segmentKindFromNumber (itemId - 1);
}

std::vector<int> segmentsFor (int segment, const PointSelection::Indexes& selection)
{
    std::vector<int> selected;

    // Only neighbouring entries are compared, so the selection must be in ascending order. Points
    // 1, 2, 3 and 5 give segments 1 and 2. Writing the bound as i + 1 keeps an empty selection
    // from wrapping below zero.
    for (size_t i = 0; i + 1 < selection.size(); ++i)
        if (selection[i + 1] == selection[i] + 1)
            selected.push_back (selection[i]);

    if (std::find (selected.begin(), selected.end(), segment) != selected.end())
        return selected;

    return { segment };
}

EnvelopeShape withKind (const EnvelopeShape& shape, const std::vector<int>& segments, SegmentKind kind)
{
    auto edited = shape;

    // The last point starts no segment, so its index is skipped along with any other index out of
    // range.
    for (const auto segment : segments)
        if (segment >= 0 && segment < shape.getNumPoints() - 1)
            edited.setPointKind (segment, kind);

    return edited;
}

juce::String describeSegment (const EnvelopeShape& shape, int segment)
{
    const auto segments = shape.getNumPoints() - 1;
    // The index is clamped, which needs a shape of at least two points so that there is a segment
    // to describe.
    const auto s = juce::jlimit (0, segments - 1, segment);
    const auto& p = shape.getPoint (s);
    auto text = "segment " + juce::String (s + 1) + " of " + juce::String (segments) + ": "
              + (p.kind == SegmentKind::sCurve ? kindName (p.kind) : kindName (p.kind).toLowerCase());

    // Two decimals at most, without trailing zeros ("0.45", "-1", "0").
    auto tension = juce::String (p.curve, 2);
    if (tension.containsChar ('.'))
        tension = tension.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    if (tension == "-0")
        tension = "0";

    // Counted kinds are read by their number of repeats, as the raw tension would mean little to a
    // listener. Hold reaches the end and gets its name alone.
    if (SegmentCounts::isCounted (p.kind))
        return text + ", " + juce::String (segmentCount (p.curve)) + " " + SegmentCounts::countNoun (p.kind);

    if (p.kind == SegmentKind::curve)
        return text + ", bend " + tension;

    if (p.kind == SegmentKind::sCurve)
        return text + ", tension " + tension;

    return text;
}
} // namespace SegmentMenu
