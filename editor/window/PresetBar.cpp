/*
 * Shows the current preset's name and changed mark, and passes the user's wishes on to callbacks.
 * A timer calls refresh(), which copies the processor's state into shownName and shownChanged;
 * painting and the spoken text read these copies, so what is seen and what is read aloud agree.
 * Clicks on the name, keys and screen reader actions meet in openMenu(), while the arrow buttons
 * and the Left and Right keys share onPrevious and onNext. The bar itself never changes the
 * preset.
 */
#include "PresetBar.h"

#include "SorvelAudioProcessor.h"
#include "SorvelPalette.h"

// A small triangle button pointing left or right, drawn in the label colour
// (brighter on hover). It takes no keyboard focus: the bar's keys step.
class PresetBar::Arrow : public juce::Button
{
public:
    Arrow (const juce::String& name, bool pointsLeftToUse) : juce::Button (name), pointsLeft (pointsLeftToUse)
    {
        setWantsKeyboardFocus (false);
        setTitle (name);
        setTooltip (name);
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        // The triangle keeps its 7 x 10 size in the middle of the button, while the whole button
        // remains clickable.
        const auto r = getLocalBounds().toFloat().withSizeKeepingCentre (7.0f, 10.0f);
        juce::Path p;

        if (pointsLeft)
            p.addTriangle (r.getRight(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getCentreY());
        else
            p.addTriangle (r.getX(), r.getY(), r.getX(), r.getBottom(), r.getRight(), r.getCentreY());

        // A pressed arrow takes the bright colour and is then darkened, so it looks different from
        // one that is only hovered over.
        const auto colour = juce::Colour (highlighted || down ? SorvelPalette::textBright : SorvelPalette::textDim);
        g.setColour (down ? colour.darker (0.3f) : colour);
        g.fillPath (p);
    }

private:
    const bool pointsLeft;
};

// Read as a combo box whose title is the preset and its mark; pressing it
// (or asking for its menu) opens the browser menu.
class PresetBar::Accessibility : public juce::AccessibilityHandler
{
public:
    explicit Accessibility (PresetBar& barToUse)
        : juce::AccessibilityHandler (barToUse, juce::AccessibilityRole::comboBox,
                                      juce::AccessibilityActions()
                                          .addAction (juce::AccessibilityActionType::press, [&barToUse] { barToUse.openMenu(); })
                                          .addAction (juce::AccessibilityActionType::showMenu, [&barToUse] { barToUse.openMenu(); })),
          bar (barToUse)
    {
    }

