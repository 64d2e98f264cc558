// sorvel-render-components: draws each editor component of Sorvel (Parts
// 2.1, 2.4, 2.5, 2.6) in its states into PNG files, so that the look can be
// checked by eye without a host.
//
// Usage: sorvel-render-components OUTPUT_FOLDER [--scale N]
// Writes one PNG per component (tabs, choice buttons, switches, fader, bar,
// knobs, preset buttons, header, about panel) and a contact sheet.

#include <functional>
#include <iostream>

#include <juce_gui_basics/juce_gui_basics.h>

#include "AboutPanel.h"
#include "ChoiceButtons.h"
#include "HeaderBar.h"
#include "ParameterIds.h"
#include "ShapeButton.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"
#include "SorvelLookAndFeel.h"

namespace
{
constexpr juce::uint32 windowColour = SorvelPalette::window;

// Paints a component (with its children) at (x, y) of a picture.
void paintAt (juce::Graphics& g, juce::Component& c, int x, int y)
{
    // Restores the origin and clip on return, so the next call again measures x and y from the
    // picture's corner.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (x, y);
    // Must follow setOrigin: the local bounds start at (0, 0), which is now the component's own
    // corner. The clip keeps it from painting over its neighbours.
    g.reduceClipRegion (c.getLocalBounds());
    // Paints without the component being in a window; true leaves out the component's own alpha.
    c.paintEntireComponent (g, true);
}

// What the drawing functions share: the target folder, the scale and the look-and-feel. Components
// and JUCE's default setting only refer to lookAndFeel, so the renderer has to outlive their use
// of it.
struct Renderer
{
    juce::File folder;
    float scale = 1.0f;
    SorvelLookAndFeel lookAndFeel;
    int written = 0;
    bool failed = false;

    // A picture of w × h logical pixels on the window's background; `draw`
    // paints into it in logical coordinates.
    juce::Image picture (int w, int h, const std::function<void (juce::Graphics&)>& draw) const
    {
        // The image has real pixels: at scale 1.5 a picture of 420 × 48 becomes 630 × 72.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale),
                           juce::roundToInt ((float) h * scale), true);
        juce::Graphics g (image);
        // With the scale in the transform, text and curves are drawn at the final resolution
        // instead of being enlarged afterwards, and `draw` need not know the scale.
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (juce::Colour (windowColour));
        draw (g);
        return image;
    }

    void save (const juce::String& name, const juce::Image& image)
    {
        const auto file = folder.getChildFile (name + ".png");
        // FileOutputStream opens an existing file at its end, so without this a second run would
        // append its PNG to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.openedOk() && png.writeImageToStream (image, out))
        {
            ++written;
            std::cout << file.getFullPathName() << "\n";
        }
        else
        {
            // Recorded rather than ending the run, so the other pictures are still written; main
            // turns it into the exit status.
            failed = true;
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
        }
    }
};

void caption (juce::Graphics& g, const juce::String& text, int x, int y, int w = 200)
{
    g.setColour (juce::Colour (SorvelPalette::textDim).withAlpha (0.6f));
    g.setFont (juce::Font (juce::FontOptions (10.0f)));
    g.drawText (text, x, y, w, 12, juce::Justification::centredLeft, true);
}

//==============================================================================
// The lane row as the editor shows it: three tabs with their power switches.
juce::Image laneRow (Renderer& r)
{
    return r.picture (420, 48, [&] (juce::Graphics& g)
    {
        const juce::Rectangle<int> row (8, 8, 404, 32);
        fillTitleGradient (g, row.toFloat());

        const char* names[] = { "Volume", "Low Pass", "High Pass" };
        for (int i = 0; i < 3; ++i)
        {
            // Shows a different state in each place: the first tab selected, the second hovered,
            // the third plain, with the power switch on in the first two and off in the third.
            juce::TextButton tab (names[i]);
            tab.setLookAndFeel (&r.lookAndFeel);
            SorvelLookAndFeel::setStyle (tab, SorvelLookAndFeel::tabStyle);
            tab.setBounds (0, 0, 124, 32);
            tab.setToggleState (i == 0, juce::dontSendNotification);
            if (i == 1)
                tab.setState (juce::Button::buttonOver);

            juce::ToggleButton power;
            power.setLookAndFeel (&r.lookAndFeel);
            power.setBounds (0, 0, 30, 32);
            power.setToggleState (i != 2, juce::dontSendNotification);

            paintAt (g, tab, row.getX() + 124 * i, row.getY());
            // Painted after the tab and at the same corner, so the switch lies on top of the tab's
            // left 30 pixels.
            paintAt (g, power, row.getX() + 124 * i, row.getY());
            tab.setLookAndFeel (nullptr);
            power.setLookAndFeel (nullptr);
        }
    });
}

