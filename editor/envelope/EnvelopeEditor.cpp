#include "EnvelopeEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "DenseCurve.h"
#include "EnvelopeAccessibility.h"
#include "ParameterIds.h"
#include "SegmentCounts.h"
#include "SegmentLaw.h"
#include "SegmentMenu.h"
#include "ShapePath.h"
#include "ShapeCurve.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"
#include "SorvelLookAndFeel.h"

namespace
{
bool isValidLane (int lane) noexcept
{
    return lane >= 0 && lane < numEnvelopeLanes;
}

const char* laneSwitchId (int lane) noexcept
{
    switch (lane)
    {
        case 1: return ParameterIds::lpOn;
        case 2: return ParameterIds::hpOn;
        default: return ParameterIds::volOn;
    }
}

const char* const laneNames[] = { "Volume", "Low Pass", "High Pass" };

const char* laneCutoffId (int lane) noexcept
{
    return lane == 2 ? ParameterIds::hpFreq : ParameterIds::lpFreq;
}

bool isDrawablePhase (float phase) noexcept
{
    return std::isfinite (phase) && phase >= 0.0f;
}

// The columns a playhead at `x` touches: its 1 px line and its 7 px dot, with
// a pixel to spare on each side for anti-aliasing.
juce::Rectangle<int> playheadColumn (float x, int height) noexcept
{
    const auto left = (int) std::floor (x) - 5;
    return { left, 0, 11, height };
}
} // namespace

EnvelopeEditor::EnvelopeEditor (SorvelAudioProcessor& processorToUse)
    : processor (processorToUse),
      shape (makeDefaultShape()),
      audioView (processorToUse.engine.trace)
{
    // Every pixel is painted, so nothing behind needs redrawing on a repaint.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    addKeyListener (&keyboard);
    addKeyListener (&drawing); // asked first: it takes only the keys of the drawing tools
    processor.watchAudioTrace (true);
    startTimerHz (60);
}

EnvelopeEditor::~EnvelopeEditor()
{
    removeKeyListener (&drawing);
    removeKeyListener (&keyboard);
    stopTimer();
    processor.watchAudioTrace (false);
}

void EnvelopeEditor::setLane (int newLane)
{
    if (! isValidLane (newLane))
        return;

    lane = newLane;
    hoverKind = HitKind::none;
    hoverIndex = -1;
    dragKind = HitKind::none;
    dragIndex = -1;
    shapeAtPress.reset();
    drawing.shapeReplaced();
    seenVersion = -1;
    timerCallback();
    repaint();
}

//==============================================================================
juce::Rectangle<float> EnvelopeEditor::plotArea() const noexcept
{
    return { plotMargin,
             plotMargin,
             juce::jmax ((float) getWidth() - 2.0f * plotMargin, 0.0f),
             juce::jmax ((float) getHeight() - 2.0f * plotMargin, 0.0f) };
}

juce::Point<float> EnvelopeEditor::toScreen (float x, float y) const noexcept
{
    const auto area = plotArea();
    return { area.getX() + area.getWidth() * x,
             area.getY() + area.getHeight() - area.getHeight() * y };
}

juce::Point<float> EnvelopeEditor::fromScreen (juce::Point<float> position) const noexcept
{
    const auto area = plotArea();
    const auto x = (position.x - area.getX()) / area.getWidth();
    const auto y = (area.getBottom() - position.y) / area.getHeight();

    // A plot area of no size gives not-a-number, which counts as 0.
    const auto clamp01 = [] (float v) { return v > 0.0f ? juce::jmin (v, 1.0f) : 0.0f; };
    return { clamp01 (x), clamp01 (y) };
}

bool EnvelopeEditor::hasCurveHandle (int segment) const noexcept
{
    if (segment < 0 || segment >= shape.getNumPoints() - 1)
        return false;

    const auto area = plotArea();
    const auto& a = shape.getPoint (segment);
    const auto& b = shape.getPoint (segment + 1);
    return (b.x - a.x) * area.getWidth() > minHandleWidth
        && std::abs (b.y - a.y) * area.getHeight() > minHandleHeight
        && SegmentCounts::hasTension (a.kind);
}

std::optional<int> EnvelopeEditor::findSegment (juce::Point<float> position) const noexcept
{
    const auto area = plotArea();

    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return std::nullopt;

    const auto x = (position.x - area.getX()) / area.getWidth();

    if (! (x >= 0.0f && x <= 1.0f))
        return std::nullopt;

    // The segment under x: the last one that starts at or before it.
    const auto& points = shape.getPoints();
    const auto after = std::upper_bound (points.begin(), points.end(), x,
                                         [] (float v, const EnvelopePoint& p) { return v < p.x; });
    const auto segment = juce::jlimit (0, shape.getNumPoints() - 2, (int) (after - points.begin()) - 1);
    const auto& a = shape.getPoint (segment);
    const auto& b = shape.getPoint (segment + 1);

    if (! (b.x > a.x))
        return std::nullopt;

    // The drawn line near the position, one pixel at a time (a jump between
    // two pixels is a line between them), and its nearest part.
    const auto from = juce::jmax (a.x, x - hitRadius / area.getWidth());
    const auto to = juce::jmin (b.x, x + hitRadius / area.getWidth());
    const auto steps = juce::jmax (1, (int) std::ceil ((to - from) * area.getWidth()));
    auto previous = toScreen (from, segmentLevel (a, b, from));
    auto nearest = previous.getDistanceFrom (position);

    for (int i = 1; i <= steps; ++i)
    {
        // The level where the segment ends is the one it arrives with, not b's.
        const auto sx = i == steps ? to : from + (to - from) * (float) i / (float) steps;
        const auto level = sx < b.x ? segmentLevel (a, b, sx)
                                    : a.y + (b.y - a.y) * segmentFraction (a.kind, std::nextafter (1.0f, 0.0f), a.curve);
        const auto here = toScreen (sx, level);
        const juce::Line<float> piece (previous, here);
        juce::Point<float> onLine;
        nearest = juce::jmin (nearest, piece.getDistanceFromPoint (position, onLine));
        previous = here;
    }

    if (nearest < hitRadius)
        return segment;

    return std::nullopt;
}

