#pragma once

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

#include "AudioTraceView.h"
#include "EnvelopeDrawing.h"
#include "EnvelopeKeyboard.h"
#include "HitTicks.h"
#include "EnvelopeShape.h"
#include "PointReadout.h"
#include "SorvelPalette.h"

class SorvelAudioProcessor;

// The drawing area where one lane's envelope is shown and edited: grid, curve
// with a translucent fill, the running playhead, a handle on every point and a
// bend handle in the middle of every segment that is large enough on screen
// and has a tension (every kind but hold). Dragging a handle bends a curve or
// an S-curve; for stairs, pulses, triangles and sines it steps through their
// counts (SegmentCounts), shown beside the handle while it is dragged. A right
// press on a segment's line or its handle opens the "Segment" menu
// (SegmentMenu): the chosen kind goes to that segment, or to every selected
// segment when it is one of them, as one step of the history.
//
// The component edits its own copy of the lane's shape and hands every change
// to the processor at once, so the sound follows the drawing while it is being
// drawn. A 60 Hz timer reloads the copy when the processor's shapeVersion moves
// for any other reason (a preset, a restored state) and follows the playhead.
// Keys and screen readers reach it through its EnvelopeKeyboard (a selected
// point, drawn like a hovered one while the keyboard is in use) and its
// EnvelopeAccessibility handler. Message thread only.
class EnvelopeEditor : public juce::Component,
                       public juce::Timer
{
public:
    enum class HitKind : int
    {
        none = 0,
        point = 1,
        curveHandle = 2 // identified by the index of the segment's left-hand point
    };

    struct Target
    {
        HitKind kind = HitKind::none;
        int index = -1;

        bool operator== (const Target& other) const noexcept { return kind == other.kind && index == other.index; }
        bool operator!= (const Target& other) const noexcept { return ! (*this == other); }
    };

    // Colours of the drawing area (ARGB).
    static constexpr juce::uint32 backgroundArgb = SorvelPalette::deepBackground; // also inside curve handles
    static constexpr juce::uint32 gridArgb = 0xff2a2a34;
    static constexpr juce::uint32 volumeArgb = 0xff4fd1a5;
    static constexpr juce::uint32 lowPassArgb = 0xff5b9bd5;
    static constexpr juce::uint32 highPassArgb = 0xffe879a6;
    static constexpr juce::uint32 switchedOffArgb = 0xff8a94a3; // drawn at 0.8 brightness
    static constexpr juce::uint32 highlightArgb = SorvelPalette::textBright; // playhead, highlighted points
    static constexpr juce::uint32 selectionRingArgb = SorvelPalette::accent;  // round the points of a selection
    static constexpr juce::uint32 readoutTextArgb = 0xffd6d9e0;               // the readout's text

    // Screen sizes of the interaction and drawing rules, in pixels.
    static constexpr float plotMargin = 12.0f;
    static constexpr float hitRadius = 10.0f;
    static constexpr float minHandleWidth = 14.0f;
    static constexpr float minHandleHeight = 6.0f;
    static constexpr float pixelsPerCurveUnit = 140.0f;

    explicit EnvelopeEditor (SorvelAudioProcessor& processorToUse);
    ~EnvelopeEditor() override;

    // Shows and edits lane 0..2 (other values are ignored); fetches its shape
    // and playhead at once.
    void setLane (int newLane);
    int getLane() const noexcept { return lane; }

    // The working copy of the shown lane's shape.
    const EnvelopeShape& getShape() const noexcept { return shape; }

    // Replaces the working copy by an edited shape: sent to the processor at
    // once and recorded as one step of the history.
    void applyEdit (const EnvelopeShape& edited);

    // A shape drawn by a tool, sent to the processor at once but not yet
    // recorded; recordEdit records the change from `before` to the shape now
    // shown as one step of the history.
    void previewEdit (const EnvelopeShape& edited);
    void recordEdit (const EnvelopeShape& before);

    // The drawing tools: the grid, paint strokes and a selection of points.
    EnvelopeDrawing& getDrawing() noexcept { return drawing; }
    const EnvelopeDrawing& getDrawing() const noexcept { return drawing; }
    SorvelAudioProcessor& getProcessorForEditing() noexcept { return processor; }

    // Called when the grid changed: the grid is drawn anew.
    void gridChanged();

    // The keys of the editor and its selected point.
    EnvelopeKeyboard& getKeyboard() noexcept { return keyboard; }
    const EnvelopeKeyboard& getKeyboard() const noexcept { return keyboard; }
    const HitTicks& getHitTicks() const noexcept { return hitTicks; }
    const SorvelAudioProcessor& getProcessor() const noexcept { return processor; }

    Target getHoverTarget() const noexcept { return { hoverKind, hoverIndex }; }
    Target getDragTarget() const noexcept { return { dragKind, dragIndex }; }

    // Geometry: the plot area is the local bounds inset by 12 px on each side;
    // shape y = 1 is its top edge.
    juce::Rectangle<float> plotArea() const noexcept;
    juce::Point<float> toScreen (float x, float y) const noexcept;
    juce::Point<float> fromScreen (juce::Point<float> position) const noexcept; // clamped to 0..1

    // What lies under a mouse position: the nearest point within 10 px, else
    // the nearest curve handle within 10 px, else nothing.
    Target findTarget (juce::Point<float> position) const noexcept;

    // A segment can be bent with the mouse only when it is more than 14 px
    // wide and more than 6 px tall on screen, and has a tension.
    bool hasCurveHandle (int segment) const noexcept;
    juce::Point<float> curveHandleCentre (int segment) const noexcept;

    // The segment whose drawn line passes within 10 px of a position (one
    // with width, under the position's x), if any.
    std::optional<int> findSegment (juce::Point<float> position) const noexcept;

    // Opens the "Segment" menu for a segment at the mouse; the choice is
    // applied with chooseSegmentKind, unless the shape changed meanwhile.
    void showSegmentMenu (int segment);

    // Gives `kind` to the segment, or to every selected segment when it is
    // one of them, as one step of the history. Returns false when that
    // changed nothing.
    bool chooseSegmentKind (int segment, SegmentKind kind);

    bool isLaneOn() const noexcept;
    juce::Colour getLaneColour() const noexcept;

    // The formatting of positions and levels for the shown lane, at the
    // current Length, Cutoff and sample rate.
    PointReadout getReadout() const;

    // What the readout describes: the point or handle being dragged, else
    // the one under the mouse, else the keyboard's point while it is shown.
    Target getReadoutTarget() const noexcept;

    // The readout's lines (position and level of a point, or what a segment
    // does with its tension); empty when nothing is described.
    juce::StringArray getReadoutLines() const;

    // The line shown over a lane that is switched off.
    static juce::String offLaneText (int lane);

    // The notice given once when a lane that is off is edited (until it is
    // switched on again).
    static juce::String notHeardText (int lane);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Picks up shapes changed elsewhere and follows the playhead; repaints
    // only when something changed.
    void timerCallback() override;

    // Called for a right press on empty space (a right press on a segment's
    // line or handle opens the Segment menu; a press on a point drags it,
    // whichever button is used).
    std::function<void()> onContextMenu;

    // Called for a right click on a point (a press and a release without a
    // drag; a right drag still moves the point).
    std::function<void (int point)> onPointMenu;

    // Where the editor's notices go (the window shows them).
    std::function<void (const juce::String& message)> onNotice;

    // The recessed edges of the drawing area: a shadow along the top and left,
    // a faint light along the bottom and right.
    static void drawInsetWell (juce::Graphics& g, float x, float y, float w, float h);

private:
    void commitShape();
    juce::Path createCurvePath (juce::Rectangle<float> area, float density) const;
    // The fill and the line of a shape with more points than `columns`.
    void paintDenseCurve (juce::Graphics& g, int columns, juce::Colour colour) const;
    void paintBackdrop (juce::Graphics& g, bool withGrid) const;
    void paintGrid (juce::Graphics& g) const;
    void drawBackdrop (juce::Graphics& g, bool withGrid);
    void paintScales (juce::Graphics& g) const;
    void paintReadout (juce::Graphics& g) const;
    void paintOffLaneText (juce::Graphics& g) const;
    std::pair<float, double> readoutKey() const noexcept; // what a filter lane's levels are read with

    SorvelAudioProcessor& processor;
    int lane = 0;
    EnvelopeShape shape;
    int seenVersion = -1;
    HitKind dragKind = HitKind::none;
    int dragIndex = -1;
    float dragStartCurve = 0.0f;
    void paintCountLabel (juce::Graphics& g) const;
    std::optional<EnvelopeShape> shapeAtPress; // a grabbing press's shape, recorded as one undo step on release
    HitKind hoverKind = HitKind::none;
    int hoverIndex = -1;
    float playheadPhase = -1.0f;
    float playheadValue = -1.0f;
    bool drawnLaneOn = false; // the lane switch as last drawn, so a flip repaints
    std::pair<float, double> drawnReadoutKey { -1.0f, 0.0 }; // the Cutoff and sample rate the scale was labelled for
    bool rightPressOnPoint = false;  // a right press grabbed a point: a release without a drag opens its menu
    std::array<bool, 3> notHeardSaid {}; // editing the lane while it is off was said once

    juce::int64 gridKey() const noexcept;

    juce::Image backdrop; // background, edges, panel and grid at the current size
    float backdropScale = 0.0f;
    juce::Image backdropWithoutGrid; // the same without the grid, for drawing the audio between
    float backdropWithoutGridScale = 0.0f;

    AudioTraceView audioView; // the track's audio under the curve
    HitTicks hitTicks;        // the audio trigger's hits on its time axis
    bool drawnAudioShown = false;

    EnvelopeKeyboard keyboard { *this };
    EnvelopeDrawing drawing { *this };
    juce::int64 drawnGridKey = -1; // the grid and Length the backdrops were drawn for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeEditor)
};