// Tabs and segments in every state, drawn straight through the look-and-feel.
juce::Image buttonStates (Renderer& r)
{
    return r.picture (560, 130, [&] (juce::Graphics& g)
    {
        // These four arrays are read in parallel, one column per index: index 4 is "on, hover",
        // with ons and hovers true and downs false. A new state needs an entry in each, a higher
        // loop limit and a wider picture, as the fifth column already ends at 8 + 440 + 104 = 552
        // of 560.
        const char* states[] = { "off", "off, hover", "off, down", "on", "on, hover" };
        const bool ons[] = { false, false, false, true, true };
        const bool hovers[] = { false, true, false, false, true };
        const bool downs[] = { false, false, true, false, false };

        for (int s = 0; s < 5; ++s)
        {
            const int x = 8 + 110 * s;
            caption (g, states[s], x, 2, 100);

            // Tab on the title gradient.
            fillTitleGradient (g, { (float) x, 16.0f, 104.0f, 32.0f });
            juce::TextButton tab ("Low Pass");
            SorvelLookAndFeel::setStyle (tab, SorvelLookAndFeel::tabStyle);
            tab.setBounds (0, 0, 104, 32);
            tab.setToggleState (ons[s], juce::dontSendNotification);
            {
                // The inner block ends the moved origin before the segment, which is placed in
                // picture coordinates again.
                juce::Graphics::ScopedSaveState st (g);
                g.setOrigin (x, 16);
                // Hover and down go in as arguments, so the button's own state is not set; only
                // the toggle state has to be on the button itself.
                r.lookAndFeel.drawButtonBackground (g, tab, {}, hovers[s], downs[s]);
                r.lookAndFeel.drawButtonText (g, tab, hovers[s], downs[s]);
            }

            // Segment in a panel.
            drawPanel (g, { (float) x, 60.0f, 60.0f, 28.0f }, 4.0f);
            juce::TextButton seg ("1/16");
            seg.setLookAndFeel (&r.lookAndFeel);
            seg.setBounds (0, 0, 60, 28);
            seg.setToggleState (ons[s], juce::dontSendNotification);
            {
                juce::Graphics::ScopedSaveState st (g);
                g.setOrigin (x, 60);
                r.lookAndFeel.drawButtonBackground (g, seg, {}, hovers[s], downs[s]);
                r.lookAndFeel.drawButtonText (g, seg, hovers[s], downs[s]);
            }
            seg.setLookAndFeel (nullptr);

            // Switch with text.
            juce::ToggleButton sw ("Loop");
            sw.setBounds (0, 0, 72, 22);
            sw.setToggleState (ons[s], juce::dontSendNotification);
            {
                juce::Graphics::ScopedSaveState st (g);
                g.setOrigin (x, 100);
                r.lookAndFeel.drawToggleButton (g, sw, hovers[s], downs[s]);
            }
        }
    });
}