void EnvelopeEditor::showSegmentMenu (int segment)
{
    if (segment < 0 || segment >= shape.getNumPoints() - 1)
        return;

    const juce::Component::SafePointer<EnvelopeEditor> safeThis (this);
    const auto shapeAtMenu = shape;
    // Drawn inside the plug-in's window, which stays the one place it draws.
    juce::Component* parent = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (parent == nullptr)
        parent = getTopLevelComponent();

    SegmentMenu::create (shape.getPoint (segment).kind, getLaneColour())
        .showMenuAsync (juce::PopupMenu::Options().withParentComponent (parent).withMousePosition(),
                        [safeThis, shapeAtMenu, segment] (int chosen) {
                            const auto kind = SegmentMenu::kindForItem (chosen);

                            // A shape changed while the menu was open (a preset,
                            // an undo, the host) is not the one it was opened on.
                            if (safeThis == nullptr || ! kind.has_value() || safeThis->shape != shapeAtMenu)
                                return;

                            safeThis->chooseSegmentKind (segment, *kind);
                        });
}

bool EnvelopeEditor::chooseSegmentKind (int segment, SegmentKind kind)
{
    if (segment < 0 || segment >= shape.getNumPoints() - 1)
        return false;

    const auto edited = SegmentMenu::withKind (shape, SegmentMenu::segmentsFor (segment, drawing.getSelection()), kind);

    if (edited == shape)
        return false;

    applyEdit (edited);
    keyboard.announce (SegmentMenu::describeSegment (shape, segment));
    return true;
}

juce::Point<float> EnvelopeEditor::curveHandleCentre (int segment) const noexcept
{
    const auto& a = shape.getPoint (segment);
    const auto& b = shape.getPoint (segment + 1);
    return toScreen ((a.x + b.x) * 0.5f, a.y + (b.y - a.y) * segmentFraction (a.kind, 0.5f, a.curve));
}

EnvelopeEditor::Target EnvelopeEditor::findTarget (juce::Point<float> position) const noexcept
{
    auto best = hitRadius;
    Target found;

    // Only points within the hit radius across can be hit: the points are in
    // order of x, so a binary search finds them (a pixel to spare for
    // rounding), and a shape of any size costs little per mouse move.
    const auto& points = shape.getPoints();
    const auto area = plotArea();
    auto first = 0;
    auto end = shape.getNumPoints();

    if (area.getWidth() > 0.0f)
    {
        const auto xAt = [&area] (float px) { return (px - area.getX()) / area.getWidth(); };
        const auto from = xAt (position.x - hitRadius - 1.0f);
        const auto to = xAt (position.x + hitRadius + 1.0f);
        first = (int) (std::lower_bound (points.begin(), points.end(), from,
                                         [] (const EnvelopePoint& p, float x) { return p.x < x; })
                       - points.begin());
        end = (int) (std::upper_bound (points.begin(), points.end(), to,
                                       [] (float x, const EnvelopePoint& p) { return x < p.x; })
                     - points.begin());
    }

    for (int i = first; i < end; ++i)
    {
        const auto& p = shape.getPoint (i);
        const auto distance = toScreen (p.x, p.y).getDistanceFrom (position);

        if (distance < best)
        {
            best = distance;
            found = { HitKind::point, i };
        }
    }

    if (found.kind == HitKind::point)
        return found;

    // A handle sits at its segment's middle, so only segments that reach
    // into that strip can have one within reach.
    for (int i = juce::jmax (0, first - 1); i < juce::jmin (end, shape.getNumPoints() - 1); ++i)
    {
        if (! hasCurveHandle (i))
            continue;

        const auto distance = curveHandleCentre (i).getDistanceFrom (position);

        if (distance < best)
        {
            best = distance;
            found = { HitKind::curveHandle, i };
        }
    }

    return found;
}

bool EnvelopeEditor::isLaneOn() const noexcept
{
    const auto* raw = processor.valueTreeState.getRawParameterValue (laneSwitchId (lane));
    return raw != nullptr && raw->load() >= 0.5f;
}