    // Asked for on every query rather than stored, so the title follows the preset without the
    // handler being rebuilt.
    juce::String getTitle() const override { return bar.getSpokenText(); }
    juce::String getHelp() const override { return "Left and Right step through the presets; Enter opens the preset menu."; }

private:
    PresetBar& bar;
};

// The references bind to the buttons owned by the holders, so the holders must stay declared
// before them in the class and must not be given other buttons later.
PresetBar::PresetBar (SorvelAudioProcessor& processorToUse)
    : processor (processorToUse),
      previousHolder (std::make_unique<Arrow> ("Previous preset", true)),
      nextHolder (std::make_unique<Arrow> ("Next preset", false)),
      previous (*previousHolder),
      next (*nextHolder)
{
    setName ("presetBar");
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    previous.onClick = [this] { if (onPrevious) onPrevious(); };
    next.onClick = [this] { if (onNext) onNext(); };
    previous.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    next.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (previous);
    addAndMakeVisible (next);

    // Filled once before the timer starts, so the first paint need not wait 100 ms for the name.
    refresh();
    startTimer (refreshIntervalMs);
}

PresetBar::~PresetBar() = default;

void PresetBar::refresh()
{
    const auto name = processor.getPresetName();
    const auto changed = processor.isSoundChanged();

    // This runs ten times a second, so an unchanged state must end here; otherwise the bar would
    // repaint constantly and screen readers would be told of title changes that did not happen.
    if (name == shownName && changed == shownChanged)
        return;

    shownName = name;
    shownChanged = changed;
    repaint();

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
}

juce::String PresetBar::getSpokenText() const
{
    return "Preset: " + shownName + (shownChanged ? ", changed" : "");
}

juce::Rectangle<int> PresetBar::getNameArea() const
{
    // Leaves out the same arrowWidth on both sides that resized() gives to the buttons. A bar 240
    // px wide has a name area of 240 - 2 * 22 = 196 px.
    return getLocalBounds().reduced (arrowWidth, 0);
}

void PresetBar::resized()
{
    auto r = getLocalBounds();
    previous.setBounds (r.removeFromLeft (arrowWidth));
    next.setBounds (r.removeFromRight (arrowWidth));
}

void PresetBar::paint (juce::Graphics& g)
{
    // The outline is 1 px thick and centred on the field's edge, so the inset keeps it from being
    // cut off at the top and bottom.
    const auto field = getNameArea().toFloat().reduced (1.0f, 0.5f);

    g.setColour (juce::Colour (SorvelPalette::deepBackground).withAlpha (0.85f));
    g.fillRoundedRectangle (field, 3.0f);
    g.setColour (juce::Colour (SorvelPalette::outline));
    g.drawRoundedRectangle (field, 3.0f, 1.0f);

    // The menu's triangle at the right end of the field.
    auto text = field.reduced (8.0f, 0.0f);
    // Taken from the text's rectangle before any text is laid out, so a long name cannot run under
    // the triangle. In a name area of 196 px the field is 194 wide, 178 after the padding, 170
    // after the triangle and 166 after the gap.
    const auto menuMark = text.removeFromRight (8.0f).withSizeKeepingCentre (7.0f, 4.0f);
    juce::Path triangle;
    triangle.addTriangle (menuMark.getX(), menuMark.getY(), menuMark.getRight(), menuMark.getY(),
                          menuMark.getCentreX(), menuMark.getBottom());
    g.setColour (juce::Colour (SorvelPalette::textDim));
    g.fillPath (triangle);
    text.removeFromRight (4.0f);

    const juce::Font font (juce::FontOptions (12.0f));
    g.setFont (font);

    // The mark stays whole; the name gives way, shortened with an ellipsis.
    if (shownChanged)
    {
        const auto markWidth = juce::GlyphArrangement::getStringWidth (font, " *") + 1.0f;
        // With 166 px of room and a mark of 9, a name of 60 gets 61 px and the mark follows right
        // behind it; a name of 200 is cut to 157 and the mark still fits.
        const auto nameWidth = juce::jmin (text.getWidth() - markWidth, juce::GlyphArrangement::getStringWidth (font, shownName) + 1.0f);
        // In a very narrow bar the mark alone can exceed the room, which would make the name's
        // width negative.
        const auto nameArea = text.removeFromLeft (juce::jmax (0.0f, nameWidth));
        g.setColour (juce::Colour (SorvelPalette::textBright));
        g.drawText (shownName, nameArea, juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (SorvelPalette::led));
        g.drawText (" *", text.removeFromLeft (markWidth), juce::Justification::centredLeft, false);
    }
    else
    {
        g.setColour (juce::Colour (SorvelPalette::textBright));
        g.drawText (shownName, text, juce::Justification::centredLeft, true);
    }
}

void PresetBar::mouseUp (const juce::MouseEvent& event)
{
    // A popup click is left alone, and so is a release outside the name area, for instance after
    // dragging off it.
    if (event.mods.isPopupMenu() || ! getNameArea().contains (event.getPosition()))
        return;

    // A press that turned into a drag does not open the menu.
    if (event.mouseWasClicked())
        openMenu();
}

bool PresetBar::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        // Taken by reference, so the callback is not copied for each key press.
        auto& action = code == juce::KeyPress::leftKey ? onPrevious : onNext;

        if (action)
            action();

        // The key counts as used even with no callback set, so Left and Right do not travel on to
        // a parent.
        return true;
    }

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::downKey)
    {
        openMenu();
        return true;
    }

    return false;
}

std::unique_ptr<juce::AccessibilityHandler> PresetBar::createAccessibilityHandler()
{
    return std::make_unique<Accessibility> (*this);
}

void PresetBar::openMenu()
{
    // The callback is empty until the owner sets it, and calling an empty std::function throws.
    if (onOpenMenu)
        onOpenMenu();
}

void PresetBar::timerCallback()
{
    refresh();
}