juce::Image choiceRows (Renderer& r, SorvelAudioProcessor& processor)
{
    auto& state = processor.valueTreeState;
    return r.picture (760, 150, [&] (juce::Graphics& g)
    {
        // The window's rows (Length 480 px, Length Type 252 px, slopes 104 × 20)
        // and a narrow one; one button hovered or held down in some of them.
        struct Row { const char* id; int x, y, w, h, hover, down; };
        // hover and down are button indexes within the row, and -1 means none: the first row
        // hovers button 5 and holds none down. Rows are placed by hand: the first ends at 8 + 480
        // = 488, and the second starts at 500.
        const Row rows[] = { { ParameterIds::division, 8, 18, 480, 28, 5, -1 },
                             { ParameterIds::modifier, 500, 18, 252, 28, -1, -1 },
                             { ParameterIds::lpSlope, 8, 72, 104, 20, 0, -1 },
                             { ParameterIds::hpSlope, 8, 116, 104, 20, -1, 0 },
                             { ParameterIds::modifier, 160, 72, 100, 20, -1, 2 } };
        for (const auto& row : rows)
        {
            auto* parameter = state.getParameter (row.id);
            // An id the processor does not know leaves a gap in the picture; the remaining rows
            // are still drawn.
            if (parameter == nullptr)
                continue;

            ChoiceButtons buttons (*parameter);
            buttons.setBounds (0, 0, row.w, row.h);
            // The returned button is used without a check, so an index in the table must be one
            // that the row really has.
            if (row.hover >= 0) buttons.getButton (row.hover)->setState (juce::Button::buttonOver);
            if (row.down >= 0) buttons.getButton (row.down)->setState (juce::Button::buttonDown);

            caption (g, parameter->getName (40) + " (" + juce::String (row.w) + " px)", row.x, row.y - 14, 300);
            paintAt (g, buttons, row.x, row.y);
        }
    });
}

juce::Image faders (Renderer& r)
{
    return r.picture (330, 250, [&] (juce::Graphics& g)
    {
        const double values[] = { 0.0, 0.25, 0.5, 0.75, 1.0 };
        for (int i = 0; i < 5; ++i)
        {
            // A new slider for each value: the five stand 44 pixels apart, and the last ends at 14
            // + 176 + 26 = 216, left of the horizontal bars at 232.
            juce::Slider s (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
            s.setLookAndFeel (&r.lookAndFeel);
            s.setRange (0.0, 1.0);
            s.setValue (values[i], juce::dontSendNotification);
            s.setBounds (0, 0, 26, 200);
            caption (g, juce::String (values[i], 2), 14 + 44 * i, 4, 40);
            paintAt (g, s, 14 + 44 * i, 20);
            s.setLookAndFeel (nullptr);
        }

        // Horizontal bars.
        for (int i = 0; i < 3; ++i)
        {
            juce::Slider s (juce::Slider::LinearBar, juce::Slider::NoTextBox);
            s.setLookAndFeel (&r.lookAndFeel);
            s.setRange (0.0, 1.0);
            // Every second value is taken, so the three bars show 0, 0.5 and 1.
            s.setValue (values[i * 2], juce::dontSendNotification);
            // The last bar is only 6 pixels high, to show the drawing at a thin size too.
            s.setBounds (0, 0, 90, i == 2 ? 6 : 20);
            paintAt (g, s, 232, 30 + 40 * i);
            s.setLookAndFeel (nullptr);
        }
        caption (g, "LinearBar", 232, 4, 90);
    });
}

juce::Image knobs (Renderer& r)
{
    return r.picture (540, 150, [&] (juce::Graphics& g)
    {
        // Big knobs to see the details.
        const double values[] = { 0.0, 0.35, 1.0 };
        for (int i = 0; i < 3; ++i)
        {
            juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            s.setLookAndFeel (&r.lookAndFeel);
            s.setRange (0.0, 1.0);
            s.setValue (values[i], juce::dontSendNotification);
            s.setBounds (0, 0, 64, 64);
            caption (g, juce::String (values[i], 2), 12 + 80 * i, 2, 60);
            paintAt (g, s, 12 + 80 * i, 16);
            s.setLookAndFeel (nullptr);
        }

        // The window's knobs with their text boxes.
        struct Knob { const char* label; int w, boxW; double min, max, value; const char* suffix; };
        // w is the whole slider including its text box, and boxW the box alone: Smooth has 76 - 48
        // = 28 pixels left for the knob, which matches the height of 28.
        const Knob ks[] = { { "Smooth", 76, 48, 0.0, 100.0, 20.0, " ms" },
                            { "Cutoff", 86, 58, 20.0, 20000.0, 1200.0, " Hz" },
                            { "Resonance", 62, 34, 0.0, 1.0, 0.7, "" } };
        int x = 70;
        for (const auto& k : ks)
        {
            juce::Label label ({}, k.label);
            label.setFont (juce::Font (juce::FontOptions (12.0f)));
            label.setColour (juce::Label::textColourId, juce::Colour (SorvelPalette::textDim));
            label.setJustificationType (juce::Justification::centredRight);
            label.setBounds (0, 0, 64, 28);

            juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxRight);
            s.setLookAndFeel (&r.lookAndFeel);
            // Has to come before setValue, which clamps to the current range: in JUCE's default
            // range of 0 to 10, a cutoff of 1200 would end up as 10.
            s.setRange (k.min, k.max);
            // Milliseconds and hertz show whole numbers; Resonance, whose maximum is 1, shows two
            // decimals, as in 0.70.
            s.setNumDecimalPlacesToDisplay (k.max > 1.0 ? 0 : 2);
            s.setTextValueSuffix (k.suffix);
            s.setValue (k.value, juce::dontSendNotification);
            s.setTextBoxStyle (juce::Slider::TextBoxRight, false, k.boxW, 16);
            s.setBounds (0, 0, k.w, 28);

            // The label is 64 wide and right-aligned, so its text ends 4 pixels before the knob.
            paintAt (g, label, x - 68, 100);
            paintAt (g, s, x, 100);
            // The 80 leaves room for the next label, which starts 68 before its knob, and a gap of
            // 12. The knobs therefore start at 70, 226 and 392.
            x += k.w + 80;
            s.setLookAndFeel (nullptr);
        }
    });
}