juce::Colour EnvelopeEditor::getLaneColour() const noexcept
{
    if (! isLaneOn())
        return juce::Colour (switchedOffArgb).withMultipliedBrightness (0.8f);

    const juce::uint32 colours[] = { volumeArgb, lowPassArgb, highPassArgb };
    return juce::Colour (colours[lane]);
}

PointReadout EnvelopeEditor::getReadout() const
{
    PointReadout::Context context;
    context.lane = lane;
    context.beatsPerCycle = drawing.getBeatsPerCycle();
    context.sampleRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;

    if (lane != 0)
        if (const auto* raw = processor.valueTreeState.getRawParameterValue (laneCutoffId (lane)))
            context.cutoff = raw->load();

    return PointReadout (context);
}

std::pair<float, double> EnvelopeEditor::readoutKey() const noexcept
{
    if (lane == 0)
        return { 0.0f, 0.0 };

    const auto* raw = processor.valueTreeState.getRawParameterValue (laneCutoffId (lane));
    return { raw != nullptr ? raw->load() : 0.0f, processor.getSampleRate() };
}

EnvelopeEditor::Target EnvelopeEditor::getReadoutTarget() const noexcept
{
    const auto valid = [this] (Target t) {
        if (t.kind == HitKind::point)
            return t.index >= 0 && t.index < shape.getNumPoints();
        if (t.kind == HitKind::curveHandle)
            return t.index >= 0 && t.index < shape.getNumPoints() - 1;
        return false;
    };

    if (valid (getDragTarget()))
        return getDragTarget();

    if (valid (getHoverTarget()))
        return getHoverTarget();

    if (keyboard.isSelectionShown() && drawing.getSelection().empty())
        return { HitKind::point, keyboard.getSelectedPoint() };

    return {};
}

juce::StringArray EnvelopeEditor::getReadoutLines() const
{
    const auto target = getReadoutTarget();

    if (target.kind == HitKind::point)
    {
        const auto readout = getReadout();
        const auto& p = shape.getPoint (target.index);
        return { readout.position (p.x), readout.level (p.y) };
    }

    if (target.kind == HitKind::curveHandle)
        return { PointReadout::segment (shape.getPoint (target.index)) };

    return {};
}

juce::String EnvelopeEditor::offLaneText (int laneIndex)
{
    return juce::String (laneNames[juce::jlimit (0, 2, laneIndex)]) + " is off: its switch turns it on";
}

juce::String EnvelopeEditor::notHeardText (int laneIndex)
{
    return juce::String (laneNames[juce::jlimit (0, 2, laneIndex)]) + " is off, so this edit is not heard until its switch turns it on";
}

//==============================================================================
void EnvelopeEditor::mouseMove (const juce::MouseEvent& event)
{
    const auto target = findTarget (event.position);

    if (target == getHoverTarget())
        return;

    hoverKind = target.kind;
    hoverIndex = target.index;

    switch (hoverKind)
    {
        case HitKind::point: setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        case HitKind::curveHandle: setMouseCursor (juce::MouseCursor::UpDownResizeCursor); break;
        case HitKind::none: setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }

    if (drawing.isPaintToolOn())
        setMouseCursor (juce::MouseCursor::CrosshairCursor); // every drag paints

    repaint();
}

void EnvelopeEditor::mouseExit (const juce::MouseEvent&)
{
    hoverKind = HitKind::none;
    hoverIndex = -1;
    repaint();
}

void EnvelopeEditor::mouseDown (const juce::MouseEvent& event)
{
    dragIndex = -1;
    const auto target = findTarget (event.position);
    rightPressOnPoint = event.mods.isPopupMenu() && target.kind == HitKind::point;

    if (drawing.mouseDown (event, target.kind == HitKind::point ? target.index : -1))
    {
        dragKind = HitKind::none;
        shapeAtPress.reset();
        return;
    }

    // A right press on a segment or its handle opens the Segment menu.
    if (event.mods.isPopupMenu() && target.kind != HitKind::point)
    {
        const auto segment = target.kind == HitKind::curveHandle ? std::optional<int> (target.index)
                                                                 : findSegment (event.position);

        if (segment.has_value())
        {
            dragKind = HitKind::none;
            shapeAtPress.reset();
            showSegmentMenu (*segment);
            return;
        }
    }

    dragKind = target.kind;
    dragIndex = target.index;

    if (dragKind == HitKind::curveHandle)
        dragStartCurve = shape.getPoint (dragIndex).curve;
    else if (dragKind == HitKind::point)
        keyboard.selectPoint (dragIndex); // the keys go on from the point last grabbed

    if (dragKind != HitKind::none)
        shapeAtPress = shape;
    else if (event.mods.isPopupMenu() && onContextMenu != nullptr)
        onContextMenu();
}

void EnvelopeEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (drawing.mouseDrag (event))
        return;

    if (dragKind == HitKind::point)
    {
        if (dragIndex < 0 || dragIndex >= shape.getNumPoints())
            return;

        auto position = fromScreen (event.position);

        if (event.mods.isShiftDown())
        {
            const auto grid = drawing.getGrid();
            position = { grid.snapX (position.x), grid.snapY (position.y) };
        }

        shape.movePoint (dragIndex, position.x, position.y);
        commitShape();
    }
    else if (dragKind == HitKind::curveHandle)
    {
        if (dragIndex < 0 || dragIndex >= shape.getNumPoints() - 1)
            return;

        const auto travel = (float) event.getDistanceFromDragStartY();
        const auto kind = shape.getPoint (dragIndex).kind;

        if (SegmentCounts::isCounted (kind))
        {
            // Up for more, along the ladder of counts; a drag back to the
            // count it started at gives back the tension it started with.
            const auto startCount = segmentCount (dragStartCurve);
            const auto count = SegmentCounts::countAfterDrag (startCount, event.mouseDownPosition.y - event.position.y);
            shape.setPointCurve (dragIndex, count == startCount ? dragStartCurve : SegmentCounts::tensionFor (count));
        }
        else
        {
            const auto rising = shape.getPoint (dragIndex + 1).y >= shape.getPoint (dragIndex).y;
            const auto direction = rising ? 1.0f : -1.0f;
            shape.setPointCurve (dragIndex, dragStartCurve + travel / pixelsPerCurveUnit * direction);
        }

        commitShape();
        repaint();
    }
}

void EnvelopeEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto pressed = getDragTarget();

    if (std::exchange (dragKind, HitKind::none) == HitKind::curveHandle)
        repaint(); // the count shown while dragging goes

    if (drawing.mouseUp (event))
        return;

    // The whole drag, however many steps it sent, is one step of the history.
    if (shapeAtPress.has_value())
        processor.getShapeHistory().recordApplied (lane, *std::exchange (shapeAtPress, std::nullopt), shape);

    if (std::exchange (rightPressOnPoint, false) && pressed.kind == HitKind::point
        && ! event.mouseWasDraggedSinceMouseDown() && onPointMenu != nullptr)
        onPointMenu (pressed.index);

    repaint(); // the grabbed look and its readout go
}

void EnvelopeEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto target = findTarget (event.position);
    dragKind = HitKind::none;
    shapeAtPress.reset();
    const auto before = shape;

    switch (target.kind)
    {
        case HitKind::point:
            if (! shape.removePoint (target.index))
                return;
            break;

        case HitKind::curveHandle:
            shape.setPointCurve (target.index, 0.0f);
            break;

        case HitKind::none:
        {
            const auto position = fromScreen (event.position);
            shape.insertPoint (position.x, position.y);
            break;
        }
    }

    hoverKind = HitKind::none;
    hoverIndex = -1;
    drawing.clearSelection();
    commitShape();
    processor.getShapeHistory().recordApplied (lane, before, shape);
}

void EnvelopeEditor::previewEdit (const EnvelopeShape& edited)
{
    shape = edited;
    commitShape();
}

void EnvelopeEditor::recordEdit (const EnvelopeShape& before)
{
    processor.getShapeHistory().recordApplied (lane, before, shape);
}

void EnvelopeEditor::gridChanged()
{
    repaint();
}

juce::int64 EnvelopeEditor::gridKey() const noexcept
{
    const auto grid = drawing.getGrid();
    const auto beats = juce::roundToInt (drawing.getBeatsPerCycle() * 3000.0);
    return ((juce::int64) beats << 16) | (juce::int64) (grid.columns << 8) | (juce::int64) grid.rows;
}

void EnvelopeEditor::applyEdit (const EnvelopeShape& edited)
{
    const auto before = std::exchange (shape, edited);
    commitShape();
    processor.getShapeHistory().recordApplied (lane, before, shape);
}

std::unique_ptr<juce::AccessibilityHandler> EnvelopeEditor::createAccessibilityHandler()
{
    return std::make_unique<EnvelopeAccessibility> (*this);
}

void EnvelopeEditor::commitShape()
{
    processor.setShape (lane, shape);
    seenVersion = processor.shapeVersion.load();
    repaint();

    if (! isLaneOn() && ! std::exchange (notHeardSaid[(size_t) lane], true) && onNotice != nullptr)
        onNotice (notHeardText (lane));
}

//==============================================================================
void EnvelopeEditor::timerCallback()
{
    auto repaintAll = false;

    if (const auto version = processor.shapeVersion.load(); version != seenVersion)
    {
        seenVersion = version;
        shape = processor.getShape (lane);

        // What a running drag held belongs to the shape that was replaced.
        dragKind = HitKind::none;
        dragIndex = -1;
        shapeAtPress.reset();
        drawing.shapeReplaced();
        repaintAll = true;
        keyboard.shapeLoaded();
    }

    if (const auto on = isLaneOn(); on != drawnLaneOn)
    {
        drawnLaneOn = on;
        repaintAll = true;
    }

    if (isLaneOn())
        notHeardSaid[(size_t) lane] = false;

    if (const auto key = readoutKey(); key != drawnReadoutKey)
    {
        drawnReadoutKey = key; // the level scale and the readout follow the Cutoff
        repaintAll = true;
    }

    if (gridKey() != drawnGridKey)
        repaintAll = true; // the backdrops are drawn anew for the grid and Length

    if (const auto shown = processor.isAudioTraceShown(); shown != drawnAudioShown)
    {
        drawnAudioShown = shown;
        repaintAll = true;
    }

    const auto& laneState = processor.engine.lanes[(size_t) lane];
    const auto phase = laneState.displayPhase.load();
    const auto value = laneState.displayValue.load();
    const auto playheadMoved = ! (phase == playheadPhase && value == playheadValue);

    if (playheadMoved && ! repaintAll)
    {
        const auto area = plotArea();

        if (isDrawablePhase (playheadPhase))
            repaint (playheadColumn (area.getX() + area.getWidth() * playheadPhase, getHeight()));

        if (isDrawablePhase (phase))
            repaint (playheadColumn (area.getX() + area.getWidth() * phase, getHeight()));
    }

    if (playheadMoved)
    {
        playheadPhase = phase;
        playheadValue = value;
    }

    if (drawnAudioShown)
    {
        audioView.repaintChanges (*this, plotArea());
        hitTicks.take (processor.hitMarks, juce::Time::getMillisecondCounterHiRes(), *this, plotArea());
    }
    else
    {
        processor.hitMarks.skipAll();
    }

    if (repaintAll)
        repaint();
}