juce::Image shapeButtons (Renderer& r)
{
    // Twelve columns of 71 and three rows of 44, plus margins. The width is not derived from
    // numShapePresets, so more than twelve presets would run off the right edge.
    return r.picture (12 * 71 + 16, 3 * 44 + 20, [&] (juce::Graphics& g)
    {
        const char* rows[] = { "normal", "hover", "down" };
        for (int row = 0; row < 3; ++row)
        {
            caption (g, rows[row], 8, 4 + 44 * row);
            for (int k = 0; k < numShapePresets; ++k)
            {
                // A new button for each cell, so that no hover or down state carries over; row 0
                // keeps the state it is built with.
                ShapeButton b (makePresetShape (k));
                b.setBounds (0, 0, 65, 34);
                if (row == 1) b.setState (juce::Button::buttonOver);
                if (row == 2) b.setState (juce::Button::buttonDown);
                paintAt (g, b, 8 + 71 * k, 16 + 44 * row);
            }
        }
    });
}

juce::Image headers (Renderer& r)
{
    return r.picture (980, 3 * 38 + 16, [&] (juce::Graphics& g)
    {
        // Only noLogo is given the empty path; the other two are built with the default
        // constructor.
        HeaderBar normal, hovered, noLogo { juce::Path() };
        for (auto* h : { &normal, &hovered, &noLogo })
        {
            h->setLookAndFeel (&r.lookAndFeel);
            h->setBounds (0, 0, 980, 38);
        }

        // Hover: move the pointer onto the logo.
        const auto centre = hovered.getLogoBounds().getCentre();
        // The header is in no window, so no real pointer can reach it. The event is made up and
        // handed over directly, with the header as both event and original component so that the
        // position is read in its own coordinates, and with no clicks and no drag.
        hovered.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &hovered, &hovered,
                                             juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(),
                                             0, false));
        // The headers are 38 high with gaps of 8, hence 0, 46 and 92; the last ends at 130, the
        // picture's height.
        paintAt (g, normal, 0, 0);
        paintAt (g, hovered, 0, 46);
        paintAt (g, noLogo, 0, 92);
        for (auto* h : { &normal, &hovered, &noLogo })
            h->setLookAndFeel (nullptr);
    });
}

juce::Image about (Renderer& r, int w, int h)
{
    return r.picture (w, h, [&] (juce::Graphics& g)
    {
        // A stand-in for the window behind the overlay.
        HeaderBar header;
        // No look-and-feel is set on this header, so it draws with the default one that main has
        // installed.
        header.setBounds (0, 0, w, 38);
        paintAt (g, header, 0, 0);
        // Sizes follow w and h, so that the backdrop fits both pictures made here: at 980 × 600
        // the panel is 908 × 436, at 420 × 330 it is 348 × 166. It starts at 114, right where the
        // gradient ends.
        fillTitleGradient (g, { 8.0f, 82.0f, (float) w - 72.0f, 32.0f });
        drawPanel (g, { 8.0f, 114.0f, (float) w - 72.0f, (float) h - 164.0f }, 0.0f);

        AboutPanel panel;
        panel.setLookAndFeel (&r.lookAndFeel);
        panel.setBounds (0, 0, w, h);
        panel.setVisible (true);
        paintAt (g, panel, 0, 0);
        panel.setLookAndFeel (nullptr);
    });
}