//==============================================================================
juce::Path EnvelopeEditor::createCurvePath (juce::Rectangle<float> area, float density) const
{
    return ShapePath::create (shape, [this] (float x, float y) { return toScreen (x, y); }, area.getWidth(), density);
}

void EnvelopeEditor::paintBackdrop (juce::Graphics& g, bool withGrid) const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto area = plotArea();
    const auto left = area.getX();
    const auto top = area.getY();
    const auto width = area.getWidth();
    const auto height = area.getHeight();

    g.fillAll (juce::Colour (backgroundArgb));
    drawInsetWell (g, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    drawPanel (g, { left - 1.0f, top - 1.0f, juce::jmax (0.0f, width + 2.0f), juce::jmax (0.0f, height + 2.0f) }, 0.0f);

    if (withGrid)
        paintGrid (g);
}

void EnvelopeEditor::paintGrid (juce::Graphics& g) const
{
    const auto area = plotArea();
    const auto left = area.getX();
    const auto top = area.getY();
    const auto width = area.getWidth();
    const auto height = area.getHeight();

    // Grid: a line between every two columns, in full strength on the beats
    // of the cycle (at the default grid, sixteen columns with every fourth line
    // strong), and the row lines with the outer ones in full strength.
    const juce::Colour grid (gridArgb);
    const auto choice = drawing.getGrid();
    const auto beats = drawing.getBeatsPerCycle();
    const auto columns = choice.columns;
    const auto bands = choice.drawnRowBands();

    for (int i = 0; i <= columns; ++i)
    {
        g.setColour (grid.withAlpha (choice.isStrongColumnLine (i, beats) ? 1.0f : 0.5f));
        g.fillRect (juce::Rectangle<float> (left + width * (float) i / (float) columns - 0.5f, top, 1.0f, height));
    }

    for (int i = 0; i <= bands; ++i)
    {
        g.setColour (grid.withAlpha (i == 0 || i == bands ? 1.0f : 0.5f));
        g.fillRect (juce::Rectangle<float> (left, top + height * (float) i / (float) bands - 0.5f, width, 1.0f));
    }
}

// Background, edges, panel and grid depend only on the size: they are drawn
// once into an image at the screen's pixel density and copied from there,
// which keeps full repaints of a large window cheap while dragging.
void EnvelopeEditor::drawBackdrop (juce::Graphics& g, bool withGrid)
{
    auto& image = withGrid ? backdrop : backdropWithoutGrid;
    auto& imageScale = withGrid ? backdropScale : backdropWithoutGridScale;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelWidth = juce::roundToInt ((float) getWidth() * scale);
    const auto pixelHeight = juce::roundToInt ((float) getHeight() * scale);

    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;

    const auto key = gridKey();

    if (key != drawnGridKey)
    {
        backdropScale = 0.0f;
        backdropWithoutGridScale = 0.0f;
        drawnGridKey = key;
    }

    if (image.getWidth() != pixelWidth || image.getHeight() != pixelHeight || imageScale != scale)
    {
        image = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, false);
        imageScale = scale;
        juce::Graphics cacheGraphics (image);
        cacheGraphics.addTransform (juce::AffineTransform::scale ((float) pixelWidth / (float) getWidth(),
                                                                  (float) pixelHeight / (float) getHeight()));
        paintBackdrop (cacheGraphics, withGrid);
    }

    // At a fractional density the copy is resampled and its edges may not
    // cover whole pixels: lay the background under it.
    if (scale != 1.0f)
        g.fillAll (juce::Colour (backgroundArgb));

    g.drawImage (image, getLocalBounds().toFloat());
}

void EnvelopeEditor::paint (juce::Graphics& g)
{
    const auto area = plotArea();
    const auto left = area.getX();
    const auto top = area.getY();
    const auto width = area.getWidth();
    const auto height = area.getHeight();
    const auto colour = getLaneColour();
    const auto laneOn = isLaneOn();

    // The audio goes between the panel and the grid.
    if (processor.isAudioTraceShown() && audioView.hasAudio())
    {
        drawBackdrop (g, false);
        audioView.paint (g, area, colour);
        paintGrid (g);
        hitTicks.paint (g, area, juce::Time::getMillisecondCounterHiRes());
    }
    else
    {
        drawBackdrop (g, true);
    }

    paintScales (g);

    if (! laneOn)
        paintOffLaneText (g);

    // A shape with more points than the plot has pixel columns across (at the
    // screen's density) is drawn column by column: the exact path would cost
    // time in proportion to its points and show nothing more.
    const auto columns = juce::roundToInt (width * g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto dense = shape.getNumPoints() > juce::jmax (1, columns);

    if (dense)
    {
        paintDenseCurve (g, columns, colour);
    }
    else
    {
        const auto curve = createCurvePath (area, g.getInternalContext().getPhysicalPixelScaleFactor());

        auto fill = curve;
        fill.lineTo (left + width, top + height);
        fill.lineTo (left, top + height);
        fill.closeSubPath();
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.32f), left, top,
                                                 colour.withAlpha (0.06f), left, top + height, false));
        g.fillPath (fill);

        g.setColour (colour);
        g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const juce::Colour highlight (highlightArgb);

    if (laneOn && isDrawablePhase (playheadPhase))
    {
        g.setColour (highlight.withAlpha (0.35f));
        g.fillRect (juce::Rectangle<float> (left + width * playheadPhase - 0.5f, top, 1.0f, height));

        if (std::isfinite (playheadValue))
        {
            g.setColour (highlight);
            g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f)
                               .withCentre (toScreen (playheadPhase, juce::jlimit (0.0f, 1.0f, playheadValue))));
        }
    }

    const auto& points = shape.getPoints();

    for (int i = 0; i < shape.getNumPoints() - 1; ++i)
    {
        // Most segments of a dense shape are too narrow: the first half of
        // hasCurveHandle's test, without its lookups.
        if ((points[(size_t) i + 1].x - points[(size_t) i].x) * width <= minHandleWidth || ! hasCurveHandle (i))
            continue;

        const auto active = (hoverKind == HitKind::curveHandle && hoverIndex == i)
                         || (dragKind == HitKind::curveHandle && dragIndex == i);
        const auto size = active ? 11.0f : 8.0f;
        const auto circle = juce::Rectangle<float> (size, size).withCentre (curveHandleCentre (i));

        g.setColour (juce::Colour (backgroundArgb));
        g.fillEllipse (circle);
        g.setColour (colour);
        g.drawEllipse (circle, 1.5f);
    }

    paintCountLabel (g);

    // The keyboard's point is shown only while no selection of several
    // points is: keys then move the selection, not that point.
    const auto selected = keyboard.isSelectionShown() && drawing.getSelection().empty() ? keyboard.getSelectedPoint() : -1;

    // Three looks besides the plain dot: the point under the mouse (or
    // grabbed) a large dot in the highlight colour; the keyboard's point the
    // same with a ring round it; the points of a selection a highlighted dot
    // inside a ring in the accent colour.
    enum class Look { plain, hovered, keyboard, selected };

    const auto lookOf = [&] (int i) {
        if ((hoverKind == HitKind::point && hoverIndex == i) || (dragKind == HitKind::point && dragIndex == i))
            return i == selected ? Look::keyboard : Look::hovered;
        if (i == selected)
            return Look::keyboard;
        if (drawing.isSelected (i))
            return Look::selected;
        return Look::plain;
    };

    const auto drawDot = [&] (int i, Look look) {
        const auto& p = shape.getPoint (i);
        const auto centre = toScreen (p.x, p.y);

        switch (look)
        {
            case Look::plain:
                g.setColour (colour);
                g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre));
                break;

            case Look::keyboard:
                g.setColour (highlight.withAlpha (0.6f));
                g.drawEllipse (juce::Rectangle<float> (21.0f, 21.0f).withCentre (centre), 1.5f);
                [[fallthrough]];
            case Look::hovered:
                g.setColour (highlight);
                g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (centre));
                break;

            case Look::selected:
                g.setColour (juce::Colour (selectionRingArgb).brighter (0.25f));
                g.drawEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre), 2.0f);
                g.setColour (highlight);
                g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (centre));
                break;
        }
    };

    if (! dense)
    {
        for (int i = 0; i < shape.getNumPoints(); ++i)
            drawDot (i, lookOf (i));

        drawing.paintOverlay (g);
        paintReadout (g);
        return;
    }

    // On a dense shape the dots would cover one another many times over. They
    // are drawn as what they cover together: in each strip of a grid of cells
    // half a dot wide, every run of cells holding some point's centre (gaps
    // narrower than a dot joined) becomes one rounded bar a dot wide. The cost
    // is bounded by the size of the plot. Highlighted points go on top.
    // (Where bars overlap, the edges of the translucent anti-aliasing add up;
    // the colour is opaque, so only the outline is affected.)
    constexpr float cell = 5.0f;
    const auto cellsAcross = (int) ((float) getWidth() / cell) + 2;
    const auto cellsDown = (int) ((float) getHeight() / cell) + 2;
    std::vector<bool> covered ((size_t) (cellsAcross * cellsDown));
    const auto at = [cellsDown] (int column, int row) { return (size_t) (column * cellsDown + row); };

    for (const auto& p : points)
    {
        const auto centre = juce::Point<float> (left + width * p.x, top + height - height * p.y); // toScreen
        const auto column = juce::jlimit (0, cellsAcross - 1, (int) std::floor (centre.x / cell) + 1);
        const auto row = juce::jlimit (0, cellsDown - 1, (int) std::floor (centre.y / cell) + 1);
        covered[at (column, row)] = true;
    }

    const auto cellCentre = [] (int index) { return ((float) (index - 1) + 0.5f) * cell; };
    const auto dot = 10.0f;
    g.setColour (colour);

    for (int column = 0; column < cellsAcross; ++column)
    {
        for (int row = 0; row < cellsDown; ++row)
        {
            if (! covered[at (column, row)])
                continue;

            auto last = row;

            for (;;)
            {
                if (last + 1 < cellsDown && covered[at (column, last + 1)])
                    last += 1;
                else if (last + 2 < cellsDown && covered[at (column, last + 2)])
                    last += 2;
                else
                    break;
            }

            // A rounded bar: a dot at each end, a rectangle between.
            const auto x = cellCentre (column);
            const auto y0 = cellCentre (row);
            const auto y1 = cellCentre (last);
            g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre ({ x, y0 }));

            if (last != row)
            {
                g.fillRect (juce::Rectangle<float> (x - dot * 0.5f, y0, dot, y1 - y0));
                g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre ({ x, y1 }));
            }

            row = last;
        }
    }

    for (const auto i : drawing.getSelection())
        drawDot (i, lookOf (i));

    for (const auto i : { hoverKind == HitKind::point ? hoverIndex : -1, dragKind == HitKind::point ? dragIndex : -1, selected })
        if (i >= 0 && i < shape.getNumPoints())
            drawDot (i, lookOf (i));

    drawing.paintOverlay (g);
    paintReadout (g);
}