// Stacks the finished pictures under their names. They are already in real pixels, so there is no
// transform here, and gaps, captions and font are multiplied by the scale one by one.
juce::Image sheet (const std::vector<std::pair<juce::String, juce::Image>>& pictures, float scale)
{
    const int gap = juce::roundToInt (12 * scale);
    int w = 0, h = gap;
    // Measures first, because the image needs its size before anything is drawn. These steps have
    // to match the drawing loop below, or the sheet is cut off or has empty space at its end.
    for (const auto& p : pictures)
    {
        w = juce::jmax (w, p.second.getWidth() + 2 * gap);
        h += p.second.getHeight() + gap + juce::roundToInt (14 * scale);
    }

    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff0b0b0e));
    int y = gap;
    for (const auto& p : pictures)
    {
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.setFont (juce::Font (juce::FontOptions (11.0f * scale)));
        g.drawText (p.first, gap, y, w - 2 * gap, juce::roundToInt (14 * scale), juce::Justification::centredLeft);
        y += juce::roundToInt (14 * scale);
        // Drawn pixel for pixel. At scale 1 the first caption is at 12, its picture of 48 at 26,
        // and the next caption at 26 + 48 + 12 = 86, the height reached after one picture in the
        // loop above.
        g.drawImageAt (p.second, gap, y);
        y += p.second.getHeight() + gap;
    }
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String folderArg;
    float scale = 1.0f;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Takes the next argument as its value and limits it to 0.5 to 4. Text that is not a
        // number reads as 0 and so becomes 0.5.
        if (arg == "--scale" && i + 1 < argc)
            scale = juce::jlimit (0.5f, 4.0f, juce::String (argv[++i]).getFloatValue());
        else if (arg == "-h" || arg == "--help")
            folderArg = {};
        else
            folderArg = arg;
    }

    // A help request clears the name, so it ends here like a missing folder, with the usage text
    // and status 2, unless a folder follows it. With several folder names the last one counts.
    if (folderArg.isEmpty())
    {
        std::cerr << "usage: sorvel-render-components OUTPUT_FOLDER [--scale N]\n";
        return 2;
    }

    // Has to exist before any component or font is used. Being declared before the renderer, it is
    // also destroyed after it.
    juce::ScopedJuceInitialiser_GUI runtime;

    Renderer r;
    // A relative name is taken from the current directory; an absolute path is used as it is.
    r.folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderArg);
    r.scale = scale;
    // Succeeds for a folder that already exists, so a run can be repeated into the same place.
    if (! r.folder.createDirectory())
    {
        std::cerr << "cannot create " << r.folder.getFullPathName() << "\n";
        return 1;
    }

    // Every component draws through the window's look-and-feel.
    juce::LookAndFeel::setDefaultLookAndFeel (&r.lookAndFeel);

    std::vector<std::pair<juce::String, juce::Image>> pictures;
    {
        // Needed only while the choice buttons are drawn. It can go at the end of this block
        // because the pictures hold pixels and no reference to it.
        SorvelAudioProcessor processor;
        pictures.push_back ({ "lane-tabs", laneRow (r) });
        pictures.push_back ({ "button-states", buttonStates (r) });
        pictures.push_back ({ "choice-buttons", choiceRows (r, processor) });
        pictures.push_back ({ "fader-and-bar", faders (r) });
        pictures.push_back ({ "knobs", knobs (r) });
        pictures.push_back ({ "shape-buttons", shapeButtons (r) });
        pictures.push_back ({ "header", headers (r) });
        pictures.push_back ({ "about", about (r, 980, 600) });
        pictures.push_back ({ "about-small", about (r, 420, 330) });
    }

    for (const auto& p : pictures)
        r.save (p.first, p.second);
    // Counts as a picture too: with the nine above, a run without failures reports 10.
    r.save ("sheet", sheet (pictures, scale));

    // JUCE does not own the default look-and-feel, so it is reset while the renderer that holds it
    // still exists.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    std::cout << r.written << " pictures written\n";
    return r.failed ? 1 : 0;
}