void EnvelopeEditor::paintScales (juce::Graphics& g) const
{
    const auto area = plotArea();

    if (area.getWidth() < 60.0f || area.getHeight() < 60.0f)
        return;

    // Quiet: the grid's colour made lighter, small text, just inside the
    // plot's left edge (levels) and in the margin under it (beats).
    const auto ink = juce::Colour (gridArgb).brighter (1.1f);
    g.setColour (ink);
    g.setFont (juce::Font (juce::FontOptions (10.0f)));

    const auto readout = getReadout();
    constexpr float labelHeight = 11.0f, labelWidth = 60.0f;

    for (const auto level : { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f })
    {
        const auto y = area.getBottom() - area.getHeight() * level;
        const auto top = level >= 1.0f ? y + 2.0f : y - labelHeight - 1.0f;
        g.drawText (readout.scaleLabel (level), juce::Rectangle<float> (area.getX() + 10.0f, top, labelWidth, labelHeight),
                    juce::Justification::centredLeft, false);
    }

    // Beat numbers at the current Length: every beat, counted in bars as
    // "bar.beat" when the cycle is longer than a bar; within a beat, its
    // halves, quarters or eighths.
    const auto beats = drawing.getBeatsPerCycle();

    if (! (beats > 0.0))
        return;

    auto step = 1.0;
    while (step > 1.0 / 16.0 && beats / step < 2.0)
        step *= 0.5;

    const auto count = (int) std::ceil (beats / step - 1.0e-9);
    const auto spacing = area.getWidth() * (float) (step / beats);
    const auto every = juce::jmax (1, (int) std::ceil (28.0f / juce::jmax (1.0f, spacing))); // room for each label

    for (int k = 0; k < count; k += every)
    {
        const auto at = (double) k * step;
        const auto x = area.getX() + area.getWidth() * (float) (at / beats);
        juce::String text;

        if (beats > 4.0)
            text = juce::String ((int) std::floor (at / 4.0) + 1) + "." + PointReadout::plainNumber (std::fmod (at, 4.0) + 1.0);
        else
            text = PointReadout::plainNumber (at + 1.0);

        g.drawText (text, juce::Rectangle<float> (x + 2.0f, area.getBottom() + 1.0f, 40.0f, plotMargin - 1.0f),
                    juce::Justification::centredLeft, false);
    }
}

void EnvelopeEditor::paintOffLaneText (juce::Graphics& g) const
{
    const auto area = plotArea();
    g.setColour (juce::Colour (SorvelPalette::textDim));
    g.setFont (juce::Font (juce::FontOptions (13.0f)));
    g.drawText (offLaneText (lane), area.withHeight (juce::jmin (area.getHeight(), 30.0f)).withTrimmedTop (6.0f),
                juce::Justification::centredTop, true);
}

void EnvelopeEditor::paintReadout (juce::Graphics& g) const
{
    const auto lines = getReadoutLines();

    if (lines.isEmpty())
        return;

    const auto target = getReadoutTarget();

    // A counted segment's handle being dragged shows its count above it already.
    if (target.kind == HitKind::curveHandle && dragKind == HitKind::curveHandle
        && SegmentCounts::isCounted (shape.getPoint (target.index).kind))
        return;

    const auto anchor = target.kind == HitKind::curveHandle
                          ? curveHandleCentre (target.index)
                          : toScreen (shape.getPoint (target.index).x, shape.getPoint (target.index).y);

    const juce::Font font (juce::FontOptions (12.0f));
    auto textWidth = 0.0f;
    for (const auto& line : lines)
        textWidth = juce::jmax (textWidth, juce::GlyphArrangement::getStringWidth (font, line));

    constexpr float lineHeight = 15.0f, padding = 6.0f, offset = 14.0f;
    const auto w = std::ceil (textWidth) + 2.0f * padding;
    const auto h = lineHeight * (float) lines.size() + padding;

    // Up and to the right of the point, else to its left or below it, so
    // that it never covers the point itself.
    const auto bounds = getLocalBounds().toFloat().reduced (2.0f);
    auto x = anchor.x + offset;
    auto y = anchor.y - offset - h;

    if (x + w > bounds.getRight())
        x = anchor.x - offset - w;
    if (y < bounds.getY())
        y = anchor.y + offset;

    const auto box = juce::Rectangle<float> (x, y, w, h).constrainedWithin (bounds);

    g.setColour (juce::Colour (backgroundArgb).withAlpha (0.88f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (getLaneColour().withAlpha (0.7f));
    g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);

    g.setColour (juce::Colour (readoutTextArgb));
    g.setFont (font);

    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], juce::Rectangle<float> (box.getX() + padding, box.getY() + padding * 0.5f + lineHeight * (float) i,
                                                      w - 2.0f * padding, lineHeight),
                    juce::Justification::centredLeft, false);
}

void EnvelopeEditor::paintCountLabel (juce::Graphics& g) const
{
    if (dragKind != HitKind::curveHandle || dragIndex < 0 || dragIndex >= shape.getNumPoints() - 1)
        return;

    const auto& a = shape.getPoint (dragIndex);

    if (! SegmentCounts::isCounted (a.kind))
        return;

    // "8 steps" in a dark box above the handle, kept inside the plot.
    const auto text = juce::String (segmentCount (a.curve)) + " " + SegmentCounts::countNoun (a.kind);
    const juce::Font font (juce::FontOptions (13.0f));
    const auto width = juce::GlyphArrangement::getStringWidth (font, text) + 12.0f;
    auto box = juce::Rectangle<float> (width, 20.0f).withCentre (curveHandleCentre (dragIndex).translated (0.0f, -22.0f));
    box = box.constrainedWithin (plotArea());

    g.setColour (juce::Colour (backgroundArgb).withAlpha (0.9f));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (getLaneColour());
    g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (juce::Colour (highlightArgb));
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
}

void EnvelopeEditor::paintDenseCurve (juce::Graphics& g, int columns, juce::Colour colour) const
{
    const auto area = plotArea();
    const auto measured = measureDenseCurve (shape, columns);
    const auto count = (int) measured.size();
    const auto screenX = [&] (int c) { return area.getX() + area.getWidth() * (float) c / (float) count; };
    const auto screenY = [&] (float y) { return area.getY() + area.getHeight() - area.getHeight() * y; };

    // The fill reaches up to each column's highest level.
    juce::Path fill;
    fill.preallocateSpace (3 * count + 20);
    fill.startNewSubPath (area.getX(), area.getBottom());
    fill.lineTo (area.getX(), screenY (measured.front().high));

    for (int c = 0; c < count; ++c)
        fill.lineTo ((screenX (c) + screenX (c + 1)) * 0.5f, screenY (measured[(size_t) c].high));

    fill.lineTo (area.getRight(), screenY (measured.back().high));
    fill.lineTo (area.getRight(), area.getBottom());
    fill.closeSubPath();
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.32f), area.getX(), area.getY(),
                                             colour.withAlpha (0.06f), area.getX(), area.getBottom(), false));
    g.fillPath (fill);

    // The line: each column covers the levels the curve passes through in it,
    // and the line's thickness of 2 px around them. (Single rectangles in one
    // colour are filled directly; a list of them would go through an edge
    // table that costs far more for tall columns.)
    g.setColour (colour);

    for (int c = 0; c < count; ++c)
    {
        const auto top = screenY (measured[(size_t) c].high) - 1.0f;
        const auto bottom = screenY (measured[(size_t) c].low) + 1.0f;
        g.fillRect (juce::Rectangle<float> (screenX (c), top, screenX (c + 1) - screenX (c), bottom - top));
    }
}

void EnvelopeEditor::drawInsetWell (juce::Graphics& g, float x, float y, float w, float h)
{
    const juce::Colour black (0xff000000);
    const juce::Colour white (0xffffffff);

    g.setGradientFill (juce::ColourGradient (black.withAlpha (0.28f), x, y,
                                             black.withAlpha (0.0f), x, y + 5.0f, false));
    g.fillRect (juce::Rectangle<float> (x, y, w, 5.0f));

    g.setColour (black.withAlpha (0.55f));
    g.fillRect (juce::Rectangle<float> (x, y, w, 1.0f));

    g.setColour (black.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (x, y, 1.0f, h));

    g.setColour (white.withAlpha (0.08f));
    g.fillRect (juce::Rectangle<float> (x, y + h - 1.0f, w, 1.0f));

    g.setColour (white.withAlpha (0.04f));
    g.fillRect (juce::Rectangle<float> (x + w - 1.0f, y, 1.0f, h));
}
